/*
 * Tests the layer compositor. componer flattens a Lienzo's stacked layers into RGBA8 bytes,
 * componer_en and componer_region_en write into existing buffers, and componer_lista returns
 * unrounded floats for a Ventana so partial results can be compared with a whole pass. Buffers
 * come from a source, either FuenteSimple holding whole buffers by content hash or an
 * AlmacenEnMemoria serving regions from tiles; each test builds a canvas with lienzo, stacks Capa
 * values with apilar, and checks pixels or errors. Targeted cases cover modes over empty pixels,
 * clipping bases, groups, adjustments, dissolve, missing or short buffers and a self-containing
 * group. componer_referencia recomputes the composite from the per-layer reference blend, and
 * random documents check that every vector width, band, region and tiled source equals it.
 */
#include <cstring>
#include <functional>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "base/numeric.h"
#include "varnel_core/hash.h"
#include "varnel_render/almacen.h"
#include "varnel_render/compositor.h"
#include "varnel_render/fusion.h"

namespace {

using namespace varnel_render;
using varnel_core::capa::Capa;
using varnel_core::capa::OpLocal;
using varnel_core::lienzo::Lienzo;

// A source that only has whole buffers (no region answers).
struct FuenteSimple {
  // Keyed by content hash, so putting equal bytes twice keeps a single entry.
  std::map<Hash32, std::vector<std::uint8_t>> buffers;
  Hash32 poner(std::vector<std::uint8_t> bytes) {
    // The returned hash is what a Capa stores to refer to this buffer.
    const Hash32 h = varnel_core::hash_bytes(bytes);
    buffers[h] = std::move(bytes);
    return h;
  }
  // An absent hash yields nullopt, which componer reports as BufferFaltante. The span views the
  // map's vector and is valid only while that entry is neither replaced nor erased.
  std::optional<std::span<const std::uint8_t>> obtener(const Hash32& h) const {
    const auto it = buffers.find(h);
    if (it == buffers.end()) return std::nullopt;
    return std::span<const std::uint8_t>(it->second);
  }
};
// Compile-time check that this type satisfies the FuenteBuffers concept the compositor functions
// take.
static_assert(FuenteBuffers<FuenteSimple>);

using Px = std::array<std::uint8_t, 4>;

// Row-major RGBA8 offset, with y widened to size_t before multiplying. Example: (3, 0) on width 4
// gives offset 12.
Px pixel(const ImagenRgba8& img, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (std::size_t{y} * img.ancho + x) * 4;
  return {img.bytes[i], img.bytes[i + 1], img.bytes[i + 2], img.bytes[i + 3]};
}

// Only the size is set; the canvas starts with no layers.
Lienzo lienzo(std::uint32_t ancho, std::uint32_t alto) {
  Lienzo l;
  l.ancho = ancho;
  l.alto = alto;
  return l;
}

// Left half opaque, right half transparent.
std::vector<std::uint8_t> medio(std::uint32_t ancho, std::uint32_t alto, Px color) {
  auto b = buffer_solido(ancho, alto, color);
  for (std::uint32_t y = 0; y < alto; ++y) {
    // Starting at ancho / 2 makes the middle column of an odd width transparent. With width 4,
    // columns 2 and 3 get alpha 0.
    for (std::uint32_t x = ancho / 2; x < ancho; ++x) b[(y * ancho + x) * 4 + 3] = 0;
  }
  return b;
}

TEST(Componer, EmptyDocumentAndSingleLayer) {
  FuenteSimple f;
  // With no layers every byte is 0, and a 0x0 canvas gives an empty buffer.
  const auto vacio = componer(lienzo(5, 3), f).value();
  EXPECT_EQ(vacio.bytes, std::vector<std::uint8_t>(5 * 3 * 4, 0));
  EXPECT_EQ(componer(lienzo(0, 0), f)->bytes.size(), 0u);

  Lienzo l = lienzo(4, 2);
  std::vector<std::uint8_t> b = {10, 20, 30, 255, 1, 2, 3, 0,   40, 50, 60, 128, 255, 255, 255, 1,
                                 0,  0,  0,  255, 9, 9, 9, 200, 7,  7,  7,  0,   70,  80,  90,  255};
  l.apilar(Capa::raster("r", f.poner(b)));
  auto esperado = b;
  // Pixels 1 and 6 have alpha 0, so their colour bytes (offsets 4-6 and 24-26) must come out 0.
  // Partial alphas such as 128 or 1 keep the source colour unchanged, so the output is not
  // premultiplied.
  esperado[4] = esperado[5] = esperado[6] = 0;
  esperado[24] = esperado[25] = esperado[26] = 0;
  EXPECT_EQ(componer(l, f)->bytes, esperado);
}

TEST(Componer, MultiplyOverEmptyIsBlackScreenShowsItsColour) {
  FuenteSimple f;
  Lienzo l = lienzo(2, 1);
  Capa c = Capa::raster("m", f.poner(buffer_solido(2, 1, {200, 100, 50, 128})));
  c.modo = ModoFusion::Multiplicar;
  l.apilar(c);
  // Over an empty backdrop, Multiplicar of 200,100,50 gives black at the layer's alpha 128, while
  // Pantalla shows the layer's own colour.
  EXPECT_EQ(pixel(componer(l, f).value(), 0, 0), (Px{0, 0, 0, 128}));
  l.capas[0].modo = ModoFusion::Pantalla;
  EXPECT_EQ(pixel(componer(l, f).value(), 1, 0), (Px{200, 100, 50, 128}));
}

TEST(Componer, ClippingInvisibilityAndGroups) {
  FuenteSimple f;
  const std::uint32_t W = 4, H = 1;
  const Hash32 rojo_medio = f.poner(medio(W, H, {255, 0, 0, 255}));
  const Hash32 azul = f.poner(buffer_solido(W, H, {0, 0, 255, 255}));
  const Hash32 verde = f.poner(buffer_solido(W, H, {0, 255, 0, 255}));
  const Hash32 blanco = f.poner(buffer_solido(W, H, {255, 255, 255, 255}));
  // Returns a copy of the layer with clipping set.
  const auto clipped = [](Capa c) {
    c.clipping = true;
    return c;
  };
  struct Caso {
    const char* nombre;
    std::function<Lienzo()> hacer;
    Px izquierda, derecha;
  };
  const std::vector<Caso> casos = {
      {"clipped layer at the bottom is drawn unclipped",
       [&] {
         Lienzo l = lienzo(W, H);
         l.apilar(clipped(Capa::raster("c", azul)));
         return l;
       },
       {0, 0, 255, 255}, {0, 0, 255, 255}},
      {"clipped above only an adjustment is unclipped",
       [&] {
         Lienzo l = lienzo(W, H);
         l.apilar(Capa::ajuste("a", OpLocal::Invertir{}));
         l.apilar(clipped(Capa::raster("c", azul)));
         return l;
       },
       {0, 0, 255, 255}, {0, 0, 255, 255}},
      {"two clipped layers clip to the same base",
       [&] {
         // c1 and c3 both clip to base's coverage. The left, where base is opaque, ends white from
         // c3, and the right, where base is transparent, stays empty.
         Lienzo l = lienzo(W, H);
         l.apilar(Capa::raster("base", rojo_medio));
         l.apilar(clipped(Capa::raster("c1", azul)));
         Capa c2 = clipped(Capa::raster("c2", verde));
         c2.opacidad = 0.0f;  // would hide everything if it were c3's base
         l.apilar(c2);
         l.apilar(clipped(Capa::raster("c3", blanco)));
         return l;
       },
       {255, 255, 255, 255}, {0, 0, 0, 0}},
      {"an invisible layer is not a clipping base",
       [&] {
         Lienzo l = lienzo(W, H);
         l.apilar(Capa::raster("base", rojo_medio));
         Capa oculta = Capa::raster("oculta", blanco);
         oculta.visible = false;
         l.apilar(oculta);
         l.apilar(clipped(Capa::raster("c", azul)));
         return l;
       },
       {0, 0, 255, 255}, {0, 0, 0, 0}},
      {"a group's bottom clipped layer does not clip to the layer below the group",
       [&] {
         Lienzo l = lienzo(W, H);
         l.apilar(Capa::raster("base", rojo_medio));
         Capa g = Capa::grupo("g");
         l.apilar(g);
         Capa c = clipped(Capa::raster("c", azul));
         c.padre = g.id;
         l.apilar(c);
         return l;
       },
       {0, 0, 255, 255}, {0, 0, 255, 255}},
      {"a half-opaque group is blended once",
       [&] {
         // The children compose to solid blue, then the group blends once at 0.5: 0.5 × 255 =
         // 127.5, which rounds to alpha 128.
         Lienzo l = lienzo(W, H);
         Capa g = Capa::grupo("g");
         g.opacidad = 0.5f;
         l.apilar(g);
         Capa a = Capa::raster("a", blanco), b = Capa::raster("b", azul);
         a.padre = b.padre = g.id;
         l.apilar(a);
         l.apilar(b);
         return l;
       },
       {0, 0, 255, 128}, {0, 0, 255, 128}},
      {"an adjustment at opacity 0 or with a zero mask, and a blur adjustment, change nothing",
       [&] {
         // Zero opacity, an all-zero mask, and Blur and Opacidad as adjustment ops must all leave
         // the half-red base unchanged.
         Lienzo l = lienzo(W, H);
         l.apilar(Capa::raster("base", rojo_medio));
         Capa a = Capa::ajuste("a", OpLocal::Invertir{});
         a.opacidad = 0.0f;
         l.apilar(a);
         Capa b = Capa::ajuste("b", OpLocal::Invertir{});
         b.mascara = f.poner(buffer_mascara(W, H, 0));
         l.apilar(b);
         l.apilar(Capa::ajuste("c", OpLocal::Blur{5.0f}));
         l.apilar(Capa::ajuste("d", OpLocal::Opacidad{0.5f}));
         return l;
       },
       {255, 0, 0, 255}, {0, 0, 0, 0}},
      {"an invert adjustment inverts colour, keeps alpha, is no clipping base",
       [&] {
         // Inverting red gives 0,255,255 at full alpha on the left, while the transparent right
         // stays all zero.
         Lienzo l = lienzo(W, H);
         l.apilar(Capa::raster("base", rojo_medio));
         l.apilar(Capa::ajuste("a", OpLocal::Invertir{}));
         l.apilar(clipped(Capa::raster("c", f.poner(buffer_solido(W, H, {0, 0, 255, 0})))));
         return l;
       },
       {0, 255, 255, 255}, {0, 0, 0, 0}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    const auto img = componer(caso.hacer(), f);
    ASSERT_TRUE(img) << img.error().texto();
    EXPECT_EQ(pixel(*img, 0, 0), caso.izquierda);
    EXPECT_EQ(pixel(*img, W - 1, 0), caso.derecha);
  }
}

TEST(Componer, ErrorsNameTheHashAndLengths) {
  FuenteSimple f;
  // 47 bytes against the 4 × 3 × 4 = 48 a 4x3 canvas needs, so the error reports 48 expected and
  // 47 found.
  const Hash32 corto = f.poner(std::vector<std::uint8_t>(4 * 3 * 4 - 1, 9));
  const Hash32 bueno = f.poner(buffer_solido(4, 3, {1, 2, 3, 4}));
  // 11 bytes against the 12 one-byte mask entries of a 4x3 canvas.
  const Hash32 mascara_corta = f.poner(std::vector<std::uint8_t>(11, 255));
  // No buffer is put under this hash, so lookups of it return nullopt.
  Hash32 faltante{};
  faltante[0] = 0xAB;
  struct Caso {
    const char* nombre;
    std::function<void(Lienzo&)> hacer;
    Error error;
  };
  const std::vector<Caso> casos = {
      {"missing buffer", [&](Lienzo& l) { l.apilar(Capa::raster("r", faltante)); }, Error::BufferFaltante{faltante}},
      {"short RGBA8 buffer", [&](Lienzo& l) { l.apilar(Capa::raster("r", corto)); }, Error::TamanioRgba{corto, 48, 47}},
      {"short mask, read even for an adjustment",
       [&](Lienzo& l) {
         Capa a = Capa::ajuste("a", OpLocal::Blur{});
         a.mascara = mascara_corta;
         l.apilar(a);
       },
       Error::TamanioMascara{mascara_corta, 12, 11}},
      {"error inside a nested group",
       [&](Lienzo& l) {
         Capa g = Capa::grupo("g"), h = Capa::grupo("h");
         h.padre = g.id;
         Capa r = Capa::raster("r", faltante);
         r.padre = h.id;
         l.apilar(Capa::raster("ok", bueno));
         l.apilar(g);
         l.apilar(h);
         l.apilar(r);
       },
       Error::BufferFaltante{faltante}},
      {"a missing buffer in an invisible layer is not read",
       [&](Lienzo& l) {
         // The hidden layer's buffer is never looked up, so the first error comes from the visible
         // short buffer.
         Capa r = Capa::raster("r", faltante);
         r.visible = false;
         l.apilar(r);
         l.apilar(Capa::raster("c", corto));
       },
       Error::TamanioRgba{corto, 48, 47}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    Lienzo l = lienzo(4, 3);
    caso.hacer(l);
    const auto r = componer(l, f);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), caso.error);
  }
}

TEST(Componer, DissolveIsDeterministicAndRegionIndependent) {
  FuenteSimple f;
  const std::uint32_t W = 64, H = 40;
  Lienzo l = lienzo(W, H);
  Capa c = Capa::raster("d", f.poner(buffer_solido(W, H, {10, 200, 30, 255})));
  c.modo = ModoFusion::Disolver;
  c.opacidad = 0.5f;
  l.apilar(c);
  // Float composite of the whole canvas. With Disolver at 0.5 each alpha must be exactly 0 or 1,
  // and between a third and two thirds of the pixels are covered.
  const auto completo = componer_lista(l, std::nullopt, f, Ventana::completa(W, H)).value();
  std::size_t cubiertos = 0;
  for (std::size_t i = 0; i < W * H; ++i) {
    const float a = completo[4 * i + 3];
    EXPECT_TRUE(a == 0.0f || a == 1.0f);
    cubiertos += a == 1.0f;
  }
  EXPECT_GT(cubiertos, W * H / 3);
  EXPECT_LT(cubiertos, W * H * 2 / 3);
  // Row bands and an inner rectangle see the same pattern.
  for (const Ventana& v : {Ventana{0, 0, W, 7, W, H}, Ventana{0, 7, W, 40, W, H}, Ventana{5, 3, 50, 31, W, H}}) {
    const auto parte = componer_lista(l, std::nullopt, f, v).value();
    // i walks the region's packed output while (x, y) index the full canvas.
    for (std::uint32_t y = v.y0, i = 0; y < v.y1; ++y) {
      for (std::uint32_t x = v.x0; x < v.x1; ++x, ++i) {
        ASSERT_EQ(parte[4 * i + 3], completo[(y * W + x) * 4 + 3]);
      }
    }
  }
  EXPECT_EQ(componer(l, f)->bytes, componer(l, f)->bytes);
  // componer's bytes equal the float pass rounded once by cuantizar.
  EXPECT_EQ(componer(l, f)->bytes, cuantizar(completo));
  // Opacity 0 covers no pixel and opacity 1 covers every pixel, giving an empty image or the solid
  // source.
  l.capas[0].opacidad = 0.0f;
  EXPECT_EQ(componer(l, f)->bytes, std::vector<std::uint8_t>(W * H * 4, 0));
  l.capas[0].opacidad = 1.0f;
  EXPECT_EQ(componer(l, f)->bytes, buffer_solido(W, H, {10, 200, 30, 255}));
}

// A random document with every mode, masks, groups, clipping and
// adjustments: the banded, threaded composite equals one whole-canvas pass,
// and a tiled-only store (regions from tiles) gives the same bytes as buffers in memory.
TEST(Componer, BandsAndTiledRegionsEqualOneWholePass) {
  // Fixed seed, so the random document is the same on every run.
  std::mt19937 rng(7);
  const std::uint32_t W = 300, H = 270;  // 21 bands, ragged tiles
  Lienzo l = lienzo(W, H);
  auto almacen = AlmacenEnMemoria::nuevo();
  FuenteSimple f;
  // Fills four bytes from each 32-bit draw, low byte first. The k bound handles a tail when n is
  // not a multiple of 4.
  const auto aleatorio = [&](std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; i += 4) {
      const std::uint32_t x = rng();
      for (std::size_t k = 0; k < 4 && i + k < n; ++k) v[i + k] = static_cast<std::uint8_t>(x >> (8 * k));
    }
    return v;
  };
  // Each buffer goes into both sources. Layers store almacen's hash, which must equal f's key for
  // the in-memory lookups to succeed.
  const auto poner = [&](std::vector<std::uint8_t> b) {
    f.poner(b);
    return almacen.insertar(std::move(b));
  };
  std::optional<base::Uuid> grupo;
  // Groups fall at i % 9 == 4 (4, 13, 22) and adjustments at i % 11 == 6 (Curvas at 6 and 28,
  // Saturacion at 17). Modes cycle 0..26, opacities span 0 to 99/80 ≈ 1.24, clipping falls at i %
  // 5 == 2 and masks at i % 3 == 1.
  for (std::uint32_t i = 0; i < 30; ++i) {
    Capa c = i % 9 == 4 ? Capa::grupo("g") : Capa::raster("r", poner(aleatorio(std::size_t{W} * H * 4)));
    if (i % 11 == 6) c = Capa::ajuste("a", i % 2 ? OpLocal{OpLocal::Saturacion{0.3f}} : OpLocal{OpLocal::Curvas{{{0, 0.2f}, {0.6f, 0.9f}}}});
    c.modo = static_cast<ModoFusion>(i % 27);
    c.opacidad = static_cast<float>(rng() % 100) / 80.0f;
    c.clipping = i % 5 == 2;
    if (i % 3 == 1) c.mascara = poner(aleatorio(std::size_t{W} * H));
    // Odd indices after the first group become children of the latest group. Group 13 is odd, so
    // it nests inside group 4.
    if (grupo && i % 2) c.padre = grupo;
    if (std::holds_alternative<varnel_core::capa::ClaseCapa::Grupo>(c.clase)) grupo = c.id;
    l.apilar(c);
  }
  // The whole-canvas float pass that every other path below must reproduce.
  const auto una_pasada = componer_lista(l, std::nullopt, f, Ventana::completa(W, H)).value();
  const auto esperado = cuantizar(una_pasada);
  EXPECT_EQ(componer(l, f)->bytes, esperado);
  // A reused destination, first of another size, and each vector width of the kernels.
  ImagenRgba8 destino{7, 3, std::vector<std::uint8_t>(7 * 3 * 4, 0xEE)};
  // usar_vectores returns false for a width that cannot be used, and such widths are skipped.
  for (int bits : {128, 256, 512}) {
    if (!detalle::usar_vectores(bits)) continue;
    SCOPED_TRACE(bits);
    ASSERT_TRUE(componer_en(l, f, destino));
    EXPECT_EQ(destino.ancho, W);
    EXPECT_EQ(destino.alto, H);
    EXPECT_EQ(destino.bytes, esperado);
  }
  // Leaves the widest usable width active; || stops at the first call that returns true.
  detalle::usar_vectores(512) || detalle::usar_vectores(256) || detalle::usar_vectores(128);
  // Nothing is materialized after preparar, so the next componer must build its regions from
  // tiles.
  almacen.preparar(l, {});
  EXPECT_EQ(almacen.bytes_materializados(), 0u);
  const auto desde_baldosas = componer(l, almacen);
  ASSERT_TRUE(desde_baldosas) << desde_baldosas.error().texto();
  EXPECT_EQ(desde_baldosas->bytes, esperado);
  // A region composed into a canvas-sized buffer: its pixels are the whole
  // pass's, every other byte is left alone; from memory and from tiles alike.
  const std::vector<Ventana> regiones = {{0, 40, W, 120, W, H},    {13, 7, 290, 269, W, H}, {255, 255, 257, 257, W, H},
                                         {299, 0, 300, 270, W, H}, {5, 5, 5, 9, W, H},      Ventana::completa(W, H)};
  // Regions include a band, ragged edges, a 2x2 square, the last column, a zero-width rectangle
  // (x0 = x1 = 5) and the whole canvas.
  for (const Ventana& r : regiones) {
    SCOPED_TRACE(testing::Message() << r.x0 << "," << r.y0 << " to " << r.x1 << "," << r.y1);
    std::vector<std::uint8_t> en_memoria(esperado.size(), 0xEE), en_baldosas(esperado.size(), 0xEE);
    ASSERT_TRUE(componer_region_en(l, f, r, en_memoria));
    ASSERT_TRUE(componer_region_en(l, almacen, r, en_baldosas));
    EXPECT_EQ(en_memoria, en_baldosas);
    std::size_t distintos = 0;
    for (std::uint32_t y = 0; y < H; ++y) {
      for (std::uint32_t x = 0; x < W; ++x) {
        // Bytes inside the region must equal the whole pass, and bytes outside must keep the 0xEE
        // fill.
        const bool dentro = x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
        for (std::size_t c = 0; c < 4; ++c) {
          const std::size_t i = (std::size_t{y} * W + x) * 4 + c;
          distintos += en_memoria[i] != (dentro ? esperado[i] : 0xEE);
        }
      }
    }
    EXPECT_EQ(distintos, 0u);
  }
  // A rectangle reaching the ragged bottom-right corner must read the same bytes from tiles as
  // from the whole buffer.
  EXPECT_EQ(region_de(almacen, l.capas[0].contenido, Ventana{250, 200, 300, 270, W, H}, 4).value(),
            region_de(f, l.capas[0].contenido, Ventana{250, 200, 300, 270, W, H}, 4).value());
}

// The composite as the formulas define it, with no shortcut: every layer
// blended by the reference blend in turn, groups composed apart first,
// adjustments applied to the accumulator, the last non-clipping layer's
// coverage clipping the layers above it.
std::vector<float> componer_referencia(const Lienzo& l, const std::optional<base::Uuid>& padre, const FuenteSimple& f,
                                       const Ventana& r) {
  using varnel_core::capa::ClaseCapa;
  // The accumulator starts transparent (all zeros) over the region's pixels.
  std::vector<float> acc(r.pixeles() * 4, 0.0f);
  // Coverage of the last visible non-clipping layer. While it is empty, clipped layers draw
  // unclipped.
  std::optional<std::vector<float>> base_clip;
  for (const std::size_t indice : l.hijos_directos(padre)) {
    const Capa& capa = l.capas[indice];
    // Hidden layers are skipped before any read, so they are never a clipping base.
    if (!capa.visible) continue;
    std::optional<std::vector<std::uint8_t>> mascara;
    // Masks are read one byte per pixel, for adjustments as well.
    if (capa.mascara) mascara = region_de(f, *capa.mascara, r, 1).value();
    const auto m = mascara ? std::optional<std::span<const std::uint8_t>>(*mascara) : std::nullopt;
    const auto clip = capa.clipping && base_clip ? std::optional<std::span<const float>>(*base_clip) : std::nullopt;
    std::vector<float> cov;
    if (const auto* ajuste = std::get_if<ClaseCapa::Ajuste>(&capa.clase)) {
      // Adjustments modify acc in place and skip the base_clip update, so they never become a
      // clipping base.
      aplicar_ajuste(acc, ajuste->op, capa.opacidad, m, clip);
      continue;
    }
    if (std::holds_alternative<ClaseCapa::Grupo>(capa.clase)) {
      // Children compose into their own accumulator, which is then blended as one buffer.
      auto grupo = componer_referencia(l, capa.id, f, r);
      cov = fundir_buffer_referencia(acc, grupo, capa, m, clip, r);
    } else {
      const auto bytes = region_de(f, capa.contenido, r, 4).value();
      std::vector<float> fuente(bytes.size());
      // Bytes scale to 0..1, so 128 becomes about 0.50196.
      for (std::size_t i = 0; i < bytes.size(); ++i) fuente[i] = static_cast<float>(bytes[i]) / 255.0f;
      cov = fundir_buffer_referencia(acc, fuente, capa, m, clip, r);
    }
    // Only non-clipping layers replace the base, so consecutive clipped layers share the same one.
    if (!capa.clipping) base_clip = std::move(cov);
  }
  return acc;
}

// Random documents (every mode, opacities, masks, clipping chains, hidden
// layers, opaque and transparent stretches, a group and an adjustment between
// runs of layers): the compositor's bytes, on each vector width, equal the
// reference composite rounded once, and any region (a band of another
// height, a rectangle with ragged edges) equals the reference over that region bit for bit.
TEST(Componer, EqualsTheReferenceOverRandomDocumentsAndBands) {
  using varnel_core::capa::ClaseCapa;
  const std::uint32_t W = 301, H = 40;  // chunks of 128 and a tail for every vector width
  for (unsigned semilla = 0; semilla < 4; ++semilla) {
    SCOPED_TRACE(semilla);
    std::mt19937 rng(90 + semilla);
    FuenteSimple f;
    Lienzo l = lienzo(W, H);
    const auto pixeles = [&](std::uint32_t tipo) {
      std::vector<std::uint8_t> v(std::size_t{W} * H * 4);
      for (std::size_t i = 0; i < v.size(); i += 4) {
        for (int k = 0; k < 3; ++k) v[i + k] = static_cast<std::uint8_t>(rng());
        const auto a = static_cast<std::uint8_t>(rng());
        const std::size_t x = i / 4 % W;
        // Alpha by type: 0 is random, 1 is opaque, and 2 is 40-column stripes cycling transparent,
        // opaque, random.
        v[i + 3] = tipo == 0 ? a : tipo == 1 ? 255 : (x / 40 % 3 == 0 ? 0 : x / 40 % 3 == 1 ? 255 : a);
      }
      return v;
    };
    std::optional<base::Uuid> grupo;
    for (std::uint32_t i = 0; i < 16; ++i) {
      // Every index first gets a raster layer; index 6 is then replaced by the group and 11 by the
      // adjustment.
      Capa c = Capa::raster("r", f.poner(pixeles(rng() % 3)));
      if (i == 6) c = Capa::grupo("g");
      if (i == 11) c = Capa::ajuste("a", OpLocal{OpLocal::Saturacion{0.4f}});
      // Mode 0 is chosen when the first draw is divisible by 4; otherwise a second draw picks any
      // of 27 modes.
      const std::uint32_t modo = rng() % 4 == 0 ? 0 : rng() % 27;
      c.modo = static_cast<ModoFusion>(modo);
      const std::uint32_t o = rng() % 4;
      // Opacity is 1, 0.5 or a value from 0 to 1.19.
      c.opacidad = o == 0 ? 1.0f : o == 1 ? 0.5f : static_cast<float>(rng() % 120) / 100.0f;
      c.clipping = rng() % 4 == 0;
      c.visible = rng() % 8 != 0;
      if (rng() % 3 == 0) {
        std::vector<std::uint8_t> m(std::size_t{W} * H);
        for (std::size_t k = 0; k < m.size(); ++k) m[k] = static_cast<std::uint8_t>(k / 30 % 2 ? 255 : rng());
        c.mascara = f.poner(std::move(m));
      }
      // Layers 7, 8 and 9 become children of the group at 6.
      if (grupo && i > 6 && i < 10) c.padre = grupo;
      if (std::holds_alternative<ClaseCapa::Grupo>(c.clase)) grupo = c.id;
      l.apilar(c);
    }
    const auto referencia = componer_referencia(l, std::nullopt, f, Ventana::completa(W, H));
    std::vector<std::uint8_t> esperado(referencia.size());
    // unit_to_u8 rounds each reference float once.
    for (std::size_t i = 0; i < referencia.size(); ++i) esperado[i] = base::unit_to_u8(referencia[i]);
    for (int bits : {128, 256, 512}) {
      if (!detalle::usar_vectores(bits)) continue;
      SCOPED_TRACE(bits);
      ImagenRgba8 destino;
      ASSERT_TRUE(componer_en(l, f, destino));
      EXPECT_EQ(destino.bytes, esperado);
      for (int k = 0; k < 6; ++k) {
        // For k < 3 the regions are full-width bands of random height; later k give random
        // rectangles with x1 between x0 + 1 and W.
        const std::uint32_t x0 = k < 3 ? 0 : rng() % (W - 1), y0 = rng() % (H - 1);
        const std::uint32_t x1 = k < 3 ? W : x0 + 1 + rng() % (W - x0), y1 = y0 + 1 + rng() % (H - y0);
        const Ventana r{x0, y0, x1, y1, W, H};
        SCOPED_TRACE(testing::Message() << x0 << "," << y0 << " to " << x1 << "," << y1);
        const auto rapido = componer_lista(l, std::nullopt, f, r).value();
        const auto lento = componer_referencia(l, std::nullopt, f, r);
        ASSERT_EQ(rapido.size(), lento.size());
        // memcmp compares floats bit for bit, so sign and payload bits must match as well as
        // values.
        EXPECT_EQ(std::memcmp(rapido.data(), lento.data(), lento.size() * sizeof(float)), 0);
      }
    }
    detalle::usar_vectores(512) || detalle::usar_vectores(256) || detalle::usar_vectores(128);
  }
}

TEST(Componer, GroupThatContainsItselfComposesAsEmpty) {
  FuenteSimple f;
  Lienzo l = lienzo(2, 2);
  Capa g = Capa::grupo("g");
  Capa copia = Capa::grupo("g otra vez");
  copia.id = g.id;  // repeated id: the second group is a child of the first, and of itself
  copia.padre = g.id;
  l.apilar(g);
  l.apilar(copia);
  Capa r = Capa::raster("r", f.poner(buffer_solido(2, 2, {5, 6, 7, 255})));
  r.padre = g.id;
  l.apilar(r);
  const auto img = componer(l, f);
  ASSERT_TRUE(img);
  // The raster child still shows in full, so the self-containing group adds nothing and
  // composition completes.
  EXPECT_EQ(pixel(*img, 1, 1), (Px{5, 6, 7, 255}));
}

TEST(Componer, MaskAndSolidBuffers) {
  // buffer_mascara gives one byte per pixel, and buffer_solido repeats the 4-byte colour for each
  // pixel.
  EXPECT_EQ(buffer_mascara(3, 2, 255), std::vector<std::uint8_t>(6, 255));
  EXPECT_EQ(buffer_solido(2, 1, {1, 2, 3, 4}), (std::vector<std::uint8_t>{1, 2, 3, 4, 1, 2, 3, 4}));
}

}  // namespace

namespace {

// A fresh accumulator is only zeroed when something reads it before a blend
// has written it: whatever the first layer is, the result equals composing
// the same list over an accumulator a transparent layer has already written.
TEST(Componer, FirstLayerOfAnyKindSeesAnEmptyAccumulator) {
  std::mt19937 rng(3);
  const std::uint32_t W = 37, H = 9;
  FuenteSimple f;
  const auto aleatorio = [&](std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    return v;
  };
  const auto raster = [&](ModoFusion modo) {
    Capa c = Capa::raster("r", f.poner(aleatorio(std::size_t{W} * H * 4)));
    c.modo = modo;
    return c;
  };
  // A zero-opacity layer that writes the accumulator first without changing what is seen.
  const Capa transparente = [&] {
    Capa c = raster(ModoFusion::Normal);
    c.opacidad = 0.0f;
    return c;
  }();
  const std::vector<std::function<std::vector<Capa>()>> primeras = {
      [&] { return std::vector<Capa>{raster(ModoFusion::Normal)}; },
      [&] { return std::vector<Capa>{raster(ModoFusion::Multiplicar)}; },
      [&] { return std::vector<Capa>{raster(ModoFusion::HslColor)}; },
      [&] { return std::vector<Capa>{raster(ModoFusion::Disolver)}; },
      [&] { return std::vector<Capa>{Capa::ajuste("a", OpLocal{OpLocal::Invertir{}})}; },
      [&] {
        Capa g = Capa::grupo("g");
        Capa hijo = raster(ModoFusion::Disolver);
        hijo.padre = g.id;
        return std::vector<Capa>{g, hijo};
      },
  };
  for (std::size_t k = 0; k < primeras.size(); ++k) {
    SCOPED_TRACE(k);
    const auto capas = primeras[k]();
    const Capa encima = raster(ModoFusion::Pantalla);
    Lienzo solo = lienzo(W, H), con_transparente = lienzo(W, H);
    con_transparente.apilar(transparente);
    for (const Capa& c : capas) solo.apilar(c), con_transparente.apilar(c);
    solo.apilar(encima), con_transparente.apilar(encima);
    // Spare accumulators full of NaN stand for ones left over from earlier bands.
    detalle::Reserva reserva;
    // NaN-filled spares in the Reserva: if the first layer read one before any write, NaN would
    // spread and the memcmp would not match.
    for (int i = 0; i < 3; ++i) reserva.devolver(Acumulador(std::size_t{W} * H * 4, NAN));
    std::vector<base::Uuid> cadena;
    // Composes through componer_lista_en with the NaN-stocked reserva and an empty cadena.
    const auto a = detalle::componer_lista_en(solo, std::nullopt, f, Ventana::completa(W, H), cadena, reserva).value();
    // The comparison composite: the same layers above the transparent one, composed through
    // componer_lista.
    const auto b = componer_lista(con_transparente, std::nullopt, f, Ventana::completa(W, H)).value();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    // componer's bytes equal the float result rounded once by cuantizar.
    EXPECT_EQ(componer(solo, f)->bytes, cuantizar(a));
  }
}

}  // namespace
