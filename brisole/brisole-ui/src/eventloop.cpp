/*
 * Helpers for the window event loop: timing markers stamped with wall-clock milliseconds, on/off
 * switches read from environment variables, a start-up failure exit, the default window attributes
 * and the slow-init warning text. Timing checks BRISOLE_TIMING on every call, while the two frame
 * switches are read on first use and then cached for the life of the process.
 */
#include "brisole_ui/eventloop.h"

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <mutex>

#include "brisole_hal/aviso.h"
#include "brisole_hal/switches.h"
#include "window/window.h"

namespace brisole_ui::eventloop {

namespace {

std::string u128_text(unsigned __int128 value) {
  // Zero is handled on its own because the digit loop would produce an empty string for it.
  if (value == 0) return "0";
  std::string digits;
  while (value > 0) {
    // Digits come out least significant first, so each one is inserted at the front: 123 yields
    // "3", then "23", then "123".
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  }
  return digits;
}

bool switch_from_env(const char* name) {
  // An unreadable (not UTF-8) value counts as unset, which is on.
  std::optional<std::string> value = brisole_hal::read_env(name);
  if (!value) return true;
  return switch_present(std::string_view(*value));
}

}  // namespace

std::string texto_hito(std::string_view nombre, unsigned __int128 epoch_ms) {
  return "[brisole-timing] " + std::string(nombre) + " epoch_ms=" + u128_text(epoch_ms);
}

// Only presence counts here, so any value, "0" included, turns timing on.
bool timing_activo() { return brisole_hal::read_env("BRISOLE_TIMING").has_value(); }

void timing_hito(std::string_view nombre) {
  if (!timing_activo()) return;
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  unsigned __int128 ms = 0;
  // A clock before the epoch leaves 0. Whole seconds and the nanosecond remainder are converted
  // separately into 128 bits: 2.5 s gives 2·1000 + 500000000/1000000 = 2500.
  if (since.count() > 0) {
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(since);
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since - s);
    ms = static_cast<unsigned __int128>(s.count()) * 1000u + static_cast<unsigned __int128>(ns.count()) / 1000000u;
  }
  brisole_hal::aviso::escribir(texto_hito(nombre, ms));
}

void timing_primer_present() {
  static std::once_flag once;
  // call_once lets only the first call in the process, from any thread, write the marker.
  std::call_once(once, [] { timing_hito("primer-present"); });
}

bool switch_present(const std::optional<std::string_view>& value) {
  if (!value) return true;
  // The match is exact and case-sensitive: only "0", "no" and "off" turn a switch off, so "OFF"
  // counts as on.
  return !(*value == "0" || *value == "no" || *value == "off");
}

bool modo_vsync_activo() {
  // Read once on the first call, so later changes to the variable are ignored.
  static const bool on = switch_from_env("BRISOLE_VSYNC_FRAMES");
  return on;
}

void notificar_present(window::Window& window) {
  static const bool on = switch_from_env("BRISOLE_FRAME_CALLBACK");
  if (on) window.pre_present_notify();
}

void aviso_error(std::string_view texto) { brisole_hal::aviso::escribir(texto); }

}  // namespace brisole_ui::eventloop

#include "brisole_ui/texto.h"

#include "brisole_ui/runtime.h"

namespace brisole_ui::eventloop {

void arranque_fallido(std::string_view paso, std::string_view error) {
  aviso_error(texto::format("brisole-ui · no pude arrancar ({}): {}", paso, error));
  // std::_Exit runs no atexit handlers and does not flush stdio buffers, so stdout is flushed
  // first to keep what was already printed.
  std::fflush(stdout);
  std::_Exit(kExitArranque);
}

window::WindowAttributes atributos_ventana(std::string title) {
  window::WindowAttributes attributes;
  attributes.title = std::move(title);
  attributes.inner_size = window::LogicalSize{1180.0, 720.0};
  return attributes;
}

std::optional<std::string> aviso_init(double ms, double umbral) {
  // No message is produced when the threshold is not positive (NaN included, through the negated
  // compare) or the time is below it. For example, 250 ms with a threshold of 100 yields the
  // warning showing 250.
  if (!(umbral > 0) || ms < umbral) return std::nullopt;
  return texto::format(
      "brisole: init tardó {:.0f} ms antes del primer cuadro — corre DENTRO de `resumed`, con la ventana ya creada, "
      "así que eso es la ventana congelada (ver COMPUTO-FUERA-DEL-HILO-UI.md)",
      ms);
}

}  // namespace brisole_ui::eventloop
