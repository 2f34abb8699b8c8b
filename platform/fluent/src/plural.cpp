/*
 * Wraps ICU plural rules for one locale. The constructor builds them from a language tag, and
 * select maps a number to its category name.
 */
#include "plural.h"

#include <string>

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

namespace fluent {

struct PluralRules::Icu {
  std::unique_ptr<icu::PluralRules> rules;
};

PluralRules::PluralRules(std::string_view tag) : icu_(std::make_unique<Icu>()) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(icu::StringPiece(tag.data(), static_cast<int32_t>(tag.size())), status);
  if (U_FAILURE(status)) return;
  icu_->rules.reset(icu::PluralRules::forLocale(locale, status));
  // A failed lookup leaves rules null, and select then answers "other".
  if (U_FAILURE(status)) icu_->rules.reset();
}

PluralRules::~PluralRules() = default;

std::string PluralRules::select(double value) const {
  if (!icu_->rules) return "other";
  std::string out;
  icu_->rules->select(value).toUTF8String(out);
  return out;
}

}  // namespace fluent
