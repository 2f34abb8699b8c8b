// The blend's row kernels, written once over a vector of kAncho float lanes and
// built by each translation unit that includes this file (inside a namespace
// of its own) for its own vector width. Every formula performs the same float
// operations in the same order as the reference (fusion_referencia.cpp); a
// branch becomes a select, so a lane computes exactly the scalar steps. Work
// is skipped only where IEEE arithmetic makes the result known: a Normal step
// of opaque source pixels gives the source, one of transparent pixels over an
// opaque destination leaves it, and a select branch no lane takes is not
// computed.
//
// The including file defines, before including it:
//   V, Vi            kAncho floats and kAncho 32-bit integers (GCC vectors);
//   kAncho           the lane count;
//   raiz(V)          the IEEE square root of every lane;
//   menor / mayor    the processor's minimum and maximum, a < b ? a : b and
//                    a > b ? a : b lane by lane (b when unordered or both zero);
//   pixeles / guardar_pixeles  kAncho interleaved RGBA float pixels to and from planes;
//   canales8         kAncho RGBA8 pixels as four planes of integers 0..255;
//   bytes8           kAncho bytes as integers;
//   todos / alguno   whether every / some lane of a comparison holds;
//   empaquetar       four vectors of integers 0..255 to 4 * kAncho bytes in order.
// V4 and raiz(V4) (four lanes) serve the pixels left over at the end of a row.

using M = ModoFusion;

template <class T>
VARNEL_EN_LINEA T lleno(float x) {
  if constexpr (std::is_same_v<T, float>) {
    return x;
  } else {
    T v;
    for (std::size_t i = 0; i < sizeof(T) / sizeof(float); ++i) v[i] = x;
    return v;
  }
}
template <class C, class T>
VARNEL_EN_LINEA T sel(C c, T a, T b) {
  return c ? a : b;
}
VARNEL_EN_LINEA float raiz(float x) { return std::sqrt(x); }
template <class T>
VARNEL_EN_LINEA T absoluto(T x) {
  if constexpr (std::is_same_v<T, float>) {
    return std::fabs(x);
  } else {
    using I = decltype(x < x);
    return reinterpret_cast<T>(reinterpret_cast<I>(x) & 0x7FFFFFFF);
  }
}
// Whether the lanes that take a select's first branch exist (scalar: the test itself).
VARNEL_EN_LINEA bool alguno(bool c) { return c; }
VARNEL_EN_LINEA bool todos(bool c) { return c; }

VARNEL_EN_LINEA float menor(float a, float b) { return a < b ? a : b; }
VARNEL_EN_LINEA float mayor(float a, float b) { return a > b ? a : b; }

// x < 0 ? 0 : (x > 1 ? 1 : x), NaN and -0 kept, in two instructions: the
// inner minimum is 1 < x ? 1 : x, and 0 > y ? 0 : y on it is 0 exactly where x < 0.
template <class T>
VARNEL_EN_LINEA T clamp01(T x) {
  return mayor(lleno<T>(0.0f), menor(lleno<T>(1.0f), x));
}
template <class T>
VARNEL_EN_LINEA T maximo(T a, T b) {  // std::max(a, b): a < b ? b : a
  return mayor(b, a);
}
template <class T>
VARNEL_EN_LINEA T minimo(T a, T b) {  // std::min(a, b): b < a ? b : a
  return menor(b, a);
}

// Soft light: below one half d - ((1 - 2s) * d) * (1 - d), above
// d + (2s - 1) * (g - d) with g the cubic ((16d - 12)d + 4)d where d <= 1/4
// and sqrt(d) elsewhere (NaN included); each lane forms its own product and
// sum, then one clamp. 1 - d and g - d are one subtraction from a chosen first
// operand. The cubic costs less than a test that could skip it; the root is
// taken only when `raices` says some lane may need it.
template <class T>
VARNEL_EN_LINEA auto sin_raiz_luz_suave(T s, T d) {  // the lanes that need no root
  return s <= lleno<T>(0.5f) || d <= lleno<T>(0.25f);
}
template <class T>
VARNEL_EN_LINEA T luz_suave(T s, T d, bool raices) {
  const T uno = lleno<T>(1.0f), dos = lleno<T>(2.0f);
  const auto abajo = s <= lleno<T>(0.5f);
  T g = ((lleno<T>(16.0f) * d - lleno<T>(12.0f)) * d + lleno<T>(4.0f)) * d;
  if (raices) g = sel(d <= lleno<T>(0.25f), g, raiz(d));
  const T p = sel(abajo, (uno - dos * s) * d, dos * s - uno) * (sel(abajo, uno, g) - d);
  return clamp01(sel(abajo, d - p, d + p));
}

// A separable mode on one channel (T = float) or on every lane at once.
template <M modo, class T>
VARNEL_EN_LINEA T canal(T s, T d) {
  const T uno = lleno<T>(1.0f), dos = lleno<T>(2.0f), cero = lleno<T>(0.0f), medio = lleno<T>(0.5f);
  const T eps = lleno<T>(kEps), uno_menos_eps = lleno<T>(1.0f - kEps);
  if constexpr (modo == M::Normal) {
    return s;
  } else if constexpr (modo == M::Multiplicar) {
    return s * d;
  } else if constexpr (modo == M::Pantalla) {
    return uno - (uno - s) * (uno - d);
  } else if constexpr (modo == M::Superponer) {
    const T bajo = dos * s * d;
    const T alto = uno - dos * (uno - s) * (uno - d);
    return sel(d < medio, bajo, alto);
  } else if constexpr (modo == M::Aclarar) {
    return maximo(s, d);
  } else if constexpr (modo == M::Oscurecer) {
    return minimo(s, d);
  } else if constexpr (modo == M::Diferencia) {
    return absoluto(s - d);
  } else if constexpr (modo == M::Aditivo) {
    return clamp01(s + d);
  } else if constexpr (modo == M::SubExpQuemado) {
    const auto negro = s <= eps;
    if (todos(negro)) return cero;
    const T v = clamp01(uno - (uno - d) / s);
    return sel(negro, cero, v);
  } else if constexpr (modo == M::SubLinealQuemado) {
    return clamp01(s + d - uno);
  } else if constexpr (modo == M::SobreExpAclarado) {
    const auto blanco = s >= uno_menos_eps;
    if (todos(blanco)) return uno;
    const T v = clamp01(d / (uno - s));
    return sel(blanco, uno, v);
  } else if constexpr (modo == M::LuzFuerte) {
    const T bajo = dos * s * d;
    const T alto = uno - dos * (uno - s) * (uno - d);
    return sel(s < medio, bajo, alto);
  } else if constexpr (modo == M::LuzSuave) {
    return luz_suave(s, d, !todos(sin_raiz_luz_suave(s, d)));
  } else if constexpr (modo == M::LuzViva) {
    // Each lane needs one of the two quotients, (1 - d) / 2s below one half and
    // d / (1 - (2s - 1)) above: one division of the chosen operands.
    const auto abajo = s < medio;
    const T t0 = dos * s;
    const T t1 = dos * s - uno;
    const T q = sel(abajo, uno - d, d) / sel(abajo, t0, uno - t1);
    const T v = clamp01(sel(abajo, uno - q, q));
    return sel(abajo, sel(t0 <= eps, cero, v), sel(t1 >= uno_menos_eps, uno, v));
  } else if constexpr (modo == M::LuzLineal) {
    return clamp01(d + dos * s - uno);
  } else if constexpr (modo == M::LuzPunto) {
    const T bajo = minimo(d, dos * s);
    const T alto = maximo(d, dos * s - uno);
    return sel(s < medio, bajo, alto);
  } else if constexpr (modo == M::MezclaDura) {
    return sel(s + d >= uno, uno, cero);
  } else if constexpr (modo == M::Exclusion) {
    return clamp01(s + d - dos * s * d);
  } else if constexpr (modo == M::Resta) {
    return clamp01(d - s);
  } else if constexpr (modo == M::Division) {
    const auto negro = s <= eps;
    if (todos(negro)) return uno;
    const T v = clamp01(d / s);
    return sel(negro, uno, v);
  }
}

// A separable mode on the three colour planes. Soft light asks once whether
// any lane of any plane needs its square root.
template <M modo>
VARNEL_EN_LINEA void canales(V sr, V sg, V sb, V dr, V dg, V db, V& br, V& bg, V& bb) {
  if constexpr (modo == M::LuzSuave) {
    const bool raices =
        !todos(sin_raiz_luz_suave(sr, dr) & sin_raiz_luz_suave(sg, dg) & sin_raiz_luz_suave(sb, db));
    br = luz_suave(sr, dr, raices), bg = luz_suave(sg, dg, raices), bb = luz_suave(sb, db, raices);
  } else {
    br = canal<modo>(sr, dr), bg = canal<modo>(sg, dg), bb = canal<modo>(sb, db);
  }
}

// byte / 255 for every byte value: the same floats as dividing, without a division.
constexpr std::array<float, 256> kUnidad = [] {
  std::array<float, 256> t{};
  for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<float>(i) / 255.0f;
  return t;
}();

// byte / 255 on every lane without a division: a product by the rounded
// reciprocal, then one correction step. For the 256 byte values it gives the
// correctly rounded quotient, the very floats of kUnidad (a test checks all of them).
VARNEL_EN_LINEA V unidad(Vi x) {
  const V f = __builtin_convertvector(x, V);
  const V c = lleno<V>(1.0f / 255.0f);
  const V q = f * c;
  const V r = f - q * lleno<V>(255.0f);
  return q + r * c;
}

VARNEL_EN_LINEA void planos(const std::uint8_t* p, V& r, V& g, V& b, V& a) {
  Vi ri, gi, bi, ai;
  canales8(p, ri, gi, bi, ai);
  r = unidad(ri), g = unidad(gi), b = unidad(bi), a = unidad(ai);
}
VARNEL_EN_LINEA void planos(const float* p, V& r, V& g, V& b, V& a) { pixeles(p, r, g, b, a); }

VARNEL_EN_LINEA V4 cargar4(const float* p) {
  V4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
VARNEL_EN_LINEA void guardar4(float* p, V4 v) { std::memcpy(p, &v, sizeof v); }
VARNEL_EN_LINEA V cargar(const float* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
VARNEL_EN_LINEA void guardar(float* p, V v) { std::memcpy(p, &v, sizeof v); }

VARNEL_EN_LINEA V4 pixel_fuente(const std::uint8_t* p) {
  return V4{kUnidad[p[0]], kUnidad[p[1]], kUnidad[p[2]], kUnidad[p[3]]};
}
VARNEL_EN_LINEA V4 pixel_fuente(const float* p) { return cargar4(p); }

// The straight-alpha mix of a blended colour B onto the accumulator d:
// (B * a + (d * da) * (1 - a)) / oa where oa > EPS, else 0. The division is
// always done: skipping it where every lane has oa exactly 1 costs more in
// mispredicted branches than the pipelined divisions it saves.
struct Mezcla {
  V a, da, oa, resto;
  [[gnu::always_inline]] Mezcla(V a_, V da_) : a(a_), da(da_) {
    oa = (lleno<V>(1.0f) - a) * da + a;
    resto = lleno<V>(1.0f) - a;
  }
  [[gnu::always_inline]] V operator()(V b, V d) const {
    const V n = b * a + (d * da) * resto;
    return sel(oa > lleno<V>(kEps), n / oa, lleno<V>(0.0f));
  }
};

// kAncho pixels per step with the channels as planes (every lane useful), then
// the remaining pixels one at a time; both compute the reference's steps.
// The layer's effective alpha, sa * op * m * c in that order; an absent mask
// or clip is a factor of exactly 1 and is left out.
VARNEL_EN_LINEA V alfa(const nucleo::Fila& f, std::uint32_t i, V sa, V opv) {
  V a = sa * opv;
  if (f.con_mascara) a = a * unidad(bytes8(f.mascara + i));
  if (f.con_clip) a = a * cargar(f.clip + i);
  return a;
}

VARNEL_EN_LINEA void unidades(const std::uint8_t* p, float* d) {
  for (std::uint32_t k = 0; k < 4; ++k) guardar(d + kAncho * k, unidad(bytes8(p + kAncho * k)));
}

// Normal with an 8-bit source, where every pixel of the step is opaque or
// every one is transparent, in the accumulator's interleaved layout. Opaque:
// a = 1 exactly, so oa = 0 * da + 1 = 1 and each colour is (s + (d * da) * 0) / 1
// = s whenever d * da is finite; the pixel becomes the source's floats. Transparent:
// a = +0, so over an opaque destination each colour is (+0 + d) / 1, which is d
// unless d is -0; the pixel stays. Returns false when neither holds (the
// general steps run).
VARNEL_EN_LINEA bool normal_sin_mezcla(const nucleo::Fila& f, std::uint32_t i, const std::uint8_t* s, float* d,
                                       Vi alfa_bytes, float op) {
  const Vi lleno255 = Vi{} + 255, cero = Vi{};
  if (todos(alfa_bytes == lleno255)) {
    if (op != 1.0f) return false;
    if (f.con_mascara && !todos(bytes8(f.mascara + i) == lleno255)) return false;
    if (f.con_clip && !todos(cargar(f.clip + i) == lleno<V>(1.0f))) return false;
    // d * da stays finite when no accumulator value reaches 2^60 in magnitude (NaN included).
    const Vi techo = Vi{} + ((127 + 60) << 23);
    for (std::uint32_t k = 0; k < 4 && !f.vacio; ++k) {
      const Vi bits = reinterpret_cast<Vi>(cargar(d + kAncho * k)) & 0x7FFFFFFF;
      if (!todos(bits < techo)) return false;
    }
    unidades(s, d);
    guardar(f.cov + i, lleno<V>(1.0f));
    return true;
  }
  if (todos(alfa_bytes == cero) && !f.vacio) {
    // a = 0 * op * m * c is +0 when op and the clip are not NaN and not negative.
    if (!(op >= 0.0f)) return false;
    if (f.con_clip && !todos(cargar(f.clip + i) >= lleno<V>(0.0f))) return false;
    // Every alpha exactly 1 and no colour -0.
    Vi ok = Vi{} - 1, es_alfa;
    for (std::uint32_t l = 0; l < kAncho; ++l) es_alfa[l] = l % 4 == 3 ? -1 : 0;
    for (std::uint32_t k = 0; k < 4; ++k) {
      const Vi bits = reinterpret_cast<Vi>(cargar(d + kAncho * k));
      ok &= (es_alfa & (bits == 0x3F800000)) | (~es_alfa & (bits != static_cast<std::int32_t>(0x80000000u)));
    }
    if (!todos(ok)) return false;
    guardar(f.cov + i, lleno<V>(0.0f));
    return true;
  }
  return false;
}

template <class T, M modo>
void fila_separable(const nucleo::Fila& f, float op) {
  const T* __restrict s = static_cast<const T*>(f.fuente);
  float* __restrict d = f.acc;
  float* __restrict cov = f.cov;
  const std::uint8_t* __restrict mascara = f.mascara;
  const float* __restrict clip = f.clip;
  const V opv = lleno<V>(op);
  std::uint32_t i = 0;
  for (; i + kAncho <= f.ancho; i += kAncho) {
    const std::size_t p = 4 * std::size_t{i};
    V sr, sg, sb, sa;
    if constexpr (std::is_same_v<T, std::uint8_t> && modo == M::Normal) {
      Vi ri, gi, bi, ai;
      canales8(s + p, ri, gi, bi, ai);
      if (normal_sin_mezcla(f, i, s + p, d + p, ai, op)) continue;
      sr = unidad(ri), sg = unidad(gi), sb = unidad(bi), sa = unidad(ai);
    } else {
      planos(s + p, sr, sg, sb, sa);
    }
    V dr{}, dg{}, db{}, da{};
    if (!f.vacio) pixeles(d + p, dr, dg, db, da);
    const V a = alfa(f, i, sa, opv);
    guardar(cov + i, a);
    const Mezcla mezcla(a, da);
    V br, bg, bb;
    canales<modo>(sr, sg, sb, dr, dg, db, br, bg, bb);
    dr = mezcla(br, dr), dg = mezcla(bg, dg), db = mezcla(bb, db);
    guardar_pixeles(d + p, dr, dg, db, mezcla.oa);
  }
  for (; i < f.ancho; ++i) {
    const std::size_t p = 4 * std::size_t{i};
    const V4 sv = pixel_fuente(s + p);
    const V4 dv = f.vacio ? V4{} : cargar4(d + p);
    const float a = sv[3] * op * kUnidad[mascara[i]] * clip[i];
    cov[i] = a;
    const float da = dv[3];
    const float oa = (1.0f - a) * da + a;
    const V4 b = canal<modo>(sv, dv);
    V4 v = (b * lleno<V4>(a) + (dv * lleno<V4>(da)) * lleno<V4>(1.0f - a)) / lleno<V4>(oa);
    if (!(oa > kEps)) v = lleno<V4>(0.0f);
    v[3] = oa;
    guardar4(d + p, v);
  }
}

// The colour-triple formulas on kAncho pixels at once, channel planes R, G, B;
// the same steps as formulas.h, with each branch turned into a select.
struct Planos {
  V r, g, b;
};

VARNEL_EN_LINEA V lum4(const Planos& c) { return (lleno<V>(0.3f) * c.r + lleno<V>(0.59f) * c.g) + lleno<V>(0.11f) * c.b; }
VARNEL_EN_LINEA V max3(const Planos& c) { return sel(c.r > c.g, sel(c.r > c.b, c.r, c.b), sel(c.g > c.b, c.g, c.b)); }
VARNEL_EN_LINEA V min3(const Planos& c) { return sel(c.r < c.g, sel(c.r < c.b, c.r, c.b), sel(c.g < c.b, c.g, c.b)); }

VARNEL_EN_LINEA Planos clip_color4(Planos c) {
  const V l = lum4(c);
  const V n = min3(c);
  const V x = max3(c);
  const auto bajo = n < lleno<V>(0.0f);
  if (alguno(bajo)) {
    const V k = l / (l - n);
    c.r = sel(bajo, (c.r - l) * k + l, c.r);
    c.g = sel(bajo, (c.g - l) * k + l, c.g);
    c.b = sel(bajo, (c.b - l) * k + l, c.b);
  }
  const auto alto = x > lleno<V>(1.0f);
  if (alguno(alto)) {
    const V k2 = (lleno<V>(1.0f) - l) / (x - l);
    c.r = sel(alto, (c.r - l) * k2 + l, c.r);
    c.g = sel(alto, (c.g - l) * k2 + l, c.g);
    c.b = sel(alto, (c.b - l) * k2 + l, c.b);
  }
  return c;
}

VARNEL_EN_LINEA Planos set_lum4(Planos c, V l) {
  const V d = l - lum4(c);
  c.r = c.r + d, c.g = c.g + d, c.b = c.b + d;
  return clip_color4(c);
}

VARNEL_EN_LINEA Planos set_sat4(const Planos& c, V s) {
  // The stable three-element bubble sort of formulas::set_sat, on values and channel numbers.
  V v0 = c.r, v1 = c.g, v2 = c.b;
  Vi i0 = Vi{} + 0, i1 = Vi{} + 1, i2 = Vi{} + 2;
  const auto cambiar = [](auto cond, V& a, V& b, Vi& ia, Vi& ib) __attribute__((always_inline)) {
    const V ta = a;
    const Vi tia = ia;
    a = sel(cond, b, a), b = sel(cond, ta, b);
    ia = sel(cond, ib, ia), ib = sel(cond, tia, ib);
  };
  cambiar(v1 < v0, v0, v1, i0, i1);
  cambiar(v2 < v1, v1, v2, i1, i2);
  cambiar(v1 < v0, v0, v1, i0, i1);
  const auto abierto = v2 > v0;
  const V cero = lleno<V>(0.0f);
  const V medio = sel(abierto, ((v1 - v0) * s) / (v2 - v0), cero);
  const V maximo = sel(abierto, s, cero);
  const auto canal = [&](std::int32_t k) __attribute__((always_inline)) {
    const Vi kk = Vi{} + k;
    return sel(i1 == kk, medio, sel(i2 == kk, maximo, cero));
  };
  return {canal(0), canal(1), canal(2)};
}

template <M modo>
VARNEL_EN_LINEA Planos mezclar_color4(const Planos& s, const Planos& d) {
  if constexpr (modo == M::HslTono) {
    return set_lum4(set_sat4(s, max3(d) - min3(d)), lum4(d));
  } else if constexpr (modo == M::HslSaturacion) {
    return set_lum4(set_sat4(d, max3(s) - min3(s)), lum4(d));
  } else if constexpr (modo == M::HslColor) {
    return set_lum4(s, lum4(d));
  } else if constexpr (modo == M::HslLuminosidad) {
    return set_lum4(d, lum4(s));
  } else if constexpr (modo == M::ColorMasOscuro) {
    const auto c = lum4(s) < lum4(d);
    return {sel(c, s.r, d.r), sel(c, s.g, d.g), sel(c, s.b, d.b)};
  } else {
    const auto c = lum4(s) > lum4(d);
    return {sel(c, s.r, d.r), sel(c, s.g, d.g), sel(c, s.b, d.b)};
  }
}

template <class T, M modo>
void fila_color(const nucleo::Fila& f, float op) {
  const T* __restrict s = static_cast<const T*>(f.fuente);
  float* __restrict d = f.acc;
  const V opv = lleno<V>(op);
  std::uint32_t i = 0;
  for (; i + kAncho <= f.ancho; i += kAncho) {
    const std::size_t p = 4 * std::size_t{i};
    Planos sp, dp{};
    V sa, da{};
    planos(s + p, sp.r, sp.g, sp.b, sa);
    if (!f.vacio) pixeles(d + p, dp.r, dp.g, dp.b, da);
    const V a = alfa(f, i, sa, opv);
    guardar(f.cov + i, a);
    const Planos b = mezclar_color4<modo>(sp, dp);
    const Mezcla mezcla(a, da);
    guardar_pixeles(d + p, mezcla(b.r, dp.r), mezcla(b.g, dp.g), mezcla(b.b, dp.b), mezcla.oa);
  }
  for (; i < f.ancho; ++i) {
    const std::size_t p = 4 * std::size_t{i};
    float* dd = f.acc + p;
    if (f.vacio) dd[0] = dd[1] = dd[2] = dd[3] = 0.0f;
    const V4 sv = pixel_fuente(s + p);
    const float a = sv[3] * op * kUnidad[f.mascara[i]] * f.clip[i];
    f.cov[i] = a;
    const Rgb b = formulas::mezclar_color(modo, {sv[0], sv[1], sv[2]}, {dd[0], dd[1], dd[2]});
    const float da = dd[3];
    const float oa = (1.0f - a) * da + a;
    for (int k = 0; k < 3; ++k) dd[k] = oa > kEps ? (b[k] * a + (dd[k] * da) * (1.0f - a)) / oa : 0.0f;
    dd[3] = oa;
  }
}

// clamp(v, 0, 1) * 255 rounded half away from zero (NaN fails both tests and
// gives 0): the truncation of x >= 0 and x minus it are exact.
VARNEL_EN_LINEA std::uint8_t cuantizar_uno(float v) {
  const float c = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
  const float x = c * 255.0f;
  const auto t = static_cast<std::int32_t>(x);
  return static_cast<std::uint8_t>(t + (x - static_cast<float>(t) >= 0.5f ? 1 : 0));
}

VARNEL_EN_LINEA Vi cuantizar_v(const float* p) {
  const V x = cargar(p);
  const V c = sel(x > lleno<V>(0.0f), sel(x < lleno<V>(1.0f), x, lleno<V>(1.0f)), lleno<V>(0.0f));
  const V y = c * lleno<V>(255.0f);
  const Vi t = __builtin_convertvector(y, Vi);
  // A true comparison is -1 in every bit: subtracting it adds one.
  return t - (y - __builtin_convertvector(t, V) >= lleno<V>(0.5f));
}

void cuantizar_fila(const float* __restrict v, std::uint8_t* __restrict o, std::size_t n) {
  std::size_t i = 0;
  for (; i + 4 * kAncho <= n; i += 4 * kAncho) {
    empaquetar(cuantizar_v(v + i), cuantizar_v(v + i + kAncho), cuantizar_v(v + i + 2 * kAncho),
               cuantizar_v(v + i + 3 * kAncho), o + i);
  }
  for (; i < n; ++i) o[i] = cuantizar_uno(v[i]);
}

// ---- Runs of layers over planar chunks ----
//
// A run of 8-bit layers is blended kTrozo pixels at a time: the accumulator's
// pixels are split into planes R, G, B, A once, every layer of the run is
// blended onto the planes while they stay in the first-level cache, and the
// planes go back (or straight to bytes) once. Each layer computes, lane by
// lane, the same steps as the row kernels above.

constexpr std::uint32_t kTrozo = 128;  // a multiple of every kAncho
constexpr std::uint32_t kAdelanto = 4 * kTrozo;

// One layer on one chunk: planes at p (R, G, B, A, kTrozo floats apart), n
// pixels (a multiple of kAncho) of source and mask, an optional clip read and
// an optional coverage written.
struct Trozo {
  float* p;
  const std::uint8_t* s;
  const std::uint8_t* m;
  const float* clip;
  float* cov;
  float op;
  std::uint32_t n;
};

VARNEL_EN_LINEA V alfa_trozo(const std::uint8_t* m, const float* clip, std::uint32_t i, V sa, V opv) {
  V a = sa * opv;
  if (m) a = a * unidad(bytes8(m + i));
  if (clip) a = a * cargar(clip + i);
  return a;
}

// Normal over a step whose source pixels are all opaque (they replace the
// destination) or all transparent (an opaque destination stays); the
// reasoning of normal_sin_mezcla, on planes. False when neither applies.
VARNEL_EN_LINEA bool normal_trozo_sin_mezcla(float* planos, const std::uint8_t* mascara, const float* clip_t, float* cov,
                                              float op, std::uint32_t i, Vi ai, V sr, V sg, V sb) {
  const Vi lleno255 = Vi{} + 255, cero = Vi{};
  const struct {
    const std::uint8_t* m;
    const float* clip;
    float* cov;
    float op;
  } t{mascara, clip_t, cov, op};
  float* p = planos + i;
  if (todos(ai == lleno255)) {
    if (t.op != 1.0f) return false;
    if (t.m && !todos(bytes8(t.m + i) == lleno255)) return false;
    if (t.clip && !todos(cargar(t.clip + i) == lleno<V>(1.0f))) return false;
    // d * da stays finite when no value reaches 2^60 in magnitude (NaN included).
    const Vi techo = Vi{} + ((127 + 60) << 23);
    Vi ok = Vi{} - 1;
    for (std::uint32_t k = 0; k < 4; ++k) ok &= (reinterpret_cast<Vi>(cargar(p + kTrozo * k)) & 0x7FFFFFFF) < techo;
    if (!todos(ok)) return false;
    guardar(p, sr), guardar(p + kTrozo, sg), guardar(p + 2 * kTrozo, sb), guardar(p + 3 * kTrozo, lleno<V>(1.0f));
    if (t.cov) guardar(t.cov + i, lleno<V>(1.0f));
    return true;
  }
  if (todos(ai == cero)) {
    if (!(t.op >= 0.0f)) return false;
    if (t.clip && !todos(cargar(t.clip + i) >= lleno<V>(0.0f))) return false;
    // Every alpha exactly 1 and no colour -0.
    const Vi menos_cero = Vi{} + static_cast<std::int32_t>(0x80000000u);
    Vi ok = reinterpret_cast<Vi>(cargar(p + 3 * kTrozo)) == 0x3F800000;
    for (std::uint32_t k = 0; k < 3; ++k) ok &= reinterpret_cast<Vi>(cargar(p + kTrozo * k)) != menos_cero;
    if (!todos(ok)) return false;
    if (t.cov) guardar(t.cov + i, lleno<V>(0.0f));
    return true;
  }
  return false;
}

template <M modo>
void trozo_separable(const Trozo& t) {
  const float op = t.op;
  const V opv = lleno<V>(op);
  // Locals the stores cannot alias, so nothing is read again from t.
  float* __restrict p = t.p;
  float* __restrict cov = t.cov;
  const std::uint8_t* __restrict s = t.s;
  const std::uint8_t* __restrict m = t.m;
  const float* __restrict clip = t.clip;
  const std::uint32_t n = t.n;
  for (std::uint32_t i = 0; i < n; i += kAncho) {
    Vi ri, gi, bi, ai;
    canales8(s + 4 * std::size_t{i}, ri, gi, bi, ai);
    const V sr = unidad(ri), sg = unidad(gi), sb = unidad(bi);
    if constexpr (modo == M::Normal) {
      if (normal_trozo_sin_mezcla(p, m, clip, cov, op, i, ai, sr, sg, sb)) continue;
    }
    const V sa = unidad(ai);
    const V dr = cargar(p + i), dg = cargar(p + kTrozo + i), db = cargar(p + 2 * kTrozo + i);
    const V da = cargar(p + 3 * kTrozo + i);
    const V a = alfa_trozo(m, clip, i, sa, opv);
    if (cov) guardar(cov + i, a);
    const Mezcla mezcla(a, da);
    V br, bg, bb;
    canales<modo>(sr, sg, sb, dr, dg, db, br, bg, bb);
    guardar(p + i, mezcla(br, dr));
    guardar(p + kTrozo + i, mezcla(bg, dg));
    guardar(p + 2 * kTrozo + i, mezcla(bb, db));
    guardar(p + 3 * kTrozo + i, mezcla.oa);
  }
}

template <M modo>
void trozo_color(const Trozo& t) {
  const V opv = lleno<V>(t.op);
  float* __restrict p = t.p;
  float* __restrict cov = t.cov;
  const std::uint8_t* __restrict s = t.s;
  const std::uint8_t* __restrict m = t.m;
  const float* __restrict clip = t.clip;
  const std::uint32_t n = t.n;
  for (std::uint32_t i = 0; i < n; i += kAncho) {
    Planos sp;
    V sa;
    planos(s + 4 * std::size_t{i}, sp.r, sp.g, sp.b, sa);
    const Planos dp{cargar(p + i), cargar(p + kTrozo + i), cargar(p + 2 * kTrozo + i)};
    const V da = cargar(p + 3 * kTrozo + i);
    const V a = alfa_trozo(m, clip, i, sa, opv);
    if (cov) guardar(cov + i, a);
    const Planos b = mezclar_color4<modo>(sp, dp);
    const Mezcla mezcla(a, da);
    guardar(p + i, mezcla(b.r, dp.r));
    guardar(p + kTrozo + i, mezcla(b.g, dp.g));
    guardar(p + 2 * kTrozo + i, mezcla(b.b, dp.b));
    guardar(p + 3 * kTrozo + i, mezcla.oa);
  }
}

using FuncionTrozo = void (*)(const Trozo&);

template <std::size_t... I>
constexpr std::array<FuncionTrozo, sizeof...(I)> tabla_trozos(std::index_sequence<I...>) {
  return {(static_cast<M>(I) < M::HslTono ? &trozo_separable<static_cast<M>(I < 20 ? I : 0)>
                                          : &trozo_color<static_cast<M>(I)>)...};
}
constexpr std::array<FuncionTrozo, 26> kTablaTrozos = tabla_trozos(std::make_index_sequence<26>{});

VARNEL_EN_LINEA Vi cuantizar_plano(V x) {
  const V c = sel(x > lleno<V>(0.0f), sel(x < lleno<V>(1.0f), x, lleno<V>(1.0f)), lleno<V>(0.0f));
  const V y = c * lleno<V>(255.0f);
  const Vi t = __builtin_convertvector(y, Vi);
  return t - (y - __builtin_convertvector(t, V) >= lleno<V>(0.5f));
}

void fila_tramo(const nucleo::FilaTramo& f) {
  alignas(64) float p[4 * kTrozo];
  alignas(64) float base[kTrozo];
  alignas(64) std::uint8_t cola_fuente[4 * kTrozo];
  alignas(64) std::uint8_t cola_mascara[kTrozo];
  for (std::uint32_t x0 = 0; x0 < f.ancho; x0 += kTrozo) {
    const std::uint32_t n = f.ancho - x0 < kTrozo ? f.ancho - x0 : kTrozo;
    const std::uint32_t nv = (n + kAncho - 1) / kAncho * kAncho;
    // The accumulator's pixels as planes; lanes past the row's end are zeros.
    float* acc = f.acc + 4 * std::size_t{x0};
    std::uint32_t i = 0;
    if (f.vacio) {
      std::memset(p, 0, sizeof p);
    } else {
      for (; i + kAncho <= n; i += kAncho) {
        V r, g, b, a;
        pixeles(acc + 4 * i, r, g, b, a);
        guardar(p + i, r), guardar(p + kTrozo + i, g), guardar(p + 2 * kTrozo + i, b), guardar(p + 3 * kTrozo + i, a);
      }
      for (; i < nv; ++i) {
        for (std::uint32_t k = 0; k < 4; ++k) p[kTrozo * k + i] = i < n ? acc[4 * i + k] : 0.0f;
      }
    }
    if (f.clip_entrada) {
      std::memcpy(base, f.clip_entrada + x0, n * sizeof(float));
      for (i = n; i < nv; ++i) base[i] = 0.0f;
    }
    for (std::size_t c = 0; c < f.n_capas; ++c) {
      const nucleo::CapaFila& capa = f.capas[c];
      const std::uint8_t* s = capa.fuente + 4 * std::size_t{x0};
      // The layers are read from memory once, in many streams at once: their
      // pixels a few chunks ahead are asked for now.
      if (x0 + kAdelanto + kTrozo <= f.ancho) {
        for (std::uint32_t b = 0; b < 4 * kTrozo; b += 64) __builtin_prefetch(s + 4 * kAdelanto + b);
      }
      const std::uint8_t* m = capa.mascara ? capa.mascara + x0 : nullptr;
      if (n != nv) {
        // The row's last pixels, padded to whole vectors.
        std::memcpy(cola_fuente, s, 4 * std::size_t{n});
        std::memset(cola_fuente + 4 * n, 0, 4 * std::size_t{nv - n});
        s = cola_fuente;
        if (m) {
          std::memcpy(cola_mascara, m, n);
          std::memset(cola_mascara + n, 0, nv - n);
          m = cola_mascara;
        }
      }
      kTablaTrozos[capa.modo](Trozo{p, s, m, capa.usa_clip ? base : nullptr, capa.es_base ? base : nullptr, capa.op, nv});
    }
    if (f.salida) {
      std::uint8_t* o = f.salida + 4 * std::size_t{x0};
      for (i = 0; i + kAncho <= n; i += kAncho) {
        const Vi px = cuantizar_plano(cargar(p + i)) | (cuantizar_plano(cargar(p + kTrozo + i)) << 8) |
                      (cuantizar_plano(cargar(p + 2 * kTrozo + i)) << 16) |
                      (cuantizar_plano(cargar(p + 3 * kTrozo + i)) << 24);
        std::memcpy(o + 4 * i, &px, sizeof px);
      }
      for (; i < n; ++i) {
        for (std::uint32_t k = 0; k < 4; ++k) o[4 * i + k] = cuantizar_uno(p[kTrozo * k + i]);
      }
    } else {
      for (i = 0; i + kAncho <= n; i += kAncho) {
        guardar_pixeles(acc + 4 * i, cargar(p + i), cargar(p + kTrozo + i), cargar(p + 2 * kTrozo + i),
                        cargar(p + 3 * kTrozo + i));
      }
      for (; i < n; ++i) {
        for (std::uint32_t k = 0; k < 4; ++k) acc[4 * i + k] = p[kTrozo * k + i];
      }
    }
    if (f.cov_salida) std::memcpy(f.cov_salida + x0, base, n * sizeof(float));
  }
}

template <class T, std::size_t... I>
constexpr std::array<nucleo::FuncionFila, sizeof...(I)> tabla_filas(std::index_sequence<I...>) {
  return {(static_cast<M>(I) < M::HslTono ? &fila_separable<T, static_cast<M>(I < 20 ? I : 0)>
                                          : &fila_color<T, static_cast<M>(I)>)...};
}

// Indexed by mode for 0 to 25; dissolve has its own row function.
constexpr nucleo::TablaFilas kTablaFilas{tabla_filas<std::uint8_t>(std::make_index_sequence<26>{}),
                                         tabla_filas<float>(std::make_index_sequence<26>{}), &cuantizar_fila,
                                         &fila_tramo};
