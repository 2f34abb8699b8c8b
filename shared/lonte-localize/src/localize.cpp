/*
 * Resolves message ids to localized texts through Fluent bundles, which are built lazily from
 * three embedded catalogs plus override texts registered at run time or read from the user's
 * configuration folder. All shared data lives in one process-wide State guarded by a shared mutex.
 * Lookups take that lock shared; building a bundle, switching locale or registering an override
 * takes it exclusively. register_override stores the text and empties the bundle cache, so the
 * next resolve rebuilds the current locale with its catalog first and its overrides on top, in
 * registration order. init loads the folder's overrides before it picks a locale from the
 * environment, so a locale that exists only as an override can be chosen.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <system_error>

#include "base/embed.h"
#include "base/trace.h"
#include "lonte_localize/localize.h"
#include "state.h"

// Each line makes the embedded catalog bytes reachable through the accessor named second, which
// locale_table reads.
BASE_EMBEDDED(lonte_catalog_es_pe, catalog_es_pe)
BASE_EMBEDDED(lonte_catalog_qu_pe, catalog_qu_pe)
BASE_EMBEDDED(lonte_catalog_en_us, catalog_en_us)

namespace lonte_localize {
namespace {

// Target under which every warning of this library is logged.
constexpr std::string_view kTarget = "lonte-localize";

// Override files are a few kilobytes; anything this big is not one.
constexpr std::size_t kMaxOverrideBytes = 16u << 20;

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Accepts only well-formed UTF-8: lead bytes C0, C1 and above F4 are refused, every continuation
// byte must be 10xxxxxx, and the decoded value must not be overlong, above U+10FFFF or a
// surrogate. For "é", C3 A9 gives cp = (0x03 << 6) | 0x29 = 0xE9, which is accepted; E0 80 80
// decodes to 0, below 0x800, and is refused as overlong.
bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t length;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused rather than read past the end.
    if (i + length > s.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Two-byte overlongs are already excluded by the C2 lower bound on the lead byte, so only the
    // three- and four-byte minimums are checked here.
    if ((length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

// The part before the first "-" or "_" (the whole text without either).
std::string_view language_part(std::string_view name) { return name.substr(0, name.find_first_of("-_")); }

// Splits on "-" only, since table locales are written with hyphens. It is compared with
// language_part, so "es_AR" gives "es", which matches "es-PE". The comparison is case-sensitive,
// so "ES" matches no row.
std::string_view table_language(std::string_view table_locale) { return table_locale.substr(0, table_locale.find('-')); }

// Exact, case-sensitive match, so "es-pe" and "es" find no row.
const LocaleRow* table_row(std::string_view locale) {
  for (const auto& row : locale_table()) {
    if (row.locale == locale) return &row;
  }
  return nullptr;
}

template <typename Errors, typename Text>
std::string join(const Errors& errors, Text text) {
  std::string out;
  for (const auto& error : errors) {
    if (!out.empty()) out += "; ";
    out += text(error);
  }
  return out;
}

std::string syntax_errors(const std::vector<fluent::Annotation>& errors) {
  return join(errors, [](const fluent::Annotation& a) { return a.text(); });
}

std::string runtime_errors(const std::vector<fluent::Error>& errors) {
  return join(errors, [](const fluent::Error& e) { return e.text; });
}

// Fills each "{}" of the pattern in turn; the values are never searched again.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  auto value = values.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // A "{}" with no value left is copied literally, and extra values are ignored: "a {} b {}"
    // with the single value "x" gives "a x b {}".
    if (pattern.compare(i, 2, "{}") == 0 && value != values.end()) {
      out += *value++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

// Reads a whole override file, refusing anything but a regular file of sane size in UTF-8.
std::expected<std::string, std::string> read_text(const std::filesystem::path& path) {
  // Non-blocking, so that a FIFO named like an override cannot stall start-up.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::unexpected(std::system_category().message(errno));
  // Closes the descriptor on every return below, the error returns included.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::unexpected(std::system_category().message(errno));
  // Refuses directories and FIFOs. Opened non-blocking, a FIFO with no writer does not wait and is
  // rejected here.
  if (!S_ISREG(info.st_mode)) return std::unexpected(std::string("not a regular file"));
  // The fstat size refuses a large file before any read; the loop checks again because the file
  // may grow while it is being read.
  if (static_cast<std::uint64_t>(info.st_size) > kMaxOverrideBytes) {
    return std::unexpected(std::string("file larger than 16 MiB"));
  }
  std::string text;
  std::array<char, 65536> buffer;
  for (;;) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      // A read interrupted by a signal is retried.
      if (errno == EINTR) continue;
      return std::unexpected(std::system_category().message(errno));
    }
    if (n == 0) break;
    if (text.size() + static_cast<std::size_t>(n) > kMaxOverrideBytes) {
      return std::unexpected(std::string("file larger than 16 MiB"));
    }
    text.append(buffer.data(), static_cast<std::size_t>(n));
  }
  if (!valid_utf8(text)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
  return text;
}

// The user's locale name from the environment ("en_US.UTF-8" gives "en-US"); none for C/POSIX.
std::optional<std::string> system_locale() {
  // The first variable that is set and non-empty decides, even when it names C or POSIX; later
  // variables are then not consulted. "es_ES@euro" gives "es-ES".
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (!value || !*value) continue;
    std::string name(value);
    name = name.substr(0, name.find_first_of(".@"));
    std::replace(name.begin(), name.end(), '_', '-');
    if (name.empty() || name == "C" || name == "POSIX") return std::nullopt;
    return name;
  }
  return std::nullopt;
}

void log_warning(std::string message, std::string field, std::string value) {
  base::trace::warn(std::string(kTarget), std::move(message), {{std::move(field), std::move(value)}});
}

}  // namespace

// Built once, on the first call. Each catalog view points into embedded bytes that live for the
// whole process. The row order (es-PE, qu-PE, en-US) is also the order that available_locales
// reports and that init and register_override search.
std::span<const LocaleRow> locale_table() {
  static const std::array<LocaleRow, 3> table = {{
      {"es-PE", as_text(catalog_es_pe())},
      {"qu-PE", as_text(catalog_qu_pe())},
      {"en-US", as_text(catalog_en_us())},
  }};
  return table;
}

// Each message is formatted through fill; a kind outside the switch yields an empty string.
std::string LocalizeError::text() const {
  switch (kind) {
    case Kind::NotCatalogued:
      return fill("locale '{}' no está catalogado", {locale});
    case Kind::Parse:
      return fill("parseando catálogo de '{}': {}", {locale, detail});
    case Kind::InvalidLocale:
      return fill("identificador de locale inválido '{}': {}", {locale, detail});
  }
  return {};
}

// Table locales come first, then each override key not already in the table, so an override filed
// under a table locale adds no entry.
std::vector<std::string> State::known_locales() const {
  std::vector<std::string> locales;
  for (const auto& row : locale_table()) locales.emplace_back(row.locale);
  for (const auto& [key, texts] : overrides) {
    if (std::find(locales.begin(), locales.end(), key) == locales.end()) locales.push_back(key);
  }
  return locales;
}

// Needs the exclusive lock. A cached bundle is returned untouched, so a bundle is rebuilt only
// after register_override clears the cache.
std::expected<void, LocalizeError> State::ensure_bundle(std::string_view locale) {
  std::string name(locale);
  if (bundles.contains(name)) return {};
  const LocaleRow* row = table_row(locale);
  auto own = overrides.find(name);
  // A locale is buildable only if it is in the table or has at least one override text. This check
  // precedes parsing, so "" fails as NotCatalogued, not InvalidLocale.
  if (!row && (own == overrides.end() || own->second.empty())) {
    return std::unexpected(LocalizeError{LocalizeError::Kind::NotCatalogued, name, {}});
  }
  auto id = fluent::LanguageIdentifier::parse(locale);
  if (!id) return std::unexpected(LocalizeError{LocalizeError::Kind::InvalidLocale, name, id.error().message});

  auto bundle = std::make_unique<fluent::Bundle>(std::vector<fluent::LanguageIdentifier>{*id});
  // Placeables are inserted without Unicode isolation marks, so "hola { $quien }" formats as
  // exactly "hola Ana".
  bundle->set_use_isolating(false);
  if (row) {
    auto catalog = std::make_shared<fluent::Resource>(fluent::parse(row->catalog));
    auto errors = catalog->errors();
    // A syntax error in an embedded catalog fails the whole build, and nothing is cached.
    if (!errors.empty()) {
      return std::unexpected(LocalizeError{LocalizeError::Kind::Parse, name, syntax_errors(errors)});
    }
    auto added = bundle->add_resource(std::move(catalog));
    // Errors while adding the catalog are only logged; the bundle is still cached and used.
    if (!added.empty()) {
      log_warning(fill("errores al añadir recurso embebido a bundle '{}'", {locale}), "errs", runtime_errors(added));
    }
  }
  if (own != overrides.end()) {
    // Overrides go on after the catalog, in registration order, each replacing messages of the
    // same id, so the latest wins. An override that fails to parse is logged and skipped whole,
    // and the earlier texts stay.
    for (const auto& text : own->second) {
      auto resource = std::make_shared<fluent::Resource>(fluent::parse(text));
      auto errors = resource->errors();
      if (!errors.empty()) {
        log_warning(fill("override de '{}' no parsea — se omite", {locale}), "errs", syntax_errors(errors));
        continue;
      }
      bundle->add_resource_overriding(std::move(resource));
    }
  }
  bundles.emplace(std::move(name), std::move(bundle));
  return {};
}

namespace detail {

Cell& cell() {
  // Never destroyed: threads still looking up texts while the process exits
  // must not meet a torn-down lock.
  static Cell* instance = new Cell;
  return *instance;
}

// Replaces the whole state: overrides, cached bundles and current locale.
void reset_for_tests() {
  std::unique_lock lock(cell().lock);
  cell().state = State{};
}

}  // namespace detail

namespace {

// The text of `id` in the current locale's bundle, or none when that bundle is not built.
std::optional<std::string> lookup(const State& state, std::string_view id, const fluent::Args* args) {
  auto it = state.bundles.find(state.current);
  if (it == state.bundles.end()) return std::nullopt;
  const fluent::Message* message = it->second->get_message(id);
  // A missing or valueless message yields the id as its text. It counts as found, so it never
  // triggers a rebuild in resolve.
  if (!message || !message->value) return std::string(id);
  std::vector<fluent::Error> errors;
  // Formatting errors are logged, but the partly formatted text is still returned.
  std::string text = it->second->format_pattern(*message->value, args, errors);
  if (!errors.empty()) {
    log_warning(fill("errores formateando '{}' en locale '{}'", {id, state.current}), "errors", runtime_errors(errors));
  }
  return text;
}

}  // namespace

// Tries first under the shared lock, and takes the lock exclusively only when the current bundle
// is not built.
std::string resolve(std::string_view id, const fluent::Args* args) {
  auto& cell = detail::cell();
  {
    std::shared_lock lock(cell.lock);
    if (auto text = lookup(cell.state, id, args)) return std::move(*text);
  }
  // The bundle is missing at start and after every register_override. It is
  // rebuilt for the current locale, so a new override never switches the
  // user's language; only a locale that cannot be built falls back to the
  // default. The lookup stays under the same exclusive hold: were the lock
  // released in between, an override registered meanwhile could empty the
  // cache again and the caller would get the bare id.
  std::unique_lock lock(cell.lock);
  State& state = cell.state;
  // Checked again because another thread may have built the bundle between the two locks. If the
  // current locale cannot be built, the default is built and becomes current; should that fail
  // too, lookup finds no bundle and the id is returned.
  if (!state.bundles.contains(state.current) && !state.ensure_bundle(state.current)) {
    (void)state.ensure_bundle(kDefaultLocale);
    state.current = std::string(kDefaultLocale);
  }
  return lookup(state, id, args).value_or(std::string(id));
}

std::string t(std::string_view id) { return resolve(id, nullptr); }

std::string t_args(std::string_view id, const std::vector<std::pair<std::string, std::string>>& args) {
  fluent::Args fluent_args;
  // Copies the name/value pairs into Fluent arguments before the lookup.
  for (const auto& [name, value] : args) fluent_args.set(name, value);
  return resolve(id, &fluent_args);
}

std::expected<void, LocalizeError> set_locale(std::string_view locale) {
  auto& cell = detail::cell();
  std::unique_lock lock(cell.lock);
  // The bundle is built before the switch, so a failing locale leaves the current one unchanged,
  // and a successful build stays cached for the lookups that follow.
  auto built = cell.state.ensure_bundle(locale);
  if (!built) return built;
  cell.state.current = std::string(locale);
  return {};
}

std::string current_locale() {
  auto& cell = detail::cell();
  std::shared_lock lock(cell.lock);
  return cell.state.current;
}

std::vector<std::string> available_locales() {
  auto& cell = detail::cell();
  std::shared_lock lock(cell.lock);
  return cell.state.known_locales();
}

std::expected<void, LocalizeError> register_override(std::string_view locale, std::string_view ftl) {
  // Parsed before the lock is taken, so an invalid locale changes no state.
  auto id = fluent::LanguageIdentifier::parse(locale);
  if (!id) {
    return std::unexpected(LocalizeError{LocalizeError::Kind::InvalidLocale, std::string(locale), id.error().message});
  }
  // A bare or regional language (es, es_AR, es-MX) lands on the table locale of that language.
  std::string key(locale);
  // Only a locale outside the table is remapped, to the first table row of the same language:
  // "es_AR" goes to "es-PE". With no match, the text is stored under the locale as given, which
  // makes it a locale of its own: "fr" stays "fr".
  if (!table_row(locale)) {
    std::string_view language = language_part(locale);
    for (const auto& row : locale_table()) {
      if (table_language(row.locale) == language) {
        key = std::string(row.locale);
        break;
      }
    }
  }
  auto& cell = detail::cell();
  std::unique_lock lock(cell.lock);
  cell.state.overrides[key].emplace_back(ftl);
  // Emptying the whole cache makes every locale rebuild with the new text; the current locale is
  // left as it was.
  cell.state.bundles.clear();
  return {};
}

std::optional<std::filesystem::path> user_locales_dir() {
  // XDG: a relative XDG_CONFIG_HOME is invalid and is ignored.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // "$XDG_CONFIG_HOME/fesk/locales" when that variable is absolute, else
  // "$HOME/.config/fesk/locales", else none.
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
    return std::filesystem::path(xdg) / "fesk" / "locales";
  }
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".config" / "fesk" / "locales";
  return std::nullopt;
}

std::size_t load_overrides_from_dir(const std::filesystem::path& dir) {
  std::error_code ec;
  // Uses error codes instead of exceptions: a missing or unreadable folder yields 0, and an error
  // while advancing stops the scan with the count so far.
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) return 0;
  std::size_t count = 0;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::filesystem::path& path = it->path();
    std::string extension = path.extension().string();
    std::string stem = path.stem().string();
    // The extension test is case-sensitive, so ".FTL" is skipped silently. The stem becomes the
    // locale name. Files register in directory order, which decides which one wins when two of
    // them map to the same key.
    if (extension != ".ftl" || !valid_utf8(stem)) continue;
    auto text = read_text(path);
    if (!text) {
      log_warning(fill("no se pudo leer override '{}'", {path.string()}), "e", text.error());
      continue;
    }
    auto registered = register_override(stem, *text);
    if (!registered) {
      log_warning(fill("override '{}' inválido", {path.string()}), "e", registered.error().text());
      continue;
    }
    // Only files that were actually registered are counted.
    ++count;
  }
  return count;
}

std::size_t load_system_overrides() {
  auto dir = user_locales_dir();
  return dir ? load_overrides_from_dir(*dir) : 0;
}

void init() {
  load_system_overrides();
  std::string name = system_locale().value_or(std::string(kDefaultLocale));
  std::vector<std::string> available = available_locales();
  std::string choice(kDefaultLocale);
  // Exact name first, else the first available locale sharing its language: "en-GB" gives "en",
  // which picks "en-US"; "fr-CA" picks "fr" when an "fr" override exists; otherwise the default
  // stays. If set_locale fails, the current locale is left unchanged.
  if (std::find(available.begin(), available.end(), name) != available.end()) {
    choice = name;
  } else {
    std::string_view language = language_part(name);
    for (const auto& locale : available) {
      if (table_language(locale) == language) {
        choice = locale;
        break;
      }
    }
  }
  (void)set_locale(choice);
}

}  // namespace lonte_localize
