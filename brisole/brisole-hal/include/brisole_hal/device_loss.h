// Device loss as the rest of the runtime sees it: the process-wide device-lost
// mark set by the GPU device's callback, the notice for GPU errors nobody
// captured, and the simulated loss that BRISOLE_SIMULATE_DEVICE_LOSS switches on.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace brisole_hal {

enum class DeviceLostReason { Unknown, Destroyed };

std::string_view reason_name(DeviceLostReason reason);

// Whether a device-lost callback has run since the mark was last cleared.
bool device_perdido();
// Cleared when a new device is installed, so that the stack rebuilt after a
// loss does not inherit the mark of the device it replaced.
void limpiar_device_perdido();

// The device-lost callback: sets the mark whatever the reason and writes
// "brisole-hal: DEVICE PERDIDO (<reason>): <message>". Safe from any thread.
void on_device_lost(DeviceLostReason reason, std::string_view message);

// The handler for GPU errors that no error scope captured: one notice, nothing else.
void on_uncaptured_error(std::string_view text);

// The period read from BRISOLE_SIMULATE_DEVICE_LOSS: trimmed of Unicode white
// space, then an optional "+" and digits; none when unset, unparsable or 0.
std::optional<std::uint64_t> device_loss_period(const std::optional<std::string_view>& value);

// True when this acquire is to report a simulated loss: with a period N, every
// N-th call of the process, counted over all surfaces together.
bool simulate_device_loss_trip();

}  // namespace brisole_hal
