/*
 * Keeps one process-wide sink behind a mutex, with an atomic flag that lets emit return without
 * locking while no sink is installed. Capture installs a sink that appends to storage it shares
 * with that sink, and restores the previous sink when it is destroyed.
 */
#include "base/trace.h"

#include <atomic>
#include <mutex>

namespace base::trace {

namespace {
std::mutex sink_mutex;
Sink installed;
std::atomic<bool> any_sink{false};
}  // namespace

void emit(Event event) {
  if (!any_sink.load(std::memory_order_acquire)) return;
  Sink sink;
  {
    std::lock_guard lock(sink_mutex);
    // The sink is copied under the lock and called after it is released, so a sink that emits or
    // installs a sink does not deadlock on the mutex.
    sink = installed;
  }
  if (sink) sink(event);
}

Sink set_sink(Sink sink) {
  std::lock_guard lock(sink_mutex);
  Sink previous = std::move(installed);
  installed = std::move(sink);
  // Release pairs with the acquire in emit; an empty sink clears the flag so events drop without
  // locking again.
  any_sink.store(static_cast<bool>(installed), std::memory_order_release);
  return previous;
}

struct Capture::Shared {
  mutable std::mutex mutex;
  std::vector<Event> events;
};

Capture::Capture() : shared_(std::make_shared<Shared>()) {
  // The lambda holds its own reference to the storage, so a copy of this sink still running inside
  // emit keeps it alive after the Capture is gone.
  previous_ = set_sink([shared = shared_](const Event& event) {
    std::lock_guard lock(shared->mutex);
    shared->events.push_back(event);
  });
}

// Captures must end in the reverse order of their creation, or a later one would put back a sink
// that is no longer current.
Capture::~Capture() { set_sink(std::move(previous_)); }

std::vector<Event> Capture::events() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->events;
}

// Filters a copy taken through events(), so the lock is not held while filtering.
std::vector<Event> Capture::at_level(Level level) const {
  std::vector<Event> out;
  for (auto& event : events())
    if (event.level == level) out.push_back(event);
  return out;
}

}  // namespace base::trace
