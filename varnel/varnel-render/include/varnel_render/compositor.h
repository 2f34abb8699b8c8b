// The CPU compositor: a document and the buffers its layers name become one
// straight-alpha RGBA8 image. Composition runs in 32-bit float RGBA with
// straight alpha and rounds to 8 bits once, at the end. Generic over the
// buffer source (static dispatch); pure functions, no state.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "base/blake3.h"
#include "base/fatal.h"
#include "base/paralelo.h"
#include "base/uuid.h"
#include "varnel_core/capa.h"
#include "varnel_core/lienzo.h"
#include "varnel_render/error.h"
#include "varnel_render/fuente.h"
#include "varnel_render/ventana.h"
#include "varnel_tiles/almacen_baldosas.h"
#include "varnel_tiles/mosaico.h"

namespace varnel_render {

// Region pixels times R, G, B, A, row-major, straight alpha.
using Acumulador = std::vector<float>;

// A straight-alpha RGBA8 image: ancho * alto * 4 bytes.
struct ImagenRgba8 {
  std::uint32_t ancho = 0;
  std::uint32_t alto = 0;
  std::vector<std::uint8_t> bytes;
  bool operator==(const ImagenRgba8&) const = default;
};

// Blends one float source (region-sized, straight alpha) onto the accumulator
// with the layer's mode, opacity, optional mask and clip; returns its coverage.
std::vector<float> fundir_buffer(std::span<float> acc, std::span<const float> fuente,
                                 const varnel_core::capa::Capa& capa,
                                 std::optional<std::span<const std::uint8_t>> mascara,
                                 std::optional<std::span<const float>> clip, const Ventana& region);

// An adjustment layer on the accumulator: reads it rounded to 8 bits, mixes
// the adjusted colour back onto the unrounded values. No coverage.
void aplicar_ajuste(std::span<float> acc, const varnel_core::capa::OpLocal& op, float opacidad,
                    std::optional<std::span<const std::uint8_t>> mascara, std::optional<std::span<const float>> clip);

// The one float-to-8-bit conversion of a composite: clamp to 0..1, scale,
// round half away from zero; NaN gives 0.
std::vector<std::uint8_t> cuantizar(std::span<const float> acc);

std::vector<std::uint8_t> buffer_mascara(std::uint32_t ancho, std::uint32_t alto, std::uint8_t valor);
std::vector<std::uint8_t> buffer_solido(std::uint32_t ancho, std::uint32_t alto, const std::array<std::uint8_t, 4>& color);

namespace detalle {

// Bytes of a region: either rows inside a whole stored buffer (no copy) or an
// owned crop; `paso` is the distance between rows in bytes.
struct BytesRegion {
  std::vector<std::uint8_t> propio;
  const std::uint8_t* externo = nullptr;
  std::size_t paso = 0;
  const std::uint8_t* datos() const { return externo ? externo : propio.data(); }
};

// A coverage list the blend fills completely, so it is not zeroed first.
using Cobertura = std::vector<float, varnel_tiles::SinCeros<float>>;

// Spare accumulators and coverage lists of one thread, reused from band to
// band so composing many small bands does not allocate (and fault in) fresh memory.
struct Reserva {
  std::vector<Acumulador> accs;
  std::vector<Cobertura> covs;

  // Zeroed, or with `ceros` false, of that size with unspecified contents
  // (for a caller that writes every value before reading any).
  Acumulador acumulador(std::size_t floats, bool ceros = true) {
    Acumulador a;
    if (!accs.empty()) {
      a = std::move(accs.back());
      accs.pop_back();
    }
    if (ceros || a.size() != floats) a.assign(floats, 0.0f);
    return a;
  }
  Cobertura cobertura() {
    if (covs.empty()) return {};
    Cobertura c = std::move(covs.back());
    covs.pop_back();
    return c;
  }
  void devolver(Acumulador&& a) { accs.push_back(std::move(a)); }
  void devolver(Cobertura&& c) { covs.push_back(std::move(c)); }
};

struct Mascara8 {
  const std::uint8_t* datos = nullptr;  // nullptr: no mask
  std::size_t paso = 0;
};

// Both fill `cov` (resized to the region) with the layer's coverage. With
// `vacio` the accumulator is taken as all zero whatever it holds (a fresh one
// not zeroed yet; the blend writes every value). Not for dissolve, which
// leaves pixels unwritten.
void fundir_rgba8(std::span<float> acc, const std::uint8_t* fuente, std::size_t paso, const varnel_core::capa::Capa& capa,
                  Mascara8 mascara, const float* clip, const Ventana& region, Cobertura& cov, bool vacio = false);
void fundir_flotante(std::span<float> acc, const float* fuente, const varnel_core::capa::Capa& capa, Mascara8 mascara,
                     const float* clip, const Ventana& region, Cobertura& cov, bool vacio = false);
// One 8-bit layer of a run blended by fundir_tramo.
struct CapaTramo {
  const std::uint8_t* fuente = nullptr;
  std::size_t paso = 0;
  const std::uint8_t* mascara = nullptr;  // nullptr: no mask
  std::size_t paso_mascara = 0;
  const varnel_core::capa::Capa* capa = nullptr;  // any mode but dissolve
  bool usa_clip = false;  // clipped by the base coverage (the one before it)
  bool es_base = false;   // its coverage becomes the base coverage
};
// The layers of a run blended bottom to top as fundir_rgba8 would one after
// the other, with the same bits, but each stretch of pixels taken through
// every layer while it is in cache. `clip_entrada` is the base coverage before
// the run (read by the first layers with usa_clip); `cov_salida` receives the
// base coverage after it (it may be the same list). With `salida` the result
// is rounded to bytes there (ancho_region * 4 bytes a row) and `acc` is left
// unspecified.
void fundir_tramo(std::span<float> acc, std::span<const CapaTramo> capas, const float* clip_entrada, float* cov_salida,
                  const Ventana& region, bool vacio, std::uint8_t* salida = nullptr);
void aplicar_ajuste_region(std::span<float> acc, const varnel_core::capa::OpLocal& op, float opacidad,
                           Mascara8 mascara, const float* clip, std::size_t ancho_region);
void cuantizar_en(std::span<const float> acc, std::uint8_t* salida);
// Chooses the blend's row kernels: 128 (four lanes, every x86-64 processor),
// 256 (eight lanes, AVX2) or 512 (sixteen lanes, AVX-512). All give the same
// bits; the widest the processor has is used unless this says otherwise.
// False when unavailable.
bool usar_vectores(int bits);

inline void exigir_region_valida(const Ventana& r) {
  if (r.x0 > r.x1 || r.y0 > r.y1 || r.x1 > r.ancho || r.y1 > r.alto) base::fatal("región fuera del lienzo");
}

template <FuenteBuffers F>
std::expected<BytesRegion, Error> bytes_region(const F& fuente, const base::Hash32& hash, const Ventana& region,
                                               std::size_t bpp) {
  exigir_region_valida(region);
  const std::size_t fila = bpp * region.ancho_region();
  if (auto recorte = region_fuente(fuente, hash, region, bpp); recorte && recorte->size() == fila * region.alto_region()) {
    return BytesRegion{std::move(*recorte), nullptr, fila};
  }
  const auto entero = fuente.obtener(hash);
  if (!entero) return std::unexpected(Error::BufferFaltante{hash});
  const std::size_t esperado = varnel_tiles::largo_buffer(region.ancho, region.alto, bpp);
  if (entero->size() != esperado) {
    if (bpp == 1) return std::unexpected(Error::TamanioMascara{hash, esperado, entero->size()});
    return std::unexpected(Error::TamanioRgba{hash, esperado, entero->size()});
  }
  return BytesRegion{{}, entero->data() + bpp * (std::size_t{region.y0} * region.ancho + region.x0),
                     bpp * std::size_t{region.ancho}};
}

// Whether a layer reads its own 8-bit pixels and blends them in a mode a run
// of layers can take (anything but groups, adjustments and dissolve).
inline bool va_en_tramo(const varnel_core::capa::Capa& capa) {
  using varnel_core::capa::ClaseCapa;
  return !std::holds_alternative<ClaseCapa::Ajuste>(capa.clase) &&
         !std::holds_alternative<ClaseCapa::Grupo>(capa.clase) &&
         static_cast<std::size_t>(capa.modo) < static_cast<std::size_t>(varnel_core::capa::ModoFusion::Disolver);
}

// Group ids being composed, outermost first: a group whose id is already on
// the chain (possible with repeated ids) composes as empty instead of recursing forever.
// With `salida`, the composite is also rounded to bytes there (ancho_region * 4
// bytes a row); the returned accumulator's values are then unspecified.
template <FuenteBuffers F>
std::expected<Acumulador, Error> componer_lista_en(const varnel_core::lienzo::Lienzo& lienzo,
                                                   const std::optional<base::Uuid>& padre, const F& fuente,
                                                   const Ventana& region, std::vector<base::Uuid>& cadena,
                                                   Reserva& reserva, std::uint8_t* salida = nullptr) {
  using varnel_core::capa::ClaseCapa;
  // Zeroed only when something reads it before a blend has written it all.
  Acumulador acc = reserva.acumulador(region.pixeles() * 4, false);
  bool vacio = true;
  bool redondeado = false;
  const auto en_ceros = [&] {
    if (vacio) std::fill(acc.begin(), acc.end(), 0.0f);
    vacio = false;
  };
  std::optional<Cobertura> base_clip;
  const std::vector<std::size_t> hijos = lienzo.hijos_directos(padre);
  std::vector<BytesRegion> bytes_tramo;
  std::vector<CapaTramo> tramo;
  for (std::size_t k = 0; k < hijos.size(); ++k) {
    const varnel_core::capa::Capa& capa = lienzo.capas[hijos[k]];
    if (!capa.visible) continue;
    if (va_en_tramo(capa)) {
      // This layer and the visible ones right above it that can join it, in one run.
      bytes_tramo.clear();
      tramo.clear();
      bool hay_base = base_clip.has_value();
      std::size_t j = k;
      for (; j < hijos.size(); ++j) {
        const varnel_core::capa::Capa& c = lienzo.capas[hijos[j]];
        if (!c.visible) continue;
        if (!va_en_tramo(c)) break;
        std::optional<BytesRegion> m;
        if (c.mascara) {
          auto r = bytes_region(fuente, *c.mascara, region, 1);
          if (!r) return std::unexpected(r.error());
          m = std::move(*r);
        }
        auto px = bytes_region(fuente, c.contenido, region, 4);
        if (!px) return std::unexpected(px.error());
        CapaTramo t;
        t.capa = &c;
        t.usa_clip = c.clipping && hay_base;
        t.es_base = !c.clipping;
        hay_base = hay_base || t.es_base;
        tramo.push_back(t);
        bytes_tramo.push_back(std::move(*px));
        bytes_tramo.push_back(m ? std::move(*m) : BytesRegion{});
      }
      for (std::size_t t = 0; t < tramo.size(); ++t) {
        const BytesRegion& px = bytes_tramo[2 * t];
        const BytesRegion& m = bytes_tramo[2 * t + 1];
        tramo[t].fuente = px.datos(), tramo[t].paso = px.paso;
        if (tramo[t].capa->mascara) tramo[t].mascara = m.datos(), tramo[t].paso_mascara = m.paso;
      }
      const bool cambia_base = std::any_of(tramo.begin(), tramo.end(), [](const CapaTramo& t) { return t.es_base; });
      if (cambia_base && !base_clip) {
        base_clip = reserva.cobertura();
        base_clip->resize(region.pixeles());
        // Nothing reads it before the run writes it.
        fundir_tramo(acc, tramo, nullptr, base_clip->data(), region, vacio, j == hijos.size() ? salida : nullptr);
      } else {
        const float* entrada = base_clip ? base_clip->data() : nullptr;
        fundir_tramo(acc, tramo, entrada, cambia_base ? base_clip->data() : nullptr, region, vacio,
                     j == hijos.size() ? salida : nullptr);
      }
      vacio = false;
      redondeado = salida && j == hijos.size();
      k = j - 1;
      continue;
    }
    std::optional<BytesRegion> mascara;
    if (capa.mascara) {
      auto m = bytes_region(fuente, *capa.mascara, region, 1);
      if (!m) return std::unexpected(m.error());
      mascara = std::move(*m);
    }
    const Mascara8 m8{mascara ? mascara->datos() : nullptr, mascara ? mascara->paso : 0};
    const float* clip = capa.clipping && base_clip ? base_clip->data() : nullptr;
    Cobertura cov = reserva.cobertura();
    // A blend (not dissolve) over the untouched accumulator writes every value itself.
    const bool sobre_vacio = vacio && capa.modo != varnel_core::capa::ModoFusion::Disolver &&
                             !std::holds_alternative<ClaseCapa::Ajuste>(capa.clase);
    if (!sobre_vacio) en_ceros();
    if (const auto* ajuste = std::get_if<ClaseCapa::Ajuste>(&capa.clase)) {
      aplicar_ajuste_region(acc, ajuste->op, capa.opacidad, m8, clip, region.ancho_region());
      reserva.devolver(std::move(cov));
      continue;
    } else if (std::holds_alternative<ClaseCapa::Grupo>(capa.clase)) {
      Acumulador grupo;
      if (std::find(cadena.begin(), cadena.end(), capa.id) != cadena.end()) {
        grupo = reserva.acumulador(region.pixeles() * 4);
      } else {
        cadena.push_back(capa.id);
        auto g = componer_lista_en(lienzo, capa.id, fuente, region, cadena, reserva);
        cadena.pop_back();
        if (!g) return std::unexpected(g.error());
        grupo = std::move(*g);
      }
      fundir_flotante(acc, grupo.data(), capa, m8, clip, region, cov, sobre_vacio);
      vacio = false;
      reserva.devolver(std::move(grupo));
    } else {
      auto px = bytes_region(fuente, capa.contenido, region, 4);
      if (!px) return std::unexpected(px.error());
      fundir_rgba8(acc, px->datos(), px->paso, capa, m8, clip, region, cov, sobre_vacio);
      vacio = false;
    }
    if (capa.clipping) {
      reserva.devolver(std::move(cov));
    } else {
      if (base_clip) reserva.devolver(std::move(*base_clip));
      base_clip = std::move(cov);
    }
  }
  if (base_clip) reserva.devolver(std::move(*base_clip));
  en_ceros();
  if (salida && !redondeado) cuantizar_en(acc, salida);
  return acc;
}

// Full-width row bands small enough for the accumulators to stay in cache.
std::vector<Ventana> bandas(std::uint32_t ancho, std::uint32_t alto);
// The same over a region: bands of its rows, each as wide as the region.
std::vector<Ventana> bandas(const Ventana& region);
using base::en_paralelo;
using base::hilos_para;

}  // namespace detalle

// The bytes of a stored buffer inside the region, row-major, bpp bytes per pixel.
template <FuenteBuffers F>
std::expected<std::vector<std::uint8_t>, Error> region_de(const F& fuente, const base::Hash32& hash,
                                                          const Ventana& region, std::size_t bpp) {
  auto b = detalle::bytes_region(fuente, hash, region, bpp);
  if (!b) return std::unexpected(b.error());
  if (!b->propio.empty() || b->externo == nullptr) return std::move(b->propio);
  const std::size_t fila = bpp * region.ancho_region();
  std::vector<std::uint8_t> salida(fila * region.alto_region());
  for (std::uint32_t y = 0; y < region.alto_region(); ++y) {
    std::copy_n(b->externo + b->paso * y, fila, salida.data() + fila * y);
  }
  return salida;
}

// The children of `padre` (top level when absent), bottom to top, into a fresh accumulator of the region.
template <FuenteBuffers F>
std::expected<Acumulador, Error> componer_lista(const varnel_core::lienzo::Lienzo& lienzo,
                                                const std::optional<base::Uuid>& padre, const F& fuente,
                                                const Ventana& region) {
  detalle::exigir_region_valida(region);
  std::vector<base::Uuid> cadena;
  if (padre) cadena.push_back(*padre);
  detalle::Reserva reserva;
  return detalle::componer_lista_en(lienzo, padre, fuente, region, cadena, reserva);
}

// The region of the document composed into `destino`, a canvas-sized RGBA8
// buffer (ancho * alto * 4 bytes), whose pixels outside the region are left as
// they are. The source is read from several threads at once and must allow
// that (reading never changes it). Every pixel depends only on the same pixel
// of the layers below, so the region is composed in row bands on a few
// threads; the bytes are those of one pass over the region. On an error the
// region's pixels in `destino` are unspecified.
template <FuenteBuffers F>
std::expected<void, Error> componer_region_en(const varnel_core::lienzo::Lienzo& lienzo, const F& fuente,
                                              const Ventana& region, std::span<std::uint8_t> destino) {
  detalle::exigir_region_valida(region);
  if (region.ancho != lienzo.ancho || region.alto != lienzo.alto ||
      destino.size() != varnel_tiles::largo_buffer(lienzo.ancho, lienzo.alto, 4)) {
    base::fatal("región o destino de otro tamaño que el lienzo");
  }
  const std::vector<Ventana> bandas = detalle::bandas(region);
  // Bands as wide as the canvas are rounded straight into place; narrower
  // ones into a band of their own, then copied row by row.
  const bool en_su_lugar = region.x0 == 0 && region.x1 == lienzo.ancho;
  std::vector<std::uint8_t> fallo(bandas.size(), 0);
  const std::size_t hilos = detalle::hilos_para(bandas.size());
  std::vector<detalle::Reserva> reservas(hilos);
  std::vector<std::vector<std::uint8_t>> propias(en_su_lugar ? 0 : hilos);
  detalle::en_paralelo(bandas.size(), [&](std::size_t i, std::size_t hilo) {
    const Ventana& banda = bandas[i];
    const std::size_t fila = std::size_t{banda.ancho_region()} * 4;
    std::uint8_t* salida = destino.data() + (std::size_t{banda.y0} * lienzo.ancho + banda.x0) * 4;
    if (!en_su_lugar) {
      propias[hilo].resize(fila * banda.alto_region());
      salida = propias[hilo].data();
    }
    std::vector<base::Uuid> cadena;
    auto acc = detalle::componer_lista_en(lienzo, std::nullopt, fuente, banda, cadena, reservas[hilo], salida);
    if (!acc) {
      fallo[i] = 1;
      return;
    }
    reservas[hilo].devolver(std::move(*acc));
    if (en_su_lugar) return;
    for (std::uint32_t y = banda.y0; y < banda.y1; ++y) {
      std::copy_n(salida + fila * (y - banda.y0), fila,
                  destino.data() + (std::size_t{y} * lienzo.ancho + banda.x0) * 4);
    }
  });
  if (std::find(fallo.begin(), fallo.end(), 1) != fallo.end()) {
    // The error a single pass over the region meets first.
    auto acc = componer_lista(lienzo, std::nullopt, fuente, region);
    if (!acc) return std::unexpected(acc.error());
    // Unreachable with a source that answers the same every time; compose it whole then.
    const std::vector<std::uint8_t> bytes = cuantizar(*acc);
    const std::size_t fila = std::size_t{region.ancho_region()} * 4;
    for (std::uint32_t y = region.y0; y < region.y1; ++y) {
      std::copy_n(bytes.data() + fila * (y - region.y0), fila,
                  destino.data() + (std::size_t{y} * lienzo.ancho + region.x0) * 4);
    }
  }
  return {};
}

// The whole document over the whole canvas into a caller-owned image, whose
// bytes are reused when they are already the canvas size (a canvas-sized
// buffer allocated on every call costs more than composing into it). As
// componer_region_en over the whole canvas. On an error `destino` keeps its
// size but its pixels are unspecified.
template <FuenteBuffers F>
std::expected<void, Error> componer_en(const varnel_core::lienzo::Lienzo& lienzo, const F& fuente,
                                       ImagenRgba8& destino) {
  destino.ancho = lienzo.ancho;
  destino.alto = lienzo.alto;
  destino.bytes.resize(varnel_tiles::largo_buffer(lienzo.ancho, lienzo.alto, 4));
  return componer_region_en(lienzo, fuente, Ventana::completa(lienzo.ancho, lienzo.alto), destino.bytes);
}

// The whole document over the whole canvas, into a new image (componer_en
// with a fresh destination).
template <FuenteBuffers F>
std::expected<ImagenRgba8, Error> componer(const varnel_core::lienzo::Lienzo& lienzo, const F& fuente) {
  ImagenRgba8 imagen;
  if (auto r = componer_en(lienzo, fuente, imagen); !r) return std::unexpected(r.error());
  if (imagen.bytes.size() != varnel_tiles::largo_buffer(imagen.ancho, imagen.alto, 4)) {
    base::fatal("dimensiones cuadran con el buffer");
  }
  return imagen;
}

}  // namespace varnel_render
