// A brush stroke of 200 dabs of radius 50 on a 4096 × 4096 layer as the editor commits it:
// the working buffer taken from the store (or copied, the second argument), the dabs, the
// new version stored against the previous one (only changed tiles are new) and the changed
// tiles recomposed; beside the 200 dabs alone on a buffer that already exists.
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>

#include "varnel_paint/pintura.h"
#include "varnel_render/almacen.h"
#include "varnel_render/compositor.h"

namespace {

namespace capa = varnel_core::capa;
constexpr std::uint32_t kLado = 4096;
constexpr std::int32_t kRadio = 50;
constexpr std::int32_t kX0 = 1000, kY = 2000, kX1 = kX0 + 199;

varnel_paint::Rgba color(std::int64_t i) {
  return {static_cast<std::uint8_t>(40 + i % 2 * 100), 80, 120, 255};
}

void BM_SoloDabs(benchmark::State& state) {
  std::vector<std::uint8_t> b = *varnel_paint::buffer_relleno(kLado, kLado, {10, 10, 10, 255});
  std::int64_t i = 0;
  for (auto _ : state) {
    (void)varnel_paint::trazar_linea_pincel(b, kLado, kLado, kX0, kY, kX1, kY, kRadio, color(i++), false, 0.5f,
                                            std::nullopt);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SoloDabs)->Name("trazo_200_dabs_r50/solo_dabs")->Unit(benchmark::kMillisecond);

void BM_TrazoCompleto(benchmark::State& state) {
  const bool copiar = state.range(0) != 0;
  auto almacen = varnel_render::AlmacenEnMemoria::nuevo();
  varnel_core::lienzo::Lienzo lienzo{kLado, kLado, {}};
  lienzo.apilar(capa::Capa::raster("fondo", almacen.insertar(*varnel_paint::buffer_relleno(kLado, kLado, {10, 10, 10, 255}))));
  almacen.preparar(lienzo, {lienzo.capas[0].contenido});
  // The tiles the stroke can touch, recomposed afterwards.
  const auto baldosa = [](std::int64_t v) { return static_cast<std::uint32_t>(v / 256 * 256); };
  const varnel_render::Ventana region{baldosa(kX0 - kRadio), baldosa(kY - kRadio),
                                      std::min(kLado, baldosa(kX1 + kRadio) + 256),
                                      std::min(kLado, baldosa(kY + kRadio) + 256), kLado, kLado};
  // The box the stroke can touch, as the editor hands it to the store.
  const varnel_tiles::Rect sucio{kX0 - kRadio - 1, kY - kRadio - 1, kX1 + kRadio + 2, kY + kRadio + 2};
  std::int64_t i = 0;
  for (auto _ : state) {
    const base::Hash32 previo = lienzo.capas[0].contenido;
    std::vector<std::uint8_t> b;
    if (auto nodo = copiar ? decltype(almacen.materializados)::node_type{} : almacen.materializados.extract(previo)) {
      b = std::move(nodo.mapped());
    } else {
      auto s = almacen.traer(previo);
      b.assign(s->begin(), s->end());
    }
    (void)varnel_paint::trazar_linea_pincel(b, kLado, kLado, kX0, kY, kX1, kY, kRadio, color(i++), false, 0.5f,
                                            std::nullopt);
    lienzo.capas[0].contenido = almacen.insertar_desde(previo, std::move(b), sucio);
    almacen.recolectar({lienzo.capas[0].contenido});
    auto acc = varnel_render::componer_lista(lienzo, std::nullopt, almacen, region);
    if (!acc) std::abort();
    benchmark::DoNotOptimize(varnel_render::cuantizar(*acc).data());
  }
}
BENCHMARK(BM_TrazoCompleto)->Name("trazo_200_dabs_r50/completo_tomar0_copiar1")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
