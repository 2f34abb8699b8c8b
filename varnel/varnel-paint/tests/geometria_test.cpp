#include <cstdint>
#include <functional>
#include <memory>
#include <algorithm>
#include <numeric>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "varnel_paint/mascara.h"

namespace vp = varnel_paint;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A w x h buffer of bpp bytes per pixel where every byte is its own index (mod 256).
Bytes contando(std::size_t n) {
  Bytes b(n);
  std::iota(b.begin(), b.end(), std::uint8_t{0});
  return b;
}

TEST(Recortes, FilasEmpaquetadas) {
  const Bytes m = contando(4 * 3);  // a 4 x 3 mask
  EXPECT_EQ(*vp::recortar_buffer_bpp(m, 4, 1, 1, 3, 3, 1), (Bytes{5, 6, 9, 10}));
  EXPECT_EQ(*vp::recortar_buffer_bpp(m, 4, 0, 0, 4, 3, 1), m);
  EXPECT_TRUE(vp::recortar_buffer_bpp(m, 4, 2, 1, 2, 3, 1)->empty());
  EXPECT_TRUE(vp::recortar_buffer_bpp(m, 4, 9, 9, 9, 12, 1)->empty());  // empty touches nothing
  const Bytes b = contando(3 * 2 * 4);  // a 3 x 2 RGBA buffer
  EXPECT_EQ(*vp::recortar_buffer(b, 3, 2, 0, 3, 2), (Bytes{8, 9, 10, 11, 20, 21, 22, 23}));
  // Inverted, past the right edge, past the last row: errors.
  struct Caso {
    std::uint32_t x0, y0, x1, y1;
  };
  for (const Caso& c : std::vector<Caso>{{2, 0, 1, 1}, {0, 2, 1, 1}, {0, 0, 5, 1}, {0, 0, 4, 4}, {3, 3, 4, 4}}) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << "," << c.x1 << "," << c.y1);
    const auto r = vp::recortar_buffer_bpp(m, 4, c.x0, c.y0, c.x1, c.y1, 1);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().tipo, vp::Error::Tipo::RectanguloFuera);
    EXPECT_EQ(r.error().texto(), "rectángulo invertido o fuera del buffer");
  }
  // A bpp so large that one row cannot be addressed.
  EXPECT_FALSE(vp::recortar_buffer_bpp(m, 4, 0, 0, 1, 1, std::size_t{1} << 63));
}

TEST(Recortes, SubbufferYBandera) {
  Bytes b(3 * 2 * 4, 0);  // fully transparent with colour bytes set
  for (std::size_t i = 0; i < b.size(); i += 4) b[i] = 9;
  auto t = vp::recortar_subbuffer(b, 3, 0, 0, 2, 2);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->first, (Bytes{9, 0, 0, 0, 9, 0, 0, 0, 9, 0, 0, 0, 9, 0, 0, 0}));
  EXPECT_FALSE(t->second);
  b[(1 * 3 + 1) * 4 + 3] = 1;
  EXPECT_TRUE(vp::recortar_subbuffer(b, 3, 1, 1, 2, 2)->second);
  EXPECT_FALSE(vp::recortar_subbuffer(b, 3, 0, 0, 1, 1)->second);
  // Empty and inverted rectangles give an empty buffer and false.
  for (auto [x0, y0, x1, y1] : {std::tuple{1u, 0u, 1u, 2u}, {2u, 0u, 1u, 2u}, {0u, 5u, 3u, 4u}}) {
    auto e = vp::recortar_subbuffer(b, 3, x0, y0, x1, y1);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->first.empty());
    EXPECT_FALSE(e->second);
  }
  EXPECT_FALSE(vp::recortar_subbuffer(b, 3, 0, 0, 3, 3));
}

TEST(Recortes, ExtraerLimpiarRellenar) {
  const Bytes b = contando(3 * 2 * 4);
  auto e = vp::extraer_rect_a_buffer(b, 3, 2, 1, 0, 2, 2);
  ASSERT_TRUE(e);
  Bytes esperado(24, 0);
  for (std::size_t i : {4u, 5u, 6u, 7u, 16u, 17u, 18u, 19u}) esperado[i] = b[i];
  EXPECT_EQ(e->first, esperado);
  EXPECT_TRUE(e->second);
  auto vacio = vp::extraer_rect_a_buffer(b, 3, 2, 1, 1, 1, 2);
  EXPECT_EQ(vacio->first, Bytes(24, 0));
  EXPECT_FALSE(vacio->second);
  EXPECT_FALSE(vp::extraer_rect_a_buffer(b, 3, 2, 0, 0, 3, 3));
  EXPECT_FALSE(vp::extraer_rect_a_buffer(b, 3, 3, 0, 0, 1, 1));

  Bytes limpio = b;
  std::fill(limpio.begin() + 8, limpio.begin() + 12, 0);
  std::fill(limpio.begin() + 20, limpio.begin() + 24, 0);
  EXPECT_EQ(*vp::limpiar_rect_en_buffer(b, 3, 2, 0, 3, 2), limpio);
  EXPECT_EQ(*vp::limpiar_rect_en_buffer(b, 3, 1, 1, 1, 2), b);
  EXPECT_EQ(*vp::limpiar_rect_en_buffer(b, 3, 7, 9, 8, 9), b);
  Bytes pintado = b;
  for (std::size_t i : {0u, 12u}) std::copy_n(vp::Rgba{1, 2, 3, 4}.begin(), 4, pintado.begin() + i);
  EXPECT_EQ(*vp::rellenar_rect_en_buffer(b, 3, 0, 0, 1, 2, {1, 2, 3, 4}), pintado);
  EXPECT_FALSE(vp::rellenar_rect_en_buffer(b, 3, 0, 1, 4, 2, {1, 2, 3, 4}));
  EXPECT_FALSE(vp::limpiar_rect_en_buffer(b, 3, 0, 2, 1, 1));
}

TEST(Giros, CuartosDeVuelta) {
  // 1 x 3 (one column, top pixel first) turned clockwise: 3 x 1 with the top pixel at the right.
  const Bytes columna = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
  EXPECT_EQ(*vp::rotar_buffer_90_cw(columna, 1, 3), (Bytes{3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1}));
  EXPECT_EQ(*vp::rotar_buffer_90_ccw(columna, 1, 3), columna);
  // 3 x 2 mask: abc / def. Clockwise: da / eb / fc. Counter-clockwise: cf / be / ad.
  const Bytes m = {'a', 'b', 'c', 'd', 'e', 'f'};
  EXPECT_EQ(*vp::rotar_buffer_90_cw_bpp(m, 3, 2, 1), (Bytes{'d', 'a', 'e', 'b', 'f', 'c'}));
  EXPECT_EQ(*vp::rotar_buffer_90_ccw_bpp(m, 3, 2, 1), (Bytes{'c', 'f', 'b', 'e', 'a', 'd'}));
  // Round trips in both orders, and four turns, give the starting bytes.
  const Bytes b = contando(5 * 3 * 4);
  const Bytes cw = *vp::rotar_buffer_90_cw(b, 5, 3);
  EXPECT_EQ(*vp::rotar_buffer_90_ccw(cw, 3, 5), b);
  EXPECT_EQ(*vp::rotar_buffer_90_cw(*vp::rotar_buffer_90_ccw(b, 5, 3), 3, 5), b);
  Bytes g = b;
  for (int i = 0; i < 4; ++i) g = *vp::rotar_buffer_90_cw(g, i % 2 ? 3 : 5, i % 2 ? 5 : 3);
  EXPECT_EQ(g, b);
  // Width 0 gives zeros of the input's length; short slices are errors.
  EXPECT_EQ(*vp::rotar_buffer_90_cw_bpp(m, 0, 2, 1), Bytes(6, 0));
  EXPECT_FALSE(vp::rotar_buffer_90_cw_bpp(m, 3, 3, 1));
  EXPECT_FALSE(vp::rotar_buffer_90_ccw_bpp(m, 0xffffffffu, 0xffffffffu, 4));
}

TEST(Pegar, ColocacionEnElLienzo) {
  const Bytes clip = contando(3 * 2 * 4);  // 3 x 2
  // Partly beyond the right edge: only the columns inside are kept.
  const Bytes r = *vp::componer_clip_en_canvas(clip, 3, 2, 4, 3, 2, 1);
  Bytes esperado(4 * 3 * 4, 0);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      std::copy_n(clip.begin() + (i * 3 + j) * 4, 4, esperado.begin() + ((1 + i) * 4 + 2 + j) * 4);
  EXPECT_EQ(r, esperado);
  // Rows below the canvas are dropped; y >= alto or x >= ancho gives a transparent canvas.
  const Bytes abajo = *vp::componer_clip_en_canvas(clip, 3, 2, 3, 1, 0, 0);
  EXPECT_EQ(abajo, Bytes(clip.begin(), clip.begin() + 12));
  EXPECT_EQ(*vp::componer_clip_en_canvas(clip, 3, 2, 4, 3, 0, 3), Bytes(48, 0));
  EXPECT_EQ(*vp::componer_clip_en_canvas(clip, 3, 2, 4, 3, 0xffffffffu, 0), Bytes(48, 0));
  EXPECT_EQ(*vp::componer_clip_en_canvas(clip, 0, 2, 2, 2, 0, 0), Bytes(16, 0));
  // A clip of the canvas size at the origin is the canvas.
  EXPECT_EQ(*vp::componer_clip_en_canvas(clip, 3, 2, 3, 2, 0, 0), clip);
  EXPECT_FALSE(vp::componer_clip_en_canvas(clip, 3, 3, 4, 4, 0, 0));
  EXPECT_FALSE(vp::componer_clip_en_canvas(clip, 3, 2, 0xffffffffu, 0xffffffffu, 0, 0));
}

}  // namespace

namespace {

// Every function, handed a slice one byte shorter than its dimensions need (a heap block of
// exactly that size, so the sanitizers see any access past it), reports an error and leaves
// the slice alone.
TEST(Slices, CortosSonErrorSinAccesoFuera) {
  constexpr std::uint32_t w = 6, h = 5;
  using Llamada = std::function<bool(std::span<std::uint8_t>)>;
  const Bytes rgba_ok(w * h * 4, 9), mascara_ok(w * h, 9);
  struct Caso {
    const char* nombre;
    std::size_t bytes;
    Llamada llamada;  // true when an error came back
  };
  const std::vector<Caso> casos = {
      {"estampar_disco", w * h * 4, [](auto b) { return !vp::estampar_disco(b, w, h, 3, 3, 9, {1, 2, 3, 128}, false, 0.5f, {}); }},
      {"estampar_disco_referencia", w * h * 4, [](auto b) { return !vp::estampar_disco_referencia(b, w, h, 3, 3, 9, {1, 2, 3, 128}, false, 0.5f, {}); }},
      {"trazar_linea_pincel", w * h * 4, [](auto b) { return !vp::trazar_linea_pincel(b, w, h, 0, 0, 5, 4, 2, {1, 2, 3, 128}, true, 0.5f, {}); }},
      {"flood_fill", w * h * 4, [](auto b) { return !vp::flood_fill(b, w, h, 5, 4, {1, 2, 3, 4}, 1020, {}); }},
      {"flood_mascara", w * h * 4, [](auto b) { return !vp::flood_mascara(b, w, h, 5, 4, 1020); }},
      {"mascara_por_color_global", w * h * 4, [](auto b) { return !vp::mascara_por_color_global(b, w, h, 5, 4, 1020); }},
      {"rellenar_gradiente", w * h * 4, [](auto b) { return !vp::rellenar_gradiente(b, w, h, 0, 0, 6, 5, {1, 2, 3, 4}, {}); }},
      {"blit_alpha_sobre base", w * h * 4, [&](auto b) { return !vp::blit_alpha_sobre(b, w, h, rgba_ok, w, h, 0, 0); }},
      {"blit_alpha_sobre origen", w * h * 4, [&](auto b) { return !vp::blit_alpha_sobre(rgba_ok, w, h, b, w, h, 0, 0); }},
      {"trasladar_mascara", w * h, [](auto b) { return !vp::trasladar_mascara(b, w, h, 0, 0); }},
      {"desenfocar_mascara", w * h, [](auto b) { return !vp::desenfocar_mascara(b, w, h, 2); }},
      {"morfologia_mascara", w * h, [](auto b) { return !vp::morfologia_mascara(b, w, h, -2); }},
      {"flood_fill_mascara", w * h, [](auto b) { return !vp::flood_fill_mascara(b, w, h, 5, 4, 1, 255, {}); }},
      {"estampar_disco_mascara", w * h, [](auto b) { return !vp::estampar_disco_mascara(b, w, h, 5, 4, 9, 0, 0.5f, {}); }},
      {"trazar_linea_mascara", w * h, [](auto b) { return !vp::trazar_linea_mascara(b, w, h, 0, 0, 5, 4, 3, 0, 1.0f, {}); }},
      {"rellenar_gradiente_mascara", w * h, [](auto b) { return !vp::rellenar_gradiente_mascara(b, w, h, 0, 0, 6, 5, 0, {}); }},
      {"recortar_buffer_bpp", w * h, [](auto b) { return !vp::recortar_buffer_bpp(b, w, 0, 0, w, h, 1); }},
      {"recortar_subbuffer", w * h * 4, [](auto b) { return !vp::recortar_subbuffer(b, w, 0, 0, w, h); }},
      {"extraer_rect_a_buffer", w * h * 4, [](auto b) { return !vp::extraer_rect_a_buffer(b, w, h, 0, 0, 1, 1); }},
      {"limpiar_rect_en_buffer", w * h * 4, [](auto b) { return !vp::limpiar_rect_en_buffer(b, w, 0, 0, w, h); }},
      {"rellenar_rect_en_buffer", w * h * 4, [](auto b) { return !vp::rellenar_rect_en_buffer(b, w, 5, 4, w, h, {}); }},
      {"rotar_buffer_90_cw_bpp", w * h, [](auto b) { return !vp::rotar_buffer_90_cw_bpp(b, w, h, 1); }},
      {"rotar_buffer_90_ccw", w * h * 4, [](auto b) { return !vp::rotar_buffer_90_ccw(b, w, h); }},
      {"componer_clip_en_canvas", w * h * 4, [](auto b) { return !vp::componer_clip_en_canvas(b, w, h, 10, 10, 0, 0); }},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    auto bloque = std::make_unique<std::uint8_t[]>(caso.bytes - 1);
    std::fill_n(bloque.get(), caso.bytes - 1, 9);
    EXPECT_TRUE(caso.llamada({bloque.get(), caso.bytes - 1}));
    EXPECT_TRUE(std::all_of(bloque.get(), bloque.get() + caso.bytes - 1, [](auto v) { return v == 9; }));
    // The same call with the right length succeeds.
    auto entero = std::make_unique<std::uint8_t[]>(caso.bytes);
    std::fill_n(entero.get(), caso.bytes, 9);
    EXPECT_FALSE(caso.llamada({entero.get(), caso.bytes}));
  }
  // The transform accepts any length and answers a mismatch with zeros.
  auto bloque = std::make_unique<std::uint8_t[]>(w * h * 4 - 1);
  EXPECT_EQ(vp::transformar_afin({bloque.get(), w * h * 4 - 1}, w, h, 0, 0, 2, 2, 1, 0, 0), Bytes(w * h * 4 - 1, 0));
}

}  // namespace
