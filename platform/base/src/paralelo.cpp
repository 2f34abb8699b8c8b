/*
 * Hands out task indices from one shared atomic counter to threads created for each call, the
 * caller's own thread among them, and joins them all before the call returns.
 */
#include "base/paralelo.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace base {

std::size_t hilos_para(std::size_t cantidad) {
  constexpr std::size_t kHilosMaximos = 8;
  // hardware_concurrency may report 0, taken as 1; with 1000 tasks on 4 processors this gives 4,
  // and with 0 tasks it gives 1.
  return std::max<std::size_t>(
      1, std::min({cantidad, kHilosMaximos, static_cast<std::size_t>(std::max(1u, std::thread::hardware_concurrency()))}));
}

void en_paralelo(std::size_t cantidad, const std::function<void(std::size_t, std::size_t)>& tarea) {
  const std::size_t hilos = hilos_para(cantidad);
  std::atomic<std::size_t> siguiente{0};
  const auto trabajar = [&](std::size_t hilo) {
    // Each fetch of siguiente hands out a distinct index, so no index runs twice; a thread stops
    // at the first index at or past cantidad.
    for (std::size_t i = siguiente++; i < cantidad; i = siguiente++) tarea(i, hilo);
  };
  std::vector<std::jthread> trabajadores;
  for (std::size_t h = 1; h < hilos; ++h) trabajadores.emplace_back(trabajar, h);
  // The caller works as thread 0; the jthreads join when the vector is destroyed at return, so
  // every task has ended by then.
  trabajar(0);
}

}  // namespace base
