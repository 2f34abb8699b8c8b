// Key dispatch: every edit and move applies to all cursors through the two sweeps below.

#include <algorithm>
#include <string>
#include <utility>

#include "base/utf8.h"
#include "brisole_widget_text_editor/state.h"
#include "brisole_widget_text_editor_core/edit.h"
#include "brisole_widget_text_editor_core/unicode.h"

namespace brisole_widget_text_editor::state {

namespace ops = brisole_widget_text_editor_core::ops;
namespace unicode = brisole_widget_text_editor_core::unicode;
using brisole_entrada::ImeEvent;
using brisole_entrada::KeyEvent;
using brisole_entrada::NamedKey;

namespace {

// Where a char offset goes when [at, at + removed) is replaced by `inserted` chars: before the
// change it stays; after it, it shifts; inside it, it keeps its distance from `at` as far as the
// new text reaches.
std::uint64_t seguir(std::uint64_t o, std::uint64_t at, std::uint64_t removed, std::uint64_t inserted) {
  // Example with at=10, removed=4, inserted=2: 5 stays 5, 14 shifts to 12, 12 maps to 12, and 13
  // is held at 12, the end of the new text.
  if (o < at) return o;
  if (o >= at + removed) return o - removed + inserted;
  return at + std::min(o - at, inserted);
}

// Word chars other than underscore; this decides whether a quote typed after the char is left
// unpaired.
bool es_alfanumerico(char32_t c) { return c != U'_' && unicode::is_word_char(c); }

// C0 controls, DEL and C1 controls.
bool es_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

// One operation at every cursor, from the largest caret offset down. Every cursor follows the
// text as each change lands, so several cursors on one line stay on the chars they were at.
bool EditorState::apply_edit_all(const Edicion& op, bool coalesce) {
  // Each entry follows one cursor's caret and anchor as char offsets. movido marks offsets shifted
  // by another cursor's edit that are not yet written back to the Cursor.
  struct Entrada {
    Cursor* c;
    std::uint64_t caret;
    std::optional<std::uint64_t> anchor;
    bool movido = false;
  };
  std::vector<Entrada> entradas;
  entradas.reserve(extra_cursors.size() + 1);
  // Offsets are read before any edit, so the sort below uses the original positions.
  auto entrada = [&](Cursor& c) {
    Entrada e{&c, buffer.pos_to_offset(c.caret), std::nullopt};
    if (c.anchor) e.anchor = buffer.pos_to_offset(*c.anchor);
    entradas.push_back(e);
  };
  entrada(cursor);
  for (Cursor& c : extra_cursors) entrada(c);
  std::vector<std::size_t> orden(entradas.size());
  for (std::size_t i = 0; i < orden.size(); ++i) orden[i] = i;
  // Ordered by caret, highest first, with ties keeping the primary ahead. Edits at higher offsets
  // leave lower offsets unchanged, and seguir handles the rest.
  std::stable_sort(orden.begin(), orden.end(),
                   [&](std::size_t a, std::size_t b) { return entradas[a].caret > entradas[b].caret; });

  bool cambio = false;
  for (std::size_t k = 0; k < orden.size(); ++k) {
    Entrada& e = entradas[orden[k]];
    // op reads the Cursor, not the entry, so a cursor shifted by an earlier edit has its Position
    // refreshed before its own turn.
    if (e.movido) {
      e.c->caret = buffer.offset_to_pos(e.caret);
      e.c->preferred_col = e.c->caret.column;
      if (e.anchor) e.c->anchor = buffer.offset_to_pos(*e.anchor);
      e.movido = false;
    }
    std::optional<EditDelta> d = op(buffer, *e.c);
    // Offsets are re-read after op even without a delta, since op may have moved the cursor.
    e.caret = buffer.pos_to_offset(e.c->caret);
    e.anchor = e.c->anchor ? std::optional(buffer.pos_to_offset(*e.c->anchor)) : std::nullopt;
    // A cursor whose op made no change shifts no one else.
    if (!d) continue;
    cambio = true;
    // Counted in chars because every offset followed here is a char offset.
    const std::uint64_t removed = ops::char_count(d->removed);
    const std::uint64_t inserted = ops::char_count(d->inserted);
    for (std::size_t j = 0; j < entradas.size(); ++j) {
      // The cursor that just edited is skipped; its offsets were already read back from it.
      if (j == orden[k]) continue;
      Entrada& o = entradas[j];
      const std::uint64_t caret = seguir(o.caret, d->at, removed, inserted);
      const std::optional<std::uint64_t> anchor =
          o.anchor ? std::optional(seguir(*o.anchor, d->at, removed, inserted)) : std::nullopt;
      // Only offsets that actually change are flagged, so the preferred_col of untouched cursors
      // survives.
      if (caret != o.caret || anchor != o.anchor) o.movido = true;
      o.caret = caret;
      o.anchor = anchor;
    }
    // Each delta is queued for the parser and pushed to undo in the order it was applied, with
    // `coalesce` deciding whether undo may merge it.
    anotar_edicion(*d);
    undo.push_coalesce(std::move(*d), coalesce);
  }
  // Cursors moved after their own turn, or never refreshed, get their positions written here.
  for (Entrada& e : entradas) {
    if (!e.movido) continue;
    e.c->caret = buffer.offset_to_pos(e.caret);
    e.c->preferred_col = e.c->caret.column;
    if (e.anchor) e.c->anchor = buffer.offset_to_pos(*e.anchor);
  }
  // Edits such as backspacing toward each other can bring cursors onto one spot.
  dedupe_cursors();
  // True when at least one cursor produced a delta.
  return cambio;
}

void EditorState::apply_move_all(const std::function<void(Cursor&)>& move) {
  // Moves change no text, so no following is needed; the primary moves first, then each extra, and
  // any that coincide are merged.
  move(cursor);
  for (Cursor& c : extra_cursors) move(c);
  dedupe_cursors();
}

// Captures extra cursors in stored order. It must run before a primary-only edit, because
// seguir_extras pairs the result with extra_cursors by index.
std::vector<EditorState::Desplazables> EditorState::tomar_extras() const {
  std::vector<Desplazables> out;
  out.reserve(extra_cursors.size());
  for (const Cursor& c : extra_cursors) {
    Desplazables d{buffer.pos_to_offset(c.caret), std::nullopt};
    if (c.anchor) d.anchor = buffer.pos_to_offset(*c.anchor);
    out.push_back(d);
  }
  return out;
}

void EditorState::seguir_extras(const std::vector<Desplazables>& antes, const EditDelta& d) {
  const std::uint64_t removed = ops::char_count(d.removed);
  const std::uint64_t inserted = ops::char_count(d.inserted);
  // The pairing by index holds only if no extra cursor is added, removed or reordered between
  // tomar_extras and this call.
  for (std::size_t i = 0; i < antes.size() && i < extra_cursors.size(); ++i) {
    Cursor& c = extra_cursors[i];
    const std::uint64_t caret = seguir(antes[i].caret, d.at, removed, inserted);
    // A cursor whose caret and anchor both stay put is left untouched, preferred_col included.
    if (caret == antes[i].caret &&
        (!antes[i].anchor || seguir(*antes[i].anchor, d.at, removed, inserted) == *antes[i].anchor))
      continue;
    c.caret = buffer.offset_to_pos(caret);
    c.preferred_col = c.caret.column;
    if (antes[i].anchor) c.anchor = buffer.offset_to_pos(seguir(*antes[i].anchor, d.at, removed, inserted));
  }
}

// With extend, a cursor without an anchor anchors where it was; without it, selections drop. All
// carets then meet at (0,0) and are merged into one.
void EditorState::ir_al_inicio(bool extend) {
  apply_move_all([&](Cursor& c) {
    if (extend) {
      if (!c.anchor) c.anchor = c.caret;
    } else {
      c.anchor.reset();
    }
    c.caret = {0, 0};
    c.preferred_col = 0;
  });
}

std::uint8_t EditorState::apply_key(const KeyEvent& event) {
  brisole_widget_text_editor_core::clipboard::NullClipboard none;
  return apply_key_with_clipboard(event, none);
}

std::uint8_t EditorState::apply_key_with_clipboard(const KeyEvent& event, Clipboard& clipboard) {
  // Key releases are ignored before any state is read.
  if (event.released) return kIgnorada;
  const std::uint64_t linea_antes = cursor.caret.line;
  const std::uint8_t r = despachar_tecla(event, clipboard);
  // Only kCambio bumps revision here; the edits behind it are already queued.
  if (r == kCambio) revision += 1;
  // snap_off_guards gets the direction the primary caret's line moved: 1 down, -1 up, 0 same line.
  // It is skipped for ignored keys and while a selection is open.
  if (r != kIgnorada && !guard_lines.empty() && !cursor.has_selection()) {
    const std::uint64_t ahora = cursor.caret.line;
    snap_off_guards(static_cast<std::int8_t>(ahora > linea_antes ? 1 : ahora < linea_antes ? -1 : 0));
  }
  return r;
}

std::uint8_t EditorState::despachar_tecla(const KeyEvent& event, Clipboard& clipboard) {
  const auto& m = event.modifiers;
  if (event.key.is(NamedKey::Escape)) {
    // Escape is consumed only when there are extra cursors to drop.
    if (extra_cursors.empty()) return kIgnorada;
    extra_cursors.clear();
    return kSinCambio;
  }
  if (!event.key.is_character()) return tecla_nombrada(event);
  if (m.ctrl || m.meta) {
    // Shortcuts need single-byte key text; uppercase is lowered, so Ctrl+Shift+Z reaches 'z' with
    // shift set.
    if (event.key.text.size() != 1) return kIgnorada;
    char b = event.key.text[0];
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    // Ctrl+A selects all, but Ctrl+Alt+A goes on to tecla_control.
    if (!m.alt && b == 'a') {
      select_all();
      return kSinCambio;
    }
    return tecla_control(b, m.shift, clipboard);
  }
  // Typed text comes from event.text, not key.text.
  return texto_tecleado(event.text);
}

std::uint8_t EditorState::tecla_nombrada(const KeyEvent& event) {
  const auto& m = event.modifiers;
  const bool control = m.ctrl || m.meta;
  const bool s = m.shift;
  const Buffer& buf = buffer;
  // Reports kCambio when any cursor produced a delta, else kIgnorada.
  auto edicion = [&](auto op) { return apply_edit_all(op, false) ? kCambio : kIgnorada; };
  auto mover = [&](auto move) {
    apply_move_all(move);
    return kSinCambio;
  };
  switch (event.key.named) {
    case NamedKey::Enter:
      // Single-line editors ignore Enter entirely.
      if (options.single_line) return kIgnorada;
      apply_edit_all([](Buffer& b, Cursor& c) { return std::optional(ops::insert_newline_auto_indent(b, c)); }, false);
      return kCambio;
    case NamedKey::Backspace:
      return control ? edicion(ops::delete_word_backward) : edicion(ops::delete_backward);
    case NamedKey::Delete:
      return control ? edicion(ops::delete_word_forward) : edicion(ops::delete_forward);
    case NamedKey::Tab: {
      const bool spaces = options.use_spaces;
      const std::uint64_t width = options.indent;
      // Shift+Tab dedents and may produce no delta; Tab either indents or inserts a tab, using the
      // configured width and style.
      if (s) return edicion([&](Buffer& b, Cursor& c) { return ops::dedent(b, c, spaces, width); });
      return edicion(
          [&](Buffer& b, Cursor& c) { return std::optional(ops::indent_or_insert_tab(b, c, spaces, width)); });
    }
    case NamedKey::Home:
      if (control) {
        ir_al_inicio(s);
        return kSinCambio;
      }
      // When a wrap map exists, Home goes to the visual row's start; otherwise it goes to the
      // logical line start.
      if (borde_de_renglon(true, s)) return kSinCambio;
      return mover([&](Cursor& c) { c.move_home(buf, s); });
    case NamedKey::End:
      if (control) return mover([&](Cursor& c) { c.move_doc_end(buf, s); });
      if (borde_de_renglon(false, s)) return kSinCambio;
      return mover([&](Cursor& c) { c.move_end(buf, s); });
    case NamedKey::PageUp: {
      const std::uint64_t p = options.page;
      // With wrapping mapped, PageUp moves options.page visual rows; otherwise the cursor's own
      // page move runs.
      if (mover_renglones(-static_cast<std::int64_t>(p), s)) return kSinCambio;
      return mover([&](Cursor& c) { c.move_page_up(buf, p, s); });
    }
    case NamedKey::PageDown: {
      const std::uint64_t p = options.page;
      if (mover_renglones(static_cast<std::int64_t>(p), s)) return kSinCambio;
      return mover([&](Cursor& c) { c.move_page_down(buf, p, s); });
    }
    case NamedKey::ArrowUp:
      // Ctrl+Alt adds a cursor above, Alt alone moves lines up, and plain arrows move by visual or
      // logical line.
      if (control && m.alt) return agregar_cursor(true);
      if (m.alt && !control) return edicion(ops::move_line_up);
      if (mover_renglones(-1, s)) return kSinCambio;
      return mover([&](Cursor& c) { c.move_up(buf, s); });
    case NamedKey::ArrowDown:
      if (control && m.alt) return agregar_cursor(false);
      if (m.alt && !control) return edicion(ops::move_line_down);
      if (mover_renglones(1, s)) return kSinCambio;
      return mover([&](Cursor& c) { c.move_down(buf, s); });
    case NamedKey::ArrowLeft:
      if (control) return mover([&](Cursor& c) { c.move_word_left(buf, s); });
      return mover([&](Cursor& c) { c.move_left(buf, s); });
    case NamedKey::ArrowRight:
      if (control) return mover([&](Cursor& c) { c.move_word_right(buf, s); });
      return mover([&](Cursor& c) { c.move_right(buf, s); });
    default:
      // Space, Insert, modifier keys, Caps Lock, function keys and the rest: their text, if any.
      if (control) return kIgnorada;
      return texto_tecleado(event.text);
  }
}

std::uint8_t EditorState::agregar_cursor(bool arriba) {
  const std::uint64_t line = cursor.caret.line;
  // There is no line above the first or below the last to add a cursor to.
  if (arriba && line == 0) return kIgnorada;
  if (!arriba && line + 1 >= buffer.len_lines()) return kIgnorada;
  // The new caret uses the primary's preferred column, clamped by add_cursor_at to the target
  // line's length.
  add_cursor_at(arriba ? line - 1 : line + 1, cursor.preferred_col);
  return kSinCambio;
}

std::uint8_t EditorState::tecla_control(char b, bool shift, Clipboard& clipboard) {
  switch (b) {
    case 'c': {
      // Copy takes only the primary cursor's selection; with none, the key is ignored.
      std::optional<std::string> t = selected_text();
      if (!t) return kIgnorada;
      clipboard.set(*t);
      return kSinCambio;
    }
    case 'd':
      // Duplicates the line at every cursor.
      return apply_edit_all([](Buffer& buf, Cursor& c) { return std::optional(ops::duplicate_line(buf, c)); }, false)
                 ? kCambio
                 : kIgnorada;
    case 'v':
      return pegar(clipboard);
    case 'x': {
      std::optional<std::string> t = selected_text();
      if (!t) return kIgnorada;
      clipboard.set(*t);
      // Cut edits through the primary cursor only; the extras are shifted by its delta.
      const auto extras = tomar_extras();
      EditDelta d = ops::replace_selection(buffer, cursor, "");
      seguir_extras(extras, d);
      // Queued for the parser and pushed to undo without merging, unlike typing.
      anotar_edicion(d);
      undo.push(std::move(d));
      return kCambio;
    }
    case 'z':
      if (!shift) {
        const auto extras = tomar_extras();
        // Undo changes the buffer and the primary cursor; the entry it reverted is then the last
        // redo entry.
        if (!undo.undo(buffer, cursor)) return kIgnorada;
        // The change an undo makes is its delta reversed.
        EditDelta reves = undo.redo_entries.back();
        // Swapping removed and inserted at the same offset describes the change the undo actually
        // made, which the parser and extras need.
        std::swap(reves.removed, reves.inserted);
        seguir_extras(extras, reves);
        anotar_edicion(reves);
        return kCambio;
      }
      // Ctrl+Shift+Z falls through to redo.
      [[fallthrough]];
    case 'y': {
      const auto extras = tomar_extras();
      if (!undo.redo(buffer, cursor)) return kIgnorada;
      // After redo, the entry replayed is the last undo entry and reads as the change applied.
      seguir_extras(extras, undo.undo_entries.back());
      anotar_edicion(undo.undo_entries.back());
      return kCambio;
    }
    case '/': {
      const std::string_view token = options.comment;
      // The comment token comes from options and is toggled at every cursor.
      return apply_edit_all([&](Buffer& buf, Cursor& c) { return ops::toggle_line_comment(buf, c, token); }, false)
                 ? kCambio
                 : kIgnorada;
    }
    default:
      return kIgnorada;
  }
}

std::uint8_t EditorState::pegar(Clipboard& clipboard) {
  std::optional<std::string> t = clipboard.get();
  // A missing or empty clipboard is ignored.
  if (!t || t->empty()) return kIgnorada;
  // Each CR and LF becomes one space, so "a\r\nb" pastes as "a  b".
  if (options.single_line)
    std::replace_if(
        t->begin(), t->end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  const auto extras = tomar_extras();
  EditDelta d = ops::replace_selection(buffer, cursor, *t);
  seguir_extras(extras, d);
  anotar_edicion(d);
  undo.push(std::move(d));
  return kCambio;
}

std::uint8_t EditorState::texto_tecleado(const std::optional<std::string>& text) {
  if (!text || text->empty()) return kIgnorada;
  const std::u32string chars = base::decode_utf8_all(*text);
  // Any control char rejects the whole text, tab and newline included.
  if (std::any_of(chars.begin(), chars.end(), es_control)) return kIgnorada;

  // Auto-pairing applies only to one typed char, with one cursor, no selection and multi-line
  // mode.
  if (options.auto_pair && !options.single_line && extra_cursors.empty() && !cursor.has_selection() &&
      chars.size() == 1) {
    const char32_t ch = chars[0];
    const std::uint64_t at = buffer.pos_to_offset(cursor.caret);
    const std::optional<char32_t> next = buffer.char_at(at);
    const std::optional<char32_t> prev = at > 0 ? buffer.char_at(at - 1) : std::nullopt;
    const bool cierre = ch == U')' || ch == U']' || ch == U'}' || ch == U'"' || ch == U'\'' || ch == U'`';
    // Typing a closer in front of the same char steps over it instead of inserting, e.g. ')'
    // before ')'.
    if (cierre && next == ch) {
      cursor.move_right(buffer, false);
      return kSinCambio;
    }
    std::optional<char32_t> close;
    if (ch == U'(') close = U')';
    if (ch == U'[') close = U']';
    if (ch == U'{') close = U'}';
    // Quotes pair only when not preceded by a letter or digit, so the quote in "don't" stays
    // single.
    if ((ch == U'"' || ch == U'\'' || ch == U'`') && !(prev && es_alfanumerico(*prev))) close = ch;
    // No pair is inserted right before a word char.
    if (close && !(next && unicode::is_word_char(*next))) {
      insert_pair(ch, *close);
      return kCambio;
    }
  }
  const std::string& t = *text;
  // Typing merges in undo only with a single cursor.
  const bool coalesce = extra_cursors.empty();
  apply_edit_all([&](Buffer& buf, Cursor& c) { return std::optional(ops::replace_selection(buf, c, t)); }, coalesce);
  return kCambio;
}

void EditorState::insert_pair(char32_t open, char32_t close) {
  const Cursor before = cursor;
  const std::uint64_t at = buffer.pos_to_offset(cursor.caret);
  std::string pair;
  base::append_utf8(pair, open);
  base::append_utf8(pair, close);
  buffer.insert(at, pair);
  // The caret sits between the two chars, one char past the opener.
  cursor.caret = buffer.offset_to_pos(at + 1);
  cursor.preferred_col = cursor.caret.column;
  cursor.anchor.reset();
  // The pair is recorded as one insertion at `at`, never merged with surrounding typing.
  EditDelta d{before, cursor, "", pair, at};
  anotar_edicion(d);
  undo.push_coalesce(std::move(d), false);
}

bool EditorState::mover_renglones(std::int64_t n, bool extend) {
  // Returns false when there is no wrap map, so the caller falls back to the cursor's logical
  // moves.
  if (!ajuste || !mapa_ajuste) return false;
  // The layout is computed with default metrics on each call.
  const Disposicion d = disposicion(kMetricasPorDefecto);
  mover_un_renglon(d, buffer, cursor, n, extend);
  for (Cursor& c : extra_cursors) mover_un_renglon(d, buffer, c, n, extend);
  dedupe_cursors();
  return true;
}

bool EditorState::borde_de_renglon(bool al_inicio, bool extend) {
  if (!ajuste || !mapa_ajuste) return false;
  const Disposicion d = disposicion(kMetricasPorDefecto);
  borde_de_un_renglon(d, buffer, cursor, al_inicio, extend);
  for (Cursor& c : extra_cursors) borde_de_un_renglon(d, buffer, c, al_inicio, extend);
  dedupe_cursors();
  return true;
}

namespace {

// Without extend the selection drops; with extend a new selection anchors at the current caret,
// and an existing anchor is kept.
void regla_de_ancla(Cursor& c, bool extend) {
  if (!extend) {
    c.anchor.reset();
  } else if (!c.anchor) {
    c.anchor = c.caret;
  }
}

}  // namespace

void mover_un_renglon(const Disposicion& d, const Buffer& buf, Cursor& c, std::int64_t n, bool extend) {
  regla_de_ancla(c, extend);
  const std::uint64_t visibles = d.filas_visibles();
  const std::uint64_t row = d.fila_de_pos(c.caret.line, c.caret.column);
  const geometria::FilaVisual cur = d.linea_de_fila(row);
  const std::uint64_t goal = c.preferred_col;
  // Moving up from the first visual row goes to the document start.
  if (n < 0 && row == 0) {
    c.caret = {0, 0};
    c.preferred_col = 0;
    return;
  }
  const std::uint64_t last = visibles == 0 ? 0 : visibles - 1;
  // Moving down from the last visual row goes to the document end.
  if (n > 0 && row == last) {
    const std::uint64_t l = buf.len_lines() - 1;
    c.caret = {l, buf.line_len_chars(l)};
    c.preferred_col = c.caret.column;
    return;
  }
  std::int64_t target = static_cast<std::int64_t>(row) + n;
  target = std::clamp<std::int64_t>(target, 0, static_cast<std::int64_t>(last));
  const geometria::FilaVisual t = d.linea_de_fila(static_cast<std::uint64_t>(target));
  // Keeps the caret's distance from its row start: with cur.desde 40, goal 45 and t.desde 80, want
  // is 85.
  const std::uint64_t want = t.desde + (goal > cur.desde ? goal - cur.desde : 0);
  const std::uint64_t limit =
      t.hasta ? std::max(*t.hasta > 0 ? *t.hasta - 1 : 0, t.desde) : buf.line_len_chars(t.linea);
  c.caret = {t.linea, std::min(want, limit)};
  // preferred_col keeps the unclamped want, so passing a short row does not lose the column.
  c.preferred_col = want;
}

void borde_de_un_renglon(const Disposicion& d, const Buffer& buf, Cursor& c, bool al_inicio, bool extend) {
  const geometria::FilaVisual r = d.linea_de_fila(d.fila_de_pos(c.caret.line, c.caret.column));
  if (al_inicio) {
    // On a line's first visual row, Home falls back to the cursor's logical home.
    if (r.desde == 0) {
      c.move_home(buf, extend);
      return;
    }
    regla_de_ancla(c, extend);
    c.caret.column = r.desde;
    c.preferred_col = r.desde;
    return;
  }
  // A row without hasta is the line's last visual row, so the logical end applies.
  if (!r.hasta) {
    c.move_end(buf, extend);
    return;
  }
  regla_de_ancla(c, extend);
  // The caret stops one char before the wrap point, keeping it on the same visual row.
  c.caret.column = std::max(*r.hasta > 0 ? *r.hasta - 1 : 0, r.desde);
  c.preferred_col = c.caret.column;
}

}  // namespace brisole_widget_text_editor::state
