/*
 * Splits a multi-line field's text into visual rows, wrapping each hard line to the wrap width,
 * and maps between those rows, (line, column) positions and pointer points. The wrap width and the
 * text metrics come from the field's shared cells, so each query lays the current text out again
 * and nothing is kept between calls. Arrow and Home/End keys move by visual rows, and x_deseada
 * holds the goal x across consecutive vertical moves; every other key, input-method event or
 * pointer action clears it. Press and drag keep a two-dimensional drag point (drag_x, drag_y) in
 * place of the single-line field's x alone.
 */
#include "brisole_widget_text_input/area.h"

#include <algorithm>
#include <cmath>

#include "base/utf8.h"
#include "brisole_text/typesetter.h"
#include "brisole_widget_text_editor_core/unicode.h"

namespace brisole_widget_text_input::area {

namespace {

std::uint64_t chars_de(std::string_view s) { return base::utf8_char_count(s); }

// Cuts by char indices, not bytes; a range with to at or before from gives an empty view.
std::string_view trozo(std::string_view s, std::uint64_t from, std::uint64_t to) {
  const std::size_t a = base::utf8_byte_of_char(s, from);
  const std::size_t b = base::utf8_byte_of_char(s, to);
  return s.substr(a, b > a ? b - a : 0);
}

// Splits on '\n' only. Empty text gives one empty line, and a trailing newline gives a final empty
// line, so the result is never empty.
std::vector<std::string_view> lineas(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t lf = text.find('\n', from);
    if (lf == std::string_view::npos) {
      out.push_back(text.substr(from));
      return out;
    }
    out.push_back(text.substr(from, lf - from));
    from = lf + 1;
  }
}

std::vector<Renglon> layout_de(const TextInputState& s, std::string_view text) {
  return visual_layout(text, ancho_envoltura(s), s.metricas());
}

// With extend the anchor stays and the selection grows to pos; otherwise the caret moves and the
// selection collapses.
void ir_a(TextInputState& s, std::pair<std::uint64_t, std::uint64_t> pos, bool extend) {
  if (extend) {
    s.editor.extend_selection_to(pos.first, pos.second);
  } else {
    s.editor.set_caret_at(pos.first, pos.second);
  }
}

}  // namespace

std::string_view nth_line(std::string_view text, std::uint64_t n) {
  const auto ls = lineas(text);
  return n < ls.size() ? ls[n] : std::string_view();
}

float seg_width(std::string_view text, std::uint64_t from, std::uint64_t to, const Metricas& m) {
  if (from >= to) return 0.0f;
  return medir_crudo(trozo(text, from, to), m);
}

std::vector<Renglon> visual_layout(std::string_view text, float width, const Metricas& m) {
  std::vector<Renglon> rows;
  const auto ls = lineas(text);
  for (std::uint64_t idx = 0; idx < ls.size(); ++idx) {
    const std::string_view line = ls[idx];
    const std::uint64_t n = chars_de(line);
    // A width of 1 px or less (0 when the box has not been painted yet) turns wrapping off, so
    // each hard line becomes exactly one row, as do empty lines and lines that already fit.
    if (!(width > 1.0f) || n == 0 || seg_width(line, 0, n, m) <= width) {
      rows.push_back({idx, 0, n});
      continue;
    }
    const std::u32string chars = base::decode_utf8_all(line);
    std::uint64_t s = 0;
    while (s < n) {
      // The width of chars [s, e) is measured again for every probe, so each row costs a
      // logarithmic number of layouts.
      auto cabe = [&](std::uint64_t e) { return seg_width(line, s, e, m) <= width; };
      // Gallop, then binary search for the largest end that fits.
      std::uint64_t lo = s, step = 1, hi = n;
      bool llego = false;
      for (;;) {
        const std::uint64_t cand = s + step;
        if (cand >= n) {
          hi = n;
          if (cabe(n)) {
            lo = n;
            llego = true;
          }
          break;
        }
        if (!cabe(cand)) {
          hi = cand;
          break;
        }
        lo = cand;
        step *= 2;
      }
      if (!llego) {
        // lo fits (or is s); hi is the first failing candidate or n.
        std::uint64_t a = lo, b = hi - 1;
        while (a < b) {
          // Rounding mid up lets a = mid always make progress; with mid rounded down, a = mid
          // could repeat forever when b = a + 1.
          const std::uint64_t mid = b - (b - a) / 2;
          if (cabe(mid)) {
            a = mid;
          } else {
            b = mid - 1;
          }
        }
        lo = a;
      }
      // At least one char per row, even when a single char is wider than the width, so the loop
      // always advances.
      std::uint64_t e = std::min(std::max(lo, s + 1), n);
      std::uint64_t end = e;
      if (e < n) {
        // Breaks after the last space in [s, e) when the row does not reach the line's end; with
        // no space the word is cut at e. A space at s still gives end = s + 1.
        for (std::uint64_t k = e; k-- > s;) {
          if (chars[k] == U' ') {
            end = k + 1;
            break;
          }
        }
      }
      rows.push_back({idx, s, end});
      s = end;
    }
  }
  // Cannot be reached through lineas, which always yields one line; the guard keeps rows[0] and
  // rows.back() valid for callers.
  if (rows.empty()) rows.push_back({0, 0, 0});
  return rows;
}

// Example: rows (0,0,6) and (0,6,10). Column 6 lands in the second row by the first loop, and
// column 10 (the line's end) in the second row by the backward loop, which also catches empty rows
// (l,0,0). Falls back to row 0 when no row of that line matches.
std::size_t caret_vrow(const std::vector<Renglon>& rows, std::uint64_t line, std::uint64_t col) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].line == line && rows[i].start <= col && col < rows[i].end) return i;
  for (std::size_t i = rows.size(); i-- > 0;)
    if (rows[i].line == line && rows[i].end == col) return i;
  return 0;
}

float medir_con(brisole_text::Typesetter& ts, std::string_view text, const Metricas& m) {
  std::optional<std::string_view> family;
  if (m.familia) family = *m.familia;
  // Measures at the metrics' size and family; the remaining arguments are the fixed ones used for
  // every width in this widget.
  return ts.layout(text, m.tamano, std::nullopt, 0, 1.2f, false, family, 400.0f, false, false, 0.0f, 0.0f).width();
}

float measure_prefix(brisole_text::Typesetter& ts, std::string_view text, std::uint64_t n, const Metricas& m) {
  if (n == 0) return 0.0f;
  const std::string_view p = text.substr(0, base::utf8_byte_of_char(text, n));
  const std::u32string chars = base::decode_utf8_all(p);
  // The typesetter leaves trailing white space out of a width, so such a prefix is measured with a
  // "0" after it and the "0" taken off again.
  if (!chars.empty() && brisole_widget_text_editor_core::unicode::is_white_space(chars.back())) {
    std::string con_cero(p);
    con_cero += '0';
    return medir_con(ts, con_cero, m) - medir_con(ts, "0", m);
  }
  return medir_con(ts, p, m);
}

// Subtracts the horizontal pads from the painted box width; 0 means the box has not been painted
// yet, which visual_layout takes as no wrapping.
float ancho_envoltura(const TextInputState& s) {
  const float w = s.ancho_caja->load(std::memory_order_relaxed);
  if (!(w > 1.0f)) return 0.0f;
  const Metricas m = s.metricas();
  return std::max(w - m.pad_izq - m.pad_der, 0.0f);
}

std::uint64_t renglones_visuales(const TextInputState& s) { return layout_de(s, s.text()).size(); }

std::uint64_t renglones_visuales_de(const TextInputState& s, std::string_view text) {
  return layout_de(s, text).size();
}

std::size_t vrow_del_caret(const TextInputState& s) {
  const auto rows = layout_de(s, s.text());
  return caret_vrow(rows, s.editor.cursor.caret.line, s.editor.cursor.caret.column);
}

bool en_primer_renglon_visual(const TextInputState& s) { return vrow_del_caret(s) == 0; }

bool en_ultimo_renglon_visual(const TextInputState& s) {
  // The max with 1 keeps the test meaningful if the row count were 0.
  return vrow_del_caret(s) + 1 >= std::max<std::uint64_t>(renglones_visuales(s), 1);
}

std::pair<std::uint64_t, std::uint64_t> line_col_at(const TextInputState& s, float x, float y) {
  const Metricas m = s.metricas();
  const std::string text = s.text();
  const auto rows = visual_layout(text, ancho_envoltura(s), m);
  // Turns y into a row index in content space: add the vertical scroll and remove the top pad.
  // Example: alto_linea 20, pad_sup 6, scroll 0, y = 50 gives dy = 44 and row 2; points below the
  // text clamp to the last row.
  const float dy = std::max(y + s.desplazamiento_y->load(std::memory_order_relaxed) - m.pad_sup, 0.0f);
  const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(std::floor(dy / m.alto_linea)), rows.size() - 1);
  const Renglon& r = rows[i];
  const std::string_view fila = trozo(nth_line(text, r.line), r.start, r.end);
  const std::uint64_t c = col_from_x_pad_m(fila, x, m.pad_izq, m);
  // The column is taken within the row's own text, then shifted by the row's start and clamped to
  // its end.
  return {r.line, std::min(r.end, r.start + c)};
}

void set_caret_2d(TextInputState& s, float x, float y) {
  s.x_deseada.reset();
  const auto [l, c] = line_col_at(s, x, y);
  s.editor.set_caret_at(l, c);
}

void extend_sel_2d(TextInputState& s, float x, float y) {
  s.x_deseada.reset();
  const auto [l, c] = line_col_at(s, x, y);
  s.editor.extend_selection_to(l, c);
}

void place_caret_2d_at(TextInputState& s, float x, float y, Instant now) {
  s.x_deseada.reset();
  const auto [l, c] = line_col_at(s, x, y);
  // Unlike set_caret_2d this passes through register_click_at with the press time.
  s.editor.register_click_at(l, c, now);
}

void place_caret_2d(TextInputState& s, float x, float y) {
  place_caret_2d_at(s, x, y, std::chrono::steady_clock::now());
}

void fijar_ancho_caja(TextInputState& s, float w) {
  s.ancho_caja->store(w > 0.0f ? w : 0.0f, std::memory_order_relaxed);
}

float ancho_caracter(const TextInputState& s) { return prefix_width_m("0", 1, s.metricas()); }

// One row gives its char count. Otherwise the wrap width is divided by the width of "0" (at least
// 1 px). Example: 300 px over 7.5 px per char gives 40; the result is never below 1.
std::uint64_t avance_en_renglon(const TextInputState& s) {
  const auto rows = layout_de(s, s.text());
  if (rows.size() == 1) return rows[0].end - rows[0].start;
  const float w = ancho_envoltura(s);
  return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::floor(w / std::max(ancho_caracter(s), 1.0f))));
}

bool move_vertical_visual(TextInputState& s, int direction, bool extend) {
  const Metricas m = s.metricas();
  const std::string text = s.text();
  const auto rows = visual_layout(text, ancho_envoltura(s), m);
  const auto& caret = s.editor.cursor.caret;
  const std::size_t i = caret_vrow(rows, caret.line, caret.column);
  // The first vertical move takes its goal from the caret's x within its row; later moves reuse
  // the stored goal, so passing through a short row does not lose the column.
  const float goal =
      s.x_deseada ? *s.x_deseada
                  : seg_width(nth_line(text, caret.line), rows[i].start, std::max(caret.column, rows[i].start), m);
  const std::int64_t t = static_cast<std::int64_t>(i) + direction;
  std::pair<std::uint64_t, std::uint64_t> pos;
  // Moving above the first row goes to the text's start and moving below the last row goes to its
  // end; both clear the goal.
  if (t < 0) {
    pos = {0, 0};
    s.x_deseada.reset();
  } else if (t >= static_cast<std::int64_t>(rows.size())) {
    pos = {rows.back().line, rows.back().end};
    s.x_deseada.reset();
  } else {
    const Renglon& r = rows[static_cast<std::size_t>(t)];
    const std::string_view fila = trozo(nth_line(text, r.line), r.start, r.end);
    // The goal is offset by pad_izq because col_from_x_pad_m removes the same padding.
    const std::uint64_t c = col_from_x_pad_m(fila, m.pad_izq + goal, m.pad_izq, m);
    pos = {r.line, std::min(r.end, r.start + c)};
    s.x_deseada = goal;
  }
  ir_a(s, pos, extend);
  return true;
}

bool move_horizontal_visual(TextInputState& s, bool to_end, bool extend) {
  const std::string text = s.text();
  const auto rows = layout_de(s, text);
  const auto& caret = s.editor.cursor.caret;
  const Renglon r = rows[caret_vrow(rows, caret.line, caret.column)];
  std::uint64_t col = r.start;
  if (to_end) {
    col = r.end;
    const std::u32string linea = base::decode_utf8_all(nth_line(text, r.line));
    // A wrapped row ends just after a space; End stops before that space, because column r.end is
    // claimed by the next row in caret_vrow. The line's last row keeps its true end.
    if (r.start < r.end && r.end < linea.size() && linea[r.end - 1] == U' ') col = r.end - 1;
  }
  ir_a(s, {r.line, col}, extend);
  s.x_deseada.reset();
  return true;
}

bool handle_area(TextInputState& s, const TextInputEvent& event, Clipboard& clipboard) {
  return handle_area_at(s, event, clipboard, std::chrono::steady_clock::now());
}

bool handle_area_at(TextInputState& s, const TextInputEvent& event, Clipboard& clipboard, Instant now) {
  using brisole_entrada::NamedKey;
  return std::visit(
      [&](const auto& e) -> bool {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, brisole_entrada::KeyEvent>) {
          // Arrows and Home/End are only taken over when pressed without ctrl or alt; everything
          // else, releases included, goes to the editor after clearing the goal x.
          const bool libre = !e.released && !e.modifiers.ctrl && !e.modifiers.alt;
          if (libre && (e.key.is(NamedKey::ArrowUp) || e.key.is(NamedKey::ArrowDown)))
            return move_vertical_visual(s, e.key.is(NamedKey::ArrowUp) ? -1 : 1, e.modifiers.shift);
          if (libre && (e.key.is(NamedKey::Home) || e.key.is(NamedKey::End)))
            return move_horizontal_visual(s, e.key.is(NamedKey::End), e.modifiers.shift);
          s.x_deseada.reset();
          return s.apply_key_with_clipboard(e, clipboard);
        } else if constexpr (std::is_same_v<T, brisole_entrada::ImeEvent>) {
          s.x_deseada.reset();
          return s.apply_ime(e);
        } else if constexpr (std::is_same_v<T, PointerDown>) {
          s.dragging = false;
          s.drag_x = e.x;
          s.drag_y = e.y;
          // The press point is kept as the drag point and the caret placed through the click path,
          // passing the event's time.
          place_caret_2d_at(s, e.x, e.y, now);
          return true;
        } else if constexpr (std::is_same_v<T, PointerDrag>) {
          // The first drag step places the caret at the press point without registering a click
          // and makes it the anchor; each step then adds dx, dy and extends the selection to the
          // accumulated point.
          if (!s.dragging) {
            const auto [l, c] = line_col_at(s, e.start_x, e.start_y);
            s.editor.set_caret_at(l, c);
            s.drag_x = e.start_x;
            s.drag_y = e.start_y;
            s.dragging = true;
          }
          s.drag_x += e.dx;
          s.drag_y += e.dy;
          extend_sel_2d(s, s.drag_x, s.drag_y);
          return true;
        } else if constexpr (std::is_same_v<T, DragEnd>) {
          s.dragging = false;
          // The drag's end and context-menu requests are reported as not handled.
          return false;
        } else {
          return false;
        }
      },
      event.evento);
}

}  // namespace brisole_widget_text_input::area
