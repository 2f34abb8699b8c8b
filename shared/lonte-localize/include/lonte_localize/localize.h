// The suite's message catalog service: every user-visible text is looked up
// by a stable message id in the Fluent catalog of the current locale. One
// process-wide state behind a reader-writer lock; lookups never fail.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fluent/bundle.h"

namespace lonte_localize {

// A locale with a catalog compiled into the program.
struct LocaleRow {
  std::string_view locale;   // five-character BCP 47 tag
  std::string_view catalog;  // UTF-8 Fluent resource
};

// es-PE, qu-PE, en-US, in this order; the first row is the default locale.
std::span<const LocaleRow> locale_table();

inline constexpr std::string_view kDefaultLocale = "es-PE";

struct LocalizeError {
  enum class Kind { NotCatalogued, Parse, InvalidLocale };
  Kind kind = Kind::NotCatalogued;
  std::string locale;
  std::string detail;  // Parse: the syntax errors joined with "; "; InvalidLocale: why

  std::string text() const;
};

// The process-wide state. The free functions below hold the lock; the members
// expect the caller to hold it (exclusively for ensure_bundle).
struct State {
  std::string current{kDefaultLocale};
  std::unordered_map<std::string, std::unique_ptr<fluent::Bundle>> bundles;
  // Override texts (whole Fluent sources) per locale key, in registration order.
  std::unordered_map<std::string, std::vector<std::string>> overrides;

  // The table locales in order, then every other override key.
  std::vector<std::string> known_locales() const;
  // Builds and caches the bundle of `locale` unless it is cached already.
  std::expected<void, LocalizeError> ensure_bundle(std::string_view locale);
};

// The message `id` in the current locale, or `id` itself when there is none.
std::string t(std::string_view id);
std::string t_args(std::string_view id, const std::vector<std::pair<std::string, std::string>>& args);
std::string resolve(std::string_view id, const fluent::Args* args);

// Loads the user's override files, then picks the locale from the environment.
void init();
std::expected<void, LocalizeError> set_locale(std::string_view locale);
std::string current_locale();
std::vector<std::string> available_locales();

// "locales" in the per-user configuration folder of "fesk"; none without one.
std::optional<std::filesystem::path> user_locales_dir();
std::expected<void, LocalizeError> register_override(std::string_view locale, std::string_view ftl);
// Registers every "<locale>.ftl" of the folder; returns how many were accepted.
std::size_t load_overrides_from_dir(const std::filesystem::path& dir);
std::size_t load_system_overrides();

}  // namespace lonte_localize
