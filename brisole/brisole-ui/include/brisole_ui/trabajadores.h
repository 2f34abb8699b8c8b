// The runtime's worker threads, behind `Handle::spawn`: every application's background jobs run
// here, never on the UI thread. A job never waits behind another one (an idle worker takes it, or
// a new worker starts), so a job that sleeps, such as a toast's expiry, delays nobody; a worker
// that finished waits a while for the next job before it ends, so bursts of jobs reuse threads.
#pragma once

#include <cstddef>
#include <functional>

namespace brisole_ui::trabajadores {

using Trabajo = std::move_only_function<void()>;

// Hands the job to an idle worker, or starts one. Workers are detached: nobody waits for them, and
// the process may end while one runs. When no worker is idle and the system refuses a new thread,
// the process stops with "failed to spawn thread: <error>".
void lanzar(Trabajo trabajo);

// What the pool holds now, for tests and diagnostics.
struct Cifras {
  std::size_t vivos = 0;     // workers running or idle
  std::size_t ociosos = 0;   // workers waiting for a job
  std::size_t creados = 0;   // workers started since the process began
};
Cifras cifras();

}  // namespace brisole_ui::trabajadores
