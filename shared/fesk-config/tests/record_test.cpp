/*
 * Tests reading and writing FeskConfig, AgenteSettings and EntradaConfig as JSON. from_json_text
 * reads straight from text, from_json reads a parsed Json value, and to_json writes a record. Both
 * readers accept an object or an array (the sequence form) and fill absent fields with defaults.
 * They skip unknown keys and refuse wrong types, out-of-range integers and null for non-optional
 * fields. They differ only on repeated keys: the text path refuses them, while parse_json has
 * already kept the last one. Module toggles, natural-scroll matching and theme-name
 * canonicalisation are checked too.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "claves.h"
#include "fesk_config/record.h"

namespace {

using namespace fesk_config;

using prueba::keys_of;

TEST(FeskConfigJson, DefaultRecordFromEmptyObjectOrArray) {
  // "[]" is the sequence form with no elements, so every field keeps its default, just as with
  // "{}".
  for (std::string text : {"{}", "[]"}) {
    SCOPED_TRACE(text);
    auto from_text = from_json_text<FeskConfig>(text);
    ASSERT_TRUE(from_text) << from_text.error().text();
    EXPECT_EQ(*from_text, FeskConfig::defaults());
    // The result is dereferenced unchecked because both texts are valid JSON.
    auto from_value = from_json<FeskConfig>(*parse_json(text));
    ASSERT_TRUE(from_value);
    EXPECT_EQ(*from_value, FeskConfig::defaults());
  }
  Json value = to_json(FeskConfig::defaults());
  // Written keys come out in byte order, so this list is every field a default record writes:
  // nineteen of them, the empty string fields included.
  EXPECT_EQ(keys_of(value),
            (std::vector<std::string>{"accent", "agente", "ai", "confirmar_destructivas", "cuota", "dientes_outside",
                                      "entrada", "lang", "modules", "pelunda", "sidebar_docked", "theme_variant",
                                      "timefmt_24h", "vorte_opacidad", "wallpaper_anim_path",
                                      "wallpaper_interval_hours", "wallpaper_kind", "wallpaper_procedural",
                                      "wallpaper_provider"}));
  EXPECT_EQ(*value.find("theme_variant"), Json("aurora"));
  EXPECT_EQ(*value.find("wallpaper_kind"), Json(""));
  EXPECT_EQ(*value.find("vorte_opacidad"), Json(92));
  EXPECT_EQ(value.find("modules")->as_object()->size(), 6u);
  EXPECT_EQ(keys_of(*value.find("ai")), (std::vector<std::string>{"llm", "principal_nombre", "semantic", "voz"}));
  EXPECT_EQ(keys_of(*value.find("pelunda")), (std::vector<std::string>{"reactiva", "titila_idle"}));
}

TEST(FeskConfigJson, ReadsAndRefusesByTheRules) {
  struct Case {
    std::string name;
    std::string text;
    bool ok;
    // An empty error_part means only the failure is checked, not its message.
    std::string error_part = "";
  };
  const std::vector<Case> cases = {
      {"null lang among valid keys", R"({"accent": "x", "lang": null, "timefmt_24h": false})", false,
       "invalid type: null"},
      {"opacity 256", R"({"vorte_opacidad": 256})", false, "integer 256"},
      {"opacity 92.0", R"({"vorte_opacidad": 92.0})", false, "floating-point"},
      {"opacity -1", R"({"vorte_opacidad": -1})", false, "integer -1"},
      {"opacity 9.2e1", R"({"vorte_opacidad": 9.2e1})", false, ""},
      {"opacity 255", R"({"vorte_opacidad": 255})", true},
      {"boolean as string", R"({"timefmt_24h": "true"})", false, "expected a boolean"},
      {"interval at u32 max", R"({"wallpaper_interval_hours": 4294967295})", true},
      {"interval above u32 max", R"({"wallpaper_interval_hours": 4294967296})", false},
      {"historias at u64 max", R"({"cuota": {"historias": 18446744073709551615}})", true},
      {"historias above u64 max", R"({"cuota": {"historias": 18446744073709551616}})", false},
      {"capitalised key", R"({"Theme_variant": 5})", true},
      {"unknown key with nested junk", R"({"extra": [{"a": null}, null, [1, {"b": []}]]})", true},
      {"entrada null", R"({"entrada": null})", false, "struct EntradaConfig"},
      {"entrada as one-element array", R"({"entrada": ["natural"]})", true},
      {"entrada as three-element array", R"({"entrada": ["a", "b", "c"]})", false, "fewer elements in array"},
      {"top-level string", R"("dark")", false, "struct FeskConfig"},
      {"top-level null", "null", false, "struct FeskConfig"},
      {"module value not boolean", R"({"modules": {"x": 1}})", false},
      {"bad value deep in a section", R"({"ai": {"semantic": {"dim": 1.5}}})", false, "ai.semantic.dim"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto record = from_json_text<FeskConfig>(c.text);
    ASSERT_EQ(record.has_value(), c.ok) << (record ? "" : record.error().text());
    if (!c.ok && !c.error_part.empty()) {
      EXPECT_NE(record.error().text().find(c.error_part), std::string::npos) << record.error().text();
    }
    // The generic-value path agrees with the text path where no key repeats.
    auto value = parse_json(c.text);
    ASSERT_TRUE(value);
    EXPECT_EQ(from_json<FeskConfig>(*value).has_value(), c.ok);
  }
}

TEST(FeskConfigJson, UnknownKeysAreSkippedAndNeverWritten) {
  // Both keys are unknown, so nothing changes and the record equals the defaults.
  auto record = from_json_text<FeskConfig>(R"({"Theme_variant": "dark", "extra": [{"a": null}, null]})");
  ASSERT_TRUE(record);
  EXPECT_EQ(*record, FeskConfig::defaults());
  Json value = to_json(*record);
  // find gives nullptr for an absent key; to_json writes known fields only, so skipped input is
  // dropped.
  EXPECT_EQ(value.find("Theme_variant"), nullptr);
  EXPECT_EQ(value.find("extra"), nullptr);
}

TEST(FeskConfigJson, SequenceForm) {
  // The single element fills theme_variant and every other field keeps its default.
  auto dark = from_json_text<FeskConfig>(R"(["dark"])");
  ASSERT_TRUE(dark);
  FeskConfig expected;
  expected.theme_variant = "dark";
  EXPECT_EQ(*dark, expected);
  EXPECT_EQ(dark->modules, default_modules());

  // Twenty elements, one more than the record's nineteen fields.
  std::string twenty = R"(["a","b","c",true,true,{},false,true,1,"",1,"","","",{},{},{},{},{},"extra"])";
  auto too_long = from_json_text<FeskConfig>(twenty);
  ASSERT_FALSE(too_long);
  EXPECT_NE(too_long.error().text().find("fewer elements in array"), std::string::npos);
  // Cuts from the last comma to the end and closes the bracket, leaving nineteen elements.
  twenty.erase(twenty.rfind(','), std::string::npos).append("]");
  EXPECT_TRUE(from_json_text<FeskConfig>(twenty)) << "nineteen elements fill every key";
}

TEST(FeskConfigJson, RepeatedKeyFailsInTextButNotAsGenericValue) {
  const std::string text = R"({"lang": "qu-PE", "lang": "en-US"})";
  auto direct = from_json_text<FeskConfig>(text);
  ASSERT_FALSE(direct);
  EXPECT_NE(direct.error().text().find("duplicate field `lang`"), std::string::npos);
  // parse_json has already kept the last "lang", so the value path never sees a duplicate.
  auto via_value = from_json<FeskConfig>(*parse_json(text));
  ASSERT_TRUE(via_value);
  EXPECT_EQ(via_value->lang, "en-US");
  // A repeated key outside the table is skipped each time; a repeated map
  // name keeps its last value.
  auto skipped = from_json_text<FeskConfig>(R"({"x": 1, "x": 2, "modules": {"m": true, "m": false}})");
  ASSERT_TRUE(skipped);
  EXPECT_EQ(skipped->modules, (std::map<std::string, bool>{{"m", false}}));
}

TEST(FeskConfigJson, SectionsTakeTheirOwnDefaults) {
  // Each section fills its own absent fields from its own defaults. The unknown "otra" inside
  // entrada is skipped like a top-level unknown key.
  auto record = from_json_text<FeskConfig>(
      R"({"pelunda": {"reactiva": false}, "entrada": {"rueda_raton": "natural", "otra": 1}})");
  ASSERT_TRUE(record);
  EXPECT_FALSE(record->pelunda.reactiva);
  EXPECT_TRUE(record->pelunda.titila_idle);
  EXPECT_EQ(record->entrada.rueda_raton, "natural");
  EXPECT_EQ(record->entrada.rueda_touchpad, "");
  // Only rueda_raton says "natural"; the empty rueda_touchpad reads as not natural.
  EXPECT_TRUE(record->entrada.raton_natural());
  EXPECT_FALSE(record->entrada.touchpad_natural());
  EXPECT_EQ(keys_of(to_json(record->entrada)), (std::vector<std::string>{"rueda_raton", "rueda_touchpad"}));
}

TEST(FeskConfigModules, ToggleAndLookup) {
  // A read modules map replaces the default one rather than merging into it, so only "x" remains.
  auto record = from_json_text<FeskConfig>(R"({"modules": {"x": false}})");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->modules, (std::map<std::string, bool>{{"x", false}}));
  EXPECT_FALSE(record->module_enabled("x"));
  // A module missing from the map counts as enabled.
  EXPECT_TRUE(record->module_enabled("y"));

  FeskConfig config;
  config.modules.clear();
  // "x" is absent and so enabled; the first toggle stores false and the second stores true.
  config.toggle_module("x");
  EXPECT_EQ(config.modules, (std::map<std::string, bool>{{"x", false}}));
  config.toggle_module("x");
  EXPECT_EQ(config.modules, (std::map<std::string, bool>{{"x", true}}));
  // The map is case-sensitive, so "X" is absent and takes the enabled default.
  EXPECT_TRUE(config.module_enabled("X"));
  EXPECT_EQ(config.modules.count("X"), 0u);
}

TEST(EntradaConfig, NaturalScrollingTrimsUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string text;
    bool natural;
  };
  // A field reads as natural only when it is exactly "natural" after Unicode white space is
  // trimmed from both ends. Matching is case-sensitive, inner spaces are kept, a zero-width space
  // is not white space, and a stray lead byte stays part of the text.
  const std::vector<Case> cases = {
      {"natural", true},
      {" natural\n", true},
      {"\xC2\xA0natural\xC2\xA0", true},          // no-break spaces
      {"\xE3\x80\x80natural\xE2\x80\xA8", true},  // ideographic space, line separator
      {"\tnatural\xE1\x9A\x80", true},            // ogham space mark
      {"natu ral", false},
      {"Natural", false},
      {"", false},
      {"\xE2\x80\x8Bnatural", false},  // zero-width space is not white space
      {"natural\xC2", false},          // a stray byte is kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The same text goes into both fields, so both accessors are checked against one expectation.
    EntradaConfig entrada{c.text, c.text};
    EXPECT_EQ(entrada.raton_natural(), c.natural);
    EXPECT_EQ(entrada.touchpad_natural(), c.natural);
  }
}

TEST(CanonicalThemeName, Table) {
  struct Case {
    std::string name;
    std::optional<std::string> canonical;
  };
  // Matching ignores ASCII case and gives the capitalised name. Nothing is trimmed, and an unknown
  // name or one with a non-ASCII suffix gives nullopt.
  const std::vector<Case> cases = {
      {"DARK", "Dark"},   {"dArK", "Dark"},     {"Morla", "Morla"},    {"aurora", "Aurora"},
      {"SUNSET", "Sunset"}, {"light", "Light"}, {" dark", std::nullopt}, {"dark ", std::nullopt},
      {"", std::nullopt}, {"neon", std::nullopt}, {"DARK\xC3\x89", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(canonical_theme_name(c.name), c.canonical);
  }
  EXPECT_EQ(canonical_theme_name(FeskConfig::defaults().theme_variant), "Aurora");
}

TEST(AgenteSettings, DefaultWritesEightMembers) {
  // autoridades is written even when empty, as an empty array. Unset optionals and empty lists
  // such as observe, escritorios and unidades are left out, as the round-trip test shows.
  EXPECT_EQ(keys_of(to_json(AgenteSettings{})),
            (std::vector<std::string>{"autoridades", "concedido_en", "concesion_path", "exigir_firma", "perfil",
                                      "revocado", "sesion", "vencimiento"}));
  EXPECT_EQ(*to_json(AgenteSettings{}).find("autoridades"), Json::array());
}

TEST(AgenteSettings, ReadsOptionalSwitchesAndLists) {
  struct Case {
    std::string name;
    std::string text;
    bool ok;
  };
  // observe is optional, so null means unset. perfil and revocado are not, so null is refused.
  // concedido_en is u64 and refuses -1, 1.5 and the string "0".
  const std::vector<Case> cases = {
      {"observe null", R"({"observe": null})", true},
      {"perfil null", R"({"perfil": null})", false},
      {"concedido_en max", R"({"concedido_en": 18446744073709551615})", true},
      {"concedido_en -1", R"({"concedido_en": -1})", false},
      {"concedido_en 1.5", R"({"concedido_en": 1.5})", false},
      {"concedido_en string", R"({"concedido_en": "0"})", false},
      {"escritorios integers", R"({"escritorios": [1, 2]})", true},
      {"escritorios string", R"({"escritorios": ["1"]})", false},
      {"revocado null", R"({"revocado": null})", false},
      {"three elements", R"(["dev", true, null])", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(from_json_text<AgenteSettings>(c.text).has_value(), c.ok);
  }

  EXPECT_EQ(*from_json_text<AgenteSettings>(R"({"observe": null})"), AgenteSettings{});
  EXPECT_EQ(from_json_text<AgenteSettings>("{}")->perfil, "");

  auto observed = from_json_text<AgenteSettings>(R"({"observe": false})");
  ASSERT_TRUE(observed);
  EXPECT_EQ(observed->observe, std::optional<bool>(false));
  // A set optional is written even when its value is false.
  EXPECT_EQ(*to_json(*observed).find("observe"), Json(false));

  // In the sequence form the elements fill perfil, observe and a third field; the null third
  // element leaves that field unset.
  auto seq = from_json_text<AgenteSettings>(R"(["dev", true, null])");
  ASSERT_TRUE(seq);
  AgenteSettings expected;
  expected.perfil = "dev";
  expected.observe = true;
  EXPECT_EQ(*seq, expected);

  // Twenty-one elements fill every field: the ninth (true) sets root and the twelfth (7) sets
  // concedido_en. One more element is refused as length 22.
  const std::string twenty_one =
      R"(["dev", null, null, null, null, null, null, null, true, "", "", 7, false, false, [], "", [], [], [], [], [])";
  auto full = from_json_text<AgenteSettings>(twenty_one + "]");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->root, std::optional<bool>(true));
  EXPECT_EQ(full->concedido_en, 7u);
  auto too_long = from_json_text<AgenteSettings>(twenty_one + ", []]");
  ASSERT_FALSE(too_long);
  EXPECT_NE(too_long.error().text().find("invalid length 22"), std::string::npos);
}

TEST(AgenteSettings, WritesListsOnlyWhenNeededAndRoundTrips) {
  AgenteSettings agente;
  agente.escritorios = {1, 2};
  agente.root = true;
  // The non-empty escritorios is written as integers, while empty unidades and unset observe are
  // omitted. Reading the written value gives back an equal record.
  Json value = to_json(agente);
  EXPECT_EQ(*value.find("escritorios"), Json(Json::Array{Json(1), Json(2)}));
  EXPECT_EQ(value.find("unidades"), nullptr);
  EXPECT_EQ(value.find("observe"), nullptr);
  EXPECT_EQ(*from_json<AgenteSettings>(value), agente);

  FeskConfig config;
  config.agente.network = false;
  config.agente.unidades = {"u"};
  // A round trip through the whole record keeps changes nested in agente.
  EXPECT_EQ(*from_json<FeskConfig>(to_json(config)), config);
}

}  // namespace
