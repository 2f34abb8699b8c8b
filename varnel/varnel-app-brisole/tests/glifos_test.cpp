// Every character the interface shows has a glyph in a face the typesetter draws with: the texts of
// the window and of every overlay, with every tooth open and layers of every kind, and every
// message of the three catalogs. A character no face has would show as an empty box.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "brisole_compositor/testkit.h"
#include "brisole_text/typesetter.h"
#include "comun.h"
#include "lonte_localize/localize.h"
#include "text/segment.h"
#include "varnel/app.h"

namespace {

namespace tk = brisole_compositor::testkit;
using varnel::model::Model;
namespace capa = varnel_core::capa;

// A document with a layer of every kind the rows tell apart: clipped, masked, grouped, derived and
// stale, composite, with opacity and a blend mode; a text being renamed.
Model modelo_variado() {
  prueba::Arranque arranque;
  Model m = arranque.iniciar();
  const capa::Capa& fondo = m.lienzo.capas.front();
  const base::Hash32 contenido = fondo.contenido;
  capa::Capa grupo = capa::Capa::grupo("grupo");
  capa::Capa ajuste = capa::Capa::ajuste("ajuste", capa::OpLocal::curvas_identidad());
  ajuste.padre = grupo.id;
  capa::Capa forma = capa::Capa::vector("forma", contenido, {});
  forma.clipping = true;
  forma.mascara = contenido;
  forma.opacidad = 0.5f;
  forma.modo = capa::ModoFusion::Exclusion;
  capa::Capa derivada =
      capa::Capa::derivada("brillo", fondo.id, capa::TransformacionPixel::Local{capa::OpLocal::Invertir{}}, contenido);
  capa::Capa compuesta = capa::Capa::compuesta("unión", {fondo.id, forma.id}, capa::OpBooleano::Union, contenido);
  for (capa::Capa* c : {&grupo, &ajuste, &forma, &derivada, &compuesta}) m.lienzo.capas.push_back(*c);
  m.color = varnel::model::Rgba{255, 0, 16, 128};
  m.zoom = 1.5f;
  return m;
}

// The shown texts of a tree: its texts and tooltips.
void textos_de(const brisole_compositor::View& raiz, std::map<std::string, int>& textos) {
  for (const auto* v : tk::nodes(raiz)) {
    for (std::string_view t : {tk::text_of(*v), tk::tooltip_of(*v)})
      if (!t.empty()) textos.emplace(std::string(t), 0);
  }
}

TEST(Glifos, EveryCharacterTheInterfaceShowsHasAGlyph) {
  std::map<std::string, int> textos;
  Model m = modelo_variado();
  for (std::uint8_t d = 0; d < varnel::model::kDientes; ++d) {
    m.diente_abierto = d;
    const auto diente = static_cast<varnel::model::Diente>(d);
    m.secciones_abiertas[d] = static_cast<std::uint16_t>((1u << varnel::model::secciones(diente)) - 1u);
    textos_de(varnel::Varnel::view(m), textos);
  }
  // Every overlay: the menus of the bar, the canvas menu, the options card, the picker, and the
  // rename field with its edit menu.
  auto overlay = [&] {
    if (auto v = varnel::Varnel::view_overlay(m)) textos_de(*v, textos);
  };
  for (std::size_t menu = 0; menu < 5; ++menu) {
    m.menubar_abierto = menu;
    overlay();
  }
  m.menubar_abierto.reset();
  m.menu_lienzo = std::pair{300.0f, 300.0f};
  overlay();
  m.menu_lienzo.reset();
  m.rag.options_open = true;
  overlay();
  m.rag.options_open = false;
  m.picker = brisole_module_file_picker::PickerState::new_({}, "/");
  overlay();
  m.picker.reset();
  m.renombrando = varnel::model::EdicionTexto{m.lienzo.capas.back().id, {}};
  m.menu_edicion = std::pair{300.0f, 300.0f};
  textos_de(varnel::Varnel::view(m), textos);
  overlay();
  // The catalogs' messages in every locale: statuses, toasts, panel labels. Comment lines aside.
  for (const auto& fila : lonte_localize::locale_table()) {
    std::string_view resto = fila.catalog;
    while (!resto.empty()) {
      const std::size_t fin = std::min(resto.find('\n'), resto.size());
      const std::string_view linea = resto.substr(0, fin);
      if (!linea.starts_with('#')) textos.emplace(std::string(linea), 0);
      resto.remove_prefix(std::min(fin + 1, resto.size()));
    }
  }
  ASSERT_GT(textos.size(), 200u);

  brisole_text::Typesetter ts;
  if (!ts.hay_fuente_de_emoji()) GTEST_SKIP() << "no colour emoji font on this machine (fonts-noto-color-emoji)";
  // Each character once, alone, with the text that first showed it.
  std::map<char32_t, std::string> caracteres;
  for (const auto& [t, _] : textos) {
    std::size_t i = 0;
    while (i < t.size()) {
      const char32_t c = text::next_code_point(t, i);
      // Selectors and joiners shape with their neighbours and have no glyph of their own.
      if (c >= 0x20 && !text::is_white_space(c) && c != 0xFE0F && c != 0x200D) caracteres.emplace(c, t);
    }
  }
  std::string sin_glifo;
  for (const auto& [c, ejemplo] : caracteres) {
    std::string solo;
    base::append_utf8(solo, c);
    const text::Layout l = ts.layout(solo, 13.0f, std::nullopt, 0, 1.2f, false, std::nullopt, 400.0f, false, false,
                                     0.0f, 0.0f);
    bool falta = l.lines().empty();
    for (const auto& linea : l.lines())
      for (const auto& run : linea.runs) {
        if (!run.font) falta = true;
        for (const auto& g : run.glyphs) falta = falta || g.id == 0;
      }
    if (falta) {
      char codigo[16];
      std::snprintf(codigo, sizeof codigo, "U+%04X", static_cast<unsigned>(c));
      sin_glifo += std::string(codigo) + " " + solo + " in \"" + ejemplo.substr(0, 60) + "\"\n";
    }
  }
  EXPECT_TRUE(sin_glifo.empty()) << "characters without a glyph:\n" << sin_glifo;
}

}  // namespace
