/*
 * Tests the PSD exporter: exact bytes for a one-pixel document, name padding, opacity and flag
 * bytes, blend keys, even padding, error texts and the 32767-layer limit. Round trips go through
 * the project's own reader and through psd-tools. Almacen stores buffers by content hash and
 * supplies both callbacks construir_psd needs, with a fixed composite. Multicapa builds a
 * three-layer 3×2 fixture used by both round-trip tests.
 */
#include "foreign_psd/export.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "foreign_psd/lector.h"
#include "oraculo.h"
#include "varnel_core/hash.h"

namespace foreign_psd::export_ {
namespace {

using Bytes = std::vector<std::uint8_t>;
using varnel_core::capa::Capa;
using varnel_core::capa::ModoFusion;
using varnel_core::lienzo::Lienzo;

// Non-hex characters such as spaces are skipped, so expected bytes can be written in readable
// groups; a trailing odd digit is dropped.
Bytes desde_hex(std::string_view h) {
  Bytes b;
  std::string limpio;
  for (char c : h)
    if (std::isxdigit(static_cast<unsigned char>(c))) limpio += c;
  for (std::size_t i = 0; i + 1 < limpio.size(); i += 2) b.push_back(static_cast<std::uint8_t>(std::stoi(limpio.substr(i, 2), nullptr, 16)));
  return b;
}

// Buffers by hash, and a composite that is simply the top layer's buffer.
struct Almacen {
  std::map<base::Hash32, Bytes> buffers;
  // Buffers are keyed by their content hash, so identical buffers share one entry.
  base::Hash32 poner(Bytes b) {
    auto h = varnel_core::hash_bytes(b);
    buffers[h] = std::move(b);
    return h;
  }
  // The callback captures this, so it must not outlive the Almacen; unknown hashes yield nullopt,
  // which construir_psd reports as a missing buffer.
  BuscarBuffer buscar() const {
    return [this](const base::Hash32& h) -> std::optional<std::span<const std::uint8_t>> {
      auto it = buffers.find(h);
      if (it == buffers.end()) return std::nullopt;
      return std::span<const std::uint8_t>(it->second);
    };
  }
  // The composite ignores the layers and returns a copy of b on every call.
  ComponerMerged merged(Bytes b) const {
    return [b]() -> std::expected<Bytes, std::string> { return b; };
  }
};

TEST(ExportPsd, DocumentoDeUnPixelEsElArchivoDe135Bytes) {
  Almacen almacen;
  Lienzo lienzo{.ancho = 1, .alto = 1, .capas = {}};
  lienzo.apilar(Capa::raster("a", almacen.poner({0x11, 0x22, 0x33, 0x44})));
  auto r = construir_psd(lienzo, almacen.buscar(), almacen.merged({0x55, 0x66, 0x77, 0x88}));
  ASSERT_TRUE(r.has_value()) << r.error().texto();
  // Each channel is two zero compression bytes plus one sample; the section length 0x5c = 92 is 4
  // (layer info length) + 84 (layer info) + 4 (global mask), and 84 = 2 (count) + 70 (record) + 12
  // (channel data).
  const Bytes esperado = desde_hex(
      "38425053 0001 000000000000 0003 00000001 00000001 0008 0003"  // header
      "00000000 00000000"                                            // colour mode data, resources
      "0000005c 00000054 0001"                                       // section, layer info, count
      "00000000 00000000 00000001 00000001 0004"                     // rect, channels
      "0000 00000003 0001 00000003 0002 00000003 ffff 00000003"      // channel info
      "3842494d 6e6f726d ff 00 08 00 0000000c 00000000 00000000"     // blend, opacity, flags, extra
      "01 61 0000"                                                   // name
      "0000 11 0000 22 0000 33 0000 44"                              // channel data
      "00000000"                                                     // global mask
      "0000 55 66 77");                                              // composite, alpha dropped
  ASSERT_EQ(esperado.size(), 135u);
  EXPECT_EQ(*r, esperado);
}

TEST(ExportPsd, CampoDelNombreRellenaAMultiploDe4) {
  struct Caso {
    std::size_t largo, escritos, ceros;
  };
  // A name field is one length byte plus the name, zero-padded to a multiple of 4. Length 0 gives
  // 1+0+3, 3 gives 1+3+0, and 4 gives 1+4+3. Length 300 is cut to 255, so 1+255+0.
  for (auto [largo, escritos, ceros] : {Caso{0, 0, 3}, Caso{3, 3, 0}, Caso{4, 4, 3}, Caso{300, 255, 0}}) {
    SCOPED_TRACE(largo);
    Capa capa = Capa::raster(std::string(largo, 'n'), {});
    Bytes out;
    escribir_record_capa(out, capa, 2, 3, 6);
    // Bytes before the name length: 16 rect + 2 channel count + 4×6 channel info + 12
    // blend/opacity/flags + 4 extra length + 8 mask and ranges lengths = 66.
    const std::size_t fijo = 66;
    ASSERT_EQ(out.size(), fijo + 1 + escritos + ceros);
    EXPECT_EQ(out[fijo], escritos);
    // The extra-data length counts the mask and ranges lengths and the whole name field.
    std::uint32_t extra = std::uint32_t{out[54]} << 24 | out[55] << 16 | out[56] << 8 | out[57];
    EXPECT_EQ(extra, 8 + 1 + escritos + ceros);
    EXPECT_EQ(Bytes(out.end() - static_cast<std::ptrdiff_t>(ceros), out.end()), Bytes(ceros, 0));
    // Channel lengths are plano + 2.
    EXPECT_EQ(out[23], 8);
  }
}

TEST(ExportPsd, OpacidadBanderasYClaves) {
  struct Caso {
    float opacidad;
    bool visible;
    ModoFusion modo;
    std::uint8_t byte, flags;
    std::string clave;
  };
  // Opacity becomes a byte by scaling to 255 and clamping: 0.5→128, 0.2→51, 1.7→255, and -1 and
  // NaN both →0. Flags keep 0x08 set and add 0x02 for a hidden layer.
  const std::vector<Caso> casos = {
      {0.5f, true, ModoFusion::Normal, 128, 0x08, "norm"},
      {1.7f, false, ModoFusion::Disolver, 255, 0x0A, "diss"},
      {-1.0f, true, ModoFusion::Multiplicar, 0, 0x08, "mul "},
      {std::nanf(""), true, ModoFusion::HslLuminosidad, 0, 0x08, "lum "},
      {0.2f, true, ModoFusion::ColorMasClaro, 51, 0x08, "lgCl"},
      {1.0f, true, ModoFusion::SobreExpAclarado, 255, 0x08, "div "},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.clave);
    Capa capa = Capa::raster("x", {});
    capa.opacidad = caso.opacidad;
    capa.visible = caso.visible;
    capa.modo = caso.modo;
    Bytes out;
    escribir_record_capa(out, capa, 1, 1, 1);
    // With four channels the blend signature starts at 16 + 2 + 24 = 42.
    EXPECT_EQ(std::string(out.begin() + 42, out.begin() + 46), "8BIM");
    EXPECT_EQ(std::string(out.begin() + 46, out.begin() + 50), caso.clave);
    EXPECT_EQ(out[50], caso.byte);
    EXPECT_EQ(out[52], caso.flags);
  }
}

TEST(ExportPsd, ParPad) {
  // par_pad appends a single zero only when the length is odd.
  Bytes par(4), impar(5);
  par_pad(par);
  par_pad(impar);
  EXPECT_EQ(par.size(), 4u);
  EXPECT_EQ(impar, Bytes(6, 0));
}

TEST(ExportPsd, ErroresConSusTextos) {
  Almacen almacen;
  auto h1x1 = almacen.poner({1, 2, 3, 4});
  auto con_capas = [&](std::uint32_t ancho, std::uint32_t alto, std::vector<Capa> capas) {
    Lienzo l{.ancho = ancho, .alto = alto, .capas = {}};
    for (auto& c : capas) l.apilar(std::move(c));
    return l;
  };
  Capa grupo = Capa::grupo("Grupo 1");
  Capa corta = Capa::raster("corta", h1x1);
  Capa perdida = Capa::raster("perdida", varnel_core::hash_bytes(Bytes{9}));
  struct Caso {
    const char* nombre;
    Lienzo lienzo;
    std::string texto;
  };
  // The checks run in a fixed order: the canvas size comes before the layer count. Two 30000×30000
  // layers fail on section size before any buffer is fetched. That size is 4 + 2 + 2×74 (records)
  // + 2×4×(900000000 + 2) (channels) + 4 = 7200000174.
  const std::vector<Caso> casos = {
      {"0×10 antes de mirar las capas", con_capas(0, 10, {}), "lienzo degenerado: 0×10"},
      {"30001×1", con_capas(30001, 1, {corta}), "PSD soporta hasta 30000×30000; el lienzo es 30001×1"},
      // 30000 passes the size check and stops only at the missing buffer.
      {"30000×30000", con_capas(30000, 30000, {perdida}), "falta el buffer de la capa 'perdida' en el almacén"},
      {"sin capas", con_capas(1, 1, {}), "el lienzo no tiene capas"},
      {"grupo", con_capas(1, 1, {Capa::raster("ok", h1x1), grupo}), "falta el buffer de la capa 'Grupo 1' en el almacén"},
      {"tamaño", con_capas(2, 1, {corta}), "la capa 'corta' mide 4 bytes, esperaba 8 (2×1 Rgba8)"},
      {"sección de más de 4 GiB", con_capas(30000, 30000, {perdida, perdida}),
       "las capas ocupan 7200000174 bytes; una sección de PSD admite hasta 4294967295"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    auto r = construir_psd(caso.lienzo, almacen.buscar(), almacen.merged({1, 2, 3, 4}));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().texto(), caso.texto);
  }

  // A composite failure keeps its own text behind a fixed prefix.
  auto fallido = [] { return std::expected<Bytes, std::string>(std::unexpected("buffer faltante: hash [00]")); };
  auto r = construir_psd(con_capas(1, 1, {Capa::raster("ok", h1x1)}), almacen.buscar(), fallido);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().texto(), "no se pudo componer el merged: buffer faltante: hash [00]");
}

TEST(ExportPsd, MasDe32767CapasEsUnErrorClaro) {
  Almacen almacen;
  auto h = almacen.poner({1, 2, 3, 4});
  Lienzo lienzo{.ancho = 1, .alto = 1, .capas = {}};
  for (int i = 0; i < 32767; ++i) lienzo.apilar(Capa::raster("", h));
  auto r = construir_psd(lienzo, almacen.buscar(), almacen.merged({1, 2, 3, 4}));
  ASSERT_TRUE(r.has_value());
  // Bytes 42–43 are the signed count after the 26-byte header, two empty 4-byte sections, the
  // section length and the layer info length; 32767 is 0x7FFF.
  EXPECT_EQ((*r)[42], 0x7F);  // the signed layer count
  EXPECT_EQ((*r)[43], 0xFF);
  // One more layer exceeds the signed 16-bit count and must fail instead of wrapping.
  lienzo.apilar(Capa::raster("", h));
  r = construir_psd(lienzo, almacen.buscar(), almacen.merged({1, 2, 3, 4}));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().texto(), "PSD admite hasta 32767 capas; el lienzo tiene 32768");
}

// Three 3×2 layers with different names (ASCII: other readers take the
// name's bytes as Mac Roman), modes, opacities and pixels.
struct Multicapa {
  Almacen almacen;
  Lienzo lienzo{.ancho = 3, .alto = 2, .capas = {}};
  std::vector<Bytes> pixeles;
  Bytes merged;
  Multicapa() {
    struct Def {
      const char* nombre;
      ModoFusion modo;
      float opacidad;
      bool visible;
    };
    const Def defs[] = {{"fondo", ModoFusion::Normal, 1.0f, true},
                        {"Multiplicame", ModoFusion::Multiplicar, 0.5f, true},
                        {"oculta", ModoFusion::Pantalla, 0.25f, false}};
    for (std::size_t k = 0; k < 3; ++k) {
      Bytes b(3 * 2 * 4);
      // Every layer gets distinct bytes from i*13 + k*71, truncated to 8 bits.
      for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 13 + k * 71);
      // Only the first layer is fully opaque; the others get varying alpha so alpha is checked per
      // channel.
      for (std::size_t i = 3; i < b.size(); i += 4) b[i] = k == 0 ? 255 : static_cast<std::uint8_t>(40 * i);
      Capa c = Capa::raster(defs[k].nombre, almacen.poner(b));
      c.modo = defs[k].modo, c.opacidad = defs[k].opacidad, c.visible = defs[k].visible;
      lienzo.apilar(c);
      pixeles.push_back(b);
    }
    // The composite is the opaque first layer, so dropping its alpha loses nothing the tests
    // compare.
    merged = pixeles[0];
  }
  // On failure the EXPECT records the error and an empty buffer is returned, so later assertions
  // fail rather than crash.
  Bytes psd() {
    auto r = construir_psd(lienzo, almacen.buscar(), almacen.merged(merged));
    EXPECT_TRUE(r.has_value());
    return r ? *r : Bytes{};
  }
};

TEST(ExportPsd, NuestroLectorLeeLoExportado) {
  Multicapa m;
  const Bytes bytes = m.psd();
  auto a = ArchivoPsd::leer(bytes);
  ASSERT_TRUE(a.has_value()) << a.error().texto;
  ASSERT_EQ(a->capas.size(), 3u);
  const std::uint8_t modos[] = {1, 4, 9};
  // 0.25 × 255 = 63.75 rounds to 64, matching the rounding of 0.5 to 128.
  const std::uint8_t opacidades[] = {255, 128, 64};
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(a->capas[k].nombre, m.lienzo.capas[k].nombre);
    EXPECT_EQ(a->capas[k].modo, modos[k]);
    EXPECT_EQ(a->capas[k].opacidad, opacidades[k]);
    EXPECT_EQ(a->capas[k].visible, k != 2);
    EXPECT_EQ(a->pixeles_capa(k).value(), m.pixeles[k]);
  }
  Bytes compuesta = a->imagen_compuesta().value();
  for (std::size_t i = 0; i < compuesta.size(); ++i)
    EXPECT_EQ(compuesta[i], i % 4 == 3 ? 255 : m.merged[i]);
}

TEST(ExportPsd, PsdToolsLeeLoExportado) {
  Multicapa m;
  const auto ruta = oraculo::carpeta_artefactos() / "multicapa.psd";
  oraculo::escribir(ruta, m.psd());
  auto lineas = oraculo::leer_con_psd_tools(ruta);
  // The test is skipped, not failed, when psd-tools cannot be run.
  if (!lineas) GTEST_SKIP() << "python3-psd-tools no está instalado (/usr/bin/python3 -c 'import psd_tools')";
  // Three layer lines and one composite line are expected; on a mismatch the first line is printed
  // as the diagnostic.
  ASSERT_EQ(lineas->size(), 4u) << (lineas->empty() ? "" : lineas->front());
  const char* modos[] = {"NORMAL", "MULTIPLY", "SCREEN"};
  const int opacidades[] = {255, 128, 64};
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    // Each layer line is name|opacity|mode|visible|pixel hex| with visibility as 0 or 1.
    std::string esperado = m.lienzo.capas[k].nombre + "|" + std::to_string(opacidades[k]) + "|" + modos[k] + "|" +
                           (k == 2 ? "0" : "1") + "|" + oraculo::hex(m.pixeles[k]) + "|";
    EXPECT_EQ((*lineas)[k], esperado);
  }
  Bytes rgb;
  // The composite line carries only RGB, so alpha is stripped from the expected bytes.
  for (std::size_t i = 0; i < m.merged.size(); ++i)
    if (i % 4 != 3) rgb.push_back(m.merged[i]);
  EXPECT_EQ((*lineas)[3], "composite|" + oraculo::hex(rgb));
}

}  // namespace
}  // namespace foreign_psd::export_
