// The runtime's diagnostic switches: environment variables read once per
// process, at the first call of their getter, and cached for good. Kept here,
// in the lowest toolkit library, so that the view engine and the runtime read
// the same cells.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brisole_hal {

// The variable's value; none when it is unset or its value is not valid UTF-8.
std::optional<std::string> read_env(const char* name);

bool valid_utf8(std::string_view text);
// Removes leading and trailing Unicode white space (the White_Space property).
std::string_view trim_unicode_space(std::string_view text);

// An optional "+", then one or more digits 0-9 and nothing else, without overflow.
std::optional<std::uint64_t> parse_u64_strict(std::string_view text);
// A decimal number in the usual text form: optional sign, digits with an
// optional fraction and exponent, or "inf", "infinity", "nan" in any case.
// Nothing is trimmed. Too large a magnitude gives an infinity, too small a zero.
std::optional<double> parse_f64_strict(std::string_view text);

// Presence switch: on when set, whatever the value ("" and "0" included).
bool presence_switch(const std::optional<std::string_view>& value);
// Frame-count switch: none (off) when unset, empty or exactly "0"; otherwise
// the parsed count, or `default_count` when the text does not parse or is below 2.
std::optional<std::uint64_t> frame_count_switch(const std::optional<std::string_view>& value,
                                                std::uint64_t default_count);
// Threshold switch in milliseconds: `default_ms` when unset, empty or not a
// number; otherwise the number, zero and negative values included.
double threshold_switch(const std::optional<std::string_view>& value, double default_ms);

namespace perf {
// BRISOLE_PERF: the performance line every N full frames (default 60).
std::optional<std::uint64_t> interval();
// BRISOLE_BOUNDARY_HINT: repaint-boundary suggestions every N frames (default 120).
std::optional<std::uint64_t> boundary_hint();
}  // namespace perf

namespace vigia {
// BRISOLE_UI_SLOW_MS: slow `update` and `init` notices (default 100.0).
double umbral_ms();
// BRISOLE_UI_SLOW_VIEW_MS: slow `view` and `view_overlay` notices (default 16.666666666666668).
double umbral_view_ms();
}  // namespace vigia

namespace handle_redraw {
bool over_debug();       // BRISOLE_DEBUG_OVER
bool over_nocache();     // BRISOLE_OVER_NOCACHE
bool over_fullframe();   // BRISOLE_OVER_FULLFRAME
bool over_off();         // BRISOLE_OVER_OFF
bool skip_habilitado();  // BRISOLE_SKIP
}  // namespace handle_redraw

}  // namespace brisole_hal
