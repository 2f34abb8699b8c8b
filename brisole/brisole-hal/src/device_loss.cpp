/*
 * Keeps a process-wide flag for device loss that callers poll and clear, prints the loss and
 * uncaptured-error notices, and can simulate a loss every N checks when
 * BRISOLE_SIMULATE_DEVICE_LOSS is set. The period is read once, at the first check, and the check
 * counter is shared by every thread.
 */
#include "brisole_hal/device_loss.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "brisole_hal/aviso.h"
#include "brisole_hal/switches.h"

namespace brisole_hal {

namespace {
std::atomic<bool> device_perdido_global{false};
std::atomic<std::uint64_t> trip_count{0};
}  // namespace

std::string_view reason_name(DeviceLostReason reason) {
  return reason == DeviceLostReason::Destroyed ? "Destroyed" : "Unknown";
}

bool device_perdido() { return device_perdido_global.load(); }
void limpiar_device_perdido() { device_perdido_global.store(false); }

void on_device_lost(DeviceLostReason reason, std::string_view message) {
  device_perdido_global.store(true);
  std::string line = "brisole-hal: DEVICE PERDIDO (";
  line.append(reason_name(reason)).append("): ").append(message);
  aviso::escribir(line);
}

void on_uncaptured_error(std::string_view text) {
  std::string line = "brisole-hal: error wgpu no capturado (no fatal, ignorado): ";
  line.append(text);
  aviso::escribir(line);
}

// Unset, unparsable or zero gives none, which turns the simulation off; surrounding Unicode space
// is trimmed first, so " 3 " gives 3.
std::optional<std::uint64_t> device_loss_period(const std::optional<std::string_view>& value) {
  if (!value) return std::nullopt;
  auto n = parse_u64_strict(trim_unicode_space(*value));
  if (!n || *n == 0) return std::nullopt;
  return n;
}

bool simulate_device_loss_trip() {
  static const std::optional<std::uint64_t> period = [] {
    auto text = read_env("BRISOLE_SIMULATE_DEVICE_LOSS");
    return device_loss_period(text ? std::optional<std::string_view>(*text) : std::nullopt);
  }();
  if (!period) return false;
  // The counter is bumped before the test, so with period 3 the third, sixth and ninth checks
  // return true.
  std::uint64_t c = trip_count.fetch_add(1) + 1;
  return c % *period == 0;
}

}  // namespace brisole_hal
