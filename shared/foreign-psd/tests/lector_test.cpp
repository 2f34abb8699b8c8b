/*
 * Tests ArchivoPsd::leer and the per-layer pixel decoders on bytes written by psd_fixture, on
 * hand-built ArchivoPsd values and on ImageMagick files, with psd-tools as an outside reference
 * where it is installed. The parsed file refers into the caller's bytes; layer pixels come later
 * from pixeles_capa or decodificar_capa as canvas-sized RGBA clipped to the canvas, and
 * imagen_compuesta reads the stored composite. Each decode reserves bytes against
 * Limites::bytes_maximos, counted on the ArchivoPsd itself, so the order of decodes decides which
 * one hits the cap. The last block holds the row-wise decoder and the import that decodes ahead to
 * the plain paths.
 */
#include "foreign_psd/lector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <tuple>

#include "foreign_psd/importar.h"
#include "oraculo.h"
#include "psd_fixture.h"
#include "varnel_render/compositor.h"
#include "varnel_render/miniatura.h"

namespace foreign_psd {
namespace {

using psd_fixture::Bytes;
namespace fx = psd_fixture;

// The parsed file refers into the bytes, which the caller keeps.
ArchivoPsd leer_ok(const Bytes&&, const Limites& = {}) = delete;
// The rvalue overload is deleted so that no temporary Bytes can be passed, since the parsed file
// would keep referring into it.
ArchivoPsd leer_ok(const Bytes& bytes, const Limites& limites = {}) {
  auto r = ArchivoPsd::leer(bytes, limites);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().texto);
  return r ? std::move(*r) : ArchivoPsd{};
}

// Decodes layer i to canvas-sized RGBA; on an error it records a failure and returns empty bytes.
Bytes pixeles(const ArchivoPsd& a, std::size_t i) {
  auto r = a.pixeles_capa(i);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().texto);
  return r ? *r : Bytes{};
}

// A 3×2 canvas with a 2×2 layer at (-1, 1): its left column and bottom row fall off the canvas.
TEST(LectorPsd, CapaDesplazadaCrudaYRleSeRecortaAlLienzo) {
  // Four pixels in order; the rectangle is given as top 1, left -1, bottom 3, right 1.
  const Bytes rgba = {10, 11, 12, 200, 20, 21, 22, 255, 30, 31, 32, 128, 40, 41, 42, 64};
  for (bool rle : {false, true}) {
    SCOPED_TRACE(rle ? "rle" : "crudo");
    fx::Archivo f = fx::archivo(3, 2);
    f.capas.push_back(fx::capa_rgba("off", 1, -1, 3, 1, rgba, rle));
    const Bytes bytes = fx::escribir(f);
    ArchivoPsd a = leer_ok(bytes);
    ASSERT_EQ(a.capas.size(), 1u);
    EXPECT_EQ(a.capas[0].nombre, "off");
    // Only layer pixel (1, 0) lands on the canvas, at canvas (0, 1).
    Bytes esperado(3 * 2 * 4, 0);
    // Layer pixel (1,0) is the second group of four, 20,21,22,255; canvas (0,1) starts at (1·3 +
    // 0)·4 = 12.
    esperado[12] = 20, esperado[13] = 21, esperado[14] = 22, esperado[15] = 255;
    EXPECT_EQ(pixeles(a, 0), esperado);
  }
}

// With colour channels but no -1 channel, pixels inside the rectangle get alpha 255 and those
// outside stay 0,0,0,0.
TEST(LectorPsd, CapaSinAlfaEsOpacaDentroDeSuRectangulo) {
  fx::Archivo f = fx::archivo(2, 1);
  fx::Capa c;
  c.nombre = "x";
  c.top = 0, c.left = 1, c.bottom = 1, c.right = 2;
  c.canales = {{0, {9}, false}, {1, {8}, false}, {2, {7}, true}};
  f.capas.push_back(c);
  const Bytes bytes = fx::escribir(f);
  EXPECT_EQ(pixeles(leer_ok(bytes), 0), (Bytes{0, 0, 0, 0, 9, 8, 7, 255}));
}

// A Latin-1 é comes back as UTF-8; the Unicode name replaces the Pascal name "ascii"; 254 a's
// followed by a lead byte with nothing after it lose that byte; the unknown key "zzzz" gives mode
// 1, as "norm" does.
TEST(LectorPsd, AtributosDeCapaYNombres) {
  fx::Archivo f = fx::archivo(1, 1);
  auto a = fx::capa_solida("norm", 1, 1, 1, 2, 3);
  auto b = fx::capa_solida("ign\xE9", 1, 1, 1, 2, 3);  // Latin-1 é
  b.clave = "diss", b.opacidad = 128, b.visible = false;
  auto c = fx::capa_solida("ascii", 1, 1, 1, 2, 3);
  c.luni = u"Ñandú 🙂";
  c.clave = "lum ";
  auto d = fx::capa_solida(std::string(254, 'a') + "\xC3", 1, 1, 1, 2, 3);  // a cut two-byte character
  d.clave = "zzzz";
  f.capas = {a, b, c, d};
  const Bytes bytes = fx::escribir(f);
  ArchivoPsd r = leer_ok(bytes);
  ASSERT_EQ(r.capas.size(), 4u);
  EXPECT_EQ(r.capas[0].modo, 1);
  EXPECT_TRUE(r.capas[0].visible);
  EXPECT_EQ(r.capas[1].nombre, "ign\u00E9");
  EXPECT_EQ(r.capas[1].modo, 2);
  EXPECT_EQ(r.capas[1].opacidad, 128);
  EXPECT_FALSE(r.capas[1].visible);
  EXPECT_EQ(r.capas[2].nombre, "Ñandú 🙂");
  EXPECT_EQ(r.capas[2].modo, 27);
  EXPECT_EQ(r.capas[3].nombre, std::string(254, 'a'));
  EXPECT_EQ(r.capas[3].modo, 1);
  for (const auto& capa : r.capas) EXPECT_FALSE(capa.grupo.has_value());
}

// modo_desde_clave gives each key its index in this list, "pass" 0 to "lum " 27, and gives the
// same index for the byte-reversed key.
TEST(LectorPsd, ClavesDeFusion) {
  const char* claves[] = {"pass", "norm", "diss", "dark", "mul ", "idiv", "lbrn", "dkCl", "lite", "scrn",
                          "div ", "lddg", "lgCl", "over", "sLit", "hLit", "vLit", "lLit", "pLit", "hMix",
                          "diff", "smud", "fsub", "fdiv", "hue ", "sat ", "colr", "lum "};
  for (std::uint8_t i = 0; i < 28; ++i) {
    SCOPED_TRACE(claves[i]);
    std::array<std::uint8_t, 4> k;
    std::copy_n(claves[i], 4, k.begin());
    EXPECT_EQ(modo_desde_clave(k), i);
    std::reverse(k.begin(), k.end());
    EXPECT_EQ(modo_desde_clave(k), i) << "invertida";
  }
}

// Bottom to top: a, [divider, b, [divider, c, inner record], outer record], d, [divider, empty record].
TEST(LectorPsd, SeccionesFormanGruposAnidados) {
  fx::Archivo f = fx::archivo(1, 1);
  auto capa = [](const char* n) { return fx::capa_solida(n, 1, 1, 5, 5, 5); };
  f.capas = {capa("a"),
             fx::divisor(),
             capa("b"),
             fx::divisor(),
             capa("c"),
             fx::carpeta("Interno", "mul ", 200),
             fx::carpeta("Externo", "pass", 128, false),
             capa("d"),
             fx::divisor(),
             fx::carpeta("Vacío", "norm")};
  // Dividers and section records are not layers, so four layers remain; the ids follow the
  // dividers from the bottom, so Externo, whose section opens first, is 0 and Vacío is 2.
  const Bytes bytes = fx::escribir(f);
  ArchivoPsd r = leer_ok(bytes);
  ASSERT_EQ(r.capas.size(), 4u);
  ASSERT_EQ(r.grupos.size(), 3u);
  const GrupoPsd& externo = r.grupos.at(0);
  const GrupoPsd& interno = r.grupos.at(1);
  const GrupoPsd& vacio = r.grupos.at(2);
  EXPECT_EQ(externo.nombre, "Externo");
  EXPECT_EQ(externo.modo, 0);
  EXPECT_EQ(externo.opacidad, 128);
  EXPECT_FALSE(externo.visible);
  EXPECT_FALSE(externo.padre.has_value());
  EXPECT_EQ(interno.nombre, "Interno");
  EXPECT_EQ(interno.modo, 4);
  // Keys map as in ClavesDeFusion: "pass" 0, "mul " 4, "norm" 1; Interno lies inside Externo.
  EXPECT_EQ(interno.padre, 0u);
  EXPECT_EQ(vacio.nombre, "Vacío");
  EXPECT_EQ(vacio.modo, 1);
  EXPECT_EQ(r.capas[0].grupo, std::nullopt);
  EXPECT_EQ(r.capas[1].grupo, 0u);
  EXPECT_EQ(r.capas[2].grupo, 1u);
  EXPECT_EQ(r.capas[3].grupo, std::nullopt);
}

// The mask rectangle is top 0, left 1, bottom 1, right 2; its channel -2 holds the single value
// 64. Outside that rectangle the mask takes its default value, and flag 0x02 turns the mask off,
// so the solid layer's alpha of 255 stays.
TEST(LectorPsd, MascaraSeFundeEnElAlfa) {
  // A 3×1 layer, a 1×1 mask at x = 1 hiding it to 64, 0 elsewhere (default) or 255.
  struct Caso {
    const char* nombre;
    std::uint8_t defecto, flags;
    Bytes alfa;
  };
  const std::vector<Caso> casos = {
      {"defecto 0", 0, 0, {0, 64, 0}},
      {"defecto 255", 255, 0, {255, 64, 255}},
      {"desactivada", 0, 0x02, {255, 255, 255}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    fx::Archivo f = fx::archivo(3, 1);
    auto c = fx::capa_solida("m", 3, 1, 1, 2, 3);
    c.mascara = fx::Mascara{0, 1, 1, 2, caso.defecto, caso.flags};
    c.canales.push_back({-2, {64}, true});
    f.capas.push_back(c);
    const Bytes bytes = fx::escribir(f);
    Bytes p = pixeles(leer_ok(bytes), 0);
    ASSERT_EQ(p.size(), 12u);
    EXPECT_EQ((Bytes{p[3], p[7], p[11]}), caso.alfa);
  }
}

TEST(LectorPsd, CompuestaPlanaRgbGrisYAlfa) {
  struct Caso {
    const char* nombre;
    std::uint16_t modo, canales;
    bool rle;
    std::vector<Bytes> planos;
    Bytes esperado;
  };
  // Mode 3 is RGB and mode 1 grey. Un-matting inverts c' = c·a/255 + 255 − a: grey 200 at alpha
  // 128 gives (200 − 127)·255/128 ≈ 145, and 244,244,255 at alpha 11 gives 0,0,255; a pixel with
  // alpha 0 keeps its stored colour.
  const std::vector<Caso> casos = {
      {"rgb crudo", 3, 3, false, {{1, 2}, {3, 4}, {5, 6}}, {1, 3, 5, 255, 2, 4, 6, 255}},
      {"rgb rle", 3, 3, true, {{1, 1}, {3, 4}, {5, 6}}, {1, 3, 5, 255, 1, 4, 6, 255}},
      // Semi-transparent pixels are stored matted over white; the matte comes off.
      {"rgba", 3, 4, true, {{1, 244}, {3, 244}, {5, 255}, {0, 11}}, {1, 3, 5, 0, 0, 0, 255, 11}},
      {"gris", 1, 1, false, {{9, 200}}, {9, 9, 9, 255, 200, 200, 200, 255}},
      {"gris y alfa", 1, 2, false, {{9, 200}, {255, 128}}, {9, 9, 9, 255, 145, 145, 145, 128}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    fx::Archivo f = fx::archivo(2, 1, caso.modo, caso.canales);
    f.compuesta = caso.planos;
    f.compuesta_rle = caso.rle;
    const Bytes bytes = fx::escribir(f);
    ArchivoPsd a = leer_ok(bytes);
    EXPECT_TRUE(a.capas.empty());
    auto img = a.imagen_compuesta();
    ASSERT_TRUE(img.has_value()) << img.error().texto;
    EXPECT_EQ(*img, caso.esperado);
  }
}

// An extra plane is transparency only when the file says so; a saved selection
// leaves the image opaque.
TEST(LectorPsd, PlanoExtraEsTransparenciaSoloSiElArchivoLoDice) {
  struct Caso {
    const char* nombre;
    std::uint16_t canales;
    std::optional<std::vector<std::uint32_t>> ids;
    bool mtrn;
    std::optional<std::size_t> plano;
  };
  // With no list or an empty list the last extra plane counts (3 of 4, 4 of 5); with a list, id 0
  // marks transparency at its own position, a selection alone gives none unless the file has a
  // Mtrn block, and with no extra plane there is never one.
  const std::vector<Caso> casos = {
      {"sin identificadores", 4, std::nullopt, false, 3},
      {"lista vacía", 4, std::vector<std::uint32_t>{}, false, 3},
      {"selección guardada", 4, std::vector<std::uint32_t>{17}, false, std::nullopt},
      {"selección y Mtrn", 4, std::vector<std::uint32_t>{17}, true, 3},
      {"transparencia y selección", 5, std::vector<std::uint32_t>{0, 17}, false, 3},
      {"selección y transparencia", 5, std::vector<std::uint32_t>{17, 0}, false, 4},
      {"dos sin identificadores", 5, std::nullopt, false, 4},
      {"sin plano extra", 3, std::vector<std::uint32_t>{0}, true, std::nullopt},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    fx::Archivo f = fx::archivo(2, 1, 3, caso.canales);
    f.compuesta = {{200, 244}, {100, 244}, {50, 255}};
    // Pads the extra planes with 9s, then puts {255, 11} into the transparency plane, if any:
    // pixel two becomes alpha 11 and its matted 244,244,255 come back as 0,0,255.
    f.compuesta.resize(caso.canales, Bytes{9, 9});  // extra planes that are not transparency
    if (caso.plano) f.compuesta[*caso.plano] = {255, 11};
    f.ids_alfa = caso.ids;
    if (caso.mtrn) f.bloques_globales = {"Mtrn"};
    const Bytes bytes = fx::escribir(f);
    ArchivoPsd a = leer_ok(bytes);
    EXPECT_EQ(a.transparencia, caso.plano);
    auto img = a.imagen_compuesta();
    ASSERT_TRUE(img.has_value()) << img.error().texto;
    if (caso.plano) {
      EXPECT_EQ(*img, (Bytes{200, 100, 50, 255, 0, 0, 255, 11}));
    } else {
      // With no transparency plane the image is opaque and the matted colours stay as stored.
      EXPECT_EQ(*img, (Bytes{200, 100, 50, 255, 244, 244, 255, 255}));
    }
  }
}

// What the import will drop, counted per record.
TEST(LectorPsd, CuentaLoQueLaImportacionDescarta) {
  fx::Archivo f = fx::archivo(2, 1);
  // Builds a 2×1 solid layer carrying the given tagged blocks and clip flag.
  auto con = [](std::string nombre, std::vector<std::pair<std::string, Bytes>> bloques, std::uint8_t recorte = 0) {
    auto c = fx::capa_solida(std::move(nombre), 2, 1, 1, 2, 3);
    c.bloques = std::move(bloques);
    c.recorte = recorte;
    return c;
  };
  auto grupo = fx::carpeta("G", "pass");
  grupo.mascara = fx::Mascara{0, 0, 1, 2, 0, 0};
  grupo.canales.push_back({-2, {255, 0}, false});
  // The group record carries a pixel mask and a vector mask block; the vector mask block joins the
  // vsms layer in the vector count.
  grupo.bloques = {{"vmsk", Bytes(8, 0)}};
  f.capas = {con("fondo", {}),
             con("máscara vectorial", {{"vsms", Bytes(8, 0)}}),
             con("niveles", {{"levl", Bytes(4, 0)}}),
             con("relleno", {{"SoCo", Bytes(4, 0)}}),
             fx::divisor(),
             con("recortada", {{"iOpa", {128}}}, 1),
             con("opaca", {{"iOpa", {255}}}),
             con("texto", {{"TySh", Bytes(6, 0)}}),
             con("objeto", {{"SoLd", Bytes(6, 0)}, {"PlLd", Bytes(6, 0)}}),
             grupo};
  const Bytes bytes = fx::escribir(f);
  ArchivoPsd a = leer_ok(bytes);
  // Ten entries minus the divider and the group record leave eight layers; "recortada" is the
  // fifth, after fondo and the three layers below the divider. A fill opacity of 255 counts as
  // nothing, and the two object blocks of one layer count once.
  ASSERT_EQ(a.capas.size(), 8u);
  EXPECT_EQ(a.capas[4].nombre, "recortada");
  //                                  vector recorte relleno grupo ajuste texto objeto
  EXPECT_EQ(a.descartes, (CuentaDescartes{2, 1, 1, 1, 2, 1, 1}));
}

// One layer with PackBits channels, a Unicode name and a 1×1 mask inside a pass-through group,
// plus a PackBits composite, so that cuts fall in every section of the file.
Bytes fixture_pequena() {
  fx::Archivo f = fx::archivo(3, 2);
  Bytes rgba(2 * 2 * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 7);
  f.capas = {fx::divisor(), fx::capa_rgba("a", 0, 0, 2, 2, rgba, true), fx::carpeta("G", "pass")};
  f.capas[1].luni = u"a";
  f.capas[1].mascara = fx::Mascara{0, 0, 1, 1, 0, 0};
  f.capas[1].canales.push_back({-2, {128}, false});
  f.compuesta = {{1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}, {9, 9, 9, 9, 9, 9}};
  f.compuesta_rle = true;
  return fx::escribir(f);
}

TEST(LectorPsd, CadaTruncamientoEsUnError) {
  const Bytes completo = fixture_pequena();
  ASSERT_TRUE(ArchivoPsd::leer(completo).has_value());
  // The composite: compression 2, row counts 3 × 2 × 2, red rows "02 xx xx xx" twice,
  // green and blue rows "fe xx" twice each.
  const std::size_t sin_compuesta = completo.size() - (2 + 12 + 8 + 4 + 4);
  for (std::size_t n = 0; n < completo.size(); ++n) {
    Bytes corto(completo.begin(), completo.begin() + static_cast<std::ptrdiff_t>(n));
    auto r = ArchivoPsd::leer(corto);
    if (n == sin_compuesta) {
      // A layered file ending right after its layers has no composite of its own.
      ASSERT_TRUE(r.has_value()) << r.error().texto;
      EXPECT_EQ(r->imagen_compuesta().value(), Bytes{});
    } else {
      EXPECT_FALSE(r.has_value()) << "truncado a " << n;
    }
  }
}

TEST(LectorPsd, EntradasMalformadas) {
  // Writes a file holding only the given layer, on a 2×1 canvas by default.
  auto con_capa = [](fx::Capa c, std::uint32_t ancho = 2, std::uint32_t alto = 1) {
    fx::Archivo f = fx::archivo(ancho, alto);
    f.capas.push_back(std::move(c));
    return fx::escribir(f);
  };
  // A 2×1 layer with one raw channel 0 whose body the caller supplies.
  auto rle_crudo = [](Bytes cuerpo) {
    fx::Capa c;
    c.nombre = "r";
    c.bottom = 1, c.right = 2;
    c.canales = {{0, cuerpo, false}};
    return c;
  };

  struct Caso {
    const char* nombre;
    Bytes bytes;
    std::string fragmento;
  };
  std::vector<Caso> casos;
  {
    Bytes b = fx::escribir(fx::archivo(1, 1));
    b[0] = 'X';
    casos.push_back({"firma", b, "8BPS"});
  }
  // 30001 is past the widest canvas the reader takes; a width of 0 is out of range as well.
  casos.push_back({"lienzo 30001", fx::escribir(fx::archivo(30001, 1)), "30001"});
  casos.push_back({"lienzo vacío", fx::escribir(fx::archivo(0, 1)), "fuera de"});
  // Mode 4 with four channels is refused with a message that names the colour mode.
  casos.push_back({"modo CMYK", fx::escribir(fx::archivo(1, 1, 4, 4)), "modo de color 4"});
  {
    Bytes b = fx::escribir(fx::archivo(1, 1));
    // Byte 23 is the low byte of the header's depth field; 16 makes it a 16-bit file, which is
    // refused.
    b[23] = 16;
    casos.push_back({"16 bits", b, "16 bits"});
  }
  {
    fx::Capa c = fx::capa_solida("x", 2, 1, 0, 0, 0);
    // Bottom above top gives an inverted rectangle; a right edge of 2^21 gives one too large.
    c.bottom = -1;
    casos.push_back({"rectángulo invertido", con_capa(c), "rectángulo"});
  }
  {
    fx::Capa c = fx::capa_solida("x", 2, 1, 0, 0, 0);
    c.right = (1 << 21);
    casos.push_back({"rectángulo enorme", con_capa(c), "rectángulo"});
  }
  {
    fx::Capa c = fx::capa_solida("x", 2, 1, 0, 0, 0);
    // One byte short of the 2×1 raw plane.
    c.canales[0].plano.pop_back();
    casos.push_back({"canal crudo corto", con_capa(c), "crudo"});
  }
  {
    fx::Capa c = fx::capa_solida("x", 2, 1, 0, 0, 0);
    c.clave = "norm";
    Bytes b = con_capa(c);
    // The blend signature sits 4 bytes after the last channel entry.
    auto pos = std::search(b.begin(), b.end(), std::begin("8BIMnorm"), std::begin("8BIMnorm") + 8);
    *pos = 'X';
    casos.push_back({"firma de fusión", b, "8BIM"});
  }
  // PackBits rows: over-run, under-run and a repeat with no byte after it.
  for (auto [nombre, fila] : std::vector<std::pair<const char*, Bytes>>{
           {"rle desborda", {0xFE, 7}},      // 3 bytes into a 2-byte row
           {"rle corto", {0x00, 7}},         // 1 byte of 2
           {"rle literal largo", {0x02, 1, 2, 3}},
           {"rle sin byte", {0xFF}}}) {
    fx::Capa c = rle_crudo({});
    Bytes cuerpo;
    // The layer is one row high, so the body is a single 2-byte row length followed by that row.
    fx::u16(cuerpo, static_cast<std::uint16_t>(fila.size()));
    cuerpo.insert(cuerpo.end(), fila.begin(), fila.end());
    c.canales[0].plano = cuerpo;
    Bytes b = con_capa(c);
    // Turn the channel's compression field from raw into PackBits.
    auto pos = std::search(b.begin(), b.end(), cuerpo.begin(), cuerpo.end());
    ASSERT_NE(pos, b.end());
    *(pos - 1) = 1;
    casos.push_back({nombre, b, "RLE"});
  }
  {
    fx::Archivo f = fx::archivo(2, 2);
    f.compuesta_rle = true;
    Bytes b = fx::escribir(f);
    b[b.size() - 3] = 0x7F;  // the last row "01 00 00" becomes a 128-byte literal
    casos.push_back({"compuesta rle", b, "compuesta"});
  }
  {
    Bytes b = fx::escribir(fx::archivo(1, 1));
    b[b.size() - 4] = 2;  // compression field of the composite: 2 = zip
    casos.push_back({"compresión zip", b, "compresión 2"});
  }
  // Every malformed file fails, and the error text names what went wrong.
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    auto r = ArchivoPsd::leer(caso.bytes);
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().texto.find(caso.fragmento), std::string::npos) << r.error().texto;
  }
}

TEST(LectorPsd, TopeDeBytesDePixeles) {
  fx::Archivo f = fx::archivo(4, 4);
  f.capas = {fx::capa_solida("a", 4, 4, 1, 1, 1), fx::capa_solida("b", 4, 4, 1, 1, 1)};
  const Bytes bytes = fx::escribir(f);
  // Each 4×4 layer reserves 64 bytes, leaving 10 of the 138; the composite then needs 64 more and
  // fails, naming the cap.
  ArchivoPsd a = leer_ok(bytes, Limites{.bytes_maximos = 64 + 64 + 10});
  EXPECT_TRUE(a.pixeles_capa(0).has_value());
  EXPECT_TRUE(a.pixeles_capa(1).has_value());
  auto tercero = a.imagen_compuesta();
  ASSERT_FALSE(tercero.has_value());
  EXPECT_NE(tercero.error().texto.find("más de 138 bytes"), std::string::npos);
}

}  // namespace
}  // namespace foreign_psd

namespace foreign_psd {
namespace {

// psd-tools refuses the byte-reversed blend keys ImageMagick writes, so its copy gets them turned round.
Bytes claves_al_derecho(Bytes b) {
  // Scans every 8-byte window for "8BIM" followed by "mron" and writes "norm" over the key; other
  // keys stay as they are.
  for (std::size_t i = 0; i + 8 <= b.size(); ++i)
    if (std::equal(b.begin() + i, b.begin() + i + 4, "8BIM") && std::equal(b.begin() + i + 4, b.begin() + i + 8, "mron"))
      std::copy_n("norm", 4, b.begin() + i + 4);
  return b;
}

TEST(LectorPsd, ArchivoDeImageMagick) {
  for (bool rle : {false, true}) {
    SCOPED_TRACE(rle ? "rle" : "crudo");
    const std::string nombre = rle ? "imagemagick-rle.psd" : "imagemagick.psd";
    auto bytes = oraculo::psd_de_imagemagick(nombre, rle);
    if (!bytes) GTEST_SKIP() << "ImageMagick (convert) no está instalado";
    auto a = ArchivoPsd::leer(*bytes);
    ASSERT_TRUE(a.has_value()) << a.error().texto;
    ASSERT_EQ(a->capas.size(), 2u);
    EXPECT_EQ(a->capas[0].nombre, "fondo");
    EXPECT_EQ(a->capas[1].nombre, "verde");
    // The file is 6×4: the background is opaque blue everywhere, and the green layer is at alpha
    // 128 over x 2 to 4 and y 1 to 2, transparent elsewhere.
    Bytes fondo, verde(6 * 4 * 4, 0);
    for (int i = 0; i < 24; ++i) fondo.insert(fondo.end(), {0, 0, 255, 255});
    for (int y = 1; y < 3; ++y)
      for (int x = 2; x < 5; ++x) std::copy_n(Bytes{0, 255, 0, 128}.begin(), 4, verde.begin() + (y * 6 + x) * 4);
    for (std::size_t k = 0; k < 2; ++k) {
      EXPECT_EQ(a->capas[k].modo, 1);
      EXPECT_EQ(a->capas[k].opacidad, 255);
      EXPECT_TRUE(a->capas[k].visible);
    }
    const Bytes p0 = a->pixeles_capa(0).value(), p1 = a->pixeles_capa(1).value();
    EXPECT_EQ(p0, fondo);
    EXPECT_EQ(p1, verde);
    Bytes rojo;
    for (int i = 0; i < 24; ++i) rojo.insert(rojo.end(), {255, 0, 0, 255});
    // The file's stored composite reads back as 24 opaque red pixels.
    EXPECT_EQ(a->imagen_compuesta().value(), rojo);

    const auto copia = oraculo::carpeta_artefactos() / ("oraculo-" + nombre);
    oraculo::escribir(copia, claves_al_derecho(*bytes));
    auto lineas = oraculo::leer_con_psd_tools(copia);
    if (!lineas) {
      std::cout << "python3-psd-tools no está instalado: sin oráculo\n";
      // Goes on to the other compression rather than skipping, so its own ImageMagick checks still
      // run.
      continue;
    }
    // Each line reads name|opacity|mode|visible|pixel hex|groups, and only the first two are
    // compared.
    ASSERT_EQ(lineas->size(), 3u) << (lineas->empty() ? "" : lineas->front());
    EXPECT_EQ((*lineas)[0], "fondo|255|NORMAL|1|" + oraculo::hex(p0) + "|");
    EXPECT_EQ((*lineas)[1], "verde|255|NORMAL|1|" + oraculo::hex(p1) + "|");
  }
}

// Groups, offsets and PackBits as psd-tools reads them from the fixture writer's bytes.
TEST(LectorPsd, GruposSegunPsdTools) {
  fx::Archivo f = fx::archivo(4, 3);
  Bytes rgba(3 * 2 * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 19 + 3);
  // A hidden layer at opacity 77, which the reader places in Dentro.
  auto oculta = fx::capa_solida("oculta", 4, 3, 9, 9, 9, 77);
  oculta.visible = false;
  f.capas = {fx::capa_solida("fondo", 4, 3, 10, 20, 30),
             fx::divisor(),
             fx::capa_rgba("desplazada", 1, 2, 3, 5, rgba, true),
             fx::divisor(),
             oculta,
             fx::carpeta("Dentro", "mul ", 200),
             fx::carpeta("Fuera", "pass", 128, false)};
  // The offset layer lies off the canvas's right and bottom edges, in Screen mode at opacity 90.
  f.capas[2].clave = "scrn";
  f.capas[2].opacidad = 90;
  f.compuesta_rle = true;
  const Bytes bytes = fx::escribir(f);
  ArchivoPsd a = leer_ok(bytes);
  const auto ruta = oraculo::carpeta_artefactos() / "grupos.psd";
  oraculo::escribir(ruta, bytes);
  auto lineas = oraculo::leer_con_psd_tools(ruta);
  if (!lineas) GTEST_SKIP() << "python3-psd-tools no está instalado (/usr/bin/python3 -c 'import psd_tools')";
  // One line per layer, plus one more that is not compared.
  ASSERT_EQ(lineas->size(), 4u) << (lineas->empty() ? "" : lineas->front());
  ASSERT_EQ(a.capas.size(), 3u);
  const char* modos[] = {"NORMAL", "SCREEN", "NORMAL"};
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const CapaPsd& c = a.capas[k];
    std::string grupos;
    // Climbs from the layer's group through padre, putting each group in front, so the chain reads
    // from the outermost group in, e.g. Fuera(PASS_THROUGH,128,0)/Dentro(MULTIPLY,200,1).
    for (auto g = c.grupo; g; g = a.grupos.at(*g).padre) {
      const GrupoPsd& grupo = a.grupos.at(*g);
      const char* modo = grupo.modo == 0 ? "PASS_THROUGH" : grupo.modo == 4 ? "MULTIPLY" : "?";
      grupos = grupo.nombre + "(" + modo + "," + std::to_string(grupo.opacidad) + "," + (grupo.visible ? "1" : "0") +
               ")" + (grupos.empty() ? "" : "/" + grupos);
    }
    EXPECT_EQ((*lineas)[k], c.nombre + "|" + std::to_string(c.opacidad) + "|" + modos[k] + "|" + (c.visible ? "1" : "0") +
                                "|" + oraculo::hex(a.pixeles_capa(k).value()) + "|" + grupos);
  }
}

}  // namespace
}  // namespace foreign_psd

// The row-wise decoder (decodificar_capa) and the import that decodes every
// layer ahead are held to the plain ones (pixeles_capa, and the walk that
// decodes each layer when it meets it): the same bytes, the same reservations
// and, for channels that do not decode, the same error.
namespace foreign_psd {
namespace {

// Both decoders on every layer, each on its own copy of the file (which counts
// its reservations): equal bytes and reservations, or equal errors.
void decodificadores_iguales(const ArchivoPsd& archivo) {
  // Separate copies, because each ArchivoPsd counts its own reservations; after every layer the
  // two counts must match.
  const ArchivoPsd plano = archivo;
  const ArchivoPsd por_filas = archivo;
  for (std::size_t i = 0; i < archivo.capas.size(); ++i) {
    SCOPED_TRACE("capa " + std::to_string(i));
    const auto esperado = plano.pixeles_capa(i);
    const auto obtenido = por_filas.decodificar_capa(i);
    ASSERT_EQ(esperado.has_value(), obtenido.has_value())
        << (esperado ? "" : esperado.error().texto) << (obtenido ? "" : obtenido.error().texto);
    if (!esperado) {
      EXPECT_EQ(esperado.error().texto, obtenido.error().texto);
      // The remaining layers are not compared after the first layer that fails.
      return;
    }
    EXPECT_TRUE(*esperado == *obtenido);
    EXPECT_EQ(plano.reservados(), por_filas.reservados());
  }
}

// A layer of random bytes over its rectangle, with the channels given (raw or
// PackBits at random); few distinct values, so that PackBits makes runs.
fx::Capa capa_al_azar(std::mt19937& rng, std::uint32_t ancho, std::uint32_t alto, std::vector<std::int16_t> ids) {
  // Edges from -3 to 2 start the rectangle off the top or left edge or inside, and sizes from 0 to
  // the canvas size + 4 can run off the bottom or right, or leave an empty rectangle.
  std::uniform_int_distribution<int> borde(-3, 2);
  fx::Capa c;
  c.nombre = "c";
  c.top = borde(rng), c.left = borde(rng);
  c.bottom = c.top + std::uniform_int_distribution<int>(0, static_cast<int>(alto) + 4)(rng);
  c.right = c.left + std::uniform_int_distribution<int>(0, static_cast<int>(ancho) + 4)(rng);
  std::uniform_int_distribution<int> valor(0, 3);
  const auto plano = [&](std::int32_t w, std::int32_t h) {
    Bytes p(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    // Only 0, 85, 170 and 255 appear, so neighbouring bytes often repeat.
    for (auto& b : p) b = static_cast<std::uint8_t>(valor(rng) * 85);
    return p;
  };
  // Half the layers get a mask, of which about a quarter are turned off, and a channel -2 is added
  // for it.
  if (rng() % 2) {
    fx::Mascara m;
    m.top = borde(rng), m.left = borde(rng);
    m.bottom = m.top + std::uniform_int_distribution<int>(0, static_cast<int>(alto) + 3)(rng);
    m.right = m.left + std::uniform_int_distribution<int>(0, static_cast<int>(ancho) + 3)(rng);
    m.defecto = rng() % 2 ? 255 : 0;
    m.flags = rng() % 4 == 0 ? 0x02 : 0;  // now and then disabled
    c.mascara = m;
    ids.push_back(-2);
  }
  for (const std::int16_t id : ids) {
    const bool mascara = id == -2;
    // The mask's channel is sized to the mask's rectangle, every other channel to the layer's
    // rectangle.
    const std::int32_t w = mascara ? c.mascara->right - c.mascara->left : c.right - c.left;
    const std::int32_t h = mascara ? c.mascara->bottom - c.mascara->top : c.bottom - c.top;
    // The last field picks raw or PackBits at random.
    c.canales.push_back({id, plano(w, h), rng() % 2 == 0});
  }
  return c;
}

// Seeded files of odd sizes, RGB and grey, whose layers lie partly (or wholly)
// off the canvas, with or without alpha, with some colour channels missing or
// twice, channels the import ignores, and masks of every kind.
TEST(Decodificador, PorFilasIgualAlPlanoEnArchivosAlAzar) {
  // 300 fixed seeds; every fifth file is grey with one channel, the others RGB; canvases are 1 to
  // 9 wide and 1 to 7 high.
  for (std::uint32_t semilla = 1; semilla <= 300; ++semilla) {
    SCOPED_TRACE("semilla " + std::to_string(semilla));
    std::mt19937 rng(semilla);
    const bool gris = semilla % 5 == 0;
    fx::Archivo f = fx::archivo(1 + rng() % 9, 1 + rng() % 7, gris ? 1 : 3, gris ? 1 : 3);
    const std::size_t capas = 1 + rng() % 3;
    for (std::size_t k = 0; k < capas; ++k) {
      std::vector<std::int16_t> ids = gris ? std::vector<std::int16_t>{0, -1} : std::vector<std::int16_t>{0, 1, 2, -1};
      std::shuffle(ids.begin(), ids.end(), rng);
      if (rng() % 3 == 0) ids.pop_back();                                   // a channel missing
      if (rng() % 4 == 0) ids.push_back(ids.empty() ? 0 : ids.front());     // one twice: the last counts
      if (rng() % 5 == 0) ids.push_back(gris ? 1 : 3);                      // not a channel of this mode
      f.capas.push_back(capa_al_azar(rng, f.ancho, f.alto, ids));
    }
    const Bytes bytes = fx::escribir(f);
    decodificadores_iguales(leer_ok(bytes));
  }
}

// What the fixture writer cannot write: channels that do not decode, laid by
// hand into a parsed file, as a reader handed any ArchivoPsd must take them.
TEST(Decodificador, CanalesQueNoDecodificanDanElMismoError) {
  // A 3×2 canvas; each case's layer covers the rectangle given with the channels given.
  struct Canal {
    std::int16_t id;
    std::uint16_t compresion;
    Bytes datos;
  };
  const Bytes bien_rle = {0, 3, 0, 3, 0x01, 5, 6, 0x01, 7, 8};  // two PackBits rows of 2 bytes
  const Bytes bien_crudo = {1, 2, 3, 4};
  struct Caso {
    const char* nombre;
    Rect rect;
    std::vector<Canal> canales;
    std::optional<MascaraPsd> mascara;
    bool falla;
  };
  // Rect fields are top, left, bottom and right.
  const Rect r{0, 1, 2, 3};  // x 1..3, y 0..2: inside
  // Rows off the canvas are still checked: a broken row above or below it, or a layer wholly
  // outside it, still fails. A 0x80 header gives no bytes and decodes; channels 3 and -3 and a -2
  // channel without a mask are not read, so broken data there does no harm.
  const std::vector<Caso> casos = {
      {"crudo corto", r, {{0, 0, {1, 2, 3}}}, {}, true},
      {"compresión 2", r, {{0, 2, bien_crudo}}, {}, true},
      {"sin largos de fila", r, {{0, 1, {0}}}, {}, true},
      {"fila desborda", r, {{0, 1, {0, 4, 0, 3, 0x02, 1, 2, 3, 0x01, 7, 8}}}, {}, true},
      {"repetición sin byte", r, {{0, 1, {0, 1, 0, 3, 0xFF, 0x01, 7, 8}}}, {}, true},
      {"fila corta", r, {{0, 1, {0, 2, 0, 3, 0x00, 5, 0x01, 7, 8}}}, {}, true},
      {"fila pasa del final", r, {{0, 1, {0, 3, 0, 9, 0x01, 5, 6, 0x01, 7}}}, {}, true},
      {"-128 no da bytes", r, {{0, 1, {0, 4, 0, 3, 0x80, 0x01, 5, 6, 0x01, 7, 8}}}, {}, false},
      {"fila rota sobre el lienzo", {-1, 1, 2, 3}, {{0, 1, {0, 2, 0, 3, 0, 3, 0x00, 5, 0x01, 7, 8, 0x01, 1, 2}}}, {}, true},
      {"fila rota bajo el lienzo", {1, 1, 3, 3}, {{-1, 1, {0, 3, 0, 2, 0x01, 5, 6, 0x00, 7}}}, {}, true},
      {"capa fuera del lienzo", {5, 5, 7, 7}, {{0, 1, {0, 3, 0, 2, 0x01, 5, 6, 0x03, 7}}}, {}, true},
      {"ancho cero con literal", {0, 1, 2, 1}, {{0, 1, {0, 2, 0, 0, 0x00, 9}}}, {}, true},
      {"el segundo canal falla", r, {{0, 0, bien_crudo}, {1, 1, {0, 2}}, {2, 0, {1}}}, {}, true},
      {"repetido: el primero falla", r, {{0, 0, {1}}, {0, 1, bien_rle}}, {}, true},
      {"repetido: el último falla", r, {{0, 1, bien_rle}, {0, 0, {1}}}, {}, true},
      {"canal ignorado roto", r, {{3, 0, {1}}, {-3, 1, {}}, {0, 0, bien_crudo}}, {}, false},
      {"máscara rota", r, {{0, 0, bien_crudo}, {-2, 1, {0, 1, 0x00, 1}}}, MascaraPsd{{0, 0, 1, 2}, 255}, true},
      {"máscara rota sin máscara", r, {{0, 0, bien_crudo}, {-2, 0, {}}}, {}, false},
      {"color roto antes de la máscara", r, {{0, 0, {1}}, {-2, 1, {0, 1, 0x00, 1}}}, MascaraPsd{{0, 0, 1, 2}, 0}, true},
      {"máscara fuera del lienzo", r, {{0, 0, bien_crudo}, {-2, 0, {1, 2, 3, 4}}}, MascaraPsd{{-5, -5, -3, -3}, 9}, false},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    ArchivoPsd a;
    a.ancho = 3, a.alto = 2;
    CapaPsd capa;
    capa.rect = caso.rect;
    capa.mascara = caso.mascara;
    for (const auto& k : caso.canales) capa.canales.push_back(CanalPsd{k.id, k.compresion, k.datos, {}});
    a.capas.push_back(capa);
    // pixeles_capa must agree with the case about failing before the two decoders are compared.
    EXPECT_EQ(a.pixeles_capa(0).has_value(), !caso.falla);
    decodificadores_iguales(a);
  }
}

// The cap on decoded bytes: a mask is reserved when its channel is reached, so
// a channel before it that does not decode is the error, else the cap is.
TEST(Decodificador, TopeDeBytesConMascaras) {
  fx::Archivo f = fx::archivo(4, 4);
  auto c = fx::capa_solida("m", 4, 4, 1, 2, 3);
  c.mascara = fx::Mascara{0, 0, 4, 4, 0, 0};
  c.canales.push_back({-2, Bytes(16, 200), true});
  c.canales.push_back({-2, Bytes(16, 100), false});
  f.capas = {c, fx::capa_solida("b", 4, 4, 1, 1, 1)};
  const Bytes bytes = fx::escribir(f);
  // The layer with two masks reserves 64 + 16 + 16 bytes, the plain layer 64.
  for (std::uint64_t tope : {60, 64, 79, 80, 95, 96, 159, 160, 1000}) {
    SCOPED_TRACE("tope " + std::to_string(tope));
    decodificadores_iguales(leer_ok(bytes, Limites{.bytes_maximos = tope}));
  }
  // The same layer with its first colour channel cut short, by hand.
  ArchivoPsd a = leer_ok(bytes, Limites{.bytes_maximos = 70});
  const Bytes corto = {1};
  a.capas[0].canales[0].compresion = 0;
  a.capas[0].canales[0].datos = corto;
  decodificadores_iguales(a);
  EXPECT_NE(a.pixeles_capa(0).error().texto.find("crudo"), std::string::npos);
}

// The decoder against psd-tools on files of the fixture writer: offsets off
// every edge, odd sizes, raw and PackBits, with and without alpha.
TEST(Decodificador, PorFilasSegunPsdTools) {
  // Seed 7 makes four fixed layers, the even-numbered ones with alpha; masks and their channels
  // are taken out.
  std::mt19937 rng(7);
  fx::Archivo f = fx::archivo(7, 5);
  for (int k = 0; k < 4; ++k) {
    std::vector<std::int16_t> ids = {0, 1, 2};
    if (k % 2 == 0) ids.push_back(-1);
    fx::Capa c = capa_al_azar(rng, f.ancho, f.alto, ids);
    c.nombre = "capa " + std::to_string(k);
    c.mascara.reset();
    std::erase_if(c.canales, [](const fx::Canal& canal) { return canal.id == -2; });
    f.capas.push_back(c);
  }
  // Layer 1 moves to rows -2 to 3 and columns 4 to 9, past the top and right edges; its channels
  // are refilled to 25 bytes to match the 5×5 rectangle.
  f.capas[1].top = -2, f.capas[1].bottom = 3, f.capas[1].left = 4, f.capas[1].right = 9;
  for (auto& canal : f.capas[1].canales) canal.plano.assign(25, 77);
  const Bytes bytes = fx::escribir(f);
  const ArchivoPsd a = leer_ok(bytes);
  const auto ruta = oraculo::carpeta_artefactos() / "decodificador.psd";
  oraculo::escribir(ruta, bytes);
  auto lineas = oraculo::leer_con_psd_tools(ruta);
  if (!lineas) GTEST_SKIP() << "python3-psd-tools no está instalado (/usr/bin/python3 -c 'import psd_tools')";
  ASSERT_EQ(lineas->size(), a.capas.size() + 1) << (lineas->empty() ? "" : lineas->front());
  for (std::size_t k = 0; k < a.capas.size(); ++k) {
    SCOPED_TRACE(k);
    const auto pixeles = a.decodificar_capa(k);
    ASSERT_TRUE(pixeles.has_value()) << pixeles.error().texto;
    // name|opacity|mode|visible|pixels|groups
    std::vector<std::string> campos;
    std::stringstream linea((*lineas)[k]);
    for (std::string campo; std::getline(linea, campo, '|');) campos.push_back(campo);
    ASSERT_GE(campos.size(), 5u) << (*lineas)[k];
    // The fifth field is psd-tools's hex of the layer's pixels.
    EXPECT_EQ(campos[4], oraculo::hex(*pixeles));
  }
}

// Adapts varnel_render::componer to the Componer signature, giving its error as text.
std::expected<Bytes, std::string> componer_cpu(const varnel_core::lienzo::Lienzo& lienzo, const VistaBuffers& vista) {
  auto imagen = varnel_render::componer(lienzo, vista);
  if (!imagen) return std::unexpected(imagen.error().texto());
  return std::move(imagen->bytes);
}

// A document, its layer ids aside: names, properties, contents and the bytes under each.
struct Vista {
  std::vector<std::tuple<std::string, float, bool, varnel_core::capa::ModoFusion, base::Hash32>> capas;
  std::map<base::Hash32, Bytes> buffers;
  InformeImportacion informe;
  bool operator==(const Vista&) const = default;
};
Vista vista(const DocumentoPsdImportado& d) {
  Vista v;
  for (const auto& c : d.lienzo.capas) v.capas.emplace_back(c.nombre, c.opacidad, c.visible, c.modo, c.contenido);
  for (const auto& [hash, buffer] : d.buffers) {
    // Each buffer must sit under its own hash.
    EXPECT_EQ(hash, buffer.hash());
    v.buffers.emplace(hash, Bytes(buffer.bytes().begin(), buffer.bytes().end()));
  }
  v.informe = d.informe;
  return v;
}

// The import that decodes ahead against the walk that decodes as it goes, on
// a file of nested groups (dissolved and flattened), masks, offsets and
// PackBits, under caps from too small for anything to enough for everything.
TEST(Decodificador, ImportacionAdelantadaIgualALaDelPaso) {
  std::mt19937 rng(11);
  fx::Archivo f = fx::archivo(5, 4);
  const auto capa = [&](const char* nombre) {
    fx::Capa c = capa_al_azar(rng, f.ancho, f.alto, {0, 1, 2, -1});
    c.nombre = nombre;
    return c;
  };
  f.capas = {capa("fondo"),   fx::divisor(), capa("a"),  fx::divisor(), capa("b"), capa("b"),
             fx::carpeta("Mult", "mul ", 200), fx::carpeta("Pasa", "pass", 128), capa("arriba"),
             fx::divisor(), fx::carpeta("Vacío", "scrn")};
  const Bytes bytes = fx::escribir(f);
  // One 5×4 RGBA layer takes 80 bytes; caps go from 0 to 1600 in steps of 20.
  const std::uint64_t capa_bytes = 5 * 4 * 4;
  for (std::uint64_t tope = 0; tope <= 20 * capa_bytes; tope += capa_bytes / 4) {
    SCOPED_TRACE("tope " + std::to_string(tope));
    const Limites limites{.bytes_maximos = tope};
    auto archivo_plano = ArchivoPsd::leer(bytes, limites);
    ASSERT_TRUE(archivo_plano.has_value());
    // Copied before either import, so that each import counts its own reservations.
    ArchivoPsd archivo_adelantado = *archivo_plano;
    const auto plano = importar_archivo(*archivo_plano, componer_cpu, Decodificacion::AlPaso);
    const auto adelantado = importar_archivo(archivo_adelantado, componer_cpu, Decodificacion::Antes);
    ASSERT_EQ(plano.has_value(), adelantado.has_value()) << (plano ? "" : plano.error().texto())
                                                         << (adelantado ? "" : adelantado.error().texto());
    if (!plano) {
      EXPECT_EQ(plano.error(), adelantado.error());
      continue;
    }
    EXPECT_TRUE(vista(*plano) == vista(*adelantado));
    EXPECT_EQ(archivo_plano->reservados(), archivo_adelantado.reservados());
    // The thumbnails made while decoding are those of the buffers, one per decoded layer's buffer.
    EXPECT_TRUE(plano->miniaturas.empty());
    EXPECT_FALSE(adelantado->miniaturas.empty());
    for (const auto& [hash, miniatura] : adelantado->miniaturas) {
      const auto bytes = adelantado->buffers.at(hash).bytes();
      std::vector<std::uint8_t> esperada(varnel_render::kLadoMiniatura * varnel_render::kLadoMiniatura * 4, 0);
      // Addresses pixel (x, y) in the row-major 5-wide RGBA buffer; the expected thumbnail
      // averages cells over the whole 5×4 canvas.
      const auto pixel = [&](std::uint32_t x, std::uint32_t y) { return bytes.data() + (std::size_t{y} * 5 + x) * 4; };
      varnel_render::promediar_celdas(esperada, 5, 4, pixel, {0, 0, 5, 4});
      EXPECT_EQ(miniatura, esperada);
    }
  }
}

}  // namespace
}  // namespace foreign_psd
