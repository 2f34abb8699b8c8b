/*
 * Records what an update asks of its handle so a test can replay it with a clock it controls.
 * Spawned jobs wait in `trabajos` until correr_trabajos runs them. Delayed messages sit in
 * `programados`, keyed by due time, until avanzar moves `ahora` past them. animar runs the motion
 * tick loop against a private clock that starts at `ahora`. Sleeping only moves that clock
 * forward, so the loop never blocks, and each tick is filed at the simulated time it was sent.
 */
#include "varnel/handle.h"

#include "brisole_motion/motion.h"

namespace varnel {

namespace {

// The test clock as the motion service's tick loop reads it: sleeping moves it on.
class RelojDePrueba final : public brisole_motion::Clock {
 public:
  explicit RelojDePrueba(std::chrono::milliseconds desde) : ahora_(desde) {}
  // Builds the time from the epoch-zero Instant plus the elapsed time, so only differences between
  // readings carry meaning.
  brisole_motion::Instant now() override { return brisole_motion::Instant{} + ahora_; }
  void sleep_for(brisole_motion::Duration d) override { ahora_ += d; }
  std::chrono::milliseconds ahora() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(ahora_);
  }

 private:
  brisole_motion::Duration ahora_;
};

// Schedules each tick at the test clock's time of sending.
struct Programador {
  HandleDePrueba* handle;
  const RelojDePrueba* reloj;
  // The key is the private clock's time, not the handle's `ahora`; animar itself never moves
  // `ahora`.
  void despachar(model::Msg msg) const { handle->programados.emplace(reloj->ahora(), std::move(msg)); }
};

}  // namespace

void HandleDePrueba::spawn(std::function<model::Msg()> trabajo) { trabajos.push_back(std::move(trabajo)); }

void HandleDePrueba::enviar_tras(std::chrono::milliseconds retraso, model::Msg msg) {
  programados.emplace(ahora + retraso, std::move(msg));
}

void HandleDePrueba::animar(std::function<model::Msg()> tick) {
  RelojDePrueba reloj(ahora);
  Programador programador{this, &reloj};
  brisole_motion::run_ticks(programador, tick, reloj);
}

std::vector<model::Msg> HandleDePrueba::correr_trabajos() {
  std::vector<model::Msg> out;
  // The list is moved out first, so a job that spawns more work during t() adds to a fresh list.
  // That new work waits for the next call. clear() makes the moved-from vector surely empty.
  auto pendientes = std::move(trabajos);
  trabajos.clear();
  for (auto& t : pendientes) out.push_back(t());
  return out;
}

std::vector<model::Msg> HandleDePrueba::avanzar(std::chrono::milliseconds tiempo) {
  ahora += tiempo;
  std::vector<model::Msg> out;
  // The earliest due entry sits at begin(). Everything due at or before the new `ahora` is
  // released in due order, and avanzar(0) releases only what is already due.
  while (!programados.empty() && programados.begin()->first <= ahora) {
    out.push_back(std::move(programados.begin()->second));
    programados.erase(programados.begin());
  }
  return out;
}

}  // namespace varnel
