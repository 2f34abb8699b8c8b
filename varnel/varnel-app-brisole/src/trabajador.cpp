/*
 * A fixed pool of threads runs queued callables in arrival order. encolar appends under the mutex
 * and wakes one thread, and each thread runs its job with the lock released. The destructor sets
 * fin_, wakes all threads and joins them, so jobs still queued run first.
 */
#include "varnel/trabajador.h"

#include <utility>

namespace varnel {

Trabajador::Trabajador(std::size_t hilos) {
  // A request for zero threads still gets one, so queued jobs always have a thread to run them.
  if (hilos == 0) hilos = 1;
  for (std::size_t i = 0; i < hilos; ++i) hilos_.emplace_back([this] { bucle(); });
}

Trabajador::~Trabajador() {
  {
    std::lock_guard l(mutex_);
    fin_ = true;
  }
  cambio_.notify_all();
  for (auto& h : hilos_) h.join();
}

void Trabajador::encolar(std::function<void()> trabajo) {
  {
    std::lock_guard l(mutex_);
    cola_.push_back(std::move(trabajo));
  }
  cambio_.notify_one();
}

void Trabajador::bucle() {
  for (;;) {
    std::function<void()> trabajo;
    {
      std::unique_lock l(mutex_);
      cambio_.wait(l, [this] { return fin_ || !cola_.empty(); });
      // The wait only ends on an empty queue once fin_ is set, so this exit happens only at
      // shutdown after the queue has drained.
      if (cola_.empty()) return;
      trabajo = std::move(cola_.front());
      cola_.pop_front();
    }
    trabajo();
  }
}

}  // namespace varnel
