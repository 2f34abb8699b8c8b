// Editing operations on a 4096 × 4096 canvas against plain loops from the same run: the
// regeneration of a stale derived layer (brightness) against the same brightness written as a
// byte loop into a fresh buffer, with and without hashing the result; and the magic wand's pixel
// work (composite, region, measure, overlay) against a plain threshold loop over the same pixels.
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/numeric.h"
#include "varnel_core/hash.h"
#include "varnel_ops/regenerar.h"
#include "varnel_ops/seleccion.h"
#include "varnel_paint/pintura.h"
#include "varnel_render/compositor.h"

namespace {

namespace capa = varnel_core::capa;
constexpr std::uint32_t kLado = 4096;

std::vector<std::uint8_t> imagen() {
  std::vector<std::uint8_t> b(std::size_t{kLado} * kLado * 4);
  for (std::size_t i = 0; i < b.size(); i += 4) {
    const std::size_t p = i / 4;
    b[i] = static_cast<std::uint8_t>(p % kLado / 64 * 4);
    b[i + 1] = static_cast<std::uint8_t>(p / kLado / 64 * 4);
    b[i + 2] = 90;
    b[i + 3] = 255;
  }
  return b;
}

struct Documento {
  varnel_ops::Lienzo lienzo{kLado, kLado, {}};
  varnel_ops::AlmacenEnMemoria almacen = varnel_ops::AlmacenEnMemoria::nuevo();
  base::Uuid derivada;
  Documento() {
    capa::Capa fuente = capa::Capa::raster("fuente", almacen.insertar(imagen()));
    capa::Capa d = capa::Capa::derivada("brillo", fuente.id,
                                        capa::TransformacionPixel::Local{capa::OpLocal::Brillo{0.2f}}, {});
    derivada = d.id;
    lienzo.apilar(fuente);
    lienzo.apilar(d);
  }
};

void BM_Regenerar(benchmark::State& state) {
  Documento doc;
  for (auto _ : state) {
    *doc.lienzo.capa(doc.derivada)->origen.frescura() = capa::Frescura::Stale;
    auto r = varnel_ops::regenerar_stale(doc.lienzo, doc.almacen);
    if (!r || r->size() != 1) std::abort();
  }
}
BENCHMARK(BM_Regenerar)->Name("regenerar/derivada_brillo_4096")->Unit(benchmark::kMillisecond);

// The same brightness as a byte table over a fresh buffer; the second argument also hashes it,
// as storing it must.
void BM_BrilloReferencia(benchmark::State& state) {
  const std::vector<std::uint8_t> fuente = imagen();
  std::uint8_t tabla[256];
  for (int c = 0; c < 256; ++c) tabla[c] = base::unit_to_u8(static_cast<float>(c) / 255.0f + 0.2f);
  for (auto _ : state) {
    std::vector<std::uint8_t> salida(fuente.size());
    for (std::size_t i = 0; i < fuente.size(); i += 4) {
      salida[i] = tabla[fuente[i]];
      salida[i + 1] = tabla[fuente[i + 1]];
      salida[i + 2] = tabla[fuente[i + 2]];
      salida[i + 3] = fuente[i + 3];
    }
    if (state.range(0) != 0) benchmark::DoNotOptimize(varnel_core::hash_bytes(salida));
    benchmark::DoNotOptimize(salida.data());
  }
}
BENCHMARK(BM_BrilloReferencia)->Name("regenerar/referencia_bucle_hash0_1")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The wand's pixel work on a canvas of one colour, the region's worst case: every pixel joins.
void BM_Varita(benchmark::State& state) {
  varnel_ops::Lienzo lienzo{kLado, kLado, {}};
  auto almacen = varnel_ops::AlmacenEnMemoria::nuevo();
  lienzo.apilar(capa::Capa::raster("fondo", almacen.insertar(*varnel_paint::buffer_relleno(kLado, kLado, {50, 60, 70, 255}))));
  const bool contigua = state.range(0) != 0;
  for (auto _ : state) {
    auto img = varnel_render::componer(lienzo, almacen);
    auto m = contigua ? varnel_paint::flood_mascara(img->bytes, kLado, kLado, 10, 10, 32)
                      : varnel_paint::mascara_por_color_global(img->bytes, kLado, kLado, 10, 10, 32);
    const auto medida = varnel_ops::medir_mascara(**m, kLado, kLado);
    benchmark::DoNotOptimize(varnel_ops::overlay_de_mascara(**m).data());
    if (medida.cuenta != std::size_t{kLado} * kLado) std::abort();
  }
}
BENCHMARK(BM_Varita)->Name("varita/global0_contigua1")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The plain loop: the threshold test of every pixel of a composite-sized copy into a fresh mask.
void BM_VaritaReferencia(benchmark::State& state) {
  const std::vector<std::uint8_t> img = *varnel_paint::buffer_relleno(kLado, kLado, {50, 60, 70, 255});
  for (auto _ : state) {
    std::vector<std::uint8_t> copia(img.begin(), img.end());
    std::vector<std::uint8_t> m(std::size_t{kLado} * kLado);
    const std::uint8_t* s = copia.data();
    for (std::size_t i = 0; i < m.size(); ++i) {
      int d = 0;
      for (int c = 0; c < 4; ++c) d += std::abs(int{copia[i * 4 + c]} - int{s[c]});
      m[i] = d <= 32 ? 255 : 0;
    }
    benchmark::DoNotOptimize(m.data());
  }
}
BENCHMARK(BM_VaritaReferencia)->Name("varita/referencia_bucle")->Unit(benchmark::kMillisecond);

}  // namespace
