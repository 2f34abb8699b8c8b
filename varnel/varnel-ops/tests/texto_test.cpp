/*
 * Checks text rasterizing onto a transparent RGBA canvas. The cases are degenerate inputs, a
 * glyph's bitmap placed from the embedded font face, size clamping, line steps, the box drawn for
 * unmapped characters and clipping at the canvas edges. Most tests compare two renders that should
 * agree, or rebuild the expected bytes from the face's own glyph bitmap. A last test composites
 * vector shapes and text into a PNG written to disk for viewing.
 */
#include "varnel_ops/texto.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <filesystem>

#include "fuente.h"
#include "texto_con_fuente.h"
#include "text/embedded.h"
#include "varnel_core/trazado.h"
#include "varnel_ops/booleano.h"
#include "varnel_ops/rasterizar.h"
#include "varnel_ops/texto_vector.h"

namespace {

namespace vec = varnel_core::vector;
using varnel_ops::texto::rasterizar_texto;
using Bytes = std::vector<std::uint8_t>;

// Defaults: 48 px, opaque red, anchored at (0, 0).
vec::ParamsTexto texto(std::string t, float tamano = 48, vec::Rgba color = {255, 0, 0, 255}, std::uint32_t x = 0,
                       std::uint32_t y = 0) {
  return vec::ParamsTexto{std::move(t), tamano, color, x, y};
}

// True when every byte is zero, including for an empty buffer.
bool vacio(const Bytes& b) {
  return std::all_of(b.begin(), b.end(), [](std::uint8_t v) { return v == 0; });
}

TEST(RasterizarTexto, NothingToDraw) {
  // Empty text still yields a full transparent canvas, while a zero width or height yields an
  // empty buffer.
  EXPECT_EQ(rasterizar_texto(texto(""), 30, 20), Bytes(30 * 20 * 4, 0));
  EXPECT_TRUE(rasterizar_texto(texto("a"), 0, 20).empty());
  EXPECT_TRUE(rasterizar_texto(texto("a"), 30, 0).empty());
  // A colour with alpha 0 draws nothing.
  EXPECT_EQ(rasterizar_texto(texto("Hola", 48, {255, 0, 0, 0}), 200, 80), Bytes(200 * 80 * 4, 0));
  const Bytes basura(100, 7);
  // Bytes that are not a font make the rasterizer return a transparent canvas rather than fail.
  EXPECT_EQ(varnel_ops::texto::rasterizar_texto_con(texto("a"), 30, 20, basura), Bytes(30 * 20 * 4, 0));
  // An anchor far outside the canvas draws nothing and does not fail.
  EXPECT_EQ(rasterizar_texto(texto("Hola", 48, {255, 0, 0, 255}, 4000000000u, 4000000000u), 30, 20),
            Bytes(30 * 20 * 4, 0));
}

TEST(RasterizarTexto, GlyphBitmapAtItsPlace) {
  // "H" at S = 48 anchored at (5, 0): baseline row round(46.5) = 47, left column 5 + xmin; on the
  // transparent canvas each pixel's alpha is its coverage and its colour the text colour.
  const std::optional<varnel_ops::fuente::Cara> cara = varnel_ops::fuente::Cara::abrir(text::embedded::inter_regular());
  ASSERT_TRUE(cara);
  const std::optional<varnel_ops::fuente::Bitmap> bm = cara->rasterizar(cara->glifo(U'H'), 48);
  ASSERT_TRUE(bm);
  // `ymin` of 0 means the H bitmap's bottom row rests on the baseline, which is what `arriba`
  // below relies on.
  EXPECT_EQ(bm->ymin, 0);
  const std::uint32_t W = 60, H = 60;
  const Bytes b = rasterizar_texto(texto("H", 48, {255, 0, 0, 255}, 5, 0), W, H);
  Bytes esperado(W * H * 4, 0);
  const int izq = 5 + bm->xmin, arriba = 47 - static_cast<int>(bm->alto);
  // `lleno` and `parcial` prove the bitmap has both full and antialiased pixels, so the comparison
  // covers both.
  bool lleno = false, parcial = false;
  for (std::uint32_t r = 0; r < bm->alto; ++r) {
    for (std::uint32_t c = 0; c < bm->ancho; ++c) {
      const std::uint8_t k = bm->cobertura[r * bm->ancho + c];
      if (k == 0) continue;
      lleno |= k == 255;
      parcial |= k > 0 && k < 255;
      std::uint8_t* p = &esperado[((arriba + r) * W + izq + c) * 4];
      // Red channel set to 255 and alpha set to the coverage; green and blue stay 0.
      p[0] = 255, p[3] = k;
    }
  }
  EXPECT_TRUE(lleno);
  EXPECT_TRUE(parcial);
  EXPECT_EQ(b, esperado);
  // The H stands on the baseline: its lowest painted row is the one above row 47.
  for (std::uint32_t x = 0; x < W; ++x) EXPECT_EQ(b[(47 * W + x) * 4 + 3], 0);

  // A translucent colour over transparency: alpha scales with the colour's alpha.
  const Bytes t = rasterizar_texto(texto("H", 48, {0, 0, 255, 128}, 5, 0), W, H);
  for (std::size_t i = 0; i < t.size(); i += 4) {
    // Only fully covered pixels are checked, since there the output is exactly the colour with its
    // 128 alpha.
    if (esperado[i + 3] == 255) {
      EXPECT_EQ((std::array<std::uint8_t, 4>{t[i], t[i + 1], t[i + 2], t[i + 3]}),
                (std::array<std::uint8_t, 4>{0, 0, 255, 128}));
    }
  }
}

TEST(RasterizarTexto, SizeClamped) {
  // Sizes below the minimum render like size 4, and sizes above the maximum like 512. A NaN size
  // renders like the minimum.
  EXPECT_EQ(rasterizar_texto(texto("Ab", 2), 40, 20), rasterizar_texto(texto("Ab", 4), 40, 20));
  EXPECT_FALSE(vacio(rasterizar_texto(texto("Ab", 2), 40, 20)));
  EXPECT_EQ(rasterizar_texto(texto("A", 1000), 600, 600), rasterizar_texto(texto("A", 512), 600, 600));
  EXPECT_EQ(rasterizar_texto(texto("A", std::numeric_limits<float>::quiet_NaN()), 40, 20),
            rasterizar_texto(texto("A", 4), 40, 20));
}

TEST(RasterizarTexto, Lines) {
  const std::uint32_t W = 80, H = 200;
  // Line step at S = 48 is 3408 × 48 / 2816 = 58.09: baselines at 46.5, 104.59, 162.68 → rows
  // 47, 105, 163, which a single line anchored at y = 58 (104.5) and y = 116 (162.5) also gets.
  EXPECT_EQ(rasterizar_texto(texto("\nb"), W, H), rasterizar_texto(texto("b", 48, {255, 0, 0, 255}, 0, 58), W, H));
  EXPECT_EQ(rasterizar_texto(texto("\n\nb"), W, H),
            rasterizar_texto(texto("b", 48, {255, 0, 0, 255}, 0, 116), W, H));
  // Each line starts again at x.
  Bytes ab = rasterizar_texto(texto("a\nb", 48, {255, 0, 0, 255}, 7, 0), W, H);
  const Bytes a = rasterizar_texto(texto("a", 48, {255, 0, 0, 255}, 7, 0), W, H);
  const Bytes b = rasterizar_texto(texto("\nb", 48, {255, 0, 0, 255}, 7, 0), W, H);
  // The OR only matches because the two lines share no painted pixel, so each byte is nonzero in
  // at most one of `a` and `b`.
  for (std::size_t i = 0; i < ab.size(); ++i) ASSERT_EQ(ab[i], a[i] | b[i]) << i;
  // A trailing line feed draws nothing more.
  EXPECT_EQ(rasterizar_texto(texto("a\n"), W, H), rasterizar_texto(texto("a"), W, H));
}

TEST(RasterizarTexto, UnmappedCharactersDrawTheMissingGlyphBox) {
  const std::uint32_t W = 120, H = 60;
  const Bytes cr = rasterizar_texto(texto("a\r\n"), W, H);
  // `\r` is unmapped and draws the missing-glyph box. `\t` draws the same, which shows that the
  // `\n` after the `\r` adds nothing.
  EXPECT_NE(cr, rasterizar_texto(texto("a\n"), W, H));
  EXPECT_EQ(rasterizar_texto(texto("a\t"), W, H), cr);
  // The box advances the pen by 2800 units: at S = 28.16 that is 28 pixels.
  const Bytes caja_l = rasterizar_texto(texto("\tl", 28.16f), W, H);
  const Bytes caja = rasterizar_texto(texto("\t", 28.16f), W, H);
  const Bytes l = rasterizar_texto(texto("l", 28.16f, {255, 0, 0, 255}, 28, 0), W, H);
  for (std::size_t i = 0; i < caja_l.size(); i += 4) {
    // Only pixels the box leaves transparent are compared, so any overlap between the box and the
    // "l" is ignored.
    if (caja[i + 3] == 0) {
      ASSERT_EQ(caja_l[i + 3], l[i + 3]) << i / 4;
    }
  }
}

TEST(RasterizarTexto, ClippedAtTheCanvasEdges) {
  // Glyphs past the right and bottom edges, and "j" whose bitmap starts left of the pen at x = 0.
  const Bytes grande = rasterizar_texto(texto("jWWWWWW\nWWW", 48, {255, 0, 0, 255}, 0, 0), 200, 200);
  const Bytes chico = rasterizar_texto(texto("jWWWWWW\nWWW", 48, {255, 0, 0, 255}, 0, 0), 50, 70);
  for (std::uint32_t y = 0; y < 70; ++y) {
    for (std::uint32_t x = 0; x < 50; ++x) {
      // Every pixel of the 50 × 70 canvas matches the same spot on the 200 × 200 one, so clipping
      // behaves exactly like cropping.
      ASSERT_EQ(chico[(y * 50 + x) * 4 + 3], grande[(y * 200 + x) * 4 + 3]) << x << "," << y;
    }
  }
}

// Writes the straight-alpha image over white as a PNG for a person to look at.
void guardar_png(const char* nombre, const Bytes& rgba, std::uint32_t w, std::uint32_t h) {
  const char* env = std::getenv("VARNEL_TEST_ARTIFACTS");
  // Without the environment variable, the file goes to the system temp directory.
  const std::filesystem::path dir = env ? env : std::filesystem::temp_directory_path().string();
  std::filesystem::create_directories(dir);
  Bytes sobre_blanco(rgba.size());
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    const unsigned a = rgba[i + 3];
    // Blends each channel over white with rounding: alpha 0 gives 255, alpha 255 keeps the
    // channel, and alpha 128 on 0 gives (0 + 255 × 127 + 127) / 255 = 127.
    for (int c = 0; c < 3; ++c) sobre_blanco[i + c] = static_cast<std::uint8_t>((rgba[i + c] * a + 255 * (255 - a) + 127) / 255);
    sobre_blanco[i + 3] = 255;
  }
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = w;
  img.height = h;
  img.format = PNG_FORMAT_RGBA;
  // A row stride of 0 lets libpng derive the stride from the width and format.
  ASSERT_TRUE(png_image_write_to_file(&img, (dir / nombre).c_str(), 0, sobre_blanco.data(), 0, nullptr))
      << img.message;
}

// Straight-alpha source-over of `capa` onto `base`. Both must be the same size, since only
// `base`'s length is checked.
void sobre(Bytes& base, const Bytes& capa) {
  for (std::size_t i = 0; i < base.size(); i += 4) {
    const float a = capa[i + 3] / 255.0f, d = base[i + 3] / 255.0f, out = a + d * (1 - a);
    // A zero output alpha is skipped, which avoids dividing by zero and leaves the pixel as it
    // was.
    if (out <= 0) continue;
    for (int c = 0; c < 3; ++c) base[i + c] = static_cast<std::uint8_t>(std::lround((capa[i + c] * a + base[i + c] * d * (1 - a)) / out));
    base[i + 3] = static_cast<std::uint8_t>(std::lround(out * 255));
  }
}

TEST(RasterizarTexto, SavesASampleImage) {
  const std::uint32_t W = 480, H = 260;
  Bytes lienzo(W * H * 4, 0);
  vec::ParamsVector estrella = vec::ParamsVector::estrella(70, 70, 55, 25, 5, {240, 180, 20, 255});
  estrella.trazo = vec::Rgba{120, 60, 0, 255};
  estrella.ancho_trazo = 3;
  estrella.estilo = vec::EstiloTrazo{vec::CapTrazo::Redondo, vec::JoinTrazo::Redondo, {}};
  sobre(lienzo, varnel_ops::rasterizar_vector(estrella, W, H));
  vec::ParamsVector disco = vec::ParamsVector::elipse(200, 70, 60, 45, {0, 0, 0, 255});
  disco.gradiente = vec::Gradiente::radial(200, 70, 60, {255, 255, 255, 255}, {30, 90, 200, 255});
  sobre(lienzo, varnel_ops::rasterizar_vector(disco, W, H));
  const vec::ParamsVector cuad = vec::ParamsVector::rectangulo(290, 20, 160, 100, {200, 30, 60, 200});
  const vec::ParamsVector agujero = vec::ParamsVector::elipse(370, 70, 35, 35, {0, 0, 0, 255});
  // The rectangle is clipped by the ellipse with the `false` flag before rasterizing.
  sobre(lienzo, varnel_ops::rasterizar_vector(varnel_ops::clip_vectorial(cuad, agujero, false), W, H));
  vec::ParamsVector linea = vec::ParamsVector::linea(20, 140, 460, 140, {40, 40, 40, 255}, 4);
  // The `{12, 7}` pattern dashes the line.
  linea.estilo = vec::EstiloTrazo{vec::CapTrazo::Plano, vec::JoinTrazo::Punta, {12, 7}};
  sobre(lienzo, varnel_ops::rasterizar_vector(linea, W, H));
  sobre(lienzo, rasterizar_texto(texto("Varnel: texto de 36 px\nsegunda línea", 36, {20, 20, 120, 255}, 20, 150), W, H));
  // Text turned into vector outlines and moved to (300, 195) is drawn through the vector
  // rasterizer, beside the directly rasterized text.
  vec::ParamsVector contorno = varnel_ops::texto_a_vector("Contorno", 40, text::embedded::inter_regular());
  varnel_core::vector::trasladar(contorno, 300, 195);
  sobre(lienzo, varnel_ops::rasterizar_vector(contorno, W, H));
  // Nothing is asserted about the pixels; only the PNG write must succeed.
  guardar_png("formas_y_texto.png", lienzo, W, H);
}

}  // namespace
