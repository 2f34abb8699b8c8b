// The wheel's natural-scroll policy: two process-wide flags (mouse wheels, touchpads) seeded once
// from the suite configuration's input section and followed live, unless the desktop session
// already inverts the wheel itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace brisole_entrada {

enum class SentidoRueda : std::uint8_t { Clasico = 0, Natural = 1 };

// "natural", "reverso", "invertido", "invertida" and "clasico", "clásico", "directo",
// "no-reverso", "no_reverso", exactly; anything else: none.
std::optional<SentidoRueda> sentido_desde_id(std::string_view id);

// (mouse natural, touchpad natural).
std::pair<bool, bool> politica_rueda();
void fijar_politica_rueda(bool raton_natural, bool touchpad_natural);

}  // namespace brisole_entrada

namespace brisole_ui::rueda {

// Whether XDG_CURRENT_DESKTOP lists the suite's own session, which applies natural scrolling.
bool la_sesion_ya_aplica_la_rueda();
bool la_sesion_ya_aplica_la_rueda(std::optional<std::string_view> xdg_current_desktop);
// Seeds the flags, once per process: nothing from the configuration when the session inverts
// the wheel; otherwise the configuration now and a watcher that follows it.
void sembrar_politica_rueda();

// A wheel delta in lines: a line delta (x, −y) with the mouse flag, a pixel delta (x, −y) / 20
// with the touchpad flag; a set flag turns both components around.
std::pair<float, float> normalizar(bool pixels, double x, double y);

}  // namespace brisole_ui::rueda
