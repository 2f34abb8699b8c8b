/*
 * Tests for locating, loading and saving the layered configuration. Each test builds a ConfigHome
 * so the paths resolve into a fresh temporary folder; loading merges defaults, config.json,
 * credenciales.json and context.json, and the tests check the merged record, the fallback flag and
 * the warnings seen through base::trace::Capture. The saving tests check that only differences
 * from the layers below are written, that secrets go to the credentials file, the file permissions
 * and the failure kinds. Table tests at the end pin down diff_sparse, extraer_secretos, merge_json
 * and the ConfigError texts.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/trace.h"
#include "config_home.h"
#include "fesk_config/config.h"

namespace {

using namespace fesk_config;
using base::trace::Capture;
using base::trace::Level;

// Messages of the Warn-level events, in the order captured.
std::vector<std::string> warnings(const Capture& capture) {
  std::vector<std::string> out;
  for (auto& event : capture.at_level(Level::Warn)) out.push_back(event.message);
  return out;
}

std::string field(const base::trace::Event& event, const std::string& name) {
  for (auto& [k, v] : event.fields)
    if (k == name) return v;
  // A sentinel no field value takes, so EXPECT_NE against it checks that a field exists.
  return "<none>";
}

Json parsed(const std::string& text) {
  auto value = parse_json(text);
  EXPECT_TRUE(value) << text;
  // The failure is recorded but a default Json is returned so the test can go on.
  return value ? *value : Json();
}

// --- locating and loading ---

TEST(ConfigPaths, FollowTheHomeVariables) {
  ConfigHome home;
  EXPECT_EQ(config_dir(), home.dir());
  EXPECT_EQ(FeskConfig::path(), user_config_path());
  EXPECT_EQ(FeskConfig::path_for(ConfigLayer::User), home.file("config.json"));
  EXPECT_EQ(FeskConfig::path_for(ConfigLayer::Context), home.file("context.json"));
  EXPECT_EQ(credentials_path(), home.file("credenciales.json"));
  // The Defaults layer has no file of its own.
  EXPECT_EQ(FeskConfig::path_for(ConfigLayer::Defaults), std::nullopt);

  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(config_dir(), home.root() / "home" / ".config" / "fesk");
  // A relative XDG_CONFIG_HOME is ignored just like an unset one, falling back to
  // HOME/.config/fesk.
  setenv("XDG_CONFIG_HOME", "relative/path", 1);
  EXPECT_EQ(config_dir(), home.root() / "home" / ".config" / "fesk");
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  // With neither variable set there is no configuration folder at all.
  EXPECT_EQ(config_dir(), std::nullopt);
  EXPECT_EQ(context_config_path(), std::nullopt);
}

TEST(ConfigLoad, NothingThereGivesTheDefaultRecordSilently) {
  ConfigHome home;
  Capture capture;
  // Missing files are not an error and raise no warning, and the loaded record is not marked as a
  // fallback.
  EXPECT_EQ(FeskConfig::load(), FeskConfig::defaults());
  EXPECT_FALSE(FeskConfig::load().is_fallback());
  home.write("unrelated.txt", "x");
  EXPECT_EQ(FeskConfig::load(), FeskConfig::defaults());
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  EXPECT_EQ(FeskConfig::load(), FeskConfig::defaults());
  // With no configuration home, a single layer cannot be loaded.
  EXPECT_EQ(FeskConfig::load_layer(ConfigLayer::User), std::nullopt);
  EXPECT_TRUE(capture.events().empty());
}

TEST(ConfigLoad, LayersMergeInOrder) {
  ConfigHome home;
  home.write("config.json", R"({"lang": "qu-PE", "modules": {"a": false}, "agente": {"perfil": "dev"},
                               "ai": {"llm": {"model": "m"}, "ias": [{"nombre": "U1"}, {"nombre": "U2"}],
                                      "por_rol": {"r1": "U1", "r2": "U2"}}})");
  home.write("credenciales.json", R"({"ai": {"llm": {"api_key": "k"}}})");
  home.write("context.json", R"({"lang": "en-US", "modules": {"b": false}, "agente": {"root": true},
                                "ai": {"ias": [{"nombre": "C"}], "por_rol": {"r2": "C", "r3": "C"}}})");
  Capture capture;
  FeskConfig config = FeskConfig::load();
  // lang comes from the user file, then context.json's en-US replaces it; llm.model comes from the
  // user file and api_key from the credentials file.
  EXPECT_EQ(config.lang, "en-US");
  EXPECT_EQ(config.ai.llm, (LlmSettings{"", "m", "k", "", ""}));
  auto modules = default_modules();
  modules["a"] = false;
  modules["b"] = false;
  EXPECT_EQ(config.modules, modules);
  // Arrays are replaced, not merged: the user file's U1 and U2 give way to the context's single C.
  ASSERT_EQ(config.ai.ias.size(), 1u) << "an array of a higher layer replaces the lower one whole";
  EXPECT_EQ(config.ai.ias[0].nombre, "C");
  // Objects merge key by key: r1 kept from the user file, r2 overridden by the context, r3 added.
  EXPECT_EQ(config.ai.por_rol, (std::map<std::string, std::string>{{"r1", "U1"}, {"r2", "C"}, {"r3", "C"}}));
  EXPECT_EQ(config.agente.perfil, "dev");
  EXPECT_EQ(config.agente.root, std::optional<bool>(true));
  // efectiva_hasta stops before the given layer, so up to Context the user's qu-PE still shows.
  EXPECT_EQ(*efectiva_hasta(ConfigLayer::Context).find("lang"), Json("qu-PE"));
  EXPECT_TRUE(capture.events().empty());
}

TEST(ConfigLoad, TopLevelValuesOfTheContextLayer) {
  struct Case {
    std::string name;
    std::string context;
    bool fallback;
  };
  // A top-level null replaces the whole merge and cannot decode, giving the fallback and one
  // warning; an empty array also replaces it but decodes to the defaults without a warning; an
  // empty object merges nothing.
  const std::vector<Case> cases = {
      {"null replaces everything and does not decode", "null", true},
      {"empty array decodes in the sequence form", "[]", false},
      {"empty object changes nothing", "{}", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigHome home;
    home.write("config.json", R"({"lang": "qu-PE"})");
    home.write("context.json", c.context);
    Capture capture;
    FeskConfig config = FeskConfig::load();
    EXPECT_EQ(config.is_fallback(), c.fallback);
    if (c.context == "{}") {
      EXPECT_EQ(config.lang, "qu-PE");
    } else {
      EXPECT_EQ(config, FeskConfig::defaults());
    }
    EXPECT_EQ(warnings(capture).size(), c.fallback ? 1u : 0u);
  }
}

TEST(ConfigLoad, BadFilesAreSkippedWithOneWarning) {
  struct Case {
    std::string name;
    std::string config;  // empty: a folder named config.json
    std::string warning;
  };
  // Each broken user file is skipped with one warning while the other layers still apply, so the
  // credentials key and the context accent survive and lang stays at its default es-PE.
  const std::vector<Case> cases = {
      {"trailing comma", R"({"lang": "qu-PE",})", "fesk-config: parse failed"},
      {"comment", "{\"lang\": \"qu-PE\"} // note", "fesk-config: parse failed"},
      {"byte-order mark", "\xEF\xBB\xBF{}", "fesk-config: parse failed"},
      {"empty file", "", "fesk-config: parse failed"},
      {"folder in its place", "<folder>", "fesk-config: read failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigHome home;
    if (c.config == "<folder>") std::filesystem::create_directories(home.file("config.json"));
    else home.write("config.json", c.config);
    home.write("credenciales.json", R"({"ai": {"llm": {"api_key": "k"}}})");
    home.write("context.json", R"({"accent": "rojo"})");
    Capture capture;
    FeskConfig config = FeskConfig::load();
    EXPECT_EQ(config.ai.llm.api_key, "k");
    EXPECT_EQ(config.accent, "rojo");
    EXPECT_EQ(config.lang, "es-PE");
    EXPECT_FALSE(config.is_fallback());
    auto events = capture.at_level(Level::Warn);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].target, "fesk_config");
    EXPECT_EQ(events[0].message, c.warning);
    EXPECT_EQ(field(events[0], "message"), c.warning);
    // The path field holds the path in quotes.
    EXPECT_EQ(field(events[0], "path"), "\"" + home.file("config.json").string() + "\"");
    EXPECT_NE(field(events[0], "error"), "<none>");
  }
}

TEST(ConfigLoad, ValueThatDoesNotDecodeGivesAMarkedFallbackAndAWarning) {
  ConfigHome home;
  home.write("config.json", R"({"vorte_opacidad": 300, "lang": "qu-PE"})");
  home.write("context.json", R"({"accent": "rojo"})");
  Capture capture;
  FeskConfig config = FeskConfig::load();
  // One value the decoder rejects throws away the whole record, valid lang included, and gives the
  // defaults with the fallback flag set.
  EXPECT_EQ(config, FeskConfig::defaults());
  EXPECT_TRUE(config.is_fallback());
  FeskConfig copy = config;
  // The flag survives a copy, so a copy cannot be saved over the files either.
  EXPECT_TRUE(copy.is_fallback());
  auto events = capture.at_level(Level::Warn);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].message, "fesk-config: decode failed");
  EXPECT_NE(field(events[0], "error").find("vorte_opacidad"), std::string::npos);

  // Saving the stand-in would wipe the user's files: it is refused.
  auto saved = config.save();
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().kind, ConfigError::Kind::Fallback);
  // The refused save leaves the user file byte for byte as it was.
  EXPECT_EQ(home.read("config.json"), R"({"vorte_opacidad": 300, "lang": "qu-PE"})");
}

TEST(ConfigLoad, CredentialParseWarningsNeverQuoteTheFile) {
  ConfigHome home;
  // The value is unquoted, so the file fails to parse.
  home.write("credenciales.json", "{\"ai\": {\"llm\": {\"api_key\": sk-secreto}}}");
  Capture capture;
  FeskConfig::load();
  auto events = capture.at_level(Level::Warn);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].message, "fesk-config: parse failed");
  std::string error = field(events[0], "error");
  // The parse error gives a line and column but none of the file's text, so no secret leaks into
  // the log.
  EXPECT_EQ(error.find("sk-"), std::string::npos) << error;
  EXPECT_NE(error.find("line 1, column"), std::string::npos) << error;
}

TEST(ConfigLoad, PartialMergesStopBeforeTheirLayer) {
  ConfigHome home;
  home.write("config.json", R"({"lang": "qu-PE"})");
  home.write("context.json", "not json");
  Capture capture;
  Json defaults = to_json(FeskConfig::defaults());
  // Up to Defaults and up to User both give the defaults alone, since each stops before its own
  // layer.
  EXPECT_EQ(efectiva_hasta(ConfigLayer::Defaults), defaults);
  EXPECT_EQ(efectiva_hasta(ConfigLayer::User), defaults);
  EXPECT_EQ(*efectiva_hasta(ConfigLayer::Context).find("lang"), Json("qu-PE"));
  // context.json is not valid JSON, yet no warning appears, because merging up to Context never
  // reads it.
  EXPECT_TRUE(capture.events().empty()) << "the context file is never read";
}

TEST(ConfigLoad, OneLayerAlone) {
  ConfigHome home;
  home.write("config.json", R"({"lang": "en-US"})");
  home.write("context.json", R"({"accent": "rojo"})");
  auto user = FeskConfig::load_layer(ConfigLayer::User);
  ASSERT_TRUE(user);
  FeskConfig expected;
  expected.lang = "en-US";
  // One layer is decoded over the defaults without the others: the context's accent is not in it.
  EXPECT_EQ(*user, expected);
  EXPECT_EQ(FeskConfig::load_layer(ConfigLayer::Defaults), std::nullopt);

  home.write("config.json", R"({"lang": "qu-PE", "lang": "en-US"})");
  Capture capture;
  // A duplicated key makes the single layer fail with a parse warning, yet the full load still
  // yields the last value, en-US.
  EXPECT_EQ(FeskConfig::load_layer(ConfigLayer::User), std::nullopt);
  EXPECT_EQ(warnings(capture), (std::vector<std::string>{"fesk-config: parse failed"}));
  EXPECT_EQ(FeskConfig::load().lang, "en-US");
}

// --- saving ---

TEST(ConfigSave, DefaultRecordWritesAnEmptyObjectAndDropsCredentials) {
  ConfigHome home;
  home.write("credenciales.json", R"({"token": "t"})");
  auto saved = FeskConfig::defaults().save();
  ASSERT_TRUE(saved) << saved.error().text();
  EXPECT_EQ(*saved, home.file("config.json"));
  // Only differences from the defaults are written, so the default record gives an empty object,
  // and with no secrets to keep the credentials file is removed.
  EXPECT_EQ(home.read("config.json"), "{}");
  EXPECT_FALSE(home.exists("credenciales.json"));
}

TEST(ConfigSave, SparseUserLayer) {
  ConfigHome home;
  FeskConfig config;
  config.lang = "qu-PE";
  ASSERT_TRUE(config.save());
  // Output is indented by two spaces and holds only the keys that differ.
  EXPECT_EQ(home.read("config.json"), "{\n  \"lang\": \"qu-PE\"\n}");

  // A record loaded with every layer carries the context's values into the user file.
  home.write("context.json", R"({"accent": "rojo"})");
  ASSERT_TRUE(FeskConfig::load().save());
  // The saved record came from every layer, so the context's accent differs from the defaults and
  // ends up in config.json, keys in sorted order.
  EXPECT_EQ(home.read("config.json"), "{\n  \"accent\": \"rojo\",\n  \"lang\": \"qu-PE\"\n}");

  FeskConfig agent;
  agent.agente.root = true;
  ASSERT_TRUE(agent.save());
  EXPECT_EQ(home.read("config.json"), "{\n  \"agente\": {\n    \"root\": true\n  }\n}");
}

TEST(ConfigSave, SecretsGoToTheCredentialsFileOnly) {
  ConfigHome home;
  FeskConfig config;
  config.ai.llm.api_key = "sk-1";
  ASSERT_TRUE(config.save());
  // The key moves to the credentials file under its full path, and the user file is left with an
  // empty object.
  EXPECT_EQ(home.read("config.json"), "{}");
  EXPECT_EQ(home.read("credenciales.json"),
            "{\n  \"ai\": {\n    \"llm\": {\n      \"api_key\": \"sk-1\"\n    }\n  }\n}");
  EXPECT_EQ(FeskConfig::load(), config);
}

TEST(ConfigSave, ProfileKeysStayOutOfConfigJson) {
  ConfigHome home;
  FeskConfig config;
  config.ai.agregar_ia();
  config.ai.set_ia_campo("IA", "api_key", "sk-perfil");
  config.ai.set_ia_campo("IA", "backend", "b");
  config.lang = "qu-PE";
  ASSERT_TRUE(config.save());
  // A profile's key moves to the credentials file with the whole ias array that holds it, which is
  // why config.json is left with just lang.
  EXPECT_EQ(home.read("config.json")->find("sk-perfil"), std::string::npos);
  EXPECT_EQ(home.read("config.json"), "{\n  \"lang\": \"qu-PE\"\n}");
  EXPECT_NE(home.read("credenciales.json")->find("sk-perfil"), std::string::npos);
  EXPECT_EQ(FeskConfig::load(), config);
}

TEST(ConfigSave, ContextLayer) {
  ConfigHome home;
  home.write("config.json", R"({"lang": "qu-PE"})");
  home.write("credenciales.json", R"({"ai": {"llm": {"api_key": "k-user"}}})");
  const auto credentials_before = home.read("credenciales.json");

  // Equal to what lies below: nothing to write, and the credentials stay as they were.
  auto below = from_json<FeskConfig>(efectiva_hasta(ConfigLayer::Context));
  ASSERT_TRUE(below);
  // below equals everything beneath the context layer, so the diff is empty: context.json gets an
  // empty object and the credentials file is not touched.
  auto saved = below->save_to(ConfigLayer::Context);
  ASSERT_TRUE(saved) << saved.error().text();
  EXPECT_EQ(*saved, home.file("context.json"));
  EXPECT_EQ(home.read("context.json"), "{}");
  EXPECT_EQ(home.read("credenciales.json"), credentials_before);

  // A changed key is kept apart from context.json, and the user's key survives.
  FeskConfig changed = *below;
  changed.ai.llm.api_key = "k-context";
  changed.ai.agregar_ia();
  changed.ai.set_ia_campo("IA", "api_key", "k-profile");
  ASSERT_TRUE(changed.save_to(ConfigLayer::Context));
  auto context_text = *home.read("context.json");
  // Neither the principal's nor the profile's key appears in context.json.
  EXPECT_EQ(context_text.find("k-"), std::string::npos) << context_text;
  EXPECT_EQ(FeskConfig::load(), changed);
  auto credentials = parsed(*home.read("credenciales.json"));
  // The user layer's key in the credentials file is not overwritten by the context's.
  EXPECT_EQ(credentials.find("ai")->find("llm")->find("api_key")->as_string()[0], "k-user");

  // Saving the user layer again keeps the context layer's secrets.
  auto user_only = FeskConfig::load_layer(ConfigLayer::User);
  ASSERT_TRUE(user_only);
  user_only->ai.llm.api_key = "k-user-2";
  ASSERT_TRUE(user_only->save());
  FeskConfig loaded = FeskConfig::load();
  // The context's keys still win after the user layer is saved again, and once context.json is
  // gone the user's new key shows through.
  EXPECT_EQ(loaded.ai.llm.api_key, "k-context");
  ASSERT_EQ(loaded.ai.ias.size(), 1u);
  EXPECT_EQ(loaded.ai.ias[0].llm.api_key, "k-profile");
  std::filesystem::remove(home.file("context.json"));
  EXPECT_EQ(FeskConfig::load().ai.llm.api_key, "k-user-2");
}

TEST(ConfigSave, FilesAreOwnerOnlyAndNoTemporaryStays) {
  ConfigHome home;
  FeskConfig config;
  config.ai.llm.api_key = "sk";
  config.lang = "qu-PE";
  ASSERT_TRUE(config.save());
  ASSERT_TRUE(config.save_to(ConfigLayer::Context));
  struct stat info {};
  ASSERT_EQ(::stat(home.dir().c_str(), &info), 0);
  // The folder is owner-only, as is each file checked below.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  for (std::string name : {"config.json", "credenciales.json", "context.json"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(::stat(home.file(name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
  }
  for (auto& entry : std::filesystem::directory_iterator(home.dir()))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();

  // A link planted where an old temporary file would be is never followed.
  std::filesystem::create_symlink(home.root() / "victim", home.file("config.json.tmp"));
  ASSERT_TRUE(config.save());
  // The save succeeds and the link's target is never created.
  EXPECT_FALSE(std::filesystem::exists(home.root() / "victim"));
}

TEST(ConfigSave, Failures) {
  {
    ConfigHome home;
    // The Defaults layer has no file, so saving to it fails as if there were no configuration
    // folder, and the folder is not created.
    auto saved = FeskConfig::defaults().save_to(ConfigLayer::Defaults);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind, ConfigError::Kind::NoConfigDir);
    EXPECT_FALSE(std::filesystem::exists(home.dir()));
  }
  {
    ConfigHome home;
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    auto saved = FeskConfig::defaults().save();
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind, ConfigError::Kind::NoConfigDir);
  }
  {
    // A folder where the file should be: the rename fails.
    ConfigHome home;
    std::filesystem::create_directories(home.file("config.json"));
    // A file inside the folder keeps it non-empty, so the rename over it fails and the contents
    // survive.
    home.write("config.json/keep", "x");
    auto saved = FeskConfig::defaults().save();
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind, ConfigError::Kind::Io);
    EXPECT_EQ(saved.error().text().rfind("io: ", 0), 0u);
    EXPECT_EQ(home.read("config.json/keep"), "x");
  }
  {
    // Text that cannot become JSON: nothing is written.
    ConfigHome home;
    FeskConfig config;
    // A byte that is not valid text makes JSON encoding fail before anything is written.
    config.lang = "\xFF";
    auto saved = config.save();
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind, ConfigError::Kind::Json);
    EXPECT_FALSE(home.exists("config.json"));
  }
}

TEST(ConfigSave, ReadOnlyFolderFailsAndKeepsTheFile) {
  ConfigHome home;
  home.write("config.json", R"({"lang": "qu-PE"})");
  std::filesystem::permissions(home.dir(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // An account that can still write into the folder cannot show the failure, so the test is
  // skipped.
  if (::access(home.dir().c_str(), W_OK) == 0) GTEST_SKIP() << "this user writes into read-only folders (root)";
  FeskConfig config;
  config.lang = "en-US";
  auto saved = config.save();
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().kind, ConfigError::Kind::Io);
  EXPECT_EQ(home.read("config.json"), R"({"lang": "qu-PE"})");
}

TEST(DiffSparse, Table) {
  struct Case {
    std::string base, actual, expected;
  };
  // Equal values give an empty object. Non-object values are compared whole: 1 against 1.0
  // differs, a changed array comes back entire, and an object replacing a number comes back as is.
  // In objects only changed or new keys stay: a equal is dropped, b changed to 3 is kept, the new
  // c is kept even though empty. A key removed or a nested object that ends up with no differences
  // leaves nothing behind.
  const std::vector<Case> cases = {
      {"1", "1", "{}"},
      {"[1, 2]", "[1, 2]", "{}"},
      {R"({"a": {"b": 1}})", R"({"a": {"b": 1}})", "{}"},
      {"1", "1.0", "1.0"},
      {"[1, 2]", "[1, 3]", "[1, 3]"},
      {"1", "{}", "{}"},
      {R"({"a": 1, "b": 2})", R"({"a": 1, "b": 3, "c": {}})", R"({"b": 3, "c": {}})"},
      {R"({"a": {"x": 1}})", R"({"a": {}})", "{}"},
      {R"({"a": 1})", R"({})", "{}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base + " / " + c.actual);
    EXPECT_EQ(diff_sparse(parsed(c.base), parsed(c.actual)), parsed(c.expected));
  }
}

TEST(ExtraerSecretos, Table) {
  struct Case {
    std::string name, value, remaining, moved;
  };
  // Secret names are matched exactly at any depth: token, secret, password, passphrase and
  // api_key, with any value. Objects left empty, and ones that were already empty, are removed; an
  // array with a secret anywhere inside moves whole; a value that is not an object is left
  // untouched.
  const std::vector<Case> cases = {
      {"top level and three objects deep", R"({"token": 1, "a": {"b": {"c": {"token": "t", "x": 2}}}})",
       R"({"a": {"b": {"c": {"x": 2}}}})", R"({"token": 1, "a": {"b": {"c": {"token": "t"}}}})"},
      {"other spellings stay", R"({"Token": 1, "tokens": 2, "api_key_id": 3})",
       R"({"Token": 1, "tokens": 2, "api_key_id": 3})", "{}"},
      {"every secret name, null included", R"({"secret": null, "password": "p", "passphrase": [], "api_key": {}})",
       "{}", R"({"secret": null, "password": "p", "passphrase": [], "api_key": {}})"},
      {"emptied and empty objects go", R"({"e": {}, "a": {"password": "p"}, "k": 1})", R"({"k": 1})",
       R"({"a": {"password": "p"}})"},
      {"an array holding a secret moves whole", R"({"ai": {"ias": [{"nombre": "A", "api_key": "k"}], "x": 1}})",
       R"({"ai": {"x": 1}})", R"({"ai": {"ias": [{"nombre": "A", "api_key": "k"}]}})"},
      {"an array without secrets stays", R"({"l": [{"a": 1}, [2]]})", R"({"l": [{"a": 1}, [2]]})", "{}"},
      {"not an object", "[{\"token\": 1}]", "[{\"token\": 1}]", "{}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json value = parsed(c.value);
    EXPECT_EQ(extraer_secretos(value), parsed(c.moved));
    EXPECT_EQ(value, parsed(c.remaining));
  }
}

TEST(MergeJson, ObjectsMergeAndEverythingElseReplaces) {
  Json base = parsed(R"({"a": {"x": 1, "l": [1, 2, 3]}, "s": {"k": 1}, "n": 5})");
  // Objects merge recursively, while arrays, scalars and null replace whatever was there; a null
  // is kept as a value, not taken as a deletion.
  merge_json(base, parsed(R"({"a": {"y": 2, "l": [9]}, "s": 3, "n": {"o": null}, "z": null})"));
  EXPECT_EQ(base, parsed(R"({"a": {"x": 1, "y": 2, "l": [9]}, "s": 3, "n": {"o": null}, "z": null})"));
}

TEST(ConfigError, DisplayTexts) {
  // Each text is a kind prefix and the message; for a JSON error only its second field shows.
  EXPECT_EQ(ConfigError::io({}, "x").text(), "io: x");
  EXPECT_EQ(ConfigError::watch("w").text(), "watch: w");
  EXPECT_EQ(ConfigError::json_error(JsonError{"k", "m"}).text(), "json: m");
  EXPECT_FALSE(ConfigError::no_config_dir().text().empty());
}

}  // namespace
