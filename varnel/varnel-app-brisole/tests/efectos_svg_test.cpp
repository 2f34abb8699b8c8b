// Drawings whose shapes carry filters, opened the way the program opens them
// (start-up with the file): each opens as its picture, with its effects
// computed and every other shape as drawn, and exports in every format.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "comun.h"
#include "foreign_svg/importar.h"
#include "varnel/carga.h"
#include "varnel/compose.h"
#include "varnel/handle.h"
#include "varnel/update.h"
#include "varnel_render/decodificar.h"

namespace {

using namespace varnel;
namespace fs = std::filesystem;
using Rgba = std::array<std::uint8_t, 4>;

constexpr std::uint32_t kAncho = 120, kAlto = 80;
constexpr Rgba kRelleno{208, 64, 32, 255};  // the filtered shapes
constexpr Rgba kMarco{16, 32, 48, 255};     // the plain stroked frame

// The drawing: the body under test, then a frame 2 px in from the edges,
// drawn last and never filtered. The filtered shapes cover x 30..90, y 20..60.
std::string dibujo(const std::string& cuerpo) {
  return "<svg xmlns='http://www.w3.org/2000/svg' width='120' height='80'><defs>"
         "<filter id='b'><feGaussianBlur stdDeviation='4'/></filter>"
         "<filter id='c'><feGaussianBlur stdDeviation='2'/></filter>"
         "<filter id='dos'><feGaussianBlur stdDeviation='2 5'/></filter>"
         "<filter id='desplazar'><feOffset dx='3'/></filter></defs>" +
         cuerpo + "<rect x='2' y='2' width='116' height='76' fill='none' stroke='#102030' stroke-width='2'/></svg>";
}

Rgba pixel(std::span<const std::uint8_t> rgba, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (std::size_t{y} * kAncho + x) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

// The test runs inside a fresh working directory, where exports are written, and comes back.
struct EnCarpeta {
  fs::path antes = fs::current_path();
  fs::path aqui;
  explicit EnCarpeta(const std::string& nombre) : aqui(prueba::carpeta_temporal(nombre)) { fs::current_path(aqui); }
  ~EnCarpeta() { fs::current_path(antes); }
};

bool hay(const char* programa) { return std::system((std::string(programa) + " --version >/dev/null 2>&1").c_str()) == 0; }

// What an outside program prints for the file, or nothing when it fails.
std::optional<std::string> salida_de(const std::string& orden, const fs::path& archivo) {
  const fs::path salida = archivo.string() + ".salida";
  if (std::system((orden + " '" + archivo.string() + "' > '" + salida.string() + "' 2>/dev/null").c_str()) != 0) {
    return std::nullopt;
  }
  std::ifstream f(salida);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(EfectosSvg, EachDrawingOpensAsItsPictureAndExports) {
  struct Caso {
    const char* nombre;
    std::string cuerpo;
    std::vector<std::string> capas;
    bool desenfocado;
    bool como_el_primero = false;  // the same picture as the first case's
  };
  const std::string rect = "<rect x='30' y='20' width='60' height='40' fill='#d04020'";
  const Caso casos[] = {
      {"a blur on a shape", rect + " filter='url(#b)'/>", {"grupo", "path 1", "efecto 1", "path 2"}, true},
      {"a blur on a group of two shapes",
       "<g filter='url(#b)'><rect x='30' y='20' width='30' height='40' fill='#d04020'/>"
       "<rect x='60' y='20' width='30' height='40' fill='#d04020'/></g>",
       {"grupo", "path 1", "path 2", "efecto 2", "path 3"},
       true,
       true},
      {"two effects in a row", rect + " filter='url(#c) url(#c)'/>",
       {"grupo", "path 1", "efecto 1", "efecto 1", "path 2"}, true},
      {"a blurred shape inside a blurred group", "<g filter='url(#c)'>" + rect + " filter='url(#c)'/></g>",
       {"grupo", "grupo", "path 1", "efecto 1", "efecto 1", "path 2"}, true},
      // Filters the layers cannot hold are left out: the shape is drawn as it is.
      {"a blur with two deviations", rect + " filter='url(#dos)'/>", {"grupo", "path 1", "path 2"}, false},
      {"a filter the import does not know", rect + " filter='url(#desplazar)'/>", {"grupo", "path 1", "path 2"},
       false},
      {"a filter function", rect + " filter='blur(3px)'/>", {"grupo", "path 1", "path 2"}, false},
  };
  const bool con_identify = prueba::hay_imagemagick();
  const bool con_xmllint = hay("xmllint");
  std::optional<std::vector<std::uint8_t>> primero;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    EnCarpeta carpeta("efectos_svg");
    const fs::path ruta = carpeta.aqui / "dibujo.svg";
    prueba::escribir(ruta, dibujo(caso.cuerpo));
    prueba::Arranque arranque(ruta, carpeta.aqui);
    model::Model m = arranque.iniciar();

    const std::size_t paths = std::count_if(caso.capas.begin(), caso.capas.end(),
                                            [](const std::string& n) { return n.starts_with("path"); });
    EXPECT_EQ(m.estado, "svg · " + std::to_string(paths) + " paths · 120×80");
    EXPECT_TRUE(arranque.avisos.empty());
    std::vector<std::string> nombres;
    for (const auto& c : m.lienzo.capas) nombres.push_back(c.nombre);
    EXPECT_EQ(nombres, caso.capas);
    // Every effect was computed before the first picture, and the history starts from that.
    for (const auto& c : m.lienzo.capas) {
      const auto* f = c.origen.frescura();
      EXPECT_TRUE(f == nullptr || *f == varnel_core::capa::Frescura::Fresca) << c.nombre;
    }
    EXPECT_EQ(m.pasos.registro.base, m.lienzo);
    ASSERT_TRUE(m.compuesto && m.compuesto->data);
    ASSERT_EQ(m.compuesto->width, kAncho);
    ASSERT_EQ(m.compuesto->height, kAlto);
    const std::vector<std::uint8_t> px(m.compuesto->data->bytes().begin(), m.compuesto->data->bytes().end());

    // The frame, drawn last, shows exactly as its own layer draws it.
    const auto marco = m.almacen.traer(m.lienzo.capas.back().contenido);
    ASSERT_TRUE(marco.has_value());
    const std::vector<std::uint8_t> marco_px(marco->begin(), marco->end());
    std::size_t opacos = 0;
    for (std::uint32_t y = 0; y < kAlto; ++y) {
      for (std::uint32_t x = 0; x < kAncho; ++x) {
        if (pixel(marco_px, x, y)[3] != 255) continue;
        ++opacos;
        ASSERT_EQ(pixel(px, x, y), pixel(marco_px, x, y)) << x << "," << y;
      }
    }
    EXPECT_GT(opacos, 2u * (kAncho + kAlto));
    EXPECT_EQ(pixel(px, 2, 40), kMarco);

    // The shape where it is: its colour in the middle, nothing far from it.
    EXPECT_EQ(pixel(px, 60, 40), kRelleno);
    EXPECT_EQ(pixel(px, 10, 40)[3], 0);
    EXPECT_EQ(pixel(px, 60, 8)[3], 0);
    // Its edges: sharp, or soft on both sides and alike left and right, top and bottom.
    const std::uint8_t fuera = pixel(px, 29, 40)[3], dentro = pixel(px, 30, 40)[3];
    if (caso.desenfocado) {
      EXPECT_GT(fuera, 0);
      EXPECT_LT(dentro, 255);
      EXPECT_LT(fuera, dentro);
      EXPECT_LE(std::abs(fuera - pixel(px, 90, 40)[3]), 1);
      EXPECT_LE(std::abs(dentro - pixel(px, 89, 40)[3]), 1);
      EXPECT_LE(std::abs(pixel(px, 60, 19)[3] - pixel(px, 60, 60)[3]), 1);
    } else {
      EXPECT_EQ(fuera, 0);
      EXPECT_EQ(pixel(px, 30, 40), kRelleno);
      EXPECT_EQ(pixel(px, 89, 59), kRelleno);
      EXPECT_EQ(pixel(px, 90, 40)[3], 0);
    }
    // Two halves side by side blur into what the whole shape blurs into.
    if (!primero) primero = px;
    if (caso.como_el_primero) {
      EXPECT_TRUE(px == *primero);
    }

    // Exported in every format, each file read back by an outside reader.
    HandleDePrueba h;
    for (std::uint8_t formato : {0, 1, 2}) {
      m = update::update(std::move(m), model::Msg::ExportarImagen{formato, 90}, h);
      for (auto& r : h.correr_trabajos()) m = update::update(std::move(m), std::move(r), h);
      EXPECT_TRUE(m.estado.starts_with("exportado → varnel-export-")) << m.estado;
    }
    m = update::update(std::move(m), model::Msg::ExportarSvg{}, h);
    for (auto& r : h.correr_trabajos()) m = update::update(std::move(m), std::move(r), h);
    EXPECT_TRUE(m.estado.starts_with("💾 SVG → varnel-export-")) << m.estado;
    std::vector<std::string> exts;
    for (const auto& e : fs::directory_iterator(carpeta.aqui)) {
      const std::string ext = e.path().extension().string();
      if (!e.path().filename().string().starts_with("varnel-export-")) continue;
      exts.push_back(ext);
      if (ext == ".svg") {
        if (con_xmllint) {
          EXPECT_TRUE(salida_de("xmllint --noout", e.path())) << e.path();
        }
      } else if (con_identify) {
        EXPECT_EQ(salida_de("identify -format '%w %h'", e.path()), "120 80") << e.path();
      }
    }
    std::sort(exts.begin(), exts.end());
    EXPECT_EQ(exts, (std::vector<std::string>{".jpg", ".png", ".svg", ".webp"}));
    // The PNG holds the picture the canvas shows.
    for (const auto& e : fs::directory_iterator(carpeta.aqui)) {
      if (e.path().extension() != ".png") continue;
      std::ifstream f(e.path(), std::ios::binary);
      const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(f), {}};
      const auto leida = varnel_render::decodificar_imagen(bytes, "png");
      ASSERT_TRUE(leida.has_value());
      EXPECT_TRUE(leida->bytes == px);
    }
  }
}

// Before the effects are computed the picture shows what they stand on: the
// shapes of a filtered group as they are drawn, not an empty placeholder.
TEST(EfectosSvg, AnEffectOfAGroupStandsOnWhatTheGroupShows) {
  EnCarpeta carpeta("efectos_svg_marcador");
  const auto svg = foreign_svg::importar_svg(dibujo("<rect x='30' y='20' width='60' height='40' fill='#d04020' "
                                                    "filter='url(#b)'/>"));
  ASSERT_TRUE(svg.has_value());
  model::Lienzo lienzo{kAncho, kAlto, {}};
  auto almacen = model::AlmacenEnMemoria::nuevo();
  std::size_t paths = 0;
  carga::construir_nodos_svg(svg->nodos, std::nullopt, lienzo, almacen, kAncho, kAlto, paths);
  ASSERT_EQ(lienzo.capas.size(), 4u);
  const auto& forma = lienzo.capas[1];
  const auto& efecto = lienzo.capas[2];
  EXPECT_EQ(std::get<varnel_core::capa::OrigenCapa::Derivada>(efecto.origen).madre, lienzo.capas[0].id);
  EXPECT_EQ(*efecto.origen.frescura(), varnel_core::capa::Frescura::Stale);
  // One shape in the group: the group shows exactly its pixels.
  EXPECT_EQ(efecto.contenido, forma.contenido);
  const auto compuesto = compose::recomponer_en_cpu(lienzo, almacen);
  ASSERT_TRUE(compuesto.has_value()) << compose::motivo_del_fallo(lienzo, compuesto.error());
  EXPECT_EQ(pixel(compuesto->data->bytes(), 30, 20), kRelleno);
}

// A composition that fails says which layer is at fault and how, in words,
// never by hash, and short enough for the status line.
TEST(EfectosSvg, AFailedCompositionIsToldInWords) {
  model::Lienzo l{4, 4, {}};
  base::Hash32 perdido{};
  perdido[3] = 0xab;
  auto capa = [&](std::string nombre, const base::Hash32& contenido) {
    l.apilar(varnel_core::capa::Capa::raster(std::move(nombre), contenido));
    return l.capas.back().id;
  };
  capa("fondo", perdido);
  capa("efecto 1", base::Hash32{});
  l.capa(capa("recortada", base::Hash32{}))->mascara = perdido;
  l.capas.back().contenido[0] = 1;
  capa("una capa con un nombre larguísimo de verdad", base::Hash32{});
  l.capas.back().contenido[0] = 2;
  l.apilar(varnel_core::capa::Capa::grupo("grupo"));
  base::Hash32 de_grupo{};
  de_grupo[0] = 3;

  using E = varnel_render::Error;
  const struct {
    E error;
    std::string texto;
  } casos[] = {
      {E::BufferFaltante{perdido}, "falta el contenido de la capa 'fondo'"},
      // Groups name the all-zero hash too, but never read it.
      {E::BufferFaltante{base::Hash32{}}, "falta el contenido de la capa 'efecto 1'"},
      {E::BufferFaltante{de_grupo}, "falta el contenido de una capa"},
      {E::TamanioRgba{l.capas[3].contenido, 64, 10},
       "el contenido de la capa 'una capa con un nombre l…' no tiene el tamaño del lienzo"},
      {E::TamanioMascara{perdido, 16, 3}, "la máscara de la capa 'recortada' no tiene el tamaño del lienzo"},
      {E::Io{"disco lleno"}, "io export: disco lleno"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.texto);
    EXPECT_EQ(compose::motivo_del_fallo(l, caso.error), caso.texto);
  }
  // A mask that is missing (a hash no content shares).
  base::Hash32 mascara{};
  mascara[9] = 5;
  l.capas[0].mascara = mascara;
  EXPECT_EQ(compose::motivo_del_fallo(l, E::BufferFaltante{mascara}), "falta la máscara de la capa 'fondo'");
}

}  // namespace
