/*
 * Exercises the localization library through its public calls, resetting the shared state before
 * and after each test so that no cached bundle, override or locale carries over. The tests compare
 * the embedded catalogs with each other and cover locale selection and fallback, where overrides
 * are filed and which one wins, and reading override files from a temporary folder. They also
 * cover the environment-driven choice in init and lookups racing with override registration.
 * Warnings are checked through base::trace::Capture, while EnvGuard and TempDir undo their changes
 * to the environment and the file system when they go out of scope.
 */
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/trace.h"
#include "fluent/syntax.h"
#include "lonte_localize/localize.h"
#include "state.h"

namespace {

namespace fs = std::filesystem;
using lonte_localize::LocalizeError;

class Localize : public ::testing::Test {
 protected:
  // Resetting on both sides keeps a failing test from leaking state into the next one.
  void SetUp() override { lonte_localize::detail::reset_for_tests(); }
  void TearDown() override { lonte_localize::detail::reset_for_tests(); }
};

// Sets or unsets environment variables for one test and restores them after.
class EnvGuard {
 public:
  // Records the previous value before changing it; setting the same variable twice records it
  // twice.
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Restores in reverse order, so a variable changed several times ends at the value it had before
  // the first set.
  ~EnvGuard() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "lonte-localize-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place with a unique name and creates the directory.
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  // Creates missing parent folders so that nested paths such as "fesk/locales/en-US.ftl" can be
  // written. Bytes are written in binary so that invalid UTF-8 lands unchanged.
  void write(const fs::path& relative, const std::string& bytes) const {
    fs::create_directories((path_ / relative).parent_path());
    std::ofstream(path_ / relative, std::ios::binary) << bytes;
  }

 private:
  fs::path path_;
};

// Message ids of a catalog in source order; other entries are left out.
std::vector<std::string> catalog_ids(std::string_view catalog) {
  std::vector<std::string> ids;
  for (const auto& entry : fluent::parse(catalog).body) {
    if (const auto* m = std::get_if<fluent::Message>(&entry)) ids.push_back(m->id);
  }
  return ids;
}

TEST_F(Localize, FirstLookupBuildsSpanishAndKeepsIt) {
  // With no set_locale beforehand, the first lookup builds the bundle for the starting locale,
  // which is expected to be es-PE.
  EXPECT_EQ(lonte_localize::t("varnel-jpeg"), "JPEG q90 · sin alfa");
  EXPECT_EQ(lonte_localize::current_locale(), "es-PE");
  // Unknown and empty ids come back as themselves.
  EXPECT_EQ(lonte_localize::t("no-such-message"), "no-such-message");
  EXPECT_EQ(lonte_localize::t(""), "");
}

TEST_F(Localize, EveryEditorMessageResolvesInEveryLocale) {
  auto table = lonte_localize::locale_table();
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0].locale, "es-PE");
  EXPECT_EQ(table[1].locale, "qu-PE");
  EXPECT_EQ(table[2].locale, "en-US");

  // The Spanish catalog is the reference: its ids must be unique with exactly 138 starting
  // "varnel-", and every catalog must list the same ids in the same order, each resolving to
  // non-empty text other than its id.
  std::vector<std::string> spanish_ids = catalog_ids(table[0].catalog);
  std::set<std::string> unique(spanish_ids.begin(), spanish_ids.end());
  EXPECT_EQ(unique.size(), spanish_ids.size()) << "an id is defined twice";
  EXPECT_EQ(std::count_if(spanish_ids.begin(), spanish_ids.end(),
                          [](const std::string& id) { return id.rfind("varnel-", 0) == 0; }),
            138);

  for (const auto& row : table) {
    SCOPED_TRACE(std::string(row.locale));
    EXPECT_TRUE(fluent::parse(row.catalog).errors().empty());
    EXPECT_EQ(catalog_ids(row.catalog), spanish_ids);
    ASSERT_TRUE(lonte_localize::set_locale(row.locale).has_value());
    for (const auto& id : spanish_ids) {
      std::string text = lonte_localize::t(id);
      EXPECT_NE(text, id);
      EXPECT_FALSE(text.empty()) << id;
    }
  }

  struct Case {
    const char* locale;
    const char* id;
    const char* text;
  };
  // Spot checks of exact texts; the qu-PE case shows that a Quechua text may equal the Spanish
  // one.
  const std::vector<Case> cases = {
      {"es-PE", "varnel-nothing-redo", "↷ nada que rehacer"},
      {"es-PE", "varnel-menu-open-image", "Abrir imagen…"},
      {"es-PE", "varnel-no-sel-drag", "no hay selección — `r` y arrastrar"},
      {"en-US", "varnel-jpeg", "JPEG q90 · no alpha"},
      {"en-US", "varnel-menu-merge-down", "Merge down"},
      {"qu-PE", "varnel-cold", "chiri"},
      {"qu-PE", "varnel-jpeg", "JPEG q90 · sin alfa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(lonte_localize::set_locale(c.locale).has_value());
    EXPECT_EQ(lonte_localize::t(c.id), c.text);
  }
}

TEST_F(Localize, SettingALocaleOutsideTheTableFails) {
  ASSERT_TRUE(lonte_localize::set_locale("en-US").has_value());
  // "es" and "es-pe" fail because set_locale does not remap languages and matching is
  // case-sensitive. "" fails as NotCatalogued because the catalog check comes before locale
  // parsing. After each failure, en-US is still current.
  for (const char* locale : {"fr-FR", "es", "es-pe", ""}) {
    SCOPED_TRACE(locale);
    auto result = lonte_localize::set_locale(locale);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, LocalizeError::Kind::NotCatalogued);
    EXPECT_EQ(result.error().text(), "locale '" + std::string(locale) + "' no está catalogado");
    EXPECT_EQ(lonte_localize::current_locale(), "en-US");
  }
  EXPECT_EQ(lonte_localize::t("varnel-cut"), "Cut · Ctrl+X");
}

TEST_F(Localize, OverridesLandOnTheLocaleOfTheirLanguage) {
  struct Case {
    const char* locale;
    const char* key;
  };
  // "ES" keeps its own key because language matching is case-sensitive; "fr" matches no table
  // language and also keeps its own.
  const std::vector<Case> cases = {
      {"es", "es-PE"}, {"es_AR", "es-PE"}, {"es-MX", "es-PE"}, {"qu", "qu-PE"},
      {"en-GB", "en-US"}, {"en-US", "en-US"}, {"fr", "fr"}, {"ES", "ES"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    lonte_localize::detail::reset_for_tests();
    ASSERT_TRUE(lonte_localize::register_override(c.locale, "greeting = hi").has_value());
    auto& state = lonte_localize::detail::cell().state;
    ASSERT_EQ(state.overrides.size(), 1u);
    EXPECT_EQ(state.overrides.begin()->first, c.key);
  }

  lonte_localize::detail::reset_for_tests();
  // The override replaces one message only, and the others still come from the Spanish catalog.
  // The available locales do not grow because the key is es-PE.
  ASSERT_TRUE(lonte_localize::register_override("es", "varnel-jpeg = JPEG propio").has_value());
  EXPECT_EQ(lonte_localize::t("varnel-jpeg"), "JPEG propio");
  EXPECT_EQ(lonte_localize::t("varnel-png"), "PNG · sin pérdida, con alfa");
  EXPECT_EQ(lonte_localize::available_locales(), (std::vector<std::string>{"es-PE", "qu-PE", "en-US"}));
}

TEST_F(Localize, InvalidOverrideLocaleChangesNothing) {
  // Nothing may be stored, since the locale is parsed before any state is touched.
  for (const char* locale : {"not a locale", "", "e", "es-PE-x"}) {
    SCOPED_TRACE(locale);
    auto result = lonte_localize::register_override(locale, "a = b");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, LocalizeError::Kind::InvalidLocale);
    EXPECT_EQ(result.error().text().rfind("identificador de locale inválido '" + std::string(locale) + "': ", 0), 0u)
        << result.error().text();
  }
  EXPECT_TRUE(lonte_localize::detail::cell().state.overrides.empty());
}

TEST_F(Localize, OverrideOnlyLocaleIsAvailableAndBuildsFromOverridesAlone) {
  // fr has no catalog, so its bundle holds only the override's messages.
  ASSERT_TRUE(lonte_localize::register_override("fr", "varnel-cut = Couper").has_value());
  EXPECT_EQ(lonte_localize::available_locales(), (std::vector<std::string>{"es-PE", "qu-PE", "en-US", "fr"}));
  ASSERT_TRUE(lonte_localize::set_locale("fr").has_value());
  EXPECT_EQ(lonte_localize::current_locale(), "fr");
  EXPECT_EQ(lonte_localize::t("varnel-cut"), "Couper");
  // No catalog and no fallback to another locale: only the id.
  EXPECT_EQ(lonte_localize::t("varnel-copy"), "varnel-copy");
}

TEST_F(Localize, LaterOverrideWinsAndBrokenOverrideIsSkipped) {
  // Captures before the first lookup so that the warning logged while building the bundle is
  // recorded.
  base::trace::Capture capture;
  ASSERT_TRUE(lonte_localize::register_override("es-PE", "varnel-cut = primero\nextra = uno").has_value());
  ASSERT_TRUE(lonte_localize::register_override("es-PE", "varnel-cut = segundo").has_value());
  ASSERT_TRUE(lonte_localize::register_override("es-PE", "varnel-copy = roto\nbad = {").has_value());
  // The second override replaces the first one's varnel-cut, while the first one's "extra"
  // survives. The broken third is skipped whole, so varnel-copy keeps the catalog text.
  EXPECT_EQ(lonte_localize::t("varnel-cut"), "segundo");
  EXPECT_EQ(lonte_localize::t("extra"), "uno");
  EXPECT_EQ(lonte_localize::t("varnel-copy"), "Copiar · Ctrl+C");

  auto warnings = capture.at_level(base::trace::Level::Warn);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].target, "lonte-localize");
  EXPECT_EQ(warnings[0].message, "override de 'es-PE' no parsea — se omite");
  ASSERT_EQ(warnings[0].fields.size(), 1u);
  EXPECT_EQ(warnings[0].fields[0].first, "errs");
}

TEST_F(Localize, RegisteringAnOverrideKeepsTheCurrentLocale) {
  ASSERT_TRUE(lonte_localize::set_locale("en-US").has_value());
  EXPECT_EQ(lonte_localize::t("varnel-cut"), "Cut · Ctrl+X");
  // "es" is filed under es-PE, so it stays invisible while en-US is current, even though the cache
  // was cleared and en-US rebuilt. "en" is filed under en-US and shows at once.
  ASSERT_TRUE(lonte_localize::register_override("es", "varnel-cut = Cortar ya").has_value());
  EXPECT_EQ(lonte_localize::t("varnel-cut"), "Cut · Ctrl+X");
  EXPECT_EQ(lonte_localize::current_locale(), "en-US");
  ASSERT_TRUE(lonte_localize::register_override("en", "varnel-cut = Snip").has_value());
  EXPECT_EQ(lonte_localize::t("varnel-cut"), "Snip");
  ASSERT_TRUE(lonte_localize::set_locale("es-PE").has_value());
  EXPECT_EQ(lonte_localize::t("varnel-cut"), "Cortar ya");
}

TEST_F(Localize, UnbuildableCurrentLocaleFallsBackToTheDefault) {
  // Writes an unbuildable locale directly, bypassing set_locale's check, to reach the fallback in
  // resolve.
  lonte_localize::detail::cell().state.current = "xx-YY";
  EXPECT_EQ(lonte_localize::t("varnel-jpeg"), "JPEG q90 · sin alfa");
  EXPECT_EQ(lonte_localize::current_locale(), "es-PE");
}

TEST_F(Localize, ArgumentsFormattingErrorsAndValuelessMessages) {
  // "solo" has only an attribute, so it has no value and t returns the id.
  ASSERT_TRUE(lonte_localize::register_override("es-PE", "hola = hola { $quien }\nsolo =\n    .attr = x\n").has_value());
  EXPECT_EQ(lonte_localize::t_args("hola", {{"quien", "Ana"}}), "hola Ana");
  EXPECT_EQ(lonte_localize::t("solo"), "solo");

  // Capture starts after the bundle is built, so only the formatting warning from the call without
  // arguments is counted; that call still returns the text with its placeholder.
  base::trace::Capture capture;
  EXPECT_EQ(lonte_localize::t("hola"), "hola {$quien}");
  auto warnings = capture.at_level(base::trace::Level::Warn);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].message, "errores formateando 'hola' en locale 'es-PE'");
  ASSERT_EQ(warnings[0].fields.size(), 1u);
  EXPECT_EQ(warnings[0].fields[0], (std::pair<std::string, std::string>{"errors", "unknown variable: $quien"}));
}

TEST_F(Localize, LoadsOnlyReadableFtlFilesFromTheFolder) {
  TempDir dir;
  // Of eight entries, only es.ftl and en-US.ftl register. The .txt and .FTL files are skipped
  // without a warning. Bad bytes, a directory and a FIFO fail reading, and "not a locale" fails
  // registration. The FIFO must not stall the scan.
  dir.write("es.ftl", "varnel-cut = Cortar (mío)\n");
  dir.write("en-US.ftl", "varnel-cut = Cut (mine)\n");
  dir.write("qu-PE.txt", "varnel-cut = no\n");
  dir.write("qu-PE.FTL", "varnel-cut = no\n");
  dir.write("broken.ftl", std::string("varnel-cut = \xff\xfe\n"));
  dir.write("not a locale.ftl", "varnel-cut = no\n");
  fs::create_directories(dir.path() / "folder.ftl");
  ASSERT_EQ(::mkfifo((dir.path() / "fifo.ftl").c_str(), 0600), 0);

  base::trace::Capture capture;
  EXPECT_EQ(lonte_localize::load_overrides_from_dir(dir.path()), 2u);
  EXPECT_EQ(lonte_localize::t("varnel-cut"), "Cortar (mío)");
  ASSERT_TRUE(lonte_localize::set_locale("en-US").has_value());
  EXPECT_EQ(lonte_localize::t("varnel-cut"), "Cut (mine)");
  ASSERT_TRUE(lonte_localize::set_locale("qu-PE").has_value());
  // qu-PE keeps its catalog text because the .FTL file was skipped.
  EXPECT_EQ(lonte_localize::t("varnel-cut"), "Kuchuy · Ctrl+X");

  std::multiset<std::string> messages;
  for (const auto& event : capture.at_level(base::trace::Level::Warn)) {
    ASSERT_EQ(event.fields.size(), 1u);
    EXPECT_EQ(event.fields[0].first, "e");
    messages.insert(event.message);
  }
  EXPECT_EQ(messages, (std::multiset<std::string>{
                          "no se pudo leer override '" + (dir.path() / "broken.ftl").string() + "'",
                          "no se pudo leer override '" + (dir.path() / "folder.ftl").string() + "'",
                          "no se pudo leer override '" + (dir.path() / "fifo.ftl").string() + "'",
                          "override '" + (dir.path() / "not a locale.ftl").string() + "' inválido",
                      }));

  // A missing folder yields 0 without throwing.
  EXPECT_EQ(lonte_localize::load_overrides_from_dir(dir.path() / "missing"), 0u);
}

TEST_F(Localize, UserFolderFollowsXdgRules) {
  EnvGuard env;
  // An absolute XDG_CONFIG_HOME wins; relative or empty values fall back to HOME; without HOME
  // there is no folder and load_system_overrides loads nothing.
  env.set("HOME", "/home/ana");
  env.set("XDG_CONFIG_HOME", "/etc/xdg-ana");
  EXPECT_EQ(lonte_localize::user_locales_dir(), fs::path("/etc/xdg-ana/fesk/locales"));
  env.set("XDG_CONFIG_HOME", "relative/dir");
  EXPECT_EQ(lonte_localize::user_locales_dir(), fs::path("/home/ana/.config/fesk/locales"));
  env.set("XDG_CONFIG_HOME", "");
  EXPECT_EQ(lonte_localize::user_locales_dir(), fs::path("/home/ana/.config/fesk/locales"));
  env.set("HOME", nullptr);
  EXPECT_EQ(lonte_localize::user_locales_dir(), std::nullopt);
  EXPECT_EQ(lonte_localize::load_system_overrides(), 0u);
}

TEST_F(Localize, InitReadsOverridesThenChoosesTheLocale) {
  TempDir config;
  config.write("fesk/locales/en-US.ftl", "varnel-cut = Cut it\n");
  config.write("fesk/locales/fr.ftl", "varnel-cut = Couper\n");
  EnvGuard env;
  // LC_ALL and LC_MESSAGES are cleared so that LANG decides each case; the overrides are read from
  // the XDG folder.
  env.set("XDG_CONFIG_HOME", config.path().c_str());
  env.set("LC_ALL", nullptr);
  env.set("LC_MESSAGES", nullptr);

  struct Case {
    const char* lang;
    const char* locale;
    const char* cut;
  };
  // "en_GB.UTF-8" becomes "en-GB", which has no row, so its language picks en-US with the override
  // text. "fr_CA.UTF-8" picks the override-only "fr". "de_DE", "C" and an unset LANG end on the
  // default es-PE.
  const std::vector<Case> cases = {
      {"en_US.UTF-8", "en-US", "Cut it"},
      {"en_GB.UTF-8", "en-US", "Cut it"},
      {"qu_PE", "qu-PE", "Kuchuy · Ctrl+X"},
      {"es_ES@euro", "es-PE", "Cortar · Ctrl+X"},
      {"fr_CA.UTF-8", "fr", "Couper"},
      {"de_DE.UTF-8", "es-PE", "Cortar · Ctrl+X"},
      {"C", "es-PE", "Cortar · Ctrl+X"},
      {nullptr, "es-PE", "Cortar · Ctrl+X"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang ? c.lang : "(unset)");
    // Reset per case so that the overrides and locale from the previous init do not carry over.
    lonte_localize::detail::reset_for_tests();
    env.set("LANG", c.lang);
    lonte_localize::init();
    EXPECT_EQ(lonte_localize::current_locale(), c.locale);
    EXPECT_EQ(lonte_localize::t("varnel-cut"), c.cut);
  }
  env.set("LANG", "en_US.UTF-8");
  // LC_ALL outranks LANG.
  env.set("LC_ALL", "qu_PE.UTF-8");
  lonte_localize::detail::reset_for_tests();
  lonte_localize::init();
  EXPECT_EQ(lonte_localize::current_locale(), "qu-PE");
}

TEST_F(Localize, ConcurrentLookupsSeeWholeTextsWhileOverridesArrive) {
  // Eight readers check texts and the locale while a writer registers forty overrides, each of
  // which empties the cache. A reader must never get a bare id for an existing message or see the
  // locale change.
  ASSERT_TRUE(lonte_localize::register_override("es-PE", "varnel-cut = Cortar (propio)").has_value());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"varnel-jpeg", "JPEG q90 · sin alfa"},
      {"varnel-nothing-undo", "↶ nada que deshacer"},
      {"varnel-cut", "Cortar (propio)"},
      {"missing-id", "missing-id"},
  };
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 8; ++r) {
    readers.emplace_back([&, r] {
      // Each reader runs at least 200 rounds and continues until the writer finishes, capped at a
      // little over 100000 rounds.
      for (int i = 0; !stop.load() || i < 200; ++i) {
        const auto& [id, text] = expected[(i + r) % expected.size()];
        if (lonte_localize::t(id) != text) wrong.fetch_add(1);
        if (lonte_localize::current_locale() != "es-PE") wrong.fetch_add(1);
        if (i > 100000) break;
      }
    });
  }
  std::thread writer([&] {
    for (int i = 0; i < 40; ++i) {
      auto ftl = "extra-" + std::to_string(i) + " = extra " + std::to_string(i);
      // Even i goes to en-US and odd i to "es", which is filed under es-PE. So extra-39 resolves
      // in es-PE, while extra-38 exists only among en-US's overrides and comes back as its id.
      ASSERT_TRUE(lonte_localize::register_override(i % 2 ? "es" : "en-US", ftl).has_value());
      std::this_thread::yield();
    }
    stop.store(true);
  });
  writer.join();
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(lonte_localize::t("extra-39"), "extra 39");
  EXPECT_EQ(lonte_localize::t("extra-38"), "extra-38");
}

}  // namespace
