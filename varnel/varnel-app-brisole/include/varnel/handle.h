// What the central update may ask of the runtime: run a job off the UI thread whose message comes
// back through the update, deliver a message after a delay, and send the ticks of a short
// animation. The runtime's handle is adapted to this seam (`HandleRuntime`); tests use
// HandleDePrueba, which runs nothing by itself and keeps time of its own.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <vector>

#include "varnel/msg.h"

namespace varnel {

class Handle {
 public:
  virtual ~Handle() = default;
  // Runs the job on a worker thread; the message it returns is delivered to the update.
  virtual void spawn(std::function<model::Msg()> trabajo) = 0;
  // Delivers the message once the delay has passed.
  virtual void enviar_tras(std::chrono::milliseconds retraso, model::Msg msg) = 0;
  // Sends one message from `tick` every frame interval over the short run of the toolkit's motion
  // service (at 0, 16, ..., 112 ms), so each frame of an opening animation is redrawn.
  virtual void animar(std::function<model::Msg()> tick) = 0;
};

// Runs nothing by itself: jobs and delayed messages wait until the test asks for them.
class HandleDePrueba final : public Handle {
 public:
  void spawn(std::function<model::Msg()> trabajo) override;
  void enviar_tras(std::chrono::milliseconds retraso, model::Msg msg) override;
  // The motion service's tick loop on the test clock: each tick is scheduled at its time.
  void animar(std::function<model::Msg()> tick) override;

  // Runs every pending job on this thread and returns their messages in order.
  std::vector<model::Msg> correr_trabajos();
  // Advances the test clock and returns the delayed messages now due, earliest first.
  std::vector<model::Msg> avanzar(std::chrono::milliseconds tiempo);

  std::vector<std::function<model::Msg()>> trabajos;
  std::chrono::milliseconds ahora{0};
  std::multimap<std::chrono::milliseconds, model::Msg> programados;
};

}  // namespace varnel
