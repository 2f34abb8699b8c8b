#include "brisole_ui/rueda.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "brisole_hal/switches.h"
#include "fesk_config/record.h"
#include "fesk_config/watcher.h"

namespace brisole_entrada {

namespace {
// Written by the configuration watcher's thread, read by the UI thread; each flag stands alone.
std::atomic<bool> RUEDA_RATON{false};
std::atomic<bool> RUEDA_TOUCHPAD{false};
}  // namespace

std::optional<SentidoRueda> sentido_desde_id(std::string_view id) {
  for (std::string_view n : {"natural", "reverso", "invertido", "invertida"})
    if (id == n) return SentidoRueda::Natural;
  for (std::string_view c : {"clasico", "clásico", "directo", "no-reverso", "no_reverso"})
    if (id == c) return SentidoRueda::Clasico;
  return std::nullopt;
}

std::pair<bool, bool> politica_rueda() {
  return {RUEDA_RATON.load(std::memory_order_relaxed), RUEDA_TOUCHPAD.load(std::memory_order_relaxed)};
}

void fijar_politica_rueda(bool raton_natural, bool touchpad_natural) {
  RUEDA_RATON.store(raton_natural, std::memory_order_relaxed);
  RUEDA_TOUCHPAD.store(touchpad_natural, std::memory_order_relaxed);
}

}  // namespace brisole_entrada

namespace brisole_ui::rueda {

// The watcher of the process, kept (and reachable) until the process ends; never destroyed, since
// its thread may outlive every static destructor. Outside the anonymous namespace: a pointer only
// written and never read in its own file would be optimised away, and the watcher with it would
// count as leaked.
extern fesk_config::ConfigWatcher* WATCHER;
fesk_config::ConfigWatcher* WATCHER = nullptr;

namespace {

std::pair<bool, bool> de_config(const fesk_config::FeskConfig& config) {
  return {config.entrada.raton_natural(), config.entrada.touchpad_natural()};
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

bool la_sesion_ya_aplica_la_rueda(std::optional<std::string_view> value) {
  if (!value) return false;
  std::string_view rest = *value;
  for (;;) {
    const std::size_t colon = rest.find(':');
    if (ascii_iequals(brisole_hal::trim_unicode_space(rest.substr(0, colon)), "ostrel")) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

bool la_sesion_ya_aplica_la_rueda() {
  std::optional<std::string> value = brisole_hal::read_env("XDG_CURRENT_DESKTOP");
  return la_sesion_ya_aplica_la_rueda(value ? std::optional<std::string_view>(*value) : std::nullopt);
}

void sembrar_politica_rueda() {
  static std::once_flag UNA_VEZ;
  std::call_once(UNA_VEZ, [] {
    if (la_sesion_ya_aplica_la_rueda()) {
      brisole_entrada::fijar_politica_rueda(false, false);
      return;
    }
    auto [raton, touchpad] = de_config(fesk_config::FeskConfig::load());
    brisole_entrada::fijar_politica_rueda(raton, touchpad);
    auto watcher = fesk_config::ConfigWatcher::spawn([](fesk_config::FeskConfig config) {
      auto [m, t] = de_config(config);
      brisole_entrada::fijar_politica_rueda(m, t);
    });
    if (watcher) WATCHER = new fesk_config::ConfigWatcher(std::move(*watcher));
  });
}

std::pair<float, float> normalizar(bool pixels, double x, double y) {
  const auto [raton, touchpad] = brisole_entrada::politica_rueda();
  float dx = pixels ? static_cast<float>(x / 20.0) : static_cast<float>(x);
  float dy = pixels ? static_cast<float>(-y / 20.0) : static_cast<float>(-y);
  if (pixels ? touchpad : raton) {
    dx = -dx;
    dy = -dy;
  }
  return {dx, dy};
}

}  // namespace brisole_ui::rueda
