#include "varnel_render/compositor.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace varnel_render {

namespace detalle {

std::vector<Ventana> bandas(std::uint32_t ancho, std::uint32_t alto) {
  return bandas(Ventana::completa(ancho, alto));
}

std::vector<Ventana> bandas(const Ventana& region) {
  constexpr std::uint32_t kPixelesPorBanda = 1u << 14;
  const std::uint32_t filas = std::max(1u, kPixelesPorBanda / std::max(1u, region.ancho_region()));
  std::vector<Ventana> lista;
  for (std::uint32_t y = region.y0; y < region.y1; y += std::min(filas, region.y1 - y)) {
    lista.push_back({region.x0, y, region.x1, y + std::min(filas, region.y1 - y), region.ancho, region.alto});
  }
  return lista;
}

std::size_t hilos_para(std::size_t cantidad) {
  constexpr std::size_t kHilosMaximos = 8;
  return std::max<std::size_t>(
      1, std::min({cantidad, kHilosMaximos, static_cast<std::size_t>(std::max(1u, std::thread::hardware_concurrency()))}));
}

void en_paralelo(std::size_t cantidad, const std::function<void(std::size_t, std::size_t)>& tarea) {
  const std::size_t hilos = hilos_para(cantidad);
  std::atomic<std::size_t> siguiente{0};
  const auto trabajar = [&](std::size_t hilo) {
    for (std::size_t i = siguiente++; i < cantidad; i = siguiente++) tarea(i, hilo);
  };
  std::vector<std::jthread> trabajadores;
  for (std::size_t h = 1; h < hilos; ++h) trabajadores.emplace_back(trabajar, h);
  trabajar(0);
}

}  // namespace detalle

std::vector<std::uint8_t> cuantizar(std::span<const float> acc) {
  std::vector<std::uint8_t> bytes(acc.size());
  detalle::cuantizar_en(acc, bytes.data());
  return bytes;
}

std::vector<std::uint8_t> buffer_mascara(std::uint32_t ancho, std::uint32_t alto, std::uint8_t valor) {
  return std::vector<std::uint8_t>(std::size_t{ancho} * alto, valor);
}

std::vector<std::uint8_t> buffer_solido(std::uint32_t ancho, std::uint32_t alto,
                                        const std::array<std::uint8_t, 4>& color) {
  std::vector<std::uint8_t> bytes(varnel_tiles::largo_buffer(ancho, alto, 4));
  for (std::size_t i = 0; i < bytes.size(); i += 4) std::copy(color.begin(), color.end(), bytes.begin() + i);
  return bytes;
}

}  // namespace varnel_render
