// Float-to-integer conversions used by every pixel computation on the CPU:
// round half away from zero, saturate to the target range, NaN becomes 0.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

namespace base {

// Truncates toward zero, saturating at the target's limits; NaN gives 0.
template <std::integral T, std::floating_point F>
inline T saturate_cast(F value) {
  if (std::isnan(value)) return 0;
  if (value <= static_cast<F>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  // max() converts to F as 2^bits where F cannot hold it exactly, so >= is the right test.
  if (value >= static_cast<F>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(value);
}

// Rounds half away from zero, then saturates; NaN gives 0.
template <std::integral T, std::floating_point F>
inline T round_cast(F value) {
  return saturate_cast<T>(std::round(value));
}

// A channel value in 0..255: clamped, rounded half away from zero, NaN gives 0.
inline std::uint8_t to_u8(float value) { return round_cast<std::uint8_t>(value); }
inline std::uint8_t to_u8(double value) { return round_cast<std::uint8_t>(value); }

// A channel value in 0..1 scaled to 0..255: clamped, scaled, rounded half away from zero.
inline std::uint8_t unit_to_u8(float value) {
  if (std::isnan(value)) return 0;
  float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
  return static_cast<std::uint8_t>(std::round(clamped * 255.0f));
}

}  // namespace base
