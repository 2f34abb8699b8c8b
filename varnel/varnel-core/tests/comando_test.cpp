/*
 * Tests how commands change a canvas, and how the logged history is replayed and stepped through
 * for undo and redo. aplicar is checked against hand edits for every payload and must leave the
 * canvas equal on every failure. Registro logs only the commands that succeed, replays the whole
 * log or a prefix of it, and lists every hash it can reach. Pasos groups logged commands into
 * steps marked by command counts. A moving cursor drives undo and redo, keyed steps merge, and
 * steps past the limit are folded into the base. Several tests log an unplayable command directly
 * to check that a failed replay moves nothing.
 */
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "fijos.h"

#include "varnel_core/comando.h"

namespace {

using namespace varnel_core::comando;
using varnel_core::capa::ClaseCapa;
using varnel_core::capa::OpLocal;

using varnel_core::prueba::h;

// A user-caused command with a new id around the payload.
Comando cmd(Carga carga) { return Comando{Causa::Usuario{}, std::move(carga), Uuid::v4()}; }

Lienzo tres_capas() {
  Lienzo l{10, 10, {}};
  for (const char* n : {"a", "b", "c"}) l.apilar(Capa::raster(n, h(1)));
  return l;
}

TEST(Aplicar, PayloadEffects) {
  const Lienzo base = tres_capas();
  const Uuid a = base.capas[0].id, b = base.capas[1].id, c = base.capas[2].id;
  const Capa nueva = Capa::raster("n", h(2));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Caso {
    const char* nombre;
    Carga carga;
    std::function<void(Lienzo&)> esperado;
  };
  // Each lambda makes the expected canvas by hand-editing a copy of base. Opacity is clamped to
  // [0, 1], and an insert position past the end appends.
  const std::vector<Caso> casos = {
      {"AgregarCapa", Carga::AgregarCapa{nueva}, [&](Lienzo& l) { l.capas.push_back(nueva); }},
      {"MoverCapa down", Carga::MoverCapa{b, false}, [](Lienzo& l) { std::swap(l.capas[0], l.capas[1]); }},
      {"MoverCapa top up is a no-op", Carga::MoverCapa{c, true}, [](Lienzo&) {}},
      {"MoverCapa bottom down is a no-op", Carga::MoverCapa{a, false}, [](Lienzo&) {}},
      {"Renombrar", Carga::Renombrar{b, "z"}, [](Lienzo& l) { l.capas[1].nombre = "z"; }},
      {"Visibilidad", Carga::Visibilidad{b, false}, [](Lienzo& l) { l.capas[1].visible = false; }},
      {"Opacidad 1.7", Carga::Opacidad{b, 1.7f}, [](Lienzo& l) { l.capas[1].opacidad = 1.0f; }},
      {"Opacidad -0.2", Carga::Opacidad{b, -0.2f}, [](Lienzo& l) { l.capas[1].opacidad = 0.0f; }},
      {"Opacidad 0.25", Carga::Opacidad{b, 0.25f}, [](Lienzo& l) { l.capas[1].opacidad = 0.25f; }},
      {"Mezcla", Carga::Mezcla{b, varnel_core::capa::ModoFusion::Disolver},
       [](Lienzo& l) { l.capas[1].modo = varnel_core::capa::ModoFusion::Disolver; }},
      {"Clipping", Carga::Clipping{b, true}, [](Lienzo& l) { l.capas[1].clipping = true; }},
      {"PonerMascara", Carga::PonerMascara{b, h(7)}, [](Lienzo& l) { l.capas[1].mascara = h(7); }},
      {"Duplicar", Carga::Duplicar{a, b},
       [&](Lienzo& l) {
         Capa copia = l.capas[0];
         copia.id = b;
         copia.nombre = "a (copia)";
         l.capas.insert(l.capas.begin() + 1, copia);
       }},
      {"ReemplazarContenido", Carga::ReemplazarContenido{c, h(9)}, [](Lienzo& l) { l.capas[2].contenido = h(9); }},
      {"CambiarClase", Carga::CambiarClase{c, ClaseCapa::Grupo{}}, [](Lienzo& l) { l.capas[2].clase = ClaseCapa::Grupo{}; }},
      {"InsertarCapa 99 appends", Carga::InsertarCapa{nueva, 99}, [&](Lienzo& l) { l.capas.push_back(nueva); }},
      {"InsertarCapa 0", Carga::InsertarCapa{nueva, 0}, [&](Lienzo& l) { l.capas.insert(l.capas.begin(), nueva); }},
      {"CambiarOrigen", Carga::CambiarOrigen{a, varnel_core::capa::OrigenCapa::Derivada{b, varnel_core::capa::TransformacionPixel::Local{OpLocal::Invertir{}}}},
       [&](Lienzo& l) { l.capas[0].origen = varnel_core::capa::OrigenCapa::Derivada{b, varnel_core::capa::TransformacionPixel::Local{OpLocal::Invertir{}}}; }},
      {"RedimensionarLienzo", Carga::RedimensionarLienzo{3, 4}, [](Lienzo& l) { l.ancho = 3, l.alto = 4; }},
      {"EliminarCapa", Carga::EliminarCapa{b}, [](Lienzo& l) { l.capas.erase(l.capas.begin() + 1); }},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    Lienzo l = base;
    ASSERT_TRUE(aplicar(l, caso.carga));
    Lienzo esperado = base;
    caso.esperado(esperado);
    EXPECT_EQ(l, esperado);
  }

  Lienzo l = base;
  // NaN is stored as given, not clamped, so isnan is checked instead of equality.
  ASSERT_TRUE(aplicar(l, Carga::Opacidad{b, nan}));
  EXPECT_TRUE(std::isnan(l.capas[1].opacidad));
  ASSERT_TRUE(aplicar(l, Carga::QuitarMascara{b}));
  EXPECT_FALSE(l.capas[1].mascara);
}

TEST(Aplicar, FailuresChangeNothing) {
  const Lienzo base = tres_capas();
  const Uuid nadie = Uuid::v4();
  const Uuid b = base.capas[1].id;
  Lienzo con_hijo = base;
  // Every failing payload must leave even this dangling parent as it was.
  con_hijo.capas[2].padre = nadie;  // a dangling parent keeps pointing at the absent id
  struct Caso {
    const char* nombre;
    Carga carga;
    ErrorComando error;
  };
  const std::vector<Caso> casos = {
      {"EliminarCapa", Carga::EliminarCapa{nadie}, ErrorComando::capa_inexistente(nadie)},
      {"MoverCapa", Carga::MoverCapa{nadie, true}, ErrorComando::capa_inexistente(nadie)},
      {"Renombrar", Carga::Renombrar{nadie, "x"}, ErrorComando::capa_inexistente(nadie)},
      {"Visibilidad", Carga::Visibilidad{nadie, false}, ErrorComando::capa_inexistente(nadie)},
      {"Opacidad", Carga::Opacidad{nadie, 0.5f}, ErrorComando::capa_inexistente(nadie)},
      {"Mezcla", Carga::Mezcla{nadie, {}}, ErrorComando::capa_inexistente(nadie)},
      {"Clipping", Carga::Clipping{nadie, true}, ErrorComando::capa_inexistente(nadie)},
      {"PonerMascara", Carga::PonerMascara{nadie, h(1)}, ErrorComando::capa_inexistente(nadie)},
      {"QuitarMascara", Carga::QuitarMascara{nadie}, ErrorComando::capa_inexistente(nadie)},
      {"Agrupar", Carga::Agrupar{{nadie}, "g", Uuid::v4()}, ErrorComando::agrupar_vacio()},
      {"Duplicar", Carga::Duplicar{nadie, Uuid::v4()}, ErrorComando::capa_inexistente(nadie)},
      {"Ajustar absent", Carga::Ajustar{nadie, OpLocal::Invertir{}}, ErrorComando::capa_inexistente(nadie)},
      {"Ajustar raster", Carga::Ajustar{b, OpLocal::Invertir{}}, ErrorComando::no_es_ajuste(b)},
      {"ReemplazarContenido", Carga::ReemplazarContenido{nadie, h(1)}, ErrorComando::capa_inexistente(nadie)},
      {"CambiarClase", Carga::CambiarClase{nadie, {}}, ErrorComando::capa_inexistente(nadie)},
      {"CambiarOrigen", Carga::CambiarOrigen{nadie, {}}, ErrorComando::capa_inexistente(nadie)},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    Lienzo l = con_hijo;
    auto hecho = aplicar(l, caso.carga);
    ASSERT_FALSE(hecho);
    EXPECT_EQ(hecho.error(), caso.error);
    EXPECT_EQ(l, con_hijo);
  }
}

TEST(Aplicar, ErrorTexts) {
  // The id prints as lowercase hyphenated hex, as given to parse.
  const Uuid id = *Uuid::parse("0123abcd-0000-4000-8000-00000000000f");
  EXPECT_EQ(ErrorComando::capa_inexistente(id).texto(), "la capa 0123abcd-0000-4000-8000-00000000000f no existe");
  EXPECT_EQ(ErrorComando::no_es_ajuste(id).texto(), "la capa 0123abcd-0000-4000-8000-00000000000f no es de ajuste");
  EXPECT_EQ(ErrorComando::agrupar_vacio().texto(), "agrupar no encontró ninguna de las capas pedidas");
}

TEST(Aplicar, AjustarReplacesTheAdjustment) {
  Lienzo l{1, 1, {Capa::ajuste("aj", OpLocal::Invertir{})}};
  ASSERT_TRUE(aplicar(l, Carga::Ajustar{l.capas[0].id, OpLocal::Brillo{0.5f}}));
  EXPECT_EQ(l.capas[0].clase, ClaseCapa(ClaseCapa::Ajuste{OpLocal::Brillo{0.5f}}));
}

TEST(Aplicar, RemovingAGroupLiftsItsDirectChildren) {
  Capa exterior = Capa::grupo("exterior");
  Capa grupo = Capa::grupo("grupo");
  grupo.padre = exterior.id;
  Capa hijo = Capa::grupo("hijo");
  hijo.padre = grupo.id;
  Capa nieto = Capa::raster("nieto", h(1));
  nieto.padre = hijo.id;
  Capa suelto = Capa::grupo("suelto");
  Capa hijo_suelto = Capa::raster("hs", h(1));
  hijo_suelto.padre = suelto.id;
  Lienzo l{1, 1, {exterior, grupo, hijo, nieto, suelto, hijo_suelto}};
  ASSERT_TRUE(aplicar(l, Carga::EliminarCapa{grupo.id}));
  ASSERT_EQ(l.capas.size(), 5u);
  // Removing grupo moves its direct child hijo up to grupo's parent, exterior. The grandchild
  // stays under hijo.
  EXPECT_EQ(l.capa(hijo.id)->padre, exterior.id);
  EXPECT_EQ(l.capa(nieto.id)->padre, hijo.id);
  ASSERT_TRUE(aplicar(l, Carga::EliminarCapa{suelto.id}));
  // A top-level group leaves its child with no parent.
  EXPECT_EQ(l.capa(hijo_suelto.id)->padre, std::nullopt);

  // Every layer with the id goes.
  Capa doble = Capa::raster("d", h(1));
  Lienzo dos{1, 1, {doble, Capa::raster("x", h(1)), doble}};
  ASSERT_TRUE(aplicar(dos, Carga::EliminarCapa{doble.id}));
  // Both layers with the id go: 3 layers become 1.
  EXPECT_EQ(dos.capas.size(), 1u);
}

TEST(Registro, ReplayAndReachableHashes) {
  Capa con_mascara = Capa::raster("m", h(2));
  con_mascara.mascara = h(3);
  Registro r{Lienzo{1, 1, {con_mascara}}, {}};
  Lienzo vivo = r.base;
  Capa agregada = Capa::raster("a", h(4));
  agregada.mascara = h(5);
  ASSERT_TRUE(r.aplicar_y_anotar(vivo, cmd(Carga::ReemplazarContenido{con_mascara.id, h(6)})));
  ASSERT_TRUE(r.aplicar_y_anotar(vivo, cmd(Carga::Renombrar{con_mascara.id, "x"})));
  ASSERT_TRUE(r.aplicar_y_anotar(vivo, cmd(Carga::AgregarCapa{agregada})));
  ASSERT_TRUE(r.aplicar_y_anotar(vivo, cmd(Carga::PonerMascara{agregada.id, h(2)})));
  ASSERT_TRUE(r.aplicar_y_anotar(vivo, cmd(Carga::InsertarCapa{Capa::raster("i", h(6)), 0})));
  // The command on an absent id fails and is not logged, so five commands stay.
  EXPECT_FALSE(r.aplicar_y_anotar(vivo, cmd(Carga::Renombrar{Uuid::v4(), "x"})));
  EXPECT_EQ(r.comandos.size(), 5u);
  // Base h(2), h(3); then h(6) from the new content, h(4) and h(5) from the added layer, h(2) from
  // the new mask and h(6) from the insert. Repeats are kept.
  EXPECT_EQ(r.hashes_alcanzables(), (std::vector<Hash32>{h(2), h(3), h(6), h(4), h(5), h(2), h(6)}));
  EXPECT_EQ(r.reproducir(), vivo);
  // A count past the log replays all of it; 0 gives the base and 1 stops after the content change.
  EXPECT_EQ(r.reproducir_hasta(99), vivo);
  EXPECT_EQ(r.reproducir_hasta(0), r.base);
  EXPECT_EQ(r.reproducir_hasta(1)->capas[0].contenido, h(6));

  // anotar logs without applying, so the full replay fails while the first five commands still
  // replay.
  r.anotar(cmd(Carga::EliminarCapa{Uuid::v4()}));
  EXPECT_EQ(r.comandos.size(), 6u);
  EXPECT_EQ(r.reproducir().error().tipo, ErrorComando::Tipo::CapaInexistente);
  EXPECT_TRUE(r.reproducir_hasta(5));
}

// One step: one Opacidad command on the layer, closed with the given label.
void paso_opacidad(Pasos& p, Lienzo& vivo, float valor, std::optional<std::string> etiqueta = "opacidad") {
  const Uuid id = vivo.capas[0].id;
  ASSERT_TRUE(p.mandar(vivo, cmd(Carga::Opacidad{id, valor})));
  p.cerrar(etiqueta ? std::optional(ClavePaso{id, *etiqueta}) : std::nullopt);
}

TEST(Pasos, LimitZeroKeepsOnlyTheBase) {
  Lienzo vivo = tres_capas();
  // A limit of 0 is raised to 1, so only the base mark stays. Each closed step is folded into the
  // base, which then equals vivo.
  Pasos p = Pasos::nuevo(vivo, 0);
  EXPECT_EQ(p.limite, 1u);
  for (int i = 0; i < 3; ++i) paso_opacidad(p, vivo, 0.1f * i, std::nullopt);
  EXPECT_EQ(p.marcas, (std::vector<std::size_t>{0}));
  EXPECT_TRUE(p.registro.comandos.empty());
  // Equal keys have no undoable step to extend: they fold too.
  for (int i = 0; i < 3; ++i) paso_opacidad(p, vivo, 0.2f * i, "opacidad");
  EXPECT_EQ(p.marcas, (std::vector<std::size_t>{0}));
  EXPECT_TRUE(p.registro.comandos.empty());
  EXPECT_EQ(p.registro.base, vivo);
  EXPECT_FALSE(p.deshacer());
  EXPECT_FALSE(p.rehacer());
}

TEST(Pasos, SeventyStepsKeepSixtyFourMarks) {
  Lienzo vivo = tres_capas();
  Pasos p = Pasos::nuevo(vivo, 64);
  std::vector<Lienzo> estados = {vivo};
  // 70 steps with a limit of 64: the oldest 7 are folded into the base. estados holds the 71
  // states, from the start through each step.
  for (int i = 0; i < 70; ++i) {
    paso_opacidad(p, vivo, static_cast<float>(i) / 100.0f, std::nullopt);
    estados.push_back(vivo);
  }
  ASSERT_EQ(p.marcas.size(), 64u);
  EXPECT_EQ(p.marcas.front(), 0u);
  EXPECT_EQ(p.marcas.back(), 63u);
  EXPECT_EQ(p.cursor, 63u);
  // Undo number i, counting from 0, returns state 69 - i. After 63 undos the cursor reaches the
  // base, which is state 7.
  for (int i = 0; i < 63; ++i) {
    auto atras = p.deshacer();
    ASSERT_TRUE(atras) << i;
    EXPECT_EQ(*atras, estados[69 - i]) << i;
  }
  EXPECT_EQ(p.registro.base, estados[7]);
  EXPECT_FALSE(p.deshacer());
  EXPECT_EQ(p.cursor, 0u);
}

TEST(Pasos, KeysMergeSteps) {
  struct Caso {
    const char* nombre;
    std::optional<std::string> segunda;
    bool deshacer_rehacer_entre;
    std::size_t pasos;
  };
  const std::vector<Caso> casos = {
      {"same layer and label", "opacidad", false, 1},
      {"undo and redo in between", "opacidad", true, 2},
      {"another label", "mezcla", false, 2},
      {"no key", std::nullopt, false, 2},
  };
  // Two consecutive steps with equal keys merge, so one undo goes back to the start. An undo and
  // redo in between, another label or no key keeps two steps. Both commands are logged in every
  // case, so the last mark is 2.
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    Lienzo vivo = tres_capas();
    const Lienzo inicio = vivo;
    Pasos p = Pasos::nuevo(vivo, 64);
    paso_opacidad(p, vivo, 0.5f);
    if (caso.deshacer_rehacer_entre) {
      ASSERT_TRUE(p.deshacer());
      vivo = *p.rehacer();
    }
    paso_opacidad(p, vivo, 0.25f, caso.segunda);
    EXPECT_EQ(p.marcas.size(), caso.pasos + 1);
    EXPECT_EQ(p.marcas.back(), 2u);
    auto atras = p.deshacer();
    ASSERT_TRUE(atras);
    if (caso.pasos == 1) EXPECT_EQ(*atras, inicio);
    else EXPECT_EQ(atras->capas[0].opacidad, 0.5f);
  }
}

TEST(Pasos, AnotherLayerWithTheSameLabelAddsAStep) {
  Lienzo vivo = tres_capas();
  Pasos p = Pasos::nuevo(vivo, 64);
  ASSERT_TRUE(p.mandar(vivo, cmd(Carga::Opacidad{vivo.capas[0].id, 0.5f})));
  p.cerrar(ClavePaso{vivo.capas[0].id, "opacidad"});
  ASSERT_TRUE(p.mandar(vivo, cmd(Carga::Opacidad{vivo.capas[1].id, 0.5f})));
  p.cerrar(ClavePaso{vivo.capas[1].id, "opacidad"});
  // The same label on another layer is another key, so each change is its own step.
  EXPECT_EQ(p.marcas, (std::vector<std::size_t>{0, 1, 2}));
}

TEST(Pasos, AFailedCommandAfterUndoStillDropsRedo) {
  Lienzo vivo = tres_capas();
  Pasos p = Pasos::nuevo(vivo, 64);
  paso_opacidad(p, vivo, 0.5f);
  paso_opacidad(p, vivo, 0.25f, "otra");
  vivo = *p.deshacer();
  // The failed command still drops the redo step: the log falls back to one command and the marks
  // to {0, 1}.
  auto fallo = p.mandar(vivo, cmd(Carga::Renombrar{Uuid::v4(), "x"}));
  ASSERT_FALSE(fallo);
  EXPECT_EQ(fallo.error().tipo, ErrorComando::Tipo::CapaInexistente);
  EXPECT_FALSE(p.rehacer());
  EXPECT_EQ(p.marcas, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(p.registro.comandos.size(), 1u);
  EXPECT_EQ(p.reproducir_al_cursor(), vivo);
}

TEST(Pasos, AFailedCommandWithoutRedoDiscardsNothing) {
  Lienzo vivo = tres_capas();
  Pasos p = Pasos::nuevo(vivo, 64);
  paso_opacidad(p, vivo, 0.5f);
  const Pasos antes = p;
  // Ajustar on a raster fails, and with nothing to redo the log, marks and key all stay.
  ASSERT_FALSE(p.mandar(vivo, cmd(Carga::Ajustar{vivo.capas[0].id, OpLocal::Invertir{}})));
  EXPECT_EQ(p.registro.comandos, antes.registro.comandos);
  EXPECT_EQ(p.marcas, antes.marcas);
  EXPECT_EQ(p.clave, antes.clave);
}

TEST(Pasos, AFailingReplayMovesNothingAndNeverLoops) {
  Lienzo vivo = tres_capas();
  // Limit 2: the third mark would normally fold the oldest step into the base, but that means
  // replaying the bad command.
  Pasos p = Pasos::nuevo(vivo, 2);
  // A command that cannot be replayed, logged behind the history's back.
  p.registro.anotar(cmd(Carga::Renombrar{Uuid::v4(), "x"}));
  p.cerrar(ClavePaso{vivo.capas[0].id, "a"});
  paso_opacidad(p, vivo, 0.25f, "c");
  EXPECT_EQ(p.marcas, (std::vector<std::size_t>{0, 1, 2}));  // the fold over the bad command stopped
  EXPECT_EQ(p.registro.comandos.size(), 2u);

  const auto marcas = p.marcas;
  const std::size_t cursor = p.cursor;
  // Undo must replay up to mark 1, which holds the bad command, so it fails and leaves the cursor
  // and marks as they were.
  EXPECT_FALSE(p.deshacer());  // the replay to mark 1 fails
  EXPECT_EQ(p.cursor, cursor);
  EXPECT_EQ(p.marcas, marcas);
  EXPECT_FALSE(p.reproducir_al_cursor());

  // With the cursor set by hand to 1, redo fails on the same command, while undo to the base needs
  // no replay of it and succeeds.
  p.cursor = 1;
  EXPECT_FALSE(p.rehacer());
  EXPECT_EQ(p.cursor, 1u);
  EXPECT_TRUE(p.deshacer());
  EXPECT_EQ(p.cursor, 0u);
}

TEST(Pasos, Reiniciar) {
  Lienzo vivo = tres_capas();
  Pasos p = Pasos::nuevo(vivo, 5);
  paso_opacidad(p, vivo, 0.5f);
  const Lienzo nuevo{7, 7, {}};
  // reiniciar replaces the base, empties the log, marks and key, and keeps the limit.
  p.reiniciar(nuevo);
  EXPECT_EQ(p.registro.base, nuevo);
  EXPECT_TRUE(p.registro.comandos.empty());
  EXPECT_EQ(p.marcas, (std::vector<std::size_t>{0}));
  EXPECT_EQ(p.cursor, 0u);
  EXPECT_FALSE(p.clave);
  EXPECT_EQ(p.limite, 5u);
}

}  // namespace
