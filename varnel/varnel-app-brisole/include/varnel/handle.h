// What the central update may ask of the runtime: run a job on a thread of its
// own whose message comes back through the update, and deliver a message after
// a delay. The runtime's handle is adapted to this seam; tests use HandleDePrueba.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "varnel/msg.h"

namespace varnel {

class Handle {
 public:
  virtual ~Handle() = default;
  // Runs the job on a new thread; the message it returns is delivered to the update.
  virtual void spawn(std::function<model::Msg()> trabajo) = 0;
  // Delivers the message once the delay has passed.
  virtual void enviar_tras(std::chrono::milliseconds retraso, model::Msg msg) = 0;
};

// One thread delivers every delayed message, earliest first, through the
// function it was built with; pending messages are dropped when it is destroyed.
class Temporizador {
 public:
  using Entrega = std::function<void(model::Msg)>;
  explicit Temporizador(Entrega entrega);
  ~Temporizador();
  Temporizador(const Temporizador&) = delete;
  Temporizador& operator=(const Temporizador&) = delete;

  void programar(std::chrono::milliseconds retraso, model::Msg msg);
  std::size_t pendientes() const;

 private:
  void bucle();

  Entrega entrega_;
  mutable std::mutex mutex_;
  std::condition_variable cambio_;
  std::multimap<std::chrono::steady_clock::time_point, model::Msg> cola_;
  bool fin_ = false;
  std::thread hilo_;
};

// Runs nothing by itself: jobs and delayed messages wait until the test asks for them.
class HandleDePrueba final : public Handle {
 public:
  void spawn(std::function<model::Msg()> trabajo) override;
  void enviar_tras(std::chrono::milliseconds retraso, model::Msg msg) override;

  // Runs every pending job on this thread and returns their messages in order.
  std::vector<model::Msg> correr_trabajos();
  // Advances the test clock and returns the delayed messages now due, earliest first.
  std::vector<model::Msg> avanzar(std::chrono::milliseconds tiempo);

  std::vector<std::function<model::Msg()>> trabajos;
  std::chrono::milliseconds ahora{0};
  std::multimap<std::chrono::milliseconds, model::Msg> programados;
};

}  // namespace varnel
