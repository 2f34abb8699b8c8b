// Edits through the update on a picture larger than a tile: after each one the
// composite, histogram and thumbnails the pipeline kept by its shortcuts (a box
// composed again, counts updated by the box, thumbnail cells redone) equal those
// made from scratch, and the document equals a replay of the history.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mensajes.h"
#include "ops_escena.h"
#include "varnel/compose.h"
#include "varnel/update.h"
#include "varnel_render/compositor.h"
#include "varnel_render/vista.h"

namespace {

namespace capa = varnel_core::capa;
using capa::Capa;
using varnel::HandleDePrueba;
using varnel::model::Model;
using varnel::model::Msg;
using varnel_ops_escena::Bytes;
using varnel_ops_escena::Escena;
using varnel_ops_escena::solido;

constexpr std::uint32_t W = 300, H = 270;  // 2 × 2 tiles, the last column and row narrower

std::vector<std::uint8_t> bytes_de(const scene::Image& img) {
  return {img.data->bytes().begin(), img.data->bytes().end()};
}

// The layers: an opaque gradient, a half-transparent multiply layer under a
// uniform mask, a transparent layer to paint on (active) and a layer derived
// from it by inversion, which every stroke regenerates.
struct Escenario {
  Escena e{W, H};
  base::Uuid fondo, medio, arriba, invertida;
  HandleDePrueba h;
  Escenario() {
    Bytes px(std::size_t{W} * H * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
      const std::size_t p = i / 4;
      px[i] = static_cast<std::uint8_t>(p % W), px[i + 1] = static_cast<std::uint8_t>(p / W);
      px[i + 2] = static_cast<std::uint8_t>(p * 7), px[i + 3] = 255;
    }
    fondo = e.raster("fondo", std::move(px));
    medio = e.raster("medio", solido(W, H, {200, 40, 90, 150}));
    e.m.lienzo.capa(medio)->modo = capa::ModoFusion::Multiplicar;
    e.m.lienzo.capa(medio)->mascara = e.m.almacen.insertar(Bytes(std::size_t{W} * H, 180));
    arriba = e.raster("arriba", solido(W, H, {0, 0, 0, 0}));
    invertida = e.agregar(Capa::derivada("invertida", arriba, capa::TransformacionPixel::Local{capa::OpLocal{capa::OpLocal::Invertir{}}},
                                         base::Hash32{}));
    e.empezar(arriba);
  }
  void enviar(Msg msg) { e.m = prueba::enviar(std::move(e.m), std::move(msg), h); }
  // A stroke from (x, y) in three moves of (dx, dy); the view is the canvas size at zoom 1.
  void trazo(float x, float y, float dx, float dy) {
    enviar(Msg::PincelPress{varnel::model::Punto{x, y, float(W), float(H)}});
    for (int k = 0; k < 3; ++k) enviar(Msg::PincelArrastrar{varnel::model::Delta{dx, dy}});
    enviar(Msg::PincelSoltar{});
  }
};

// The thumbnail a pipeline run makes from scratch for a buffer in the store's
// present state: averaged over the whole buffer when it is in memory, sampled
// from its tiles otherwise.
std::vector<std::uint8_t> miniatura_de_cero(const Model& m, const base::Hash32& hash, bool mascara) {
  if (const auto bytes = m.almacen.obtener(hash)) {
    if (!mascara) return varnel::compose::miniatura_rgba(*bytes, W, H);
    Bytes rgba;
    for (const std::uint8_t v : *bytes) rgba.insert(rgba.end(), {v, v, v, 255});
    return varnel::compose::miniatura_rgba(rgba, W, H);
  }
  return varnel_render::miniatura(mascara ? *m.almacen.vista_mascara(hash) : *m.almacen.vista(hash));
}

struct Miniaturas {
  std::map<base::Hash32, std::vector<std::uint8_t>> contenidos, mascaras;
  explicit Miniaturas(const Model& m) : contenidos(de_mapa(m.thumbs)), mascaras(de_mapa(m.thumbs_mascara)) {}
  static std::map<base::Hash32, std::vector<std::uint8_t>> de_mapa(const varnel::model::MapaMiniaturas& mapa) {
    std::map<base::Hash32, std::vector<std::uint8_t>> out;
    for (const auto& [hash, img] : mapa) out.emplace(hash, bytes_de(img));
    return out;
  }
};

// After a step: the composite is the whole document composed at once, the
// histogram counts it, every thumbnail the step made is the one made from
// scratch, every layer has its thumbnails, and the document is a replay of
// the history. `en_caja`: the composite must have changed by a box smaller
// than the canvas (the shortcut was taken).
void como_de_cero(const Model& m, const Miniaturas& antes, bool en_caja) {
  ASSERT_TRUE(m.compuesto && m.histograma);
  const auto historia = m.compuesto->data->history();
  if (en_caja) {
    ASSERT_FALSE(historia.empty());
    EXPECT_LT(std::size_t{historia[0].x1 - historia[0].x0} * (historia[0].y1 - historia[0].y0), std::size_t{W} * H);
  }
  const auto directo = varnel_render::componer(m.lienzo, m.almacen);
  ASSERT_TRUE(directo);
  EXPECT_EQ(bytes_de(*m.compuesto), directo->bytes);
  EXPECT_EQ(*m.histograma, varnel::compose::histograma_rgb(directo->bytes));

  const Miniaturas ahora(m);
  for (const auto& c : m.lienzo.capas) {
    ASSERT_TRUE(ahora.contenidos.contains(c.contenido)) << c.nombre;
    if (!antes.contenidos.contains(c.contenido)) {
      EXPECT_EQ(ahora.contenidos.at(c.contenido), miniatura_de_cero(m, c.contenido, false)) << c.nombre;
    }
    if (!c.mascara) continue;
    ASSERT_TRUE(ahora.mascaras.contains(*c.mascara)) << c.nombre;
    if (!antes.mascaras.contains(*c.mascara)) {
      EXPECT_EQ(ahora.mascaras.at(*c.mascara), miniatura_de_cero(m, *c.mascara, true)) << c.nombre;
    }
  }

  const bool rehacer_pendiente = m.pasos.cursor + 1 < m.pasos.marcas.size();
  const auto repeticion =
      rehacer_pendiente ? m.pasos.reproducir_al_cursor() : std::optional(m.pasos.registro.reproducir().value());
  ASSERT_TRUE(repeticion);
  EXPECT_EQ(*repeticion, m.lienzo);
}

TEST(Ediciones, EveryShortcutEqualsTheCachesMadeFromScratch) {
  Escenario s;
  struct Paso {
    const char* nombre;
    std::function<void(Escenario&)> hacer;
    bool en_caja;
  };
  const std::vector<Paso> pasos = {
      {"stroke", [](Escenario& s) { s.trazo(20, 30, 25, 8); }, true},
      {"undo", [](Escenario& s) { s.enviar(Msg::Deshacer{}); }, true},
      {"redo", [](Escenario& s) { s.enviar(Msg::Rehacer{}); }, true},
      {"stroke across the tile edge", [](Escenario& s) { s.trazo(240, 240, 10, 8); }, true},
      {"duplicate", [](Escenario& s) { s.enviar(Msg::DuplicarCapa{s.arriba}); }, true},
      {"undo the duplicate", [](Escenario& s) { s.enviar(Msg::Deshacer{}); }, true},
      {"redo the duplicate", [](Escenario& s) { s.enviar(Msg::Rehacer{}); }, true},
      {"mask stroke",
       [](Escenario& s) {
         s.enviar(Msg::SeleccionarCapa{s.medio});
         s.enviar(Msg::AlternarEdicionMascara{});
         s.trazo(100, 100, 20, 10);
         s.enviar(Msg::AlternarEdicionMascara{});
       },
       true},
      {"two undos", [](Escenario& s) { s.enviar(Msg::Deshacer{}); s.enviar(Msg::Deshacer{}); }, true},
      {"two redos", [](Escenario& s) { s.enviar(Msg::Rehacer{}); s.enviar(Msg::Rehacer{}); }, true},
      {"opacity, everywhere", [](Escenario& s) { s.enviar(Msg::CambiarOpacidad{s.medio, -0.3f}); }, false},
      {"undo the opacity", [](Escenario& s) { s.enviar(Msg::Deshacer{}); }, false},
      {"undo back to the start", [](Escenario& s) { for (int k = 0; k < 8; ++k) s.enviar(Msg::Deshacer{}); }, false},
  };
  for (const Paso& p : pasos) {
    SCOPED_TRACE(p.nombre);
    const Miniaturas antes(s.e.m);
    p.hacer(s);
    como_de_cero(s.e.m, antes, p.en_caja);
    if (testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
