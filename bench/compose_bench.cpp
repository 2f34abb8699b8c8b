// Composing 8 layers of 4096x4096 RGBA8, in Normal and in every blend mode,
// against the bandwidth floor (every byte read and written once on the same
// threads) and against pixman's OVER on the same data and threads.
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include <benchmark/benchmark.h>
#include <pixman.h>

#include "varnel_core/hash.h"
#include "varnel_core/lienzo.h"
#include "varnel_render/compositor.h"

namespace {

using varnel_core::capa::Capa;
using varnel_core::capa::ModoFusion;

constexpr std::uint32_t kLado = 4096;
constexpr std::size_t kBytesCapa = std::size_t{kLado} * kLado * 4;
constexpr int kCapas = 8;

struct Fuente {
  std::map<base::Hash32, std::vector<std::uint8_t>> buffers;
  std::optional<std::span<const std::uint8_t>> obtener(const base::Hash32& h) const {
    const auto it = buffers.find(h);
    if (it == buffers.end()) return std::nullopt;
    return std::span<const std::uint8_t>(it->second);
  }
};

struct Escena {
  Fuente fuente;
  std::vector<base::Hash32> hashes;
  Escena() {
    for (int c = 0; c < kCapas; ++c) {
      std::vector<std::uint8_t> v(kBytesCapa);
      std::uint32_t x = 977u * (c + 1);
      for (auto& b : v) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24);
      }
      // Mostly opaque, some partial alpha, like real layers.
      for (std::size_t i = 3; i < v.size(); i += 4) v[i] = v[i] < 64 ? v[i] * 4 : 255;
      hashes.push_back(varnel_core::hash_bytes(v));
      fuente.buffers[hashes.back()] = std::move(v);
    }
  }
  varnel_core::lienzo::Lienzo documento(ModoFusion modo) const {
    varnel_core::lienzo::Lienzo l;
    l.ancho = l.alto = kLado;
    for (int c = 0; c < kCapas; ++c) {
      Capa capa = Capa::raster("capa", hashes[static_cast<std::size_t>(c)]);
      capa.modo = c == 0 ? ModoFusion::Normal : modo;
      l.apilar(capa);
    }
    return l;
  }
};

const Escena& escena() {
  static const Escena e;
  return e;
}

void BM_MemcpyCapas(benchmark::State& state) {
  const Escena& e = escena();
  std::vector<std::uint8_t> destino(kBytesCapa);
  for (auto _ : state) {
    for (const auto& [h, v] : e.fuente.buffers) std::memcpy(destino.data(), v.data(), kBytesCapa);
    benchmark::DoNotOptimize(destino.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytesCapa * kCapas));
}
BENCHMARK(BM_MemcpyCapas)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of a composite: every layer byte read once and every output byte
// written once, in the compositor's bands on the compositor's threads.
void BM_FlujoMemoria(benchmark::State& state) {
  const Escena& e = escena();
  std::vector<const std::uint64_t*> capas;
  for (const auto& h : e.hashes) capas.push_back(reinterpret_cast<const std::uint64_t*>(e.fuente.buffers.at(h).data()));
  std::vector<std::uint64_t> salida(kBytesCapa / 8);
  const auto bandas = varnel_render::detalle::bandas(kLado, kLado);
  for (auto _ : state) {
    varnel_render::detalle::en_paralelo(bandas.size(), [&](std::size_t i, std::size_t) {
      const std::size_t desde = std::size_t{bandas[i].y0} * kLado / 2, hasta = std::size_t{bandas[i].y1} * kLado / 2;
      for (std::size_t w = desde; w < hasta; w += 2) {
        std::uint64_t a = 0, b = 0;
        for (const std::uint64_t* c : capas) a |= c[w], b ^= c[w + 1];
        salida[w] = a, salida[w + 1] = b;
      }
    });
    benchmark::DoNotOptimize(salida.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytesCapa * (kCapas + 1)));
}
BENCHMARK(BM_FlujoMemoria)->Unit(benchmark::kMillisecond)->UseRealTime();

// pixman's OVER of the same 8 layers (the bytes read as premultiplied ARGB),
// in the same bands on the same threads: the first layer copied (SRC), the
// other seven composed over it.
void BM_PixmanOver(benchmark::State& state) {
  const Escena& e = escena();
  std::vector<std::uint8_t> salida(kBytesCapa);
  const auto bandas = varnel_render::detalle::bandas(kLado, kLado);
  const std::size_t hilos = varnel_render::detalle::hilos_para(bandas.size());
  // pixman images keep validation state: one set per thread.
  std::vector<std::vector<pixman_image_t*>> imagenes(hilos);
  const auto envolver = [](const std::uint8_t* bits) {
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, kLado, kLado,
                                    reinterpret_cast<std::uint32_t*>(const_cast<std::uint8_t*>(bits)), kLado * 4);
  };
  for (auto& im : imagenes) {
    for (const auto& h : e.hashes) im.push_back(envolver(e.fuente.buffers.at(h).data()));
    im.push_back(envolver(salida.data()));
  }
  for (auto _ : state) {
    varnel_render::detalle::en_paralelo(bandas.size(), [&](std::size_t i, std::size_t hilo) {
      const auto& im = imagenes[hilo];
      const int y = static_cast<int>(bandas[i].y0), alto = static_cast<int>(bandas[i].alto_region());
      for (int c = 0; c < kCapas; ++c) {
        pixman_image_composite32(c == 0 ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, im[static_cast<std::size_t>(c)], nullptr,
                                 im.back(), 0, y, 0, 0, 0, y, kLado, alto);
      }
    });
    benchmark::DoNotOptimize(salida.data());
    benchmark::ClobberMemory();
  }
  for (auto& im : imagenes) {
    for (pixman_image_t* p : im) pixman_image_unref(p);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytesCapa * kCapas));
}
BENCHMARK(BM_PixmanOver)->Unit(benchmark::kMillisecond)->UseRealTime();

// One thread, one stretch of 4096x32 pixels, 8 layers: the work per thread of
// the compositor beside pixman's, unaffected by how many cores the machine lends.
constexpr std::uint32_t kFilasHilo = 32;

void BM_PixmanOverUnHilo(benchmark::State& state) {
  const Escena& e = escena();
  std::vector<std::uint8_t> salida(std::size_t{kLado} * kFilasHilo * 4);
  std::vector<pixman_image_t*> im;
  for (const auto& h : e.hashes) {
    im.push_back(pixman_image_create_bits(
        PIXMAN_a8r8g8b8, kLado, kLado,
        reinterpret_cast<std::uint32_t*>(const_cast<std::uint8_t*>(e.fuente.buffers.at(h).data())), kLado * 4));
  }
  pixman_image_t* destino = pixman_image_create_bits(PIXMAN_a8r8g8b8, kLado, kFilasHilo,
                                                     reinterpret_cast<std::uint32_t*>(salida.data()), kLado * 4);
  std::uint32_t y = 0;
  for (auto _ : state) {
    for (int c = 0; c < kCapas; ++c) {
      pixman_image_composite32(c == 0 ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, im[static_cast<std::size_t>(c)], nullptr,
                               destino, 0, static_cast<int>(y), 0, 0, 0, 0, kLado, kFilasHilo);
    }
    y = (y + kFilasHilo) % kLado;
    benchmark::DoNotOptimize(salida.data());
  }
  for (pixman_image_t* p : im) pixman_image_unref(p);
  pixman_image_unref(destino);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLado * kFilasHilo));
}
BENCHMARK(BM_PixmanOverUnHilo);

void BM_ComponerUnHilo(benchmark::State& state) {
  const Escena& e = escena();
  const auto documento = e.documento(static_cast<ModoFusion>(state.range(0)));
  if (state.range(2) != 0 && !varnel_render::detalle::usar_vectores(static_cast<int>(state.range(2)))) {
    state.SkipWithError("vector width not available");
    return;
  }
  std::vector<std::uint8_t> salida(std::size_t{kLado} * kFilasHilo * 4);
  varnel_render::detalle::Reserva reserva;
  std::uint32_t y = 0;
  for (auto _ : state) {
    std::vector<base::Uuid> cadena;
    const varnel_render::Ventana banda{0, y, kLado, y + kFilasHilo, kLado, kLado};
    auto acc = varnel_render::detalle::componer_lista_en(documento, std::nullopt, e.fuente, banda, cadena, reserva,
                                                         salida.data());
    if (!acc) state.SkipWithError("composition failed");
    reserva.devolver(std::move(*acc));
    if (state.range(1)) y = (y + kFilasHilo) % kLado;
    benchmark::DoNotOptimize(salida.data());
  }
  varnel_render::detalle::usar_vectores(512) || varnel_render::detalle::usar_vectores(256) || varnel_render::detalle::usar_vectores(128);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLado * kFilasHilo));
}
// Argument 1: 1 moves down the layers on every iteration (read from memory), 0
// composes the same stretch again (in cache: the kernels' cost alone).
// Argument 2: the vector width of the kernels (0: the widest this processor has).
BENCHMARK(BM_ComponerUnHilo)->ArgsProduct({benchmark::CreateDenseRange(0, 26, 1), {1, 0}, {0}});
BENCHMARK(BM_ComponerUnHilo)->ArgsProduct({benchmark::CreateDenseRange(0, 19, 1), {0}, {256, 128}});

// A new image on every call: its 64 MiB are faulted in each time.
void BM_ComponerNuevo(benchmark::State& state) {
  const Escena& e = escena();
  const auto documento = e.documento(ModoFusion::Normal);
  for (auto _ : state) {
    auto imagen = varnel_render::componer(documento, e.fuente);
    if (!imagen) state.SkipWithError("composition failed");
    benchmark::DoNotOptimize(imagen);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytesCapa * kCapas));
}
BENCHMARK(BM_ComponerNuevo)->Unit(benchmark::kMillisecond)->UseRealTime();

// Into a reused image, per mode (layers 1 to 7 in the mode, over a Normal
// first layer); argument 1 is the vector width of the kernels (0: the widest
// this processor has).
void BM_Componer(benchmark::State& state) {
  const Escena& e = escena();
  const auto documento = e.documento(static_cast<ModoFusion>(state.range(0)));
  if (state.range(1) != 0 && !varnel_render::detalle::usar_vectores(static_cast<int>(state.range(1)))) {
    state.SkipWithError("vector width not available");
    return;
  }
  varnel_render::ImagenRgba8 imagen;
  (void)varnel_render::componer_en(documento, e.fuente, imagen);  // the image's pages, once
  for (auto _ : state) {
    if (!varnel_render::componer_en(documento, e.fuente, imagen)) state.SkipWithError("composition failed");
    benchmark::DoNotOptimize(imagen.bytes.data());
  }
  varnel_render::detalle::usar_vectores(512) || varnel_render::detalle::usar_vectores(256) || varnel_render::detalle::usar_vectores(128);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytesCapa * kCapas));
}
BENCHMARK(BM_Componer)->ArgsProduct({benchmark::CreateDenseRange(0, 26, 1), {0}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Componer)->ArgsProduct({{0, 12, 13}, {128, 256}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// One layer over one band of 4096x16 pixels on one thread, in cache: the
// blend kernel alone, per mode.
void BM_FundirBanda(benchmark::State& state) {
  const Escena& e = escena();
  if (!varnel_render::detalle::usar_vectores(static_cast<int>(state.range(1)))) {
    state.SkipWithError("vector width not available");
    return;
  }
  Capa capa = Capa::raster("capa", e.hashes[1]);
  capa.modo = static_cast<ModoFusion>(state.range(0));
  const varnel_render::Ventana banda{0, 0, kLado, 16, kLado, kLado};
  const auto fuente = e.fuente.obtener(e.hashes[1]).value();
  const auto base = e.fuente.obtener(e.hashes[0]).value();
  std::vector<float> acc_inicial(banda.pixeles() * 4);
  for (std::size_t i = 0; i < acc_inicial.size(); ++i) acc_inicial[i] = static_cast<float>(base[i]) / 255.0f;
  std::vector<float> acc = acc_inicial;
  varnel_render::detalle::Cobertura cov;
  for (auto _ : state) {
    std::copy(acc_inicial.begin(), acc_inicial.end(), acc.begin());
    varnel_render::detalle::fundir_rgba8(acc, fuente.data(), kLado * 4, capa, {}, nullptr, banda, cov);
    benchmark::DoNotOptimize(cov.data());
  }
  varnel_render::detalle::usar_vectores(512) || varnel_render::detalle::usar_vectores(256) || varnel_render::detalle::usar_vectores(128);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * banda.pixeles()));
}
BENCHMARK(BM_FundirBanda)->ArgsProduct({benchmark::CreateDenseRange(0, 26, 1), {128, 256, 512}});

}  // namespace
