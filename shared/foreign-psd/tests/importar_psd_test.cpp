// The import with the CPU compositor, the composite of a file, and the round
// trip through the exporter and through files of other programs.
#include <gtest/gtest.h>

#include "foreign_psd/export.h"
#include "foreign_psd/importar.h"
#include "oraculo.h"
#include "psd_fixture.h"
#include "varnel_core/hash.h"

namespace foreign_psd {
namespace {

using psd_fixture::Bytes;
using varnel_core::capa::ModoFusion;
namespace fx = psd_fixture;

// The bytes the import keeps under a hash.
Bytes guardado(const DocumentoPsdImportado& d, const base::Hash32& hash) {
  const auto bytes = d.buffers.at(hash).bytes();
  return Bytes(bytes.begin(), bytes.end());
}

DocumentoPsdImportado importar_ok(const Bytes& bytes) {
  auto r = importar_psd(bytes);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().texto());
  return r ? std::move(*r) : DocumentoPsdImportado{};
}

// Mid grey under a Multiply group of a half-grey layer: the group flattens to
// the layer alone (multiplied onto nothing), and composing the document gives
// 128 · 128 / 255 ≈ 64 in every channel.
TEST(ImportarPsdCompositor, GrupoMultiplicarAplanadoComponeIgual) {
  fx::Archivo f = fx::archivo(2, 1);
  f.capas = {fx::capa_solida("fondo", 2, 1, 128, 128, 128), fx::divisor(), fx::capa_solida("gris", 2, 1, 128, 128, 128),
             fx::carpeta("Sombra", "mul ")};
  const Bytes bytes = fx::escribir(f);
  auto d = importar_ok(bytes);
  ASSERT_EQ(d.lienzo.capas.size(), 2u);
  EXPECT_EQ(d.lienzo.capas[1].nombre, "Sombra");
  EXPECT_EQ(d.lienzo.capas[1].modo, ModoFusion::Multiplicar);
  EXPECT_EQ(d.informe.rasterizados, (std::vector<std::pair<std::string, std::string>>{{"Sombra", "Multiply"}}));
  // Flattened onto nothing, a Multiply group's own pixels are its layers in Normal.
  EXPECT_EQ(guardado(d, d.lienzo.capas[1].contenido), (Bytes{128, 128, 128, 255, 128, 128, 128, 255}));
  auto imagen = varnel_render::componer(d.lienzo, VistaBuffers{&d.buffers});
  ASSERT_TRUE(imagen.has_value());
  EXPECT_EQ(imagen->bytes, (Bytes{64, 64, 64, 255, 64, 64, 64, 255}));
}

TEST(ImportarPsdCompositor, CompositePlanoYEnCapas) {
  fx::Archivo plano = fx::archivo(2, 1);
  plano.compuesta = {{1, 2}, {3, 4}, {5, 6}};
  auto r = composite_rgba(fx::escribir(plano));
  ASSERT_TRUE(r.has_value()) << r.error().texto();
  EXPECT_EQ(r->ancho, 2u);
  EXPECT_EQ(r->bytes, (Bytes{1, 3, 5, 255, 2, 4, 6, 255}));

  // A layered file with a composite of its own gives that composite ...
  fx::Archivo capas = fx::archivo(2, 1);
  capas.capas = {fx::capa_solida("a", 2, 1, 10, 20, 30), fx::capa_rgba("b", 0, 1, 1, 2, {200, 100, 0, 255})};
  capas.compuesta = {{7, 7}, {7, 7}, {7, 7}};
  r = composite_rgba(fx::escribir(capas));
  ASSERT_TRUE(r.has_value()) << r.error().texto();
  EXPECT_EQ(r->bytes, (Bytes{7, 7, 7, 255, 7, 7, 7, 255}));

  // ... and without one, its layers composed.
  capas.sin_compuesta = true;
  const Bytes sin = fx::escribir(capas);
  r = composite_rgba(sin);
  ASSERT_TRUE(r.has_value()) << r.error().texto();
  EXPECT_EQ(r->bytes, (Bytes{10, 20, 30, 255, 200, 100, 0, 255}));

  Bytes roto = sin;
  roto[0] = 'X';
  auto e = composite_rgba(roto);
  ASSERT_FALSE(e.has_value());
  EXPECT_EQ(e.error().texto(), "psd inválido: no es un archivo PSD (falta la firma 8BPS)");
}

// A layered file's stored composite with semi-transparent pixels comes back
// un-matted, as psd-tools reads it; a flat file with a saved selection plane
// imports opaque.
TEST(ImportarPsdCompositor, CompuestaTransparenteYSeleccionGuardada) {
  fx::Archivo f = fx::archivo(5, 1, 3, 4);
  f.capas = {fx::capa_rgba("a", 0, 0, 1, 4, {0, 0, 255, 11, 255, 0, 0, 128, 10, 20, 30, 255, 0, 0, 0, 0})};
  // Matted over white: c' = c·a/255 + 255 − a. The last pixel's 114.75 truncates.
  f.compuesta = {{244, 255, 10, 255, 200}, {244, 127, 20, 255, 200}, {255, 127, 30, 255, 155}, {11, 128, 255, 0, 100}};
  f.bloques_globales = {"Mtrn"};
  const Bytes bytes = fx::escribir(f);
  auto r = composite_rgba(bytes);
  ASSERT_TRUE(r.has_value()) << r.error().texto();
  const Bytes esperado = {0, 0, 255, 11, 255, 0, 0, 128, 10, 20, 30, 255, 255, 255, 255, 0, 114, 114, 0, 100};
  EXPECT_EQ(r->bytes, esperado);

  const auto ruta = oraculo::carpeta_artefactos() / "compuesta_transparente.psd";
  oraculo::escribir(ruta, bytes);
  if (auto hex = oraculo::compuesta_rgba_con_psd_tools(ruta)) {
    EXPECT_EQ(*hex, oraculo::hex(esperado));
  }

  fx::Archivo plano = fx::archivo(2, 1, 3, 4);
  plano.compuesta = {{200, 10}, {100, 20}, {50, 30}, {0, 0}};  // a saved selection: nothing selected
  plano.ids_alfa = std::vector<std::uint32_t>{23};
  const Bytes plano_bytes = fx::escribir(plano);
  auto d = importar_ok(plano_bytes);
  ASSERT_EQ(d.lienzo.capas.size(), 1u);
  EXPECT_EQ(guardado(d, d.lienzo.capas[0].contenido), (Bytes{200, 100, 50, 255, 10, 20, 30, 255}));
  const auto ruta_plano = oraculo::carpeta_artefactos() / "seleccion_guardada.psd";
  oraculo::escribir(ruta_plano, plano_bytes);
  if (auto hex = oraculo::compuesta_rgba_con_psd_tools(ruta_plano)) {
    EXPECT_EQ(*hex, oraculo::hex({200, 100, 50, 255, 10, 20, 30, 255}));
  }
}

// A vector mask and an adjustment layer are dropped, and the report and the
// status line say so.
TEST(ImportarPsdCompositor, InformeNombraLoDescartado) {
  fx::Archivo f = fx::archivo(2, 1);
  auto forma = fx::capa_solida("forma", 2, 1, 200, 0, 0);
  const Bytes mascara_vectorial = {0, 0, 0, 3, 0, 0, 0, 0};  // version 3, no flags, no path records
  forma.bloques = {{"vmsk", mascara_vectorial}};
  auto curvas = fx::capa_solida("curvas", 2, 1, 0, 0, 0, 0);
  curvas.bloques = {{"curv", {0, 0, 1, 0, 0, 0, 0}}};  // not a map, version 1, no channel
  auto otra = fx::capa_solida("otra forma", 2, 1, 0, 200, 0);
  otra.bloques = {{"vsms", mascara_vectorial}};
  f.capas = {fx::capa_solida("fondo", 2, 1, 9, 9, 9), forma, curvas, otra};
  const Bytes bytes = fx::escribir(f);
  const auto ruta = oraculo::carpeta_artefactos() / "descartes.psd";
  oraculo::escribir(ruta, bytes);
  if (auto clases = oraculo::clases_con_psd_tools(ruta)) {
    // The reference reader sees the same two vector masks and one adjustment layer.
    EXPECT_EQ(*clases, (std::vector<std::string>{"fondo|pixel|0", "forma|pixel|1", "curvas|curves|0", "otra forma|pixel|1"}));
  }
  auto d = importar_ok(bytes);
  EXPECT_EQ(d.lienzo.capas.size(), 4u);
  EXPECT_EQ(d.informe.descartados, (std::vector<Descartado>{{Descarte::MascaraVectorial, 2}, {Descarte::CapaAjuste, 1}}));
  EXPECT_EQ(texto_estado(d.informe), "psd · 4 capas (descartado: 2 máscaras vectoriales, 1 capa de ajuste)");

  InformeImportacion informe{.normalizados = {},
                             .rasterizados = {{"G", "Multiply"}},
                             .capas = 3,
                             .grupos = 2,
                             .descartados = {{Descarte::Texto, 1}}};
  EXPECT_EQ(texto_estado(informe), "psd · 3 capas · 2 grupos (1 rasterizados, descartado: 1 texto editable)");
  informe = InformeImportacion{.normalizados = {}, .rasterizados = {}, .capas = 1, .grupos = 0, .descartados = {}};
  EXPECT_EQ(texto_estado(informe), "psd · 1 capas");
}

TEST(ImportarPsdCompositor, TruncadosYAbsurdosSonInvalidos) {
  fx::Archivo f = fx::archivo(3, 2);
  Bytes rgba(16);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 17);
  f.capas = {fx::capa_solida("a", 3, 2, 1, 2, 3), fx::divisor(), fx::capa_rgba("b", 0, 1, 2, 3, rgba, true),
             fx::carpeta("G", "diff", 100)};
  f.compuesta = {{1, 2, 3, 4, 5, 6}};
  const Bytes completo = fx::escribir(f);
  ASSERT_TRUE(importar_psd(completo).has_value());
  const std::size_t sin_compuesta = completo.size() - 2 - 3 * 6;
  for (std::size_t n = 0; n < completo.size(); ++n) {
    if (n == sin_compuesta) continue;
    auto r = importar_psd(std::span(completo).first(n));
    ASSERT_FALSE(r.has_value()) << "truncado a " << n;
    EXPECT_EQ(r.error().tipo, ImportPsdError::Tipo::Invalido);
  }
  // A huge canvas whose pixels the file could never hold.
  fx::Archivo enorme = fx::archivo(30000, 30000);
  enorme.capas = {fx::capa_rgba("x", 0, 0, 1, 1, {1, 2, 3, 4})};
  enorme.sin_compuesta = true;
  auto r = importar_psd(fx::escribir(enorme), Limites{.bytes_maximos = std::uint64_t{64} << 20});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().texto(), "psd inválido: el archivo pide más de 67108864 bytes de píxeles");
}

// Export then import: names, modes, opacities, visibility and pixels come back.
TEST(ImportarPsdCompositor, IdaYVueltaPorElExportador) {
  std::map<base::Hash32, Bytes> buffers;
  varnel_core::lienzo::Lienzo lienzo{.ancho = 3, .alto = 2, .capas = {}};
  const ModoFusion modos[] = {ModoFusion::Normal, ModoFusion::Disolver, ModoFusion::HslColor, ModoFusion::Resta};
  for (std::size_t k = 0; k < 4; ++k) {
    Bytes b(24);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 11 + k * 50);
    auto h = varnel_core::hash_bytes(b);
    buffers[h] = b;
    auto capa = varnel_core::capa::Capa::raster("capa ñ " + std::to_string(k), h);
    capa.modo = modos[k];
    capa.opacidad = k / 3.0f;
    capa.visible = k != 1;
    lienzo.apilar(capa);
  }
  auto psd = export_::construir_psd(
      lienzo,
      [&](const base::Hash32& h) -> std::optional<std::span<const std::uint8_t>> { return std::span(buffers.at(h)); },
      [] { return std::expected<Bytes, std::string>(Bytes(24, 0)); });
  ASSERT_TRUE(psd.has_value());
  auto d = importar_ok(*psd);
  ASSERT_EQ(d.lienzo.capas.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const auto& c = d.lienzo.capas[k];
    EXPECT_EQ(c.nombre, lienzo.capas[k].nombre);
    EXPECT_EQ(c.modo, modos[k]);
    EXPECT_FLOAT_EQ(c.opacidad, export_::byte_opacidad(k / 3.0f) / 255.0f);
    EXPECT_EQ(c.visible, k != 1);
    EXPECT_EQ(c.contenido, lienzo.capas[k].contenido);
    EXPECT_EQ(guardado(d, c.contenido), buffers.at(c.contenido));
  }
}

TEST(ImportarPsdCompositor, ArchivoDeImageMagick) {
  auto bytes = oraculo::psd_de_imagemagick("importar-imagemagick.psd", true);
  if (!bytes) GTEST_SKIP() << "ImageMagick (convert) no está instalado";
  auto d = importar_ok(*bytes);
  ASSERT_EQ(d.lienzo.capas.size(), 2u);
  EXPECT_EQ(d.lienzo.capas[0].nombre, "fondo");
  EXPECT_EQ(d.lienzo.capas[1].nombre, "verde");
  EXPECT_EQ(d.informe, (InformeImportacion{{}, {}, 2, 0, {}}));
  // Green at half alpha over blue, where the green layer lies.
  auto imagen = varnel_render::componer(d.lienzo, VistaBuffers{&d.buffers});
  ASSERT_TRUE(imagen.has_value());
  const std::uint8_t* p = &imagen->bytes[(1 * 6 + 2) * 4];
  EXPECT_EQ((Bytes{p[0], p[1], p[2], p[3]}), (Bytes{0, 128, 127, 255}));
  EXPECT_EQ((Bytes(imagen->bytes.begin(), imagen->bytes.begin() + 4)), (Bytes{0, 0, 255, 255}));
}

}  // namespace
}  // namespace foreign_psd
