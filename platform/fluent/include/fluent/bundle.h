// A Fluent bundle: the messages and terms of one locale's resources, and the
// resolver that formats their patterns with arguments. Once built, a bundle is
// only read: any number of threads may format with it at once; adding
// resources needs exclusive access.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "fluent/langid.h"
#include "fluent/syntax.h"

namespace fluent {

struct Number {
  double value = 0;
  std::size_t minimum_fraction_digits = 0;
};

// An argument value: a text, or a number that also selects plural variants.
using Value = std::variant<std::string, Number>;

// Named arguments of one formatting; a later set() of a name replaces the earlier value.
class Args {
 public:
  void set(std::string name, Value value);
  const Value* get(std::string_view name) const;
  std::size_t size() const { return entries_.size(); }

 private:
  std::vector<std::pair<std::string, Value>> entries_;  // sorted by name
};

struct Error {
  enum class Kind { Overriding, Resolver };
  Kind kind = Kind::Resolver;
  std::string text;
};

// At most this many placeables are expanded in one formatting; past it the
// result is "{???}". Stops references from multiplying text without bound.
inline constexpr std::size_t kMaxPlaceables = 100;

class Bundle {
 public:
  // Plural rules come from the first locale; with none, every number is "other".
  explicit Bundle(std::vector<LanguageIdentifier> locales);
  ~Bundle();
  Bundle(Bundle&&) noexcept;
  Bundle& operator=(Bundle&&) noexcept;

  const std::vector<LanguageIdentifier>& locales() const;

  // Unicode isolation marks (U+2068 … U+2069) around every placeable of a
  // pattern with more than one element. On by default.
  void set_use_isolating(bool on);
  bool use_isolating() const;

  // Adds the messages and terms of a resource. An id that is already present
  // keeps its first definition, and is reported as an Overriding error.
  std::vector<Error> add_resource(std::shared_ptr<const Resource> resource);
  // Adds a resource whose messages and terms replace earlier ones of the same id.
  void add_resource_overriding(std::shared_ptr<const Resource> resource);

  bool has_message(std::string_view id) const;
  const Message* get_message(std::string_view id) const;

  // Formats a pattern of one of this bundle's messages. Errors are appended;
  // each placeable that fails is rendered as "{…}" naming what was missing
  // ("{$name}", "{msg}", "{-term}", "{FUNC()}") or "{???}".
  std::string format_pattern(const Pattern& pattern, const Args* args, std::vector<Error>& errors) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The text of a number as the resolver writes it: the shortest form that reads
// back the same value, padded with zeros to the minimum fraction digits.
std::string format_number(const Number& number);

}  // namespace fluent
