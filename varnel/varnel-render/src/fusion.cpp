// The optimised blend: one instantiation per mode and source type, so the
// per-pixel loop has no mode switch, no call and no allocation, and reads
// 8-bit sources straight from their rows. Every formula performs the same
// float operations in the same order as the reference (fusion_referencia.cpp);
// branches become selects so the compiler can vectorise the separable modes.
#include <cmath>
#include <array>
#include <cstring>
#include <type_traits>

#include "base/fatal.h"
#include "formulas.h"
#include "varnel_render/compositor.h"
#include "varnel_render/fusion.h"

namespace varnel_render {

namespace {

using M = ModoFusion;

// Four lanes of IEEE single precision: each lane performs exactly the scalar
// operation, so a pixel's R, G, B (and a discarded fourth lane) are computed
// at once with the reference's bits.
typedef float V4 __attribute__((vector_size(16)));
typedef std::int32_t V4i __attribute__((vector_size(16)));

template <class T>
inline T lleno(float x) {
  if constexpr (std::is_same_v<T, float>) {
    return x;
  } else {
    return V4{x, x, x, x};
  }
}
template <class C, class T>
inline T sel(C c, T a, T b) {
  return c ? a : b;
}
template <class T>
inline T raiz(T x) {
  if constexpr (std::is_same_v<T, float>) {
    return std::sqrt(x);
  } else {
    return __builtin_ia32_sqrtps(x);
  }
}
template <class T>
inline T absoluto(T x) {
  if constexpr (std::is_same_v<T, float>) {
    return std::fabs(x);
  } else {
    return reinterpret_cast<V4>(reinterpret_cast<V4i>(x) & 0x7FFFFFFF);
  }
}

template <class T>
inline T clamp01(T x) {
  const T cero = lleno<T>(0.0f), uno = lleno<T>(1.0f);
  return sel(x < cero, cero, sel(x > uno, uno, x));
}
template <class T>
inline T maximo(T a, T b) {  // std::max(a, b)
  return sel(a < b, b, a);
}
template <class T>
inline T minimo(T a, T b) {  // std::min(a, b)
  return sel(b < a, b, a);
}

// A separable mode on one channel (T = float) or on four lanes at once (T = V4).
template <M modo, class T>
inline T canal(T s, T d) {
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
    const T v = clamp01(uno - (uno - d) / s);
    return sel(s <= eps, cero, v);
  } else if constexpr (modo == M::SubLinealQuemado) {
    return clamp01(s + d - uno);
  } else if constexpr (modo == M::SobreExpAclarado) {
    const T v = clamp01(d / (uno - s));
    return sel(s >= uno_menos_eps, uno, v);
  } else if constexpr (modo == M::LuzFuerte) {
    const T bajo = dos * s * d;
    const T alto = uno - dos * (uno - s) * (uno - d);
    return sel(s < medio, bajo, alto);
  } else if constexpr (modo == M::LuzSuave) {
    const T bajo = clamp01(d - (uno - dos * s) * d * (uno - d));
    const T poli = ((lleno<T>(16.0f) * d - lleno<T>(12.0f)) * d + lleno<T>(4.0f)) * d;
    const T g = sel(d <= lleno<T>(0.25f), poli, raiz(d));
    const T alto = clamp01(d + (dos * s - uno) * (g - d));
    return sel(s <= medio, bajo, alto);
  } else if constexpr (modo == M::LuzViva) {
    const T t0 = dos * s;
    const T quemado = clamp01(uno - (uno - d) / t0);
    const T bajo = sel(t0 <= eps, cero, quemado);
    const T t1 = dos * s - uno;
    const T aclarado = clamp01(d / (uno - t1));
    const T alto = sel(t1 >= uno_menos_eps, uno, aclarado);
    return sel(s < medio, bajo, alto);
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
    const T v = clamp01(d / s);
    return sel(s <= eps, uno, v);
  }
}

struct Fila {
  float* acc;
  float* cov;
  const void* fuente;
  const std::uint8_t* mascara;  // a row of 255 when the layer has none
  const float* clip;            // a row of 1 when there is no clip
  std::uint32_t ancho;
  std::uint64_t g0;             // canvas index of the row's first pixel (dissolve)
};

// byte / 255 for every byte value: the same floats as dividing, without a division.
constexpr std::array<float, 256> kUnidad = [] {
  std::array<float, 256> t{};
  for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<float>(i) / 255.0f;
  return t;
}();

inline void transponer(V4& a, V4& b, V4& c, V4& d) {
  const V4 t0 = __builtin_shuffle(a, b, V4i{0, 4, 1, 5});
  const V4 t1 = __builtin_shuffle(c, d, V4i{0, 4, 1, 5});
  const V4 t2 = __builtin_shuffle(a, b, V4i{2, 6, 3, 7});
  const V4 t3 = __builtin_shuffle(c, d, V4i{2, 6, 3, 7});
  a = __builtin_shuffle(t0, t1, V4i{0, 1, 4, 5});
  b = __builtin_shuffle(t0, t1, V4i{2, 3, 6, 7});
  c = __builtin_shuffle(t2, t3, V4i{0, 1, 4, 5});
  d = __builtin_shuffle(t2, t3, V4i{2, 3, 6, 7});
}

inline V4 cargar(const float* p) {
  V4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void guardar(float* p, V4 v) { std::memcpy(p, &v, sizeof v); }

// Four pixels' channels as planes R, G, B, A.
inline void planos(const std::uint8_t* p, V4& r, V4& g, V4& b, V4& a) {
  r = V4{kUnidad[p[0]], kUnidad[p[4]], kUnidad[p[8]], kUnidad[p[12]]};
  g = V4{kUnidad[p[1]], kUnidad[p[5]], kUnidad[p[9]], kUnidad[p[13]]};
  b = V4{kUnidad[p[2]], kUnidad[p[6]], kUnidad[p[10]], kUnidad[p[14]]};
  a = V4{kUnidad[p[3]], kUnidad[p[7]], kUnidad[p[11]], kUnidad[p[15]]};
}
inline void planos(const float* p, V4& r, V4& g, V4& b, V4& a) {
  r = cargar(p), g = cargar(p + 4), b = cargar(p + 8), a = cargar(p + 12);
  transponer(r, g, b, a);
}

inline V4 pixel_fuente(const std::uint8_t* p) {
  return V4{kUnidad[p[0]], kUnidad[p[1]], kUnidad[p[2]], kUnidad[p[3]]};
}
inline V4 pixel_fuente(const float* p) { return cargar(p); }

// Four pixels per step with the channels as planes (every lane useful), then
// the remaining pixels one at a time; both compute the reference's steps.
template <class T, M modo>
void fila_separable(const Fila& f, float op) {
  const T* __restrict s = static_cast<const T*>(f.fuente);
  float* __restrict d = f.acc;
  float* __restrict cov = f.cov;
  const std::uint8_t* __restrict mascara = f.mascara;
  const float* __restrict clip = f.clip;
  const V4 opv = lleno<V4>(op), uno = lleno<V4>(1.0f), cero = lleno<V4>(0.0f), eps = lleno<V4>(kEps);
  std::uint32_t i = 0;
  for (; i + 4 <= f.ancho; i += 4) {
    const std::size_t p = 4 * std::size_t{i};
    V4 sr, sg, sb, sa;
    planos(s + p, sr, sg, sb, sa);
    V4 dr = cargar(d + p), dg = cargar(d + p + 4), db = cargar(d + p + 8), da = cargar(d + p + 12);
    transponer(dr, dg, db, da);
    const V4 m{kUnidad[mascara[i]], kUnidad[mascara[i + 1]], kUnidad[mascara[i + 2]], kUnidad[mascara[i + 3]]};
    const V4 a = sa * opv * m * cargar(clip + i);
    guardar(cov + i, a);
    const V4 oa = (uno - a) * da + a;
    const V4 resto = uno - a;
    const auto visible = oa > eps;
    dr = sel(visible, (canal<modo>(sr, dr) * a + (dr * da) * resto) / oa, cero);
    dg = sel(visible, (canal<modo>(sg, dg) * a + (dg * da) * resto) / oa, cero);
    db = sel(visible, (canal<modo>(sb, db) * a + (db * da) * resto) / oa, cero);
    V4 na = oa;
    transponer(dr, dg, db, na);
    guardar(d + p, dr), guardar(d + p + 4, dg), guardar(d + p + 8, db), guardar(d + p + 12, na);
  }
  for (; i < f.ancho; ++i) {
    const std::size_t p = 4 * std::size_t{i};
    const V4 sv = pixel_fuente(s + p);
    const V4 dv = cargar(d + p);
    const float a = sv[3] * op * kUnidad[mascara[i]] * clip[i];
    cov[i] = a;
    const float da = dv[3];
    const float oa = (1.0f - a) * da + a;
    const V4 b = canal<modo>(sv, dv);
    V4 v = (b * lleno<V4>(a) + (dv * lleno<V4>(da)) * lleno<V4>(1.0f - a)) / lleno<V4>(oa);
    if (!(oa > kEps)) v = lleno<V4>(0.0f);
    v[3] = oa;
    guardar(d + p, v);
  }
}

// The colour-triple formulas on four pixels at once, channel planes R, G, B;
// the same steps as formulas.h, with each branch turned into a select.
struct Planos {
  V4 r, g, b;
};

inline V4 lum4(const Planos& c) { return (lleno<V4>(0.3f) * c.r + lleno<V4>(0.59f) * c.g) + lleno<V4>(0.11f) * c.b; }
inline V4 max3(const Planos& c) { return sel(c.r > c.g, sel(c.r > c.b, c.r, c.b), sel(c.g > c.b, c.g, c.b)); }
inline V4 min3(const Planos& c) { return sel(c.r < c.g, sel(c.r < c.b, c.r, c.b), sel(c.g < c.b, c.g, c.b)); }

inline Planos clip_color4(Planos c) {
  const V4 l = lum4(c);
  const V4 n = min3(c);
  const V4 x = max3(c);
  const auto bajo = n < lleno<V4>(0.0f);
  const V4 k = l / (l - n);
  c.r = sel(bajo, (c.r - l) * k + l, c.r);
  c.g = sel(bajo, (c.g - l) * k + l, c.g);
  c.b = sel(bajo, (c.b - l) * k + l, c.b);
  const auto alto = x > lleno<V4>(1.0f);
  const V4 k2 = (lleno<V4>(1.0f) - l) / (x - l);
  c.r = sel(alto, (c.r - l) * k2 + l, c.r);
  c.g = sel(alto, (c.g - l) * k2 + l, c.g);
  c.b = sel(alto, (c.b - l) * k2 + l, c.b);
  return c;
}

inline Planos set_lum4(Planos c, V4 l) {
  const V4 d = l - lum4(c);
  c.r = c.r + d, c.g = c.g + d, c.b = c.b + d;
  return clip_color4(c);
}

inline Planos set_sat4(const Planos& c, V4 s) {
  // The stable three-element bubble sort of formulas::set_sat, on values and channel numbers.
  V4 v0 = c.r, v1 = c.g, v2 = c.b;
  V4i i0{0, 0, 0, 0}, i1{1, 1, 1, 1}, i2{2, 2, 2, 2};
  const auto cambiar = [](auto cond, V4& a, V4& b, V4i& ia, V4i& ib) {
    const V4 ta = a;
    const V4i tia = ia;
    a = sel(cond, b, a), b = sel(cond, ta, b);
    ia = sel(cond, ib, ia), ib = sel(cond, tia, ib);
  };
  cambiar(v1 < v0, v0, v1, i0, i1);
  cambiar(v2 < v1, v1, v2, i1, i2);
  cambiar(v1 < v0, v0, v1, i0, i1);
  const auto abierto = v2 > v0;
  const V4 cero = lleno<V4>(0.0f);
  const V4 medio = sel(abierto, ((v1 - v0) * s) / (v2 - v0), cero);
  const V4 maximo = sel(abierto, s, cero);
  const auto canal = [&](std::int32_t k) {
    const V4i kk{k, k, k, k};
    return sel(i1 == kk, medio, sel(i2 == kk, maximo, cero));
  };
  return {canal(0), canal(1), canal(2)};
}

template <M modo>
inline Planos mezclar_color4(const Planos& s, const Planos& d) {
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
void fila_color(const Fila& f, float op) {
  const T* __restrict s = static_cast<const T*>(f.fuente);
  float* __restrict d = f.acc;
  const V4 opv = lleno<V4>(op), uno = lleno<V4>(1.0f), cero = lleno<V4>(0.0f), eps = lleno<V4>(kEps);
  std::uint32_t i = 0;
  if constexpr (modo >= M::HslTono) {
    for (; i + 4 <= f.ancho; i += 4) {
      const std::size_t p = 4 * std::size_t{i};
      Planos sp, dp;
      V4 sa, da;
      planos(s + p, sp.r, sp.g, sp.b, sa);
      dp.r = cargar(d + p), dp.g = cargar(d + p + 4), dp.b = cargar(d + p + 8), da = cargar(d + p + 12);
      transponer(dp.r, dp.g, dp.b, da);
      const V4 m{kUnidad[f.mascara[i]], kUnidad[f.mascara[i + 1]], kUnidad[f.mascara[i + 2]], kUnidad[f.mascara[i + 3]]};
      const V4 a = sa * opv * m * cargar(f.clip + i);
      guardar(f.cov + i, a);
      const Planos b = mezclar_color4<modo>(sp, dp);
      const V4 oa = (uno - a) * da + a;
      const V4 resto = uno - a;
      const auto visible = oa > eps;
      V4 r = sel(visible, (b.r * a + (dp.r * da) * resto) / oa, cero);
      V4 g = sel(visible, (b.g * a + (dp.g * da) * resto) / oa, cero);
      V4 bb = sel(visible, (b.b * a + (dp.b * da) * resto) / oa, cero);
      V4 na = oa;
      transponer(r, g, bb, na);
      guardar(d + p, r), guardar(d + p + 4, g), guardar(d + p + 8, bb), guardar(d + p + 12, na);
    }
  }
  for (; i < f.ancho; ++i) {
    const std::size_t p = 4 * std::size_t{i};
    float* dd = f.acc + p;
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

template <class T>
void fila_disolver(const Fila& f, float op, std::uint64_t semilla) {
  const T* s = static_cast<const T*>(f.fuente);
  for (std::uint32_t i = 0; i < f.ancho; ++i) {
    const std::size_t p = 4 * std::size_t{i};
    const V4 sv = pixel_fuente(s + p);
    const float a = sv[3] * op * kUnidad[f.mascara[i]] * f.clip[i];
    if (a > formulas::umbral_dissolve(semilla, f.g0 + i)) {
      f.acc[p] = sv[0];
      f.acc[p + 1] = sv[1];
      f.acc[p + 2] = sv[2];
      f.acc[p + 3] = 1.0f;
      f.cov[i] = 1.0f;
    } else {
      f.cov[i] = 0.0f;
    }
  }
}

using FuncionFila = void (*)(const Fila&, float);

template <class T, std::size_t... I>
constexpr std::array<FuncionFila, sizeof...(I)> tabla_filas(std::index_sequence<I...>) {
  return {(static_cast<M>(I) < M::HslTono ? &fila_separable<T, static_cast<M>(I < 20 ? I : 0)>
                                          : &fila_color<T, static_cast<M>(I)>)...};
}

// Indexed by mode for 0 to 25; dissolve has its own row function.
template <class T>
constexpr auto kFilas = tabla_filas<T>(std::make_index_sequence<26>{});

// Rows of 255 and of 1.0 that stand in for an absent mask or clip; they only grow.
const std::uint8_t* unos8(std::size_t n) {
  thread_local std::vector<std::uint8_t> fila;
  if (fila.size() < n) fila.assign(n, 255);
  return fila.data();
}
const float* unos(std::size_t n) {
  thread_local std::vector<float> fila;
  if (fila.size() < n) fila.assign(n, 1.0f);
  return fila.data();
}

template <class T>
void fundir(std::span<float> acc, const T* fuente, std::size_t paso_fuente, const varnel_core::capa::Capa& capa,
            detalle::Mascara8 mascara, const float* clip, const Ventana& region, detalle::Cobertura& cov) {
  const std::uint32_t ancho = region.ancho_region();
  const std::uint32_t alto = region.alto_region();
  cov.resize(region.pixeles());
  if (cov.empty()) return;
  // Stand-ins for an absent mask or clip: multiplying by 255 / 255 or by 1 is exact.
  const std::uint8_t* sin_mascara = mascara.datos ? nullptr : unos8(ancho);
  const float* sin_clip = clip ? nullptr : unos(ancho);
  const float op = clamp01(capa.opacidad);
  const bool disolver = capa.modo == M::Disolver;
  const auto indice = static_cast<std::size_t>(capa.modo);
  if (indice > static_cast<std::size_t>(M::Disolver)) base::fatal("modo de fusión fuera de rango");
  const std::uint64_t semilla = disolver ? semilla_dissolve(capa) : 0;
  const FuncionFila funcion = disolver ? nullptr : kFilas<T>[indice];
  for (std::uint32_t y = 0; y < alto; ++y) {
    const std::size_t fila = std::size_t{y} * ancho;
    const Fila f{acc.data() + 4 * fila,
                 cov.data() + fila,
                 fuente + paso_fuente * y,
                 mascara.datos ? mascara.datos + mascara.paso * y : sin_mascara,
                 clip ? clip + fila : sin_clip,
                 ancho,
                 (std::uint64_t{region.y0} + y) * region.ancho + region.x0};
    if (disolver) {
      fila_disolver<T>(f, op, semilla);
    } else {
      funcion(f, op);
    }
  }
}

}  // namespace

namespace detalle {

void fundir_rgba8(std::span<float> acc, const std::uint8_t* fuente, std::size_t paso, const varnel_core::capa::Capa& capa,
                  Mascara8 mascara, const float* clip, const Ventana& region, Cobertura& cov) {
  fundir(acc, fuente, paso, capa, mascara, clip, region, cov);
}

void fundir_flotante(std::span<float> acc, const float* fuente, const varnel_core::capa::Capa& capa, Mascara8 mascara,
                     const float* clip, const Ventana& region, Cobertura& cov) {
  fundir(acc, fuente, 4 * std::size_t{region.ancho_region()}, capa, mascara, clip, region, cov);
}

}  // namespace detalle

std::vector<float> fundir_buffer(std::span<float> acc, std::span<const float> fuente,
                                 const varnel_core::capa::Capa& capa,
                                 std::optional<std::span<const std::uint8_t>> mascara,
                                 std::optional<std::span<const float>> clip, const Ventana& region) {
  const std::size_t n = region.pixeles();
  if (acc.size() < 4 * n || fuente.size() < 4 * n || (mascara && mascara->size() < n) || (clip && clip->size() < n)) {
    base::fatal("fundir_buffer: listas más cortas que la región");
  }
  detalle::Cobertura cov;
  detalle::fundir_flotante(acc, fuente.data(), capa, {mascara ? mascara->data() : nullptr, region.ancho_region()},
                           clip ? clip->data() : nullptr, region, cov);
  return std::vector<float>(cov.begin(), cov.end());
}

}  // namespace varnel_render
