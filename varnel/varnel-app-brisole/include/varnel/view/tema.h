// The colour theme every panel builder takes, and the widget palettes cut from it.
#pragma once

#include <string_view>

#include "brisole_widget_accordion/accordion.h"
#include "brisole_widget_button/button.h"
#include "brisole_widget_slider/slider.h"
#include "brisole_widget_text_input/view.h"
#include "scene/scene.h"

namespace varnel::view {

using Color = scene::Color;

// A name and sixteen colours; the panels take every colour that is not fixed in their own code
// from one of these slots.
struct Theme {
  std::string_view name;
  Color background;
  Color surface;
  Color surface_alt;
  Color field;
  Color field_focus;
  Color control;
  Color control_hover;
  Color selection;
  Color hover;
  Color text;
  Color text_muted;
  Color text_faint;
  Color danger;
  Color border;
  Color focus;
  Color accent;
  friend bool operator==(const Theme&, const Theme&) = default;
};

// The editor's one theme, "Dark".
Theme dark_theme();

// Sidebar sections: header, header hover, body, open title, secondary, closed title, border.
brisole_widget_accordion::AccordionPalette paleta_acordeon(const Theme& t);
// Step, wide, export and reset buttons: control, control hover, text, radius 5.
brisole_widget_button::ButtonPalette paleta_boton(const Theme& t);
// Parameter and mask sliders: sizes 26, 80, 50, 140, 12.
brisole_widget_slider::SliderPalette paleta_slider(const Theme& t);
// The layer rows' opacity slider: sizes 24, 0, 36, 56, 12.
brisole_widget_slider::SliderPalette paleta_slider_opacidad(const Theme& t);
// The rename field and the file picker, with the field's default numbers.
brisole_widget_text_input::TextInputPalette paleta_campo(const Theme& t);

}  // namespace varnel::view
