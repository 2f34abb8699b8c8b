// Clicks, drags and the input-method composition.

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/numeric.h"
#include "brisole_widget_text_editor/state.h"
#include "brisole_widget_text_editor_core/edit.h"

namespace brisole_widget_text_editor::state {

namespace ops = brisole_widget_text_editor_core::ops;
using brisole_entrada::ImeEvent;

namespace {

// Two clicks continue a multi-click only within this window, on the same line, and at most one
// column apart.
constexpr auto kVentanaMultiClic = std::chrono::milliseconds(450);
// Where the text starts inside the coordinates a drag is given.
constexpr float kMargenX = 10.0f;
// These margins are subtracted before dividing by the cell size, so a press inside the margin maps
// to row or column 0.
constexpr float kMargenY = 7.0f;

// Truncating and round-half-up conversions that saturate at the unsigned range (an infinite
// quotient from a zero size gives the largest value, which the clamp to the text absorbs).
std::uint64_t fila_de(float y, float alto) {
  // Example: y=40 with alto=16.8 gives 33/16.8 ≈ 1.96, which truncates to row 1 relative to
  // scroll_row.
  const float q = std::max(y - kMargenY, 0.0f) / alto;
  return base::saturate_cast<std::uint64_t>(q);
}

std::uint64_t columna_de(float x, float ancho) {
  const float q = std::max(x - kMargenX, 0.0f) / ancho;
  // Rounding means a press past the middle of a char puts the caret after it. Example: x=30 with
  // ancho=7.2 gives 20/7.2 ≈ 2.78; adding 0.5 gives 3.28, which floors to column 3.
  return base::saturate_cast<std::uint64_t>(std::floor(q + 0.5f));
}

}  // namespace

void EditorState::register_click_at(std::uint64_t line, std::uint64_t column, Instant instante) {
  bool sigue = false;
  if (last_click) {
    // If the clock reads earlier than the last click, the gap counts as zero rather than wrapping
    // around.
    const auto gap = instante > last_click->instante ? instante - last_click->instante : Instant::duration::zero();
    // Absolute column distance, computed so the unsigned subtraction cannot wrap.
    const std::uint64_t dc = column > last_click->column ? column - last_click->column : last_click->column - column;
    sigue = gap <= kVentanaMultiClic && line == last_click->line && dc <= 1;
  }
  // Clearing the drag makes the next `pointer_drag` start again from its own press point.
  drag.activo = false;
  std::uint32_t k = 0;
  if (sigue) {
    // Clicks cycle through caret, word and paragraph. If the previous count was 1, k=1 selects a
    // word. If it was 2, k=2 selects a paragraph. If it was 3, k=0 places the caret again and the
    // count restarts at 1.
    k = click_count % 3;
    click_count = k + 1;
  } else {
    click_count = 1;
  }
  last_click = UltimoClic{instante, line, column};
  if (k == 1) {
    select_word_at(line, column);
  } else if (k == 2) {
    select_paragraph_at(line, column);
  } else {
    set_caret_at(line, column);
  }
}

void EditorState::register_click(std::uint64_t line, std::uint64_t column) {
  register_click_at(line, column, std::chrono::steady_clock::now());
}

void EditorState::set_caret_at(std::uint64_t line, std::uint64_t column) {
  cursor.set_caret(buffer, line, column);
  snap_cursor_off_guard(cursor, buffer, guard_lines, 0);
}

void EditorState::extend_selection_to(std::uint64_t line, std::uint64_t column) {
  // Clamps to the last line and the line's length. Unlike `set_caret_at`, this does not move the
  // caret off guard lines.
  line = std::min(line, buffer.len_lines() - 1);
  column = std::min(column, buffer.line_len_chars(line));
  // An existing anchor is kept, so repeated calls grow the selection from the original point.
  if (!cursor.anchor) cursor.anchor = cursor.caret;
  cursor.caret = {line, column};
  cursor.preferred_col = column;
}

void EditorState::select_word_at(std::uint64_t line, std::uint64_t column) {
  cursor = Cursor::select_word(buffer, line, column);
}

void EditorState::select_paragraph_at(std::uint64_t line, std::uint64_t column) {
  cursor = Cursor::select_paragraph(buffer, line, column);
}

void EditorState::pointer_drag(const EditorMetrics& m, float px, float py, float dx, float dy) {
  auto sumar = [](std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
  };
  // A call with a new press point, or the first call after a click, starts a new drag. It places
  // the caret at the press point and resets the accumulated movement.
  if (!drag.activo || drag.x != px || drag.y != py) {
    cursor.set_caret(buffer, sumar(scroll_row, fila_de(py, m.line_height)), columna_de(px, m.char_width));
    snap_cursor_off_guard(cursor, buffer, guard_lines, 0);
    drag = Arrastre{true, px, py, 0.0f, 0.0f};
  }
  // `dx` and `dy` are movements since the previous call; they are summed here. Each position is
  // computed from the press point plus the total movement.
  drag.dx += dx;
  drag.dy += dy;
  // The saturating add keeps scroll_row plus a huge row from wrapping before the clamp to the last
  // line.
  const std::uint64_t line = std::min(sumar(scroll_row, fila_de(py + drag.dy, m.line_height)), buffer.len_lines() - 1);
  const std::uint64_t column = std::min(columna_de(px + drag.dx, m.char_width), buffer.line_len_chars(line));
  if (!cursor.anchor) cursor.anchor = cursor.caret;
  cursor.caret = {line, column};
  cursor.preferred_col = column;
}

std::pair<std::uint64_t, std::uint64_t> EditorState::pos_en(const Viewport& v, float x, float y) const {
  const Disposicion d = disposicion(v.metricas);
  // The char width is kept at or above 0.01 so the measurer never divides by zero.
  const geometria::Monoespaciada medidor(std::max(v.metricas.char_width, 0.01f));
  return v.pos_en(d, buffer, medidor, x, y);
}

void EditorState::click_en_at(const Viewport& v, float x, float y, Instant instante) {
  // The wrap map is brought up to date for this width first, so the visual row found matches what
  // is drawn.
  preparar_ajuste(v.ancho, v.metricas);
  const auto [line, column] = pos_en(v, x, y);
  register_click_at(line, column, instante);
}

void EditorState::click_en(const Viewport& v, float x, float y) {
  click_en_at(v, x, y, std::chrono::steady_clock::now());
}

void EditorState::arrastrar_a(const Viewport& v, float x, float y) {
  preparar_ajuste(v.ancho, v.metricas);
  const auto [line, column] = pos_en(v, x, y);
  extend_selection_to(line, column);
}

std::uint8_t EditorState::apply_ime_event(ImeEvent event) {
  switch (event.kind) {
    case ImeEvent::Kind::Enabled:
      return kIgnorada;
    case ImeEvent::Kind::Preedit:
      // An empty Preedit is not stored, which keeps `Preedit::text` non-empty. It falls through
      // and clears any composition, like Disabled.
      if (!event.text.empty()) {
        std::optional<std::pair<std::uint64_t, std::uint64_t>> rango;
        if (event.cursor) rango = std::pair<std::uint64_t, std::uint64_t>(event.cursor->first, event.cursor->second);
        preedit = Preedit{std::move(event.text), rango};
        return kSinCambio;
      }
      [[fallthrough]];
    case ImeEvent::Kind::Disabled:
      if (!preedit) return kIgnorada;
      preedit.reset();
      return kSinCambio;
    case ImeEvent::Kind::Commit: {
      const bool habia = preedit.has_value();
      preedit.reset();
      // An empty commit only removes the composition. It reports kSinCambio if there was one, and
      // kIgnorada otherwise.
      if (event.text.empty()) return habia ? kSinCambio : kIgnorada;
      const std::string& s = event.text;
      // The committed text replaces the selection at every cursor. Passing false means this edit
      // is not merged into the previous undo step.
      const bool cambio = apply_edit_all(
          [&](Buffer& buf, Cursor& c) { return std::optional(ops::replace_selection(buf, c, s)); }, false);
      if (!cambio) return kIgnorada;
      // The revision is bumped only when some cursor's edit actually changed the text.
      revision += 1;
      return kCambio;
    }
  }
  return kIgnorada;
}

}  // namespace brisole_widget_text_editor::state
