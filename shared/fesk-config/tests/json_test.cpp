/*
 * Tests for parse_json and to_pretty_text. The reader must accept exactly one JSON value, with
 * trailing space, tab, CR or LF allowed, and refuse everything else. Objects keep the last of a
 * repeated key and order their keys by bytes. Numbers keep an integer or floating-point kind, and
 * errors carry a line and a redacted form. The writer emits sorted, two-space-indented text and
 * returns an error for invalid UTF-8.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fesk_config/json.h"

namespace {

using fesk_config::Json;
using fesk_config::parse_json;
using fesk_config::to_pretty_text;

// nested(3) gives "[[[]]]", arrays three levels deep; the table uses it to probe the limit, where
// 127 levels pass and 128 fail.
std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(JsonRead, AcceptsOneTextAndRefusesEverythingElse) {
  struct Case {
    std::string name;
    std::string text;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"object", R"({"a": 1})", true},
      {"scalar at the top", "17", true},
      {"null at the top", "null", true},
      {"trailing white space", "{} \t\r\n", true},
      {"127 levels", nested(127), true},
      {"128 levels", nested(128), false},
      {"empty text", "", false},
      {"only white space", "  \n", false},
      {"byte-order mark", "\xEF\xBB\xBF{}", false},
      {"trailing comma", R"({"a": 1,})", false},
      {"line comment", "{} // note", false},
      {"block comment", "/* c */ {}", false},
      {"invalid UTF-8 in a string", "\"\xC3\x28\"", false},
      {"two values", "{} {}", false},
      {"trailing form feed", "{}\f", false},
      {"number too large for a double", "1e400", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // On a mismatch the error text is streamed, so an unexpected refusal shows its cause.
    auto value = parse_json(c.text);
    EXPECT_EQ(value.has_value(), c.ok) << (value ? "" : value.error().text());
  }
}

TEST(JsonRead, RepeatedKeyKeepsLastAndKeysAreByteOrdered) {
  auto value = parse_json(R"({"b": 1, "a": 2, "b": 3, "\u00e9": 4, "B": 5})");
  ASSERT_TRUE(value);
  const Json::Object& object = *value->as_object();
  std::vector<std::string> keys;
  for (auto& [k, v] : object) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "b", "\xC3\xA9"}));
  EXPECT_EQ(object.at("b"), Json(3));
}

TEST(JsonRead, NumbersKeepTheirKind) {
  auto value = parse_json("[1, -1, 1.0, 18446744073709551615, 1e2]");
  ASSERT_TRUE(value);
  const auto& a = *value->as_array();
  // A non-negative integer is held as uint64 and a negative one as int64. "1.0" and "1e2" stay
  // double even though their values are whole.
  EXPECT_TRUE(std::holds_alternative<std::uint64_t>(a[0].value()));
  EXPECT_TRUE(std::holds_alternative<std::int64_t>(a[1].value()));
  EXPECT_TRUE(std::holds_alternative<double>(a[2].value()));
  EXPECT_EQ(a[3], Json(std::uint64_t{18446744073709551615u}));
  EXPECT_TRUE(std::holds_alternative<double>(a[4].value()));
  // An integer never equals a floating-point number of the same value.
  EXPECT_NE(a[0], a[2]);
  // Integer kinds compare by value with each other, unlike an integer compared with a double.
  EXPECT_EQ(Json(1), Json(std::uint64_t{1}));
}

TEST(JsonRead, ErrorsGiveThePlaceAndARedactedForm) {
  auto value = parse_json("{\n  \"token\": secreto\n}");
  ASSERT_FALSE(value);
  EXPECT_EQ(value.error().line, 2u);
  EXPECT_EQ(value.error().redacted().find("secr"), std::string::npos);
  EXPECT_NE(value.error().redacted().find("line 2"), std::string::npos);

  // 200 levels inside an object go past the limit and get their own error kind, not a general
  // syntax error.
  auto deep = parse_json("{\"a\":" + nested(200) + "}");
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().kind, "nesting too deep");
}

TEST(JsonWrite, PrettyTextIsExact) {
  auto value = parse_json(R"({"z": [1, 2.5, {}, []], "a": "\u00f1/\"", "m": {"y": null, "x": true}, "e": {}})");
  ASSERT_TRUE(value);
  auto text = to_pretty_text(*value);
  ASSERT_TRUE(text);
  // Keys come out sorted and empty containers stay on one line. Non-ASCII text is written as raw
  // UTF-8, the slash is left alone and only the quote is escaped.
  EXPECT_EQ(*text,
            "{\n"
            "  \"a\": \"\xC3\xB1/\\\"\",\n"
            "  \"e\": {},\n"
            "  \"m\": {\n"
            "    \"x\": true,\n"
            "    \"y\": null\n"
            "  },\n"
            "  \"z\": [\n"
            "    1,\n"
            "    2.5,\n"
            "    {},\n"
            "    []\n"
            "  ]\n"
            "}");
  EXPECT_EQ(*to_pretty_text(Json::object()), "{}");
  // A whole-valued double keeps ".0", so reading the text back gives a double again.
  EXPECT_EQ(*to_pretty_text(Json(1.0)), "1.0");
}

TEST(JsonWrite, InvalidUtf8IsAnErrorNotACrash) {
  Json value = Json::object();
  // A value built in code skips the reader's UTF-8 check, so the writer has to refuse it itself.
  value["k"] = Json(std::string("\xFF"));
  EXPECT_FALSE(to_pretty_text(value));
}

}  // namespace
