#include "varnel/handle.h"

namespace varnel {

Temporizador::Temporizador(Entrega entrega) : entrega_(std::move(entrega)), hilo_([this] { bucle(); }) {}

Temporizador::~Temporizador() {
  {
    std::lock_guard lock(mutex_);
    fin_ = true;
  }
  cambio_.notify_all();
  hilo_.join();
}

void Temporizador::programar(std::chrono::milliseconds retraso, model::Msg msg) {
  {
    std::lock_guard lock(mutex_);
    cola_.emplace(std::chrono::steady_clock::now() + retraso, std::move(msg));
  }
  cambio_.notify_all();
}

std::size_t Temporizador::pendientes() const {
  std::lock_guard lock(mutex_);
  return cola_.size();
}

void Temporizador::bucle() {
  std::unique_lock lock(mutex_);
  while (!fin_) {
    if (cola_.empty()) {
      cambio_.wait(lock);
      continue;
    }
    const auto cuando = cola_.begin()->first;
    if (std::chrono::steady_clock::now() < cuando) {
      cambio_.wait_until(lock, cuando);
      continue;
    }
    model::Msg msg = std::move(cola_.begin()->second);
    cola_.erase(cola_.begin());
    // Delivered without the lock, so the receiver may schedule more.
    lock.unlock();
    entrega_(std::move(msg));
    lock.lock();
  }
}

void HandleDePrueba::spawn(std::function<model::Msg()> trabajo) { trabajos.push_back(std::move(trabajo)); }

void HandleDePrueba::enviar_tras(std::chrono::milliseconds retraso, model::Msg msg) {
  programados.emplace(ahora + retraso, std::move(msg));
}

std::vector<model::Msg> HandleDePrueba::correr_trabajos() {
  std::vector<model::Msg> out;
  auto pendientes = std::move(trabajos);
  trabajos.clear();
  for (auto& t : pendientes) out.push_back(t());
  return out;
}

std::vector<model::Msg> HandleDePrueba::avanzar(std::chrono::milliseconds tiempo) {
  ahora += tiempo;
  std::vector<model::Msg> out;
  while (!programados.empty() && programados.begin()->first <= ahora) {
    out.push_back(std::move(programados.begin()->second));
    programados.erase(programados.begin());
  }
  return out;
}

}  // namespace varnel
