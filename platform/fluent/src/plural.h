// Plural categories of one locale, from ICU. ICU stays inside plural.cpp.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace fluent {

class PluralRules {
 public:
  // Takes a BCP 47 tag; a tag ICU does not know gets the root rules ("other" only).
  explicit PluralRules(std::string_view tag);
  ~PluralRules();
  PluralRules(const PluralRules&) = delete;
  PluralRules& operator=(const PluralRules&) = delete;

  // "zero", "one", "two", "few", "many" or "other". Safe from many threads at once.
  std::string select(double value) const;

 private:
  struct Icu;
  std::unique_ptr<Icu> icu_;
};

}  // namespace fluent
