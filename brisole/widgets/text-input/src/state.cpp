#include "brisole_widget_text_input/state.h"

#include <immintrin.h>

#include <algorithm>
#include <utility>

#include "base/utf8.h"
#include "brisole_widget_text_editor_core/edit.h"

namespace brisole_widget_text_input {

namespace st = brisole_widget_text_editor::state;
namespace ops = brisole_widget_text_editor_core::ops;

namespace {

// Must match the view's 1 px frame plus 10 px body padding, or clicks and scroll drift from the
// drawn caret.
constexpr float kRelleno = 11.0f;  // frame (1) + body padding (10) before the first char

st::EditorOptions opciones(bool single_line) {
  st::EditorOptions o;
  o.comment = "//";
  o.indent = 2;
  o.page = 12;
  o.use_spaces = true;
  o.single_line = single_line;
  o.auto_pair = true;
  return o;
}

}  // namespace

void CeldaMetricas::tomar() const {
  std::uint8_t libre = 0;
  // On failure compare_exchange_weak writes the current value into libre, so it is reset to 0
  // before retrying; the weak form may also fail spuriously.
  while (!ocupada_.compare_exchange_weak(libre, 1, std::memory_order_acquire)) {
    libre = 0;
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
  }
}

Metricas CeldaMetricas::leer() const {
  tomar();
  Metricas m = valor_;
  soltar();
  return m;
}

void CeldaMetricas::escribir(const Metricas& m) {
  tomar();
  // The stored value is only replaced when it differs.
  if (!(valor_ == m)) valor_ = m;
  soltar();
}

TextInputState::TextInputState() : TextInputState(true) {}

TextInputState::TextInputState(bool single_line) : editor(opciones(single_line)) {}

TextInputState TextInputState::masked() {
  TextInputState s;
  s.is_masked = true;
  return s;
}

TextInputState TextInputState::multiline() { return TextInputState(false); }

bool TextInputState::handle(const TextInputEvent& event, Clipboard& clipboard) {
  return handle_at(event, clipboard, std::chrono::steady_clock::now());
}

bool TextInputState::handle_at(const TextInputEvent& event, Clipboard& clipboard, Instant now) {
  return std::visit(
      [&](const auto& e) -> bool {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, brisole_entrada::KeyEvent>) {
          return apply_key_with_clipboard(e, clipboard);
        } else if constexpr (std::is_same_v<T, brisole_entrada::ImeEvent>) {
          return apply_ime(e);
        } else if constexpr (std::is_same_v<T, PointerDown>) {
          dragging = false;
          drag_x = e.x;
          editor.register_click_at(0, col_at_x(e.x), now);
          return true;
        } else if constexpr (std::is_same_v<T, PointerDrag>) {
          // The first drag step anchors the caret at the press point without registering a click;
          // later steps add dx to drag_x and extend the selection.
          if (!dragging) {
            editor.set_caret_at(0, col_at_x(e.start_x));
            drag_x = e.start_x;
            dragging = true;
          }
          drag_x += e.dx;
          editor.extend_selection_to(0, col_at_x(drag_x));
          return true;
        } else if constexpr (std::is_same_v<T, DragEnd>) {
          dragging = false;
          return false;
        } else {
          return false;
        }
      },
      event.evento);
}

// Any editor result other than kIgnorada counts as handled.
bool TextInputState::apply_key(const brisole_entrada::KeyEvent& key) { return editor.apply_key(key) != st::kIgnorada; }

bool TextInputState::apply_key_with_clipboard(const brisole_entrada::KeyEvent& key, Clipboard& clipboard) {
  return editor.apply_key_with_clipboard(key, clipboard) != st::kIgnorada;
}

bool TextInputState::apply_ime(brisole_entrada::ImeEvent event) {
  return editor.apply_ime_event(std::move(event)) != st::kIgnorada;
}

// Rebuilds the whole text through set_text, not through an insert at the caret.
void TextInputState::push_str(std::string_view s) { set_text(text() + std::string(s)); }

std::optional<char32_t> TextInputState::pop() {
  // Removes the last char, not the last byte: the text is decoded, shortened by one code point and
  // encoded again.
  std::u32string chars = base::decode_utf8_all(text());
  if (chars.empty()) return std::nullopt;
  const char32_t last = chars.back();
  chars.pop_back();
  std::string rest;
  for (char32_t c : chars) base::append_utf8(rest, c);
  set_text(rest);
  return last;
}

void TextInputState::insertar(std::string_view s) {
  if (s.empty()) return;
  editor.registrar_edicion(ops::replace_selection(editor.buffer, editor.cursor, s));
}

bool TextInputState::borrar_seleccion() {
  const auto [start, end] = editor.cursor.selection_range(editor.buffer);
  // An empty selection leaves the editor untouched and returns false.
  if (start >= end) return false;
  editor.registrar_edicion(ops::replace_selection(editor.buffer, editor.cursor, ""));
  return true;
}

std::string TextInputState::display_text() const {
  std::string t = text();
  if (!is_masked) return t;
  const std::size_t n = base::utf8_char_count(t);
  std::string out;
  // Each bullet takes 3 bytes in UTF-8; the char count is kept, so caret columns still index the
  // shown text.
  out.reserve(n * 3);
  for (std::size_t i = 0; i < n; ++i) out += "\u2022";
  return out;
}

void TextInputState::pointer_click_at(float x, Instant now) { editor.register_click_at(0, col_at_x(x), now); }

void TextInputState::pointer_click(float x) { pointer_click_at(x, std::chrono::steady_clock::now()); }

void TextInputState::pointer_drag(float x) { editor.extend_selection_to(0, col_at_x(x)); }

float TextInputState::scroll_x(std::string_view shown) const {
  const float w = ancho_caja->load(std::memory_order_relaxed);
  if (!(w > 1.0f)) return 0.0f;
  // Example: a 200 px box leaves 178 px. With a 300 px text and the caret at 250 px the scroll is
  // 250 - 178 + 8 = 80, within [0, 122].
  const float avail = w - 2.0f * kRelleno;
  // Default metrics, the same ones col_at_x uses, so scroll and hit-testing agree.
  const Metricas m;
  const std::uint64_t chars = base::utf8_char_count(shown);
  const float total = prefix_width_m(shown, chars, m);
  if (avail <= 1.0f || avail >= total) return 0.0f;
  const float caret = prefix_width_m(shown, std::min<std::uint64_t>(chars, editor.cursor.caret.column), m);
  return std::clamp(caret - avail + 8.0f, 0.0f, total - avail);
}

std::uint64_t TextInputState::col_at_x(float x) const {
  const std::string shown = display_text();
  // The box-relative x is shifted by the current scroll to reach the content's x before the inset
  // is removed.
  return col_from_x_pad_m(shown, x + scroll_x(shown), kRelleno, Metricas{});
}

void TextInputState::set_metricas(const Metricas& m) { metricas_->escribir(m); }

}  // namespace brisole_widget_text_input
