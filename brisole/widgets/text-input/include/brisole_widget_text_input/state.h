// One text field: an editor configured for the field, the cells its view writes while painting
// (the painted box width above all), the pointer drag in progress and the masked flag. Events from
// the field's view and the application's key routing come in as `TextInputEvent`s.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "brisole_ui_events/entrada.h"
#include "brisole_widget_text_editor/state.h"
#include "brisole_widget_text_input/medir.h"

namespace brisole_widget_text_input {

using brisole_widget_text_editor::state::EditorState;
using brisole_widget_text_editor::state::Instant;
using brisole_widget_text_editor_core::clipboard::Clipboard;

struct PointerDown {
  float x = 0.0f, y = 0.0f;
};
struct PointerDrag {
  float start_x = 0.0f, start_y = 0.0f;  // the press point
  float dx = 0.0f, dy = 0.0f;            // movement since the previous drag event
};
struct DragEnd {};
struct ContextMenu {
  float x = 0.0f, y = 0.0f;  // window coordinates
};

// What a field reacts to, in this order: a key, an input-method event, a press, a drag step, the
// drag's end, a context-menu request.
struct TextInputEvent {
  std::variant<brisole_entrada::KeyEvent, brisole_entrada::ImeEvent, PointerDown, PointerDrag, DragEnd, ContextMenu>
      evento;
};

// The shared metrics cell: a one-byte spin lock over the value.
class CeldaMetricas {
 public:
  Metricas leer() const;
  void escribir(const Metricas& m);

 private:
  void tomar() const;
  void soltar() const { ocupada_.store(0, std::memory_order_release); }
  mutable std::atomic<std::uint8_t> ocupada_{0};
  Metricas valor_;
};

class TextInputState {
 public:
  TextInputState();
  static TextInputState masked();
  static TextInputState multiline();

  bool handle(const TextInputEvent& event, Clipboard& clipboard);
  // True when the field handled the event.
  bool handle_at(const TextInputEvent& event, Clipboard& clipboard, Instant now);
  bool apply_key(const brisole_entrada::KeyEvent& key);
  bool apply_key_with_clipboard(const brisole_entrada::KeyEvent& key, Clipboard& clipboard);
  bool apply_ime(brisole_entrada::ImeEvent event);

  std::string text() const { return editor.text(); }
  bool is_empty() const { return editor.is_empty(); }
  void select_all() { editor.select_all(); }
  void set_text(std::string_view text) { editor.set_text(text); }
  void clear() { set_text(""); }
  void push_str(std::string_view s);
  std::optional<char32_t> pop();
  // Replaces the selection, or inserts at the caret, as one undo step of its own.
  void insertar(std::string_view s);
  bool borrar_seleccion();
  // Bullets for a masked field, one per char; else the text.
  std::string display_text() const;

  void pointer_click_at(float x, Instant now);
  void pointer_click(float x);
  void pointer_drag(float x);
  std::uint64_t col_at_x(float x) const;
  // Horizontal scroll in px that keeps the caret 8 px inside the painted box; 0 when the text fits.
  float scroll_x(std::string_view shown) const;

  Metricas metricas() const { return metricas_->leer(); }
  void set_metricas(const Metricas& m);
  void aplicar_metricas(const Metricas& m) { set_metricas(m); }
  std::uint64_t actividad_ms() const { return actividad->load(std::memory_order_relaxed); }
  void marcar_actividad(std::uint64_t ms) { actividad->store(ms, std::memory_order_relaxed); }

  EditorState editor;
  std::optional<float> x_deseada;
  std::shared_ptr<std::atomic<float>> ancho_caja = std::make_shared<std::atomic<float>>(0.0f);
  std::shared_ptr<std::atomic<float>> desplazamiento_y = std::make_shared<std::atomic<float>>(0.0f);
  std::shared_ptr<CeldaMetricas> metricas_ = std::make_shared<CeldaMetricas>();
  std::shared_ptr<std::atomic<std::uint64_t>> actividad = std::make_shared<std::atomic<std::uint64_t>>(0);
  float drag_x = 0.0f;
  float drag_y = 0.0f;  // the multi-line area keeps a point (drag_x, drag_y)
  bool is_masked = false;
  bool dragging = false;

 private:
  explicit TextInputState(bool single_line);
};

}  // namespace brisole_widget_text_input
