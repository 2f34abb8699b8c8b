// Structured trace events (level, target, message, fields) for diagnostics
// that are not notices. Nothing listens by default: an event with no sink
// installed costs one atomic load and is dropped.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace base::trace {

enum class Level { Error, Warn, Info, Debug, Trace };

struct Event {
  Level level = Level::Info;
  std::string target;   // the component, e.g. "fesk_config"
  std::string message;
  std::vector<std::pair<std::string, std::string>> fields;
};

using Sink = std::function<void(const Event&)>;

// Delivers the event to the installed sink, if any. Thread-safe.
void emit(Event event);
inline void warn(std::string target, std::string message,
                 std::vector<std::pair<std::string, std::string>> fields = {}) {
  emit(Event{Level::Warn, std::move(target), std::move(message), std::move(fields)});
}

// Installs a process-wide sink and returns the previous one.
Sink set_sink(Sink sink);

// Records every event emitted while it lives (on any thread); for tests.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::vector<Event> events() const;
  std::vector<Event> at_level(Level level) const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  Sink previous_;
};

}  // namespace base::trace
