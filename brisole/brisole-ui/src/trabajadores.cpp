#include "brisole_ui/trabajadores.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "base/fatal.h"

namespace brisole_ui::trabajadores {

namespace {

// How long a worker without a job waits for the next one before it ends.
constexpr std::chrono::seconds kEspera{10};

struct Pool {
  std::mutex mutex;
  std::condition_variable hay_trabajo;
  std::deque<Trabajo> cola;
  Cifras cifras;
};

// Workers outlive every static destructor (they are detached and may still run at exit), so the
// pool is never destroyed.
Pool& pool() {
  static Pool* p = new Pool();
  return *p;
}

void trabajar() {
  Pool& p = pool();
  std::unique_lock lock(p.mutex);
  for (;;) {
    if (p.cola.empty()) {
      p.cifras.ociosos += 1;
      const bool llego = p.hay_trabajo.wait_for(lock, kEspera, [&] { return !p.cola.empty(); });
      p.cifras.ociosos -= 1;
      if (!llego) break;
    }
    Trabajo trabajo = std::move(p.cola.front());
    p.cola.pop_front();
    lock.unlock();
    trabajo();
    trabajo = nullptr;  // what the job holds goes before the worker waits again
    lock.lock();
  }
  p.cifras.vivos -= 1;
}

}  // namespace

void lanzar(Trabajo trabajo) {
  Pool& p = pool();
  {
    std::lock_guard lock(p.mutex);
    p.cola.push_back(std::move(trabajo));
    // Each idle worker takes one queued job; a job beyond them gets a worker of its own.
    if (p.cola.size() <= p.cifras.ociosos) {
      p.hay_trabajo.notify_one();
      return;
    }
    p.cifras.vivos += 1;
    p.cifras.creados += 1;
  }
  try {
    std::thread(trabajar).detach();
  } catch (const std::system_error& error) {
    base::fatal(std::string("failed to spawn thread: ") + error.what());
  }
}

Cifras cifras() {
  Pool& p = pool();
  std::lock_guard lock(p.mutex);
  return p.cifras;
}

}  // namespace brisole_ui::trabajadores
