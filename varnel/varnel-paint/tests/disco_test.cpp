#include <cmath>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "varnel_paint/pintura.h"

namespace vp = varnel_paint;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes lleno(std::uint32_t ancho, std::uint32_t alto, vp::Rgba c) {
  return *vp::buffer_relleno(ancho, alto, c);
}

vp::Rgba pixel(const Bytes& b, std::uint32_t ancho, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (std::size_t{y} * ancho + x) * 4;
  return {b[i], b[i + 1], b[i + 2], b[i + 3]};
}

TEST(Reciprocos, ValoresYDivisionExacta) {
  EXPECT_EQ(vp::RECIPROCOS[0], 0u);
  EXPECT_EQ(vp::RECIPROCOS[1], 4294967296u);
  EXPECT_EQ(vp::RECIPROCOS[3], 1431655766u);
  EXPECT_EQ(vp::RECIPROCOS[255], 16843010u);
  // Every sum the source-over rule can form divides exactly through the table.
  for (std::uint64_t o = 1; o < 256; ++o)
    for (std::uint64_t s = 0; s <= 255 * o; ++s)
      ASSERT_EQ((s * vp::RECIPROCOS[o]) >> 32, s / o) << "o=" << o << " s=" << s;
}

TEST(SrcOver, TablaIgualAReferenciaParaTodaAlfa) {
  // A radius-0 dab blends one pixel through the table; compare with the exact rule for every
  // source alpha and destination alpha, with extreme and middle channel values.
  const vp::Rgba colores[] = {{0, 255, 77, 0}, {255, 0, 200, 0}, {13, 128, 254, 0}};
  const vp::Rgba fondos[] = {{255, 0, 1, 0}, {0, 255, 254, 0}, {99, 128, 3, 0}};
  for (const auto& c0 : colores)
    for (const auto& f0 : fondos)
      for (int a = 0; a < 256; ++a)
        for (int d = 0; d < 256; ++d) {
          vp::Rgba c = c0, f = f0;
          c[3] = static_cast<std::uint8_t>(a);
          f[3] = static_cast<std::uint8_t>(d);
          Bytes rapido(f.begin(), f.end());
          ASSERT_TRUE(vp::estampar_disco(rapido, 1, 1, 0, 0, 0, c, false, 1.0f, std::nullopt));
          vp::mezclar_src_over_referencia(std::span<std::uint8_t, 4>(f), c);
          ASSERT_EQ(pixel(rapido, 1, 0, 0), f) << "a=" << a << " d=" << d;
        }
}

TEST(SrcOver, TramosEnBloqueIgualAReferencia) {
  // The bulk core blends runs of pixels four at a time. A row of 256 pixels covered by one hard
  // dab: destination alpha d = pixel index (and, in a second row, all opaque with channel
  // values running 0..255), for every colour alpha.
  const std::uint32_t w = 256;
  for (int a = 0; a < 256; ++a)
    for (const vp::Rgba c0 : {vp::Rgba{0, 255, 77, 0}, vp::Rgba{255, 0, 200, 0}, vp::Rgba{13, 128, 254, 0}}) {
      vp::Rgba c = c0;
      c[3] = static_cast<std::uint8_t>(a);
      Bytes fila(w * 2 * 4);
      for (std::uint32_t x = 0; x < w; ++x) {
        const auto v = static_cast<std::uint8_t>(x);
        const std::uint8_t pixel_a[4] = {static_cast<std::uint8_t>(255 - v), v, static_cast<std::uint8_t>(v * 7), v};
        const std::uint8_t pixel_b[4] = {v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(v * 13), 255};
        std::copy_n(pixel_a, 4, fila.begin() + x * 4);
        std::copy_n(pixel_b, 4, fila.begin() + (w + x) * 4);
      }
      Bytes esperado = fila;
      for (std::size_t i = 0; i < esperado.size(); i += 4)
        vp::mezclar_src_over_referencia(std::span<std::uint8_t, 4>(esperado.data() + i, 4), c);
      ASSERT_TRUE(vp::estampar_disco(fila, w, 2, 128, 0, 400, c, false, 1.0f, std::nullopt));
      ASSERT_EQ(fila, esperado) << "a=" << a;
    }
}

TEST(SrcOver, CasosDeBorde) {
  struct Caso {
    vp::Rgba fondo, color, esperado;
  };
  const std::vector<Caso> casos = {
      {{9, 9, 9, 0}, {200, 100, 50, 128}, {200, 100, 50, 128}},    // over transparent: exact colour
      {{0, 0, 0, 255}, {200, 100, 50, 128}, {100, 50, 25, 255}},   // over opaque: alpha stays 255
      {{1, 2, 3, 4}, {200, 100, 50, 0}, {1, 2, 3, 4}},             // alpha 0 leaves the pixel
      {{1, 2, 3, 4}, {200, 100, 50, 255}, {200, 100, 50, 255}},    // alpha 255 replaces it
  };
  for (const auto& caso : casos) {
    vp::Rgba p = caso.fondo;
    vp::mezclar_src_over_referencia(std::span<std::uint8_t, 4>(p), caso.color);
    EXPECT_EQ(p, caso.esperado);
  }
}

// Edge cases of the dab, held against both forms.
TEST(Disco, BordesDeRadioYDureza) {
  const vp::Rgba fondo{10, 20, 30, 255};
  const vp::Rgba rojo{255, 0, 0, 255};
  for (auto estampa : {&vp::estampar_disco, &vp::estampar_disco_referencia}) {
    SCOPED_TRACE(estampa == &vp::estampar_disco ? "span" : "referencia");
    // Radius 0 changes exactly the centre; radius -1 changes nothing.
    Bytes b = lleno(9, 9, fondo);
    ASSERT_TRUE(estampa(b, 9, 9, 4, 4, 0, rojo, false, 1.0f, std::nullopt));
    for (std::uint32_t y = 0; y < 9; ++y)
      for (std::uint32_t x = 0; x < 9; ++x)
        EXPECT_EQ(pixel(b, 9, x, y), (x == 4 && y == 4) ? rojo : fondo);
    Bytes c = lleno(9, 9, fondo);
    ASSERT_TRUE(estampa(c, 9, 9, 4, 4, -1, rojo, false, 1.0f, std::nullopt));
    EXPECT_EQ(c, lleno(9, 9, fondo));

    // A hard opaque dab covers exactly dx^2 + dy^2 <= r^2.
    Bytes d = lleno(21, 21, fondo);
    ASSERT_TRUE(estampa(d, 21, 21, 10, 10, 7, rojo, false, 1.0f, std::nullopt));
    for (int y = 0; y < 21; ++y)
      for (int x = 0; x < 21; ++x) {
        const int dx = x - 10, dy = y - 10;
        EXPECT_EQ(pixel(d, 21, x, y), dx * dx + dy * dy <= 49 ? rojo : fondo) << x << "," << y;
      }
    EXPECT_EQ(pixel(d, 21, 17, 10), rojo);
    EXPECT_EQ(pixel(d, 21, 17, 11), fondo);

    // Soft with hardness 0: centre coverage 1, elsewhere (r - dist) / r, the rim skipped.
    Bytes s(21 * 21 * 4, 0);
    ASSERT_TRUE(estampa(s, 21, 21, 10, 10, 5, {0, 0, 0, 200}, false, 0.0f, std::nullopt));
    for (int y = 0; y < 21; ++y)
      for (int x = 0; x < 21; ++x) {
        const int dx = x - 10, dy = y - 10;
        const float dist = std::sqrt(static_cast<float>(dx * dx + dy * dy));
        std::uint8_t esperado = 0;
        if (dx * dx + dy * dy <= 25 && dist < 5.0f)
          esperado = static_cast<std::uint8_t>(std::round((5.0f - dist) / 5.0f * 200.0f));
        EXPECT_EQ(pixel(s, 21, x, y)[3], esperado) << x << "," << y;
      }
    EXPECT_EQ(pixel(s, 21, 10, 10)[3], 200);
    EXPECT_EQ(pixel(s, 21, 15, 10)[3], 0);  // dist == r

    // A hard eraser keeps colour bytes and clears alpha inside the disc, whatever the colour.
    Bytes e = lleno(11, 11, {7, 8, 9, 200});
    ASSERT_TRUE(estampa(e, 11, 11, 5, 5, 3, {0, 0, 0, 0}, true, 1.0f, std::nullopt));
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 11; ++x) {
        const int dx = x - 5, dy = y - 5;
        const vp::Rgba esperado{7, 8, 9, static_cast<std::uint8_t>(dx * dx + dy * dy <= 9 ? 0 : 200)};
        EXPECT_EQ(pixel(e, 11, x, y), esperado);
      }

    // A colour of alpha 0 paints nothing.
    Bytes t = lleno(11, 11, fondo);
    ASSERT_TRUE(estampa(t, 11, 11, 5, 5, 4, {255, 255, 255, 0}, false, 0.3f, std::nullopt));
    EXPECT_EQ(t, lleno(11, 11, fondo));

    // The clip: x0 and y0 as given, x1 and y1 clamped; an empty clip does nothing.
    Bytes k = lleno(9, 9, fondo);
    ASSERT_TRUE(estampa(k, 9, 9, 4, 4, 9, rojo, false, 1.0f, vp::Rectangulo{3, 2, 100, 4}));
    for (std::uint32_t y = 0; y < 9; ++y)
      for (std::uint32_t x = 0; x < 9; ++x)
        EXPECT_EQ(pixel(k, 9, x, y), (x >= 3 && y >= 2 && y < 4) ? rojo : fondo);
    Bytes v = lleno(9, 9, fondo);
    ASSERT_TRUE(estampa(v, 9, 9, 4, 4, 9, rojo, false, 1.0f, vp::Rectangulo{12, 0, 100, 9}));
    EXPECT_EQ(v, lleno(9, 9, fondo));
  }
}

struct CasoDisco {
  std::uint32_t ancho, alto;
  std::int32_t cx, cy, radio;
  vp::Rgba color;
  bool borrar;
  float dureza;
  vp::Recorte recorte;
};

CasoDisco caso_al_azar(std::mt19937& azar) {
  auto entre = [&](std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(azar);
  };
  CasoDisco c;
  c.ancho = static_cast<std::uint32_t>(entre(1, 40));
  c.alto = static_cast<std::uint32_t>(entre(1, 40));
  static const std::int32_t grandes[] = {0, 1, 2, 3, 50, 255, 1000, 4095, 4096};
  switch (entre(0, 3)) {
    case 0: c.radio = static_cast<std::int32_t>(entre(-2, 6)); break;
    case 1: c.radio = static_cast<std::int32_t>(entre(0, 30)); break;
    case 2: c.radio = grandes[entre(0, 8)]; break;
    default: c.radio = static_cast<std::int32_t>(entre(0, 4096)); break;
  }
  // Centres near the buffer, or far enough that only the rim of a big dab crosses it.
  const std::int64_t r = std::max(c.radio, 0);
  if (entre(0, 2) == 0) {
    c.cx = static_cast<std::int32_t>(entre(-r - 3, c.ancho + r + 3));
    c.cy = static_cast<std::int32_t>(entre(-r - 3, c.alto + r + 3));
  } else {
    c.cx = static_cast<std::int32_t>(entre(-5, c.ancho + 5));
    c.cy = static_cast<std::int32_t>(entre(-5, c.alto + 5));
  }
  static const std::uint8_t alfas[] = {0, 1, 128, 254, 255};
  c.color = {static_cast<std::uint8_t>(entre(0, 255)), static_cast<std::uint8_t>(entre(0, 255)),
             static_cast<std::uint8_t>(entre(0, 255)),
             entre(0, 1) ? alfas[entre(0, 4)] : static_cast<std::uint8_t>(entre(0, 255))};
  c.borrar = entre(0, 3) == 0;
  static const float durezas[] = {std::numeric_limits<float>::quiet_NaN(), 0.0f, -0.0f, 1.0f,
                                  0.5f, 0.999f, 1.5f, -0.25f,
                                  std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity()};
  c.dureza = entre(0, 1) ? durezas[entre(0, 9)]
                         : std::uniform_real_distribution<float>(0.0f, 1.0f)(azar);
  switch (entre(0, 3)) {
    case 0: c.recorte = std::nullopt; break;
    case 1: {  // partial, possibly past the edges
      const auto x0 = static_cast<std::uint32_t>(entre(0, c.ancho));
      const auto y0 = static_cast<std::uint32_t>(entre(0, c.alto));
      c.recorte = vp::Rectangulo{x0, y0, static_cast<std::uint32_t>(entre(x0, c.ancho + 5)),
                                 static_cast<std::uint32_t>(entre(y0, c.alto + 5))};
      break;
    }
    case 2: {  // empty or inverted
      const auto x0 = static_cast<std::uint32_t>(entre(0, 50));
      c.recorte = vp::Rectangulo{x0, 0, static_cast<std::uint32_t>(entre(0, x0)), c.alto};
      break;
    }
    default:
      c.recorte = vp::Rectangulo{0, 0, std::numeric_limits<std::uint32_t>::max(),
                                 std::numeric_limits<std::uint32_t>::max()};
      break;
  }
  return c;
}

TEST(Disco, SpanIgualAReferenciaEnBarridoSembrado) {
  std::mt19937 azar(20261214);
  int cambiados = 0;
  for (int n = 0; n < 12000; ++n) {
    const CasoDisco c = caso_al_azar(azar);
    // Random pixels, or opaque or transparent ones (the blends' special cases).
    Bytes inicio(std::size_t{c.ancho} * c.alto * 4);
    for (auto& b : inicio) b = static_cast<std::uint8_t>(azar());
    const int fondo = n % 3;
    for (std::size_t i = 3; fondo != 0 && i < inicio.size(); i += 4) inicio[i] = fondo == 1 ? 255 : 0;
    Bytes span = inicio, ref = inicio;
    ASSERT_TRUE(vp::estampar_disco(span, c.ancho, c.alto, c.cx, c.cy, c.radio, c.color, c.borrar,
                                   c.dureza, c.recorte));
    ASSERT_TRUE(vp::estampar_disco_referencia(ref, c.ancho, c.alto, c.cx, c.cy, c.radio, c.color,
                                              c.borrar, c.dureza, c.recorte));
    cambiados += span != inicio;
    ASSERT_EQ(span, ref) << "caso " << n << ": " << c.ancho << "x" << c.alto << " centro (" << c.cx
                         << "," << c.cy << ") radio " << c.radio << " alfa " << int(c.color[3])
                         << " borrar " << c.borrar << " dureza " << c.dureza;
  }
  EXPECT_GT(cambiados, 4000);  // the sweep exercises painting, not only no-ops
}

TEST(Disco, SliceCortoEsErrorSinEscribir) {
  for (auto estampa : {&vp::estampar_disco, &vp::estampar_disco_referencia}) {
    Bytes b(4 * 4 * 4 - 1, 5);
    const auto r = estampa(b, 4, 4, 1, 1, 3, {1, 2, 3, 255}, false, 1.0f, std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), (vp::Error{vp::Error::Tipo::LargoCorto, 64, 63}));
    EXPECT_EQ(b, Bytes(63, 5));
    // Dimensions whose byte count overflows 64 bits.
    const auto h = estampa(b, 0xffffffffu, 0xffffffffu, 0, 0, 1, {}, true, 1.0f, std::nullopt);
    ASSERT_FALSE(h);
    EXPECT_EQ(h.error().tipo, vp::Error::Tipo::TamanoExcesivo);
  }
  EXPECT_EQ((vp::Error{vp::Error::Tipo::LargoCorto, 64, 63}).texto(),
            "buffer más corto que sus dimensiones: se esperaban 64 bytes y hay 63");
}

TEST(Disco, RadiosYCentrosExtremosNoSalenDelBuffer) {
  const std::int32_t mn = std::numeric_limits<std::int32_t>::min();
  const std::int32_t mx = std::numeric_limits<std::int32_t>::max();
  struct Caso {
    std::int32_t cx, cy, radio;
    bool cambia;
  };
  const std::vector<Caso> casos = {
      {mn, mn, mx, false}, {mx, mx, mx, false}, {0, 0, mx, true},
      {mn, 0, 5, false},   {4, 4, mn, false},   {mx, 0, 0, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << c.cx << "," << c.cy << " r " << c.radio);
    for (bool borrar : {false, true}) {
      Bytes b = lleno(8, 8, {1, 2, 3, 200});
      ASSERT_TRUE(vp::estampar_disco(b, 8, 8, c.cx, c.cy, c.radio, {9, 9, 9, 255}, borrar, 0.5f,
                                     std::nullopt));
      EXPECT_EQ(b != lleno(8, 8, {1, 2, 3, 200}), c.cambia);
    }
  }
}

// The dabs of a stroke, placed one by one the way the stroke defines them.
void trazo_a_mano(Bytes& b, std::uint32_t w, std::uint32_t h, std::int32_t x0, std::int32_t y0,
                  std::int32_t x1, std::int32_t y1, std::int32_t radio, vp::Rgba color,
                  float dureza, vp::Recorte recorte) {
  const std::int64_t ex = std::int64_t{x1} - x0, ey = std::int64_t{y1} - y0;
  std::int64_t n = std::max(std::abs(ex), std::abs(ey));
  if (n <= 1) n = 1;
  for (std::int64_t i = 0; i <= n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    const auto cx = static_cast<std::int32_t>(x0 + std::lround(t * static_cast<float>(ex)));
    const auto cy = static_cast<std::int32_t>(y0 + std::lround(t * static_cast<float>(ey)));
    ASSERT_TRUE(vp::estampar_disco(b, w, h, cx, cy, radio, color, false, dureza, recorte));
  }
}

TEST(Trazo, DabsComoSeDefinen) {
  const vp::Rgba translucido{255, 255, 255, 100};
  // Coinciding ends stamp twice; a one-pixel segment stamps each end once.
  Bytes a(10 * 10 * 4, 0), b(10 * 10 * 4, 0);
  ASSERT_TRUE(vp::trazar_linea_pincel(a, 10, 10, 5, 5, 5, 5, 0, translucido, false, 1.0f, std::nullopt));
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(vp::estampar_disco(b, 10, 10, 5, 5, 0, translucido, false, 1.0f, std::nullopt));
  EXPECT_EQ(a, b);
  EXPECT_EQ(pixel(a, 10, 5, 5)[3], 100 + 100 * 155 / 255);

  // (0, 0) to (10, 3): 11 dabs, one per column, rows rounded half away from zero.
  Bytes c(12 * 5 * 4, 0);
  ASSERT_TRUE(vp::trazar_linea_pincel(c, 12, 5, 0, 0, 10, 3, 0, translucido, false, 1.0f, std::nullopt));
  const int filas[11] = {0, 0, 1, 1, 1, 2, 2, 2, 2, 3, 3};
  for (int x = 0; x < 12; ++x)
    for (int y = 0; y < 5; ++y)
      EXPECT_EQ(pixel(c, 12, x, y)[3], (x <= 10 && filas[x] == y) ? 100 : 0) << x << "," << y;

  // Seeded strokes, many of them mostly off the canvas: only dabs that cannot reach the clip are
  // skipped, so the result equals placing every dab.
  std::mt19937 azar(7);
  auto entre = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(azar); };
  for (int n = 0; n < 300; ++n) {
    const std::uint32_t w = entre(1, 20), h = entre(1, 20);
    const int x0 = entre(-300, 300), y0 = entre(-300, 300), x1 = entre(-300, 300), y1 = entre(-300, 300);
    const int radio = entre(-1, 6);
    const float dureza = entre(0, 1) ? 1.0f : 0.4f;
    const vp::Recorte recorte = entre(0, 1) ? vp::Recorte{} : vp::Rectangulo{2, 1, 9, 7};
    Bytes rapido(std::size_t{w} * h * 4, 0), plano(std::size_t{w} * h * 4, 0);
    ASSERT_TRUE(vp::trazar_linea_pincel(rapido, w, h, x0, y0, x1, y1, radio, translucido, false, dureza, recorte));
    trazo_a_mano(plano, w, h, x0, y0, x1, y1, radio, translucido, dureza, recorte);
    ASSERT_EQ(rapido, plano) << n;
  }

  // The widest possible segments end quickly and touch only rows within the radius. (At this
  // length t = i / n in f32 moves the dabs hundreds of pixels apart.)
  const std::int32_t mn = std::numeric_limits<std::int32_t>::min();
  const std::int32_t mx = std::numeric_limits<std::int32_t>::max();
  Bytes d(8 * 8 * 4, 0);
  ASSERT_TRUE(vp::trazar_linea_pincel(d, 8, 8, mn, 3, mx, 3, 1, {1, 1, 1, 255}, false, 1.0f, std::nullopt));
  ASSERT_TRUE(vp::trazar_linea_pincel(d, 8, 8, -3, 3, mx, 3, 1, {1, 1, 1, 255}, false, 1.0f, std::nullopt));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(pixel(d, 8, x, y)[3], (y >= 2 && y <= 4) ? 255 : 0);
  Bytes e(8 * 8 * 4, 0);
  ASSERT_TRUE(vp::trazar_linea_pincel(e, 8, 8, mn, mn, mx, mx, 2, {1, 1, 1, 255}, true, 0.5f, std::nullopt));
  EXPECT_FALSE(vp::trazar_linea_pincel(e, 8, 9, 0, 0, 1, 1, 2, {}, false, 1.0f, std::nullopt));
}

}  // namespace
