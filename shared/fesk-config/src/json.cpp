/*
 * Parses JSON text through nlohmann's SAX interface into the Raw tree, keeping members in order
 * and refusing nesting past kMaxJsonDepth. It then converts Raw into the generic Json value, where
 * the last repeated key wins, for parse_json. Errors carry a kind, a message and a 1-based byte
 * line and column. Writing goes from Json through an nlohmann value to two-space indented text,
 * with strict UTF-8 checking turned into a JsonError instead of an exception.
 */
#include <nlohmann/json.hpp>

#include <optional>

#include "fesk_config/json.h"
#include "raw.h"

namespace fesk_config {

std::string JsonError::redacted() const {
  if (line == 0) return kind;
  return kind + " at line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Returns nullptr for a non-object or a missing key.
const Json* Json::find(std::string_view key) const {
  auto* o = as_object();
  if (!o) return nullptr;
  auto it = o->find(std::string(key));
  return it == o->end() ? nullptr : &it->second;
}

Json& Json::operator[](std::string_view key) {
  // A non-object is replaced by an empty object first, dropping its old value. A missing key is
  // then inserted with a default Json.
  if (!is_object()) value_ = Object{};
  return std::get<Object>(value_)[std::string(key)];
}

namespace detail {
namespace {

using Kind = Raw::Kind;

// Line and column (1-based, in bytes) of the byte at `offset`.
std::pair<std::size_t, std::size_t> place_of(std::string_view text, std::size_t offset) {
  // For text "a\nbc" and offset 3, line becomes 2 and line_start 2, giving column 2.
  offset = std::min(offset, text.size());
  std::size_t line = 1, line_start = 0;
  for (std::size_t i = 0; i < offset; ++i)
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  return {line, offset - line_start + 1};
}

// Offset of the bracket that opens nesting level `level`, skipping strings.
std::size_t offset_of_level(std::string_view text, std::size_t level) {
  // Counts depth only outside strings. The escape flag stops \" from ending a string. Returns the
  // text size when that level is never reached.
  std::size_t depth = 0;
  bool in_string = false, escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth == level) return i;
    } else if (c == ']' || c == '}') {
      if (depth > 0) --depth;
    }
  }
  return text.size();
}

// SAX handler. stack_ holds the open containers and keys_ holds, level by level, the key whose
// value is still pending. Each finished value goes through put, either into the innermost
// container or as the root.
class Builder {
 public:
  using json = nlohmann::json;

  explicit Builder(std::string_view text) : text_(text) {}

  bool null() { return put(Raw{}); }
  bool boolean(bool b) {
    Raw v;
    v.kind = Kind::Boolean;
    v.boolean = b;
    return put(std::move(v));
  }
  bool number_integer(json::number_integer_t n) {
    // Non-negative integers are stored as Unsigned, so 5 has the same kind whichever way the
    // reader reports it.
    if (n >= 0) return number_unsigned(static_cast<std::uint64_t>(n));
    Raw v;
    v.kind = Kind::Signed;
    v.signed_value = n;
    return put(std::move(v));
  }
  bool number_unsigned(json::number_unsigned_t n) {
    Raw v;
    v.kind = Kind::Unsigned;
    v.unsigned_value = n;
    return put(std::move(v));
  }
  bool number_float(json::number_float_t d, const std::string&) {
    Raw v;
    v.kind = Kind::Float;
    v.float_value = d;
    return put(std::move(v));
  }
  bool string(std::string& s) {
    Raw v;
    v.kind = Kind::String;
    v.text = std::move(s);
    return put(std::move(v));
  }
  // Returning false from any callback stops the parse.
  bool binary(json::binary_t&) { return false; }
  bool start_object(std::size_t) { return open(Kind::Object); }
  bool key(std::string& k) {
    // Holds the key in the innermost object's slot until its value arrives in put.
    keys_.back() = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Kind::Array); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
    std::string what = ex.what();
    // Drop the library's "[json.exception.…] " tag; the rest is the reader's text.
    if (auto close = what.find("] "); !what.empty() && what[0] == '[' && close != std::string::npos)
      what.erase(0, close + 2);
    // The reader counts the byte it stopped at; point at that byte.
    auto [line, column] = place_of(text_, position == 0 ? 0 : position - 1);
    error_ = JsonError{ex.id == 406 ? "number out of range" : "syntax error", std::move(what), line, column};
    return false;
  }

  // Success needs both an ok parse and a root. A false return with no recorded parse error is
  // reported as nesting too deep, at the bracket that opened the refused level.
  std::expected<Raw, JsonError> finish(bool ok) {
    if (ok && root_) return std::move(*root_);
    if (error_) return std::unexpected(std::move(*error_));
    auto [line, column] = place_of(text_, offset_of_level(text_, kMaxJsonDepth));
    return std::unexpected(JsonError{"nesting too deep",
                                     "arrays and objects nested " + std::to_string(kMaxJsonDepth) +
                                         " levels deep at line " + std::to_string(line) + ", column " +
                                         std::to_string(column),
                                     line, column});
  }

 private:
  bool open(Kind kind) {
    // Refused when this bracket would be the kMaxJsonDepth-th open container, the same bracket
    // offset_of_level finds.
    if (stack_.size() + 1 >= kMaxJsonDepth) return false;
    Raw v;
    v.kind = kind;
    stack_.push_back(std::move(v));
    keys_.emplace_back();
    return true;
  }
  bool close() {
    // The finished container is handed to its parent, or becomes the root, via put.
    Raw v = std::move(stack_.back());
    stack_.pop_back();
    keys_.pop_back();
    return put(std::move(v));
  }
  bool put(Raw v) {
    if (stack_.empty()) {
      root_ = std::move(v);
    } else if (stack_.back().kind == Kind::Array) {
      stack_.back().elements.push_back(std::move(v));
    } else {
      // Repeated keys stay as separate members in input order.
      stack_.back().members.push_back({std::move(keys_.back()), std::move(v)});
    }
    return true;
  }

  std::string_view text_;
  std::vector<Raw> stack_;
  std::vector<std::string> keys_;
  std::optional<Raw> root_;
  std::optional<JsonError> error_;
};

// Rebuilds the value as an nlohmann tree, with objects filled key by key.
nlohmann::json to_nlohmann(const Json& value) {
  struct Visitor {
    nlohmann::json operator()(std::nullptr_t) const { return nullptr; }
    nlohmann::json operator()(bool b) const { return b; }
    nlohmann::json operator()(std::int64_t n) const { return n; }
    nlohmann::json operator()(std::uint64_t n) const { return n; }
    nlohmann::json operator()(double d) const { return d; }
    nlohmann::json operator()(const std::string& s) const { return s; }
    nlohmann::json operator()(const Json::Array& a) const {
      nlohmann::json out = nlohmann::json::array();
      for (auto& e : a) out.push_back(to_nlohmann(e));
      return out;
    }
    nlohmann::json operator()(const Json::Object& o) const {
      nlohmann::json out = nlohmann::json::object();
      for (auto& [k, v] : o) out[k] = to_nlohmann(v);
      return out;
    }
  };
  return std::visit(Visitor{}, value.value());
}

}  // namespace

std::expected<Raw, JsonError> parse_raw(std::string_view text) {
  // The reader would skip a byte-order mark silently; a layer file must not carry one.
  if (text.starts_with("\xEF\xBB\xBF"))
    return std::unexpected(JsonError{"syntax error", "byte-order mark at the start of the text", 1, 1});
  Builder builder(text);
  // Strict mode refuses anything after the value, and comments are a syntax error.
  bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                                      /*strict=*/true, /*ignore_comments=*/false);
  return builder.finish(ok);
}

// Copies the value, taking members in the Object's iteration order.
Raw to_raw(const Json& value) {
  struct Visitor {
    Raw operator()(std::nullptr_t) const { return Raw{}; }
    Raw operator()(bool b) const {
      Raw v;
      v.kind = Kind::Boolean;
      v.boolean = b;
      return v;
    }
    Raw operator()(std::int64_t n) const {
      Raw v;
      v.kind = Kind::Signed;
      v.signed_value = n;
      return v;
    }
    Raw operator()(std::uint64_t n) const {
      Raw v;
      v.kind = Kind::Unsigned;
      v.unsigned_value = n;
      return v;
    }
    Raw operator()(double d) const {
      Raw v;
      v.kind = Kind::Float;
      v.float_value = d;
      return v;
    }
    Raw operator()(const std::string& s) const {
      Raw v;
      v.kind = Kind::String;
      v.text = s;
      return v;
    }
    Raw operator()(const Json::Array& a) const {
      Raw v;
      v.kind = Kind::Array;
      v.elements.reserve(a.size());
      for (auto& e : a) v.elements.push_back(to_raw(e));
      return v;
    }
    Raw operator()(const Json::Object& o) const {
      Raw v;
      v.kind = Kind::Object;
      v.members.reserve(o.size());
      for (auto& [k, e] : o) v.members.push_back({k, to_raw(e)});
      return v;
    }
  };
  return std::visit(Visitor{}, value.value());
}

Json from_raw(Raw&& raw) {
  switch (raw.kind) {
    case Kind::Null: return Json();
    case Kind::Boolean: return Json(raw.boolean);
    case Kind::Signed: return Json(raw.signed_value);
    case Kind::Unsigned: return Json(raw.unsigned_value);
    case Kind::Float: return Json(raw.float_value);
    case Kind::String: return Json(std::move(raw.text));
    case Kind::Array: {
      Json::Array out;
      out.reserve(raw.elements.size());
      for (auto& e : raw.elements) out.push_back(from_raw(std::move(e)));
      return Json(std::move(out));
    }
    case Kind::Object: {
      Json::Object out;
      // insert_or_assign lets the last of several repeated keys win.
      for (auto& [k, v] : raw.members) out.insert_or_assign(std::move(k), from_raw(std::move(v)));
      return Json(std::move(out));
    }
  }
  return Json();
}

}  // namespace detail

// Parses to Raw, then collapses it into Json.
std::expected<Json, JsonError> parse_json(std::string_view text) {
  auto raw = detail::parse_raw(text);
  if (!raw) return std::unexpected(std::move(raw.error()));
  return detail::from_raw(std::move(*raw));
}

std::expected<std::string, JsonError> to_pretty_text(const Json& value) {
  try {
    // ensure_ascii off keeps non-ASCII as UTF-8, and the strict handler throws on invalid UTF-8 in
    // a string. That exception is caught below and returned without the library's bracketed tag.
    return detail::to_nlohmann(value).dump(2, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception& ex) {
    std::string what = ex.what();
    if (auto close = what.find("] "); close != std::string::npos) what.erase(0, close + 2);
    return std::unexpected(JsonError{"invalid text", std::move(what)});
  }
}

}  // namespace fesk_config
