/*
 * Builds a field's view each frame: an outer frame whose background is the border colour and whose
 * padding is the border width, around a clipped body holding the text, the optional sheen and,
 * when focused, a caret and selection overlay. The overlay paints from a snapshot of the caret,
 * selection and scroll taken at build time, and stores the body width into the state's shared
 * cell, which scroll_x reads on the next build. Pointer handlers on the frame either send one
 * click message or turn presses, drags and right clicks into TextInputEvents for a callback.
 */
#include "brisole_widget_text_input/view.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "base/utf8.h"
#include "brisole_text/typesetter.h"
#include "geometry/shapes.h"
#include "scene/scene.h"

namespace brisole_widget_text_input {

namespace bc = brisole_compositor;

namespace {

void rellenar(scene::Scene& s, const scene::Brush& brush, scene::ShapeRef shape) {
  s.fill(geometry::FillRule::NonZero, geometry::Affine{}, brush, std::nullopt, shape);
}

void rect(scene::Scene& s, double x0, double y0, double x1, double y1, const Color& c) {
  rellenar(s, c, geometry::Rect{x0, y0, x1, y1});
}

}  // namespace

void pintar_brillo(scene::Scene& s, bc::NodeRect r, float radius, const Color& fondo) {
  if (!(r.width > 0.0f) || !(r.height > 0.0f)) return;
  const double x = r.x, y = r.y, w = r.width, h = r.height;
  // The body sits one pixel inside the frame, so its radius is one less, and it is limited to half
  // the shorter side.
  const double rad = std::min(std::abs(static_cast<double>(radius) - 1.0), std::min(w, h) * 0.5);
  // Luminance with the Rec. 709 weights, so a darker body gets a stronger highlight. Example: l =
  // 0.1 gives a top alpha of 0.15.
  const float l = 0.2126f * fondo.r + 0.7152f * fondo.g + 0.0722f * fondo.b;
  const float a = std::min((1.0f - l) * 0.1f + 0.06f, 0.18f);
  auto brillo = scene::Gradient::linear({x, y}, {x, y + h},
                                        {{0.0f, Color{1.0f, 1.0f, 1.0f, a}},
                                         {0.5f, Color{1.0f, 1.0f, 1.0f, 0.0f}},
                                         {1.0f, Color{0.0f, 0.0f, 0.0f, 20.0f / 255.0f}}});
  rellenar(s, brillo,
           geometry::RoundedRect(geometry::Rect::from_origin_size(x, y, w, h),
                                 geometry::RoundedRectRadii{rad, rad, rad, rad}));
}

void pintar_caret(scene::Scene& s, brisole_text::Typesetter& ts, bc::NodeRect r, const CaretPintado& p,
                  std::atomic<float>& ancho_caja) {
  // Stored before the size check, so even a body too narrow to draw in updates the width that the
  // scroll reads.
  ancho_caja.store(r.width, std::memory_order_relaxed);
  const float left = r.x + 10.0f;
  const float right = r.x + r.width - 10.0f;
  // A body under 20 px leaves no room to clamp into: draw nothing.
  if (!(right >= left)) return;
  // Text starts at the left inset and is shifted left by the scroll, as the text child is
  // translated by the same amount.
  const float origin = left - p.scroll;
  // Widths count trailing spaces, as the scroll and the column mapping do.
  if (p.sel_end > p.sel_start) {
    const float xs = std::clamp(origin + prefijo_con_ts(ts, p.shown, p.sel_start), left, right);
    const float xe = std::clamp(origin + prefijo_con_ts(ts, p.shown, p.sel_end), left, right);
    if (xe > xs) {
      // The selection is a 16 px band centred vertically, drawn at alpha 0.4 whatever the palette
      // colour's alpha.
      const float top = r.y + (r.height - 16.0f) * 0.5f;
      Color c = p.selection_color;
      c.a = 0.4f;
      rect(s, xs, top, xe, top + 16.0f, c);
    }
  }
  if (p.show_caret) {
    const float cx = std::clamp(origin + prefijo_con_ts(ts, p.shown, p.caret), left, right);
    const float mid = r.y + r.height * 0.5f;
    // The caret is 1.5 px wide and 16 px tall, centred vertically; clamping keeps it at the body's
    // inner edges when scrolled out.
    rect(s, cx, mid - 8.0f, cx + 1.5f, mid + 8.0f, p.caret_color);
  }
}

bc::View build_input(const TextInputState& state, std::string_view placeholder, bool focused,
                     const TextInputPalette& palette, TextInputHandler on_event) {
  const bool vacio = state.is_empty();
  // An empty field shows the placeholder in its own colour, and the caret and selection are
  // measured against that string.
  const std::string shown = vacio ? std::string(placeholder) : state.display_text();
  const Color& tinta = vacio ? palette.placeholder : palette.text;

  std::shared_ptr<const CaretPintado> pintado;
  float scroll = 0.0f;
  // Caret, selection and scroll are only computed while focused, so an unfocused field shows its
  // text unscrolled from the start.
  if (focused) {
    const auto [start, end] = state.editor.cursor.selection_range(state.editor.buffer);
    CaretPintado p;
    p.shown = shown;
    p.caret = state.editor.cursor.caret.column;
    p.sel_start = start;
    p.sel_end = end;
    p.scroll = scroll = state.scroll_x(shown);
    p.caret_color = palette.caret;
    p.selection_color = palette.selection;
    p.show_caret = palette.show_caret;
    pintado = std::make_shared<const CaretPintado>(std::move(p));
  }

  bc::View texto = bc::View::new_().width(bc::percent(1.0f)).text_aligned(shown, 13.0f, tinta, 0);
  // One line however narrow the field: the caret and the selection are measured on one line.
  texto.text()->no_wrap = true;
  if (scroll > 0.0f) texto = std::move(texto).transform(geometry::Affine::translate(-scroll, 0.0));

  const Color fondo = focused ? palette.background_focused : palette.background;
  bc::View cuerpo = bc::View::new_()
                        .width(bc::percent(1.0f))
                        .height(bc::percent(1.0f))
                        .padding(10.0f, 10.0f, 0.0f, 0.0f)
                        .background(fondo)
                        .radius(static_cast<double>(palette.radius) - 1.0)
                        .clip(true);
  cuerpo.style().align_items = bc::AlignItems::Center;
  if (palette.relief) {
    const float radius = palette.radius;
    cuerpo = std::move(cuerpo).paint_with([radius, fondo](scene::Scene& s, brisole_text::Typesetter&, bc::NodeRect r) {
      pintar_brillo(s, r, radius, fondo);
    });
  }
  if (pintado) {
    // The closure holds the same cell the state points at, so painting a const state still feeds
    // its next scroll_x.
    std::shared_ptr<std::atomic<float>> ancho = state.ancho_caja;
    cuerpo =
        std::move(cuerpo).paint_over([pintado, ancho](scene::Scene& s, brisole_text::Typesetter& ts, bc::NodeRect r) {
          pintar_caret(s, ts, r, *pintado, *ancho);
        });
  }
  cuerpo = std::move(cuerpo).children(std::move(texto));

  // The focused border is 2 px, so the body shrinks by one more pixel each side.
  const float borde = focused ? 2.0f : 1.0f;
  bc::View marco = bc::View::new_()
                       .width(bc::percent(1.0f))
                       .height(34.0f)
                       .padding(borde, borde, borde, borde)
                       .background(focused ? palette.border_focused : palette.border)
                       .radius(static_cast<double>(palette.radius));
  if (palette.relief) {
    // Focus deepens the shadow: alpha up by 16, capped at 255, and blur times 1.5.
    const int alfa = focused ? std::min<int>(palette.shadow_alpha + 16, 255) : palette.shadow_alpha;
    const double blur = focused ? palette.shadow_blur * 1.5 : palette.shadow_blur;
    marco = std::move(marco).shadow(
        bc::Shadow{Color::rgba8(0, 0, 0, static_cast<std::uint8_t>(alfa)), blur, 0.0, palette.shadow_offset_y, -1.0});
  }
  const std::string texto_real = state.text();
  marco = std::move(marco)
              .role(bc::semantics::Role::TextInput)
              .aria_value(state.is_masked ? std::string_view() : std::string_view(texto_real))
              .aria_description(vacio ? placeholder : std::string_view())
              .cursor(bc::CursorKind::Text);

  // With a plain message the frame only reports clicks: no press, drag or context-menu events are
  // produced.
  if (auto* msg = std::get_if<bc::Msg>(&on_event.destino)) {
    marco = std::move(marco).on_click(*msg);
  } else {
    TextInputCallback f = std::get<TextInputCallback>(on_event.destino);
    marco = std::move(marco)
                .on_click_at([f](float x, float y, float, float) -> bc::OptMsg {
                  return f(TextInputEvent{PointerDown{x, y}});
                })
                .draggable_at([f](bc::DragPhase phase, float dx, float dy, float px, float py) -> bc::OptMsg {
                  // Only the Ended phase becomes DragEnd; every other phase becomes a PointerDrag
                  // carrying the press point and the step's movement.
                  if (phase == bc::DragPhase::Ended) return f(TextInputEvent{DragEnd{}});
                  return f(TextInputEvent{PointerDrag{px, py, dx, dy}});
                })
                .on_right_click_screen([f](float x, float y, float, float) -> bc::OptMsg {
                  // The context menu gets screen coordinates, unlike the press and drag handlers.
                  return f(TextInputEvent{ContextMenu{x, y}});
                });
  }
  return std::move(marco).children(std::move(cuerpo));
}

bc::View text_input_view_full(const TextInputState& state, std::string_view placeholder, bool focused,
                              const TextInputPalette& palette, bc::Msg (*on_event)(TextInputEvent)) {
  return build_input(
      state, placeholder, focused, palette,
      TextInputHandler{TextInputCallback([on_event](TextInputEvent e) { return on_event(std::move(e)); })});
}

// A floating label rests only when the field is unfocused and empty; focus or any text raises it.
float float_target(bool focused, const EditorState& editor) { return !focused && editor.is_empty() ? 0.0f : 1.0f; }

}  // namespace brisole_widget_text_input
