// The generic JSON value of the suite configuration: null, boolean, number,
// string, array or object, with every object holding each key once in
// ascending byte order. Reading and pretty writing of JSON text live here too.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fesk_config {

// An error of the JSON reader or writer, or of decoding a record. `line` and
// `column` (1-based) are 0 when the error has no place in a text.
struct JsonError {
  std::string kind;     // a short phrase such as "syntax error" or "invalid type"
  std::string message;  // the full text; it may quote part of the input
  std::size_t line = 0;
  std::size_t column = 0;

  const std::string& text() const { return message; }
  // The kind and the place only: safe to show for a file that holds secrets.
  std::string redacted() const;
};

class Json {
 public:
  using Array = std::vector<Json>;
  // std::string compares with char_traits<char>, which orders bytes as unsigned:
  // the map's order is the byte-wise key order.
  using Object = std::map<std::string, Json>;
  // A non-negative integer is always held as std::uint64_t and a negative one
  // as std::int64_t, so the defaulted equality compares integers by value and
  // never makes an integer equal to a floating-point number.
  using Value = std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double,
                             std::string, Array, Object>;

  Json() = default;
  Json(std::nullptr_t) {}
  Json(bool b) : value_(b) {}
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  Json(T n) {
    if constexpr (std::signed_integral<T>) {
      if (n < 0) {
        value_ = static_cast<std::int64_t>(n);
        return;
      }
    }
    value_ = static_cast<std::uint64_t>(n);
  }
  Json(double d) : value_(d) {}
  Json(std::string s) : value_(std::move(s)) {}
  Json(std::string_view s) : value_(std::string(s)) {}
  Json(const char* s) : value_(std::string(s)) {}
  Json(Array a) : value_(std::move(a)) {}
  Json(Object o) : value_(std::move(o)) {}

  static Json object() { return Json(Object{}); }
  static Json array() { return Json(Array{}); }

  const Value& value() const { return value_; }
  Value& value() { return value_; }

  bool is_null() const { return std::holds_alternative<std::nullptr_t>(value_); }
  bool is_object() const { return std::holds_alternative<Object>(value_); }
  bool is_array() const { return std::holds_alternative<Array>(value_); }
  bool is_string() const { return std::holds_alternative<std::string>(value_); }

  const Object* as_object() const { return std::get_if<Object>(&value_); }
  Object* as_object() { return std::get_if<Object>(&value_); }
  const Array* as_array() const { return std::get_if<Array>(&value_); }
  Array* as_array() { return std::get_if<Array>(&value_); }
  const std::string* as_string() const { return std::get_if<std::string>(&value_); }

  // The member `key` of an object, or null when this is no object or lacks it.
  const Json* find(std::string_view key) const;
  // The member `key` of an object, inserted as null when missing; a value that
  // is not an object first becomes an empty object.
  Json& operator[](std::string_view key);

  bool empty_object() const {
    auto* o = as_object();
    return o && o->empty();
  }

  friend bool operator==(const Json&, const Json&) = default;

 private:
  Value value_;
};

// Arrays and objects nested this deep or deeper are refused by the reader.
inline constexpr std::size_t kMaxJsonDepth = 128;

// Parses exactly one JSON text: any value at the top, only space, tab, line
// feed and carriage return after it, no byte-order mark, no comments, strict
// UTF-8 in strings. A key repeated in one object keeps its last value.
std::expected<Json, JsonError> parse_json(std::string_view text);

// Pretty JSON text: two spaces of indentation, ": " after keys, "{}" and "[]"
// for empty containers, no final line break, non-ASCII written as UTF-8. Fails
// only on a string that is not valid UTF-8.
std::expected<std::string, JsonError> to_pretty_text(const Json& value);

}  // namespace fesk_config
