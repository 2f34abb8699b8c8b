/*
 * Builds the dark theme's colours and turns a Theme into the palettes of the accordion, button,
 * slider and text-input widgets, so every widget colour set here comes from one Theme value. The
 * palette builders only read the theme they are given. The opacity slider palette starts from the
 * ordinary slider palette and overrides only its sizes, so its colours follow any theme change.
 */
#include "varnel/view/tema.h"

namespace varnel::view {

Theme dark_theme() {
  // Designated initializers must follow the declaration order of Theme's members, so reordering
  // that struct means reordering this list or it stops compiling.
  return Theme{
      .name = "Dark",
      .background = Color::rgba8(14, 16, 22),
      .surface = Color::rgba8(22, 26, 36),
      .surface_alt = Color::rgba8(18, 22, 30),
      .field = Color::rgba8(16, 20, 28),
      .field_focus = Color::rgba8(20, 26, 38),
      .control = Color::rgba8(36, 42, 56),
      .control_hover = Color::rgba8(54, 64, 86),
      .selection = Color::rgba8(58, 78, 128),
      .hover = Color::rgba8(36, 44, 60),
      .text = Color::rgba8(214, 222, 232),
      .text_muted = Color::rgba8(140, 152, 170),
      .text_faint = Color::rgba8(95, 105, 122),
      .danger = Color::rgba8(220, 110, 110),
      .border = Color::rgba8(46, 54, 70),
      .focus = Color::rgba8(110, 140, 220),
      .accent = Color::rgba8(110, 140, 220),
  };
}

brisole_widget_accordion::AccordionPalette paleta_acordeon(const Theme& t) {
  // Positional initialization: the seven theme colours fill AccordionPalette's members in their
  // declaration order, so reordering that struct's fields would silently swap which colour goes
  // where.
  return {t.surface_alt, t.hover, t.surface, t.text, t.text_muted, t.text_faint, t.border};
}

brisole_widget_button::ButtonPalette paleta_boton(const Theme& t) {
  return {.bg = t.control, .hover = t.control_hover, .text = t.text, .radius = 5.0};
}

brisole_widget_slider::SliderPalette paleta_slider(const Theme& t) {
  brisole_widget_slider::SliderPalette p;
  p.track = t.control;
  p.fill = t.accent;
  p.track_hover = t.control_hover;
  p.label_color = t.text_muted;
  p.value_color = t.text;
  p.radius = 5.0;
  p.row_height = 26;
  p.label_width = 80;
  p.value_width = 50;
  p.track_width = 140;
  p.track_height = 12;
  return p;
}

brisole_widget_slider::SliderPalette paleta_slider_opacidad(const Theme& t) {
  // Colours and radius are inherited from paleta_slider(t); only the row, label, value and track
  // sizes below differ.
  brisole_widget_slider::SliderPalette p = paleta_slider(t);
  p.row_height = 24;
  p.label_width = 0;
  p.value_width = 36;
  p.track_width = 56;
  p.track_height = 12;
  return p;
}

brisole_widget_text_input::TextInputPalette paleta_campo(const Theme& t) {
  brisole_widget_text_input::TextInputPalette p;
  // Focus changes only two things: background goes from field to field_focus and border from
  // border to focus. Text, placeholder, caret and selection look the same in both states.
  p.background = t.field;
  p.background_focused = t.field_focus;
  p.border = t.border;
  p.border_focused = t.focus;
  p.text = t.text;
  p.placeholder = t.text_faint;
  p.caret = t.text;
  p.selection = t.selection;
  return p;
}

}  // namespace varnel::view
