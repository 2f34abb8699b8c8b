/*
 * Checks the selection helpers: the mode chosen from two flags and its label suffix, rectangle
 * masks clamped to the canvas, combining masks per mode, measuring a mask's bounding box and
 * count, and clearing, filling, overlaying, inverting and applying single-channel coverage masks
 * to RGBA buffers. Each test feeds small hand-built buffers and compares exact bytes, with the
 * rounding shown in comments.
 */
#include "varnel_ops/seleccion.h"

#include <gtest/gtest.h>

namespace {

using varnel_ops::Bytes;
using varnel_ops::ModoSeleccion;
using varnel_ops::Rectangulo;

TEST(Seleccion, ModosYSufijos) {
  // The first flag alone gives `Restar` and the second alone gives `Sumar`. Both together give
  // `Intersecar`.
  EXPECT_EQ(varnel_ops::modo_de_teclas(false, false), ModoSeleccion::Reemplazar);
  EXPECT_EQ(varnel_ops::modo_de_teclas(false, true), ModoSeleccion::Sumar);
  EXPECT_EQ(varnel_ops::modo_de_teclas(true, false), ModoSeleccion::Restar);
  EXPECT_EQ(varnel_ops::modo_de_teclas(true, true), ModoSeleccion::Intersecar);
  EXPECT_EQ(varnel_ops::sufijo_modo(ModoSeleccion::Reemplazar), "");
  EXPECT_EQ(varnel_ops::sufijo_modo(ModoSeleccion::Sumar), " (+)");
  EXPECT_EQ(varnel_ops::sufijo_modo(ModoSeleccion::Restar), " (−)");
  EXPECT_EQ(varnel_ops::sufijo_modo(ModoSeleccion::Intersecar), " (∩)");
}

TEST(Seleccion, CoberturaDeRectanguloSeRecortaAlLienzo) {
  // Corners past the canvas are clamped; an inverted or off-canvas rectangle covers nothing.
  EXPECT_EQ(varnel_ops::mascara_de_rect({1, 1, 9, 9}, 3, 2), (Bytes{0, 0, 0, 0, 255, 255}));
  EXPECT_EQ(varnel_ops::mascara_de_rect({3, 0, 9, 9}, 3, 2), Bytes(6, 0));
  EXPECT_EQ(varnel_ops::mascara_de_rect({2, 1, 1, 2}, 3, 2), Bytes(6, 0));
  EXPECT_TRUE(varnel_ops::rect_usable({1, 1, 9, 9}, 3, 2));
  // A start at or past the width (x0 = 3) or the height (y0 = 2) is unusable.
  EXPECT_FALSE(varnel_ops::rect_usable({3, 0, 9, 9}, 3, 2));
  EXPECT_FALSE(varnel_ops::rect_usable({0, 2, 9, 9}, 3, 2));
  EXPECT_EQ(varnel_ops::recortar_a_lienzo({1, 1, 9, 9}, 3, 2), (Rectangulo{1, 1, 3, 2}));
}

TEST(Seleccion, CombinacionPorModo) {
  const Bytes a = {0, 100, 255, 255};
  const Bytes b = {255, 50, 0, 128};
  EXPECT_EQ(varnel_ops::combinar_seleccion(a, b, ModoSeleccion::Reemplazar, 2, 2), b);
  // `Sumar` takes the per-byte maximum and `Intersecar` the per-byte minimum.
  EXPECT_EQ(varnel_ops::combinar_seleccion(a, b, ModoSeleccion::Sumar, 2, 2), (Bytes{255, 100, 255, 255}));
  EXPECT_EQ(varnel_ops::combinar_seleccion(a, b, ModoSeleccion::Intersecar, 2, 2), (Bytes{0, 50, 0, 128}));
  // (a (255 − b) + 127) / 255.
  EXPECT_EQ(varnel_ops::combinar_seleccion(a, b, ModoSeleccion::Restar, 2, 2), (Bytes{0, 80, 255, 127}));
  // No current coverage: an all-zero mask, so adding equals the new mask.
  EXPECT_EQ(varnel_ops::combinar_seleccion(std::nullopt, b, ModoSeleccion::Sumar, 2, 2), b);
  EXPECT_EQ(varnel_ops::combinar_seleccion(std::nullopt, b, ModoSeleccion::Intersecar, 2, 2), Bytes(4, 0));
}

TEST(Seleccion, MedidaCajaYCuenta) {
  Bytes m(5 * 4, 0);
  // Marks (3, 1) and (1, 3). Any nonzero value counts, even 1.
  m[1 * 5 + 3] = 1;
  m[3 * 5 + 1] = 200;
  const auto medida = varnel_ops::medir_mascara(m, 5, 4);
  EXPECT_EQ(medida.cuenta, 2u);
  // The box spans x 1..3 and y 1..3, with exclusive ends at 4.
  EXPECT_EQ(medida.caja, (Rectangulo{1, 1, 4, 4}));
  // An all-zero mask and a zero-sized one both measure as the default `Medida`.
  EXPECT_EQ(varnel_ops::medir_mascara(Bytes(20, 0), 5, 4), varnel_ops::Medida{});
  EXPECT_EQ(varnel_ops::medir_mascara(Bytes{}, 0, 0), varnel_ops::Medida{});
}

TEST(Seleccion, LimpiarYRellenarPorCobertura) {
  const Bytes px = {10, 20, 30, 200, 10, 20, 30, 200, 10, 20, 30, 0};
  const Bytes cob = {255, 128, 255};
  const auto [limpio, n] = varnel_ops::limpiar_por_cobertura(px, cob);
  // 200 × 127 / 255 = 99.6 → 99; the transparent pixel does not count as changed.
  EXPECT_EQ(limpio, (Bytes{10, 20, 30, 0, 10, 20, 30, 99, 10, 20, 30, 0}));
  // Only pixels whose alpha actually changed are counted.
  EXPECT_EQ(n, 2u);

  const varnel_ops::Rgba c = {200, 100, 0, 255};
  const auto [lleno, m] = varnel_ops::rellenar_por_cobertura(px, Bytes{0, 128, 255}, c);
  // Coverage 128 mixes about half of the colour into every channel, alpha included.
  EXPECT_EQ(lleno, (Bytes{10, 20, 30, 200, (128 * 200 + 127 * 10) / 255, (128 * 100 + 127 * 20) / 255,
                          (127 * 30) / 255, (128 * 255 + 127 * 200) / 255, 200, 100, 0, 255}));
  // The pixel with coverage 0 is untouched and not counted.
  EXPECT_EQ(m, 2u);
  // A coverage shorter than the buffer stops at its end.
  EXPECT_EQ(varnel_ops::limpiar_por_cobertura(px, Bytes{255}).first[7], 200);
}

TEST(Seleccion, OverlayEtiquetasMascaras) {
  // Coverage of 127 or less gives a transparent overlay pixel; 128 gives the tint {40, 180, 255,
  // 90}.
  EXPECT_EQ(varnel_ops::overlay_de_mascara(Bytes{127, 128}), (Bytes{0, 0, 0, 0, 40, 180, 255, 90}));
  EXPECT_EQ(varnel_ops::etiqueta_color_activo(std::nullopt), "gris");
  // The label is the uppercase hex of red, green and blue; the colour's alpha is left out.
  EXPECT_EQ(varnel_ops::etiqueta_color_activo(varnel_ops::Rgba{0x0a, 0xbc, 0xff, 3}), "#0ABCFF");
  // Each byte becomes 255 − v.
  EXPECT_EQ(varnel_ops::invertir_mascara(Bytes{0, 55, 255}), (Bytes{255, 200, 0}));
  // A grey mask of 128 turns alpha 200 into 100, colour untouched.
  EXPECT_EQ(varnel_ops::aplicar_mascara_a_alfa(Bytes{1, 2, 3, 200, 4, 5, 6, 200}, Bytes{128, 0}),
            (Bytes{1, 2, 3, 100, 4, 5, 6, 0}));
}

}  // namespace
