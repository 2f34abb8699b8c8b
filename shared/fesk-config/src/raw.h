// The JSON tree the record decoder walks. Unlike the generic value it keeps
// an object's members in input order, repeated keys included, so that reading
// a record straight from text can refuse a repeated key of its table.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fesk_config/json.h"

namespace fesk_config::detail {

struct Raw {
  enum class Kind : std::uint8_t { Null, Boolean, Signed, Unsigned, Float, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::int64_t signed_value = 0;
  std::uint64_t unsigned_value = 0;
  double float_value = 0;
  std::string text;
  std::vector<Raw> elements;
  // A named pair: std::pair<std::string, Raw> cannot be formed while Raw is incomplete.
  struct Member;
  std::vector<Member> members;
};

struct Raw::Member {
  std::string key;
  Raw value;
};

std::expected<Raw, JsonError> parse_raw(std::string_view text);
Raw to_raw(const Json& value);
// Later members replace earlier ones of the same key.
Json from_raw(Raw&& raw);

}  // namespace fesk_config::detail
