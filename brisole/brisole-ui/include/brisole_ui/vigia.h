// The UI-thread watchdog: `update`, `view` and `view_overlay` run on the UI thread and block input
// and painting while they run. Each call is timed and a slow one is reported on standard error,
// naming the culprit; per culprit only the first slow call and later new worsts are printed.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "brisole_ui/app.h"
#include "window/event.h"

namespace brisole_ui {

// The monotonic clock every timer, watchdog and animation of the runtime reads.
using Reloj = std::function<window::Instant()>;
// The system's monotonic clock.
Reloj reloj_sistema();

namespace eventloop::vigia {

struct RegistroSitio {
  double peor_ms = 0.0;
  std::uint32_t veces = 0;
};

class Vigia {
 public:
  // The notice text of a slow `update` site, or none (fast, or slower than nothing before).
  std::optional<std::string> registrar(std::string_view key, double ms, double umbral);
  // The same for a view name, with the frame-rate ceiling in the texts.
  std::optional<std::string> registrar_vista(std::string_view key, double ms, double umbral);
  const RegistroSitio* sitio(std::string_view key) const;

 private:
  RegistroSitio* entrada(std::string_view key);
  std::unordered_map<std::string, RegistroSitio> sitios_;
};

// What follows the last "brisole-ui/" in the path, or the whole path.
std::string_view nombre_corto(std::string_view path);

// BRISOLE_UI_SLOW_MS (default 100) and BRISOLE_UI_SLOW_VIEW_MS (default one 60 Hz frame), read
// once per process; 0 or below switches that kind of timing off.
double umbral_ms();
double umbral_view_ms();
// Tests replace the thresholds for the rest of the process (none: back to the environment's).
void sustituir_umbrales(std::optional<std::pair<double, double>> update_y_view);

// Registers one slow call in this thread's registry and writes the resulting notice, if any.
void avisar(std::string_view sitio, double ms, double umbral);
void avisar_vista(std::string_view nombre, double ms, double umbral);
// The cold-cache notice of the first slow `view()`; registers nothing.
void avisar_vista_primera(std::string_view nombre, double ms);
// Reads and clears this thread's first-view flag.
bool tomar_primer_view();

// (whole seconds + nanoseconds / 1e9) × 1000.
double milisegundos(std::chrono::nanoseconds elapsed);

// `App::update` timed against the update threshold; `site` is the caller's location.
template <App A>
typename A::Model aplicar_update(typename A::Model model, typename A::Msg msg, Handle<typename A::Msg>& handle,
                                 const Reloj& reloj, std::source_location site = std::source_location::current()) {
  const double t = umbral_ms();
  if (t <= 0) return A::update(std::move(model), std::move(msg), handle);
  const window::Instant start = reloj();
  typename A::Model result = A::update(std::move(model), std::move(msg), handle);
  const double ms = milisegundos(reloj() - start);
  if (ms >= t) {
    std::string label = std::string(nombre_corto(site.file_name())) + ":" + std::to_string(site.line());
    avisar(label, ms, t);
  }
  return result;
}

template <App A>
View aplicar_view(const typename A::Model& model, const Reloj& reloj) {
  const double t = umbral_view_ms();
  if (t <= 0) return A::view(model);
  const window::Instant start = reloj();
  View tree = A::view(model);
  const double ms = milisegundos(reloj() - start);
  if (ms >= t) {
    if (tomar_primer_view())
      avisar_vista_primera("view()", ms);
    else
      avisar_vista("view()", ms, t);
  }
  return tree;
}

template <App A>
std::optional<View> aplicar_view_overlay(const typename A::Model& model, const Reloj& reloj) {
  const double t = umbral_view_ms();
  if (t <= 0) return contrato::view_overlay<A>(model);
  const window::Instant start = reloj();
  std::optional<View> tree = contrato::view_overlay<A>(model);
  const double ms = milisegundos(reloj() - start);
  if (ms >= t) avisar_vista("view_overlay()", ms, t);
  return tree;
}

}  // namespace eventloop::vigia
}  // namespace brisole_ui
