/*
 * Serialises notice output with one process-wide mutex around base::notice, and drops every notice
 * while base notices are silenced.
 */
#include "brisole_hal/aviso.h"

#include <mutex>

#include "base/notice.h"

namespace brisole_hal::aviso {

namespace {
std::mutex& stderr_lock() {
  static std::mutex lock;
  return lock;
}
}  // namespace

void escribir(std::string_view mensaje) {
  if (base::notices_silenced()) return;
  std::lock_guard guard(stderr_lock());
  base::notice({}, mensaje);
}

bool enmudecido() { return base::notices_silenced(); }

}  // namespace brisole_hal::aviso
