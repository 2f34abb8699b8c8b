/*
 * Unit tests for AiConfig: a principal profile in llm with an optional display name, further named
 * profiles in ias, and por_rol and por_app maps routing a role or an application to a profile
 * name. They cover name generation and uniqueness, duplicating, removing, renaming and promoting
 * profiles, editing fields, the order resolve uses to pick a profile, and the JSON form, including
 * which keys are written, which are left out when empty and which inputs fail to decode.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "claves.h"
#include "fesk_config/record.h"

namespace {

using namespace fesk_config;

using prueba::keys_of;

// Only the backend varies, so two results compare equal exactly when their backends match.
LlmSettings settings(std::string backend) { return LlmSettings{std::move(backend), "m", "k", "e", "a"}; }

TEST(AiConfig, DefaultSection) {
  AiConfig ai;
  EXPECT_EQ(ai.principal_label(), "principal");
  EXPECT_EQ(ai.nombres(), (std::vector<std::string>{"principal"}));
  // With no routing entries resolve hands back llm itself for any role and application; comparing
  // addresses shows which profile was picked.
  EXPECT_EQ(&ai.resolve(std::nullopt, std::nullopt), &ai.llm);
  EXPECT_EQ(&ai.resolve("chat", "varnel"), &ai.llm);
  EXPECT_FALSE(ai.llm.is_set());
  EXPECT_EQ(ai.voz.effective_llamado(), "vorte");
  // Empty ias, por_app and por_rol are left out of the JSON, and keys come out sorted.
  EXPECT_EQ(keys_of(to_json(ai)), (std::vector<std::string>{"llm", "principal_nombre", "semantic", "voz"}));
  EXPECT_EQ(keys_of(*to_json(ai).find("voz")),
            (std::vector<std::string>{"llamado", "manos_libres", "stt", "tts", "wake"}));
  EXPECT_EQ(keys_of(*to_json(ai).find("semantic")), (std::vector<std::string>{"dim", "enabled", "socket"}));
  EXPECT_EQ(*from_json_text<AiConfig>("{}"), ai);
}

TEST(AiConfig, PrincipalLabelTrims) {
  AiConfig ai;
  ai.principal_nombre = " \t ";
  // A name of only whitespace falls back to the default label; trimming applies to the label, not
  // the stored field.
  EXPECT_EQ(ai.principal_label(), "principal");
  ai.principal_nombre = "  Sabia\n";
  EXPECT_EQ(ai.principal_label(), "Sabia");
  EXPECT_EQ(ai.principal_nombre, "  Sabia\n");
  ai.voz.llamado = " oye ";
  EXPECT_EQ(ai.voz.effective_llamado(), "oye");
  ai.llm.backend = "\xC2\xA0";
  EXPECT_FALSE(ai.llm.is_set());
}

TEST(AiConfig, AddAndUniqueNames) {
  AiConfig ai;
  EXPECT_EQ(ai.agregar_ia(), "IA");
  // Generated names are numbered from 2: the first added is IA, the next IA 2.
  EXPECT_EQ(ai.agregar_ia(), "IA 2");
  EXPECT_EQ(ai.agregar_ia(), "IA 3");
  EXPECT_EQ(ai.nombres(), (std::vector<std::string>{"principal", "IA", "IA 2", "IA 3"}));
  EXPECT_EQ(ai.ias[1].llm, LlmSettings{});

  AiConfig named;
  named.principal_nombre = "IA";
  // The principal's label counts as a taken name, so the first added profile skips IA.
  EXPECT_EQ(named.agregar_ia(), "IA 2");
  EXPECT_EQ(AiConfig{}.nombre_ia_unico("   "), "IA");
}

TEST(AiConfig, Duplicate) {
  AiConfig ai;
  ai.agregar_ia();
  ai.ias[0].llm = settings("b");
  // A copy takes the source name plus copia, numbered like new names once taken, and copies the
  // source's llm settings.
  EXPECT_EQ(ai.duplicar_ia("IA"), "IA copia");
  EXPECT_EQ(ai.duplicar_ia("IA"), "IA copia 2");
  EXPECT_EQ(ai.ias[1].llm, settings("b"));
  EXPECT_EQ(ai.ias[2].llm, settings("b"));

  ai.llm = settings("p");
  EXPECT_EQ(ai.duplicar_ia("principal"), "principal copia");
  EXPECT_EQ(ai.ias.back().llm, settings("p"));

  auto before = ai;
  EXPECT_EQ(ai.duplicar_ia("nadie"), std::nullopt);
  EXPECT_EQ(ai, before);
}

TEST(AiConfig, Remove) {
  AiConfig ai;
  ai.ias = {{"A", {}}, {"B", {}}};
  ai.por_rol = {{"r1", "A"}, {"r2", "A"}, {"r3", "B"}};
  ai.por_app = {{"app", "A"}};
  // The principal cannot be removed. Removing A drops every routing entry that named it: r1, r2
  // and app go, r3 stays, and the emptied por_app then vanishes from the JSON.
  EXPECT_FALSE(ai.eliminar_ia("principal"));
  EXPECT_FALSE(ai.eliminar_ia("C"));
  EXPECT_TRUE(ai.eliminar_ia("A"));
  EXPECT_EQ(ai.nombres(), (std::vector<std::string>{"principal", "B"}));
  EXPECT_EQ(ai.por_rol, (std::map<std::string, std::string>{{"r3", "B"}}));
  EXPECT_TRUE(ai.por_app.empty());
  EXPECT_EQ(to_json(ai).find("por_app"), nullptr);
  EXPECT_NE(to_json(ai).find("por_rol"), nullptr);
}

TEST(AiConfig, Rename) {
  AiConfig ai;
  ai.ias = {{"A", {}}, {"B", {}}};
  ai.por_rol = {{"r", "A"}};
  ai.por_app = {{"app", "A"}, {"otra", "B"}};
  // The new name is trimmed and every routing entry naming A is rewritten.
  EXPECT_TRUE(ai.renombrar_ia("A", "  Nueva  "));
  EXPECT_EQ(ai.ias[0].nombre, "Nueva");
  EXPECT_EQ(ai.por_rol.at("r"), "Nueva");
  EXPECT_EQ(ai.por_app.at("app"), "Nueva");
  EXPECT_EQ(ai.por_app.at("otra"), "B");

  auto before = ai;
  // Refused: a name another profile holds, the principal's label, a blank name, an unknown source;
  // each refusal leaves the record unchanged. Renaming to the same name succeeds and changes
  // nothing.
  EXPECT_FALSE(ai.renombrar_ia("Nueva", "B"));
  EXPECT_FALSE(ai.renombrar_ia("Nueva", "principal"));
  EXPECT_FALSE(ai.renombrar_ia("Nueva", " \n"));
  EXPECT_FALSE(ai.renombrar_ia("nadie", "Otro"));
  EXPECT_EQ(ai, before);
  EXPECT_TRUE(ai.renombrar_ia("B", "B"));
  EXPECT_EQ(ai, before);

  ai.por_rol["jefe"] = "principal";
  // Renaming the principal sets principal_nombre and rewrites entries that pointed at the old
  // label.
  EXPECT_TRUE(ai.renombrar_ia("principal", " Sabia "));
  EXPECT_EQ(ai.principal_nombre, "Sabia");
  EXPECT_EQ(ai.por_rol.at("jefe"), "Sabia");

  // The old name may be a view of the very name being changed.
  EXPECT_TRUE(ai.renombrar_ia(ai.ias[1].nombre, "C"));
  EXPECT_EQ(ai.por_app.at("otra"), "C");
}

TEST(AiConfig, SetField) {
  AiConfig ai;
  ai.ias = {{"A", {}}};
  // alcance and nombre cannot be set this way, and field names are case-sensitive, so Model is
  // unknown.
  for (std::string field : {"alcance", "nombre", "Model"}) {
    SCOPED_TRACE(field);
    EXPECT_FALSE(ai.set_ia_campo("A", field, "x"));
  }
  EXPECT_FALSE(ai.set_ia_campo("nadie", "model", "x"));
  AiConfig untouched;
  untouched.ias = {{"A", {}}};
  EXPECT_EQ(ai, untouched);
  EXPECT_TRUE(ai.set_ia_campo("principal", "api_key", " k "));
  EXPECT_EQ(ai.llm.api_key, " k ");
  EXPECT_TRUE(ai.set_ia_campo("A", "endpoint", "e"));
  EXPECT_EQ(ai.ias[0].llm.endpoint, "e");
}

TEST(AiConfig, Promote) {
  AiConfig ai;
  ai.llm = settings("principal");
  ai.ias = {{"A", settings("a")}, {"B", settings("b")}, {"C", settings("c")}};
  // Promoting B swaps it with the principal in place: B's settings move into llm and its name into
  // principal_nombre, while the old principal takes index 1 under its old label. B is then gone
  // from ias, so a second promotion fails.
  EXPECT_TRUE(ai.hacer_principal("B"));
  EXPECT_EQ(ai.principal_nombre, "B");
  EXPECT_EQ(ai.llm, settings("b"));
  ASSERT_EQ(ai.ias.size(), 3u);
  EXPECT_EQ(ai.ias[0], (NamedLlm{"A", settings("a")}));
  EXPECT_EQ(ai.ias[1], (NamedLlm{"principal", settings("principal")}));
  EXPECT_EQ(ai.ias[2], (NamedLlm{"C", settings("c")}));
  EXPECT_FALSE(ai.hacer_principal("B"));
  EXPECT_FALSE(ai.hacer_principal("nadie"));
}

TEST(AiConfig, Resolve) {
  AiConfig ai;
  ai.ias = {{"A", settings("a")}};
  ai.por_app = {{"app", "fantasma"}, {"blank", "  "}};
  ai.por_rol = {{"rol", "A"}};
  // An application entry wins even when it names no profile, giving the principal; an application
  // with no entry falls back to the role; a blank entry also gives the principal.
  EXPECT_EQ(&ai.resolve("rol", "app"), &ai.llm) << "an application entry decides even when it names no profile";
  EXPECT_EQ(&ai.resolve("rol", std::nullopt), &ai.ias[0].llm);
  EXPECT_EQ(&ai.resolve("rol", "otra"), &ai.ias[0].llm);
  EXPECT_EQ(&ai.resolve(std::nullopt, "blank"), &ai.llm);
  ai.por_rol["jefe"] = "principal";
  EXPECT_EQ(&ai.resolve("jefe", std::nullopt), &ai.llm);
}

TEST(AiConfig, JsonForm) {
  auto extra = from_json_text<AiConfig>(R"({"ias": [{"nombre": "A", "model": "m", "otro": [1]}]})");
  ASSERT_TRUE(extra) << extra.error().text();
  // Unknown keys inside a profile are ignored.
  EXPECT_EQ(extra->ias, (std::vector<NamedLlm>{{"A", {"", "m", "", "", ""}}}));
  EXPECT_EQ(keys_of(to_json(extra->ias[0])),
            (std::vector<std::string>{"alcance", "api_key", "backend", "endpoint", "model", "nombre"}));

  auto as_array = from_json_text<FeskConfig>(R"({"ai": {"ias": [["A"]]}})");
  ASSERT_FALSE(as_array);
  EXPECT_NE(as_array.error().text().find("struct NamedLlm"), std::string::npos);

  // LlmSettings also decodes from an array, filling fields in order: two items set backend and
  // model and leave the rest empty.
  auto pair = from_json_text<AiConfig>(R"({"llm": ["b", "m"]})");
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->llm, (LlmSettings{"b", "m", "", "", ""}));

  // Each is rejected: a negative or fractional dim, a null string, a non-string map value, a
  // duplicate key, a wrongly typed field.
  for (std::string bad : {R"({"semantic": {"dim": -1}})", R"({"semantic": {"dim": 1.5}})",
                          R"({"llm": {"backend": null}})", R"({"por_rol": {"r": 1}})",
                          R"({"ias": [{"nombre": "A", "nombre": "B"}]})", R"({"ias": [{"model": 1}]})"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(from_json_text<FeskConfig>(R"({"ai": )" + bad + "}"));
  }

  AiConfig full;
  full.ias = {{"A", settings("a")}};
  full.por_rol = {{"r", "A"}};
  full.por_app = {{"p", "A"}};
  EXPECT_EQ(keys_of(to_json(full)), (std::vector<std::string>{"ias", "llm", "por_app", "por_rol", "principal_nombre",
                                                               "semantic", "voz"}));
  EXPECT_EQ(*from_json<AiConfig>(to_json(full)), full);
}

}  // namespace
