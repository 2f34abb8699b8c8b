// A labelled horizontal slider: a fixed-width label, a track whose filled part shows where the
// value lies between a minimum and a maximum, and the formatted value. Dragging the track reports
// the change of the value since the previous pointer move; the caller adds it to its value.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "brisole_compositor/msg.h"
#include "brisole_compositor/view.h"

namespace brisole_widget_slider {

using brisole_compositor::Color;

struct SliderPalette {
  Color track = Color::rgba8(0x24, 0x2a, 0x38);
  Color fill = Color::rgba8(0x6e, 0x8c, 0xdc);
  Color track_hover = Color::rgba8(0x36, 0x40, 0x56);
  Color label_color = Color::rgba8(0x8c, 0x98, 0xaa);
  Color value_color = Color::rgba8(0xd6, 0xde, 0xe8);
  double radius = 5.0;
  float row_height = 26.0f;
  float label_width = 80.0f;
  float value_width = 56.0f;
  float track_width = 120.0f;  // used as at least 1
  float track_height = 12.0f;
  // When present the filled part shows this gradient, spanning the whole track, instead of `fill`.
  std::optional<std::array<Color, 4>> fill_gradient;
};

// Amount in value units → the caller's message.
using ChangeFn = brisole_compositor::Handler<brisole_compositor::Msg(float)>;

brisole_compositor::View slider_view(std::string_view label, float value, float min, float max,
                                     const SliderPalette& palette, const ChangeFn& on_change);

// The filled part for a fraction already clamped to 0..1.
brisole_compositor::View parte_rellena(float fraction, const SliderPalette& palette);

// Signed with two decimals below 10 (and for not-a-number), one decimal below 1000, none above.
std::string format_value(float value);

// Keyboard stepping: value + step × n limited to the range between a and b, in either order.
float step_value(float value, float a, float b, float step, std::int32_t n);

// The value under a point x of a track `width` wide: min + clamp(x / width, 0, 1) × (max − min).
float value_at_x(float x, float width, float min, float max);

// `value_at_x` for the press position plus the drag so far.
float valor_de_gesto(float x0, float dx, float width, float min, float max);

// (value − min) / range clamped to 0..1; a not-a-number value gives 0.
float fill_fraction(float value, float min, float max);

}  // namespace brisole_widget_slider
