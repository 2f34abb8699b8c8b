// The editing engine under every text field and the code editor: one buffer, a primary cursor
// with any number of extra cursors, the undo history, the options, and what drawing and pointer
// handling need between frames (folds, soft wrap, scrolling, guard lines, diagnostics, the
// input-method composition, clicks and drags). Callers own it by value and change it only
// through its operations; it draws nothing.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brisole_ui_events/entrada.h"
#include "brisole_widget_text_editor_core/buffer.h"
#include "brisole_widget_text_editor_core/clipboard.h"
#include "brisole_widget_text_editor_core/cursor.h"
#include "brisole_widget_text_editor_core/find.h"
#include "brisole_widget_text_editor_core/geometria.h"
#include "brisole_widget_text_editor_core/ops.h"
#include "brisole_widget_text_editor_core/plegado.h"
#include "brisole_widget_text_editor_core/undo.h"
#include "brisole_widget_text_editor_highlight/highlight.h"

namespace brisole_widget_text_editor::state {

using brisole_widget_text_editor_core::buffer::Buffer;
using brisole_widget_text_editor_core::buffer::Position;
using brisole_widget_text_editor_core::clipboard::Clipboard;
using brisole_widget_text_editor_core::cursor::Cursor;
using brisole_widget_text_editor_core::find::FindQuery;
using brisole_widget_text_editor_core::highlight::Language;
using brisole_widget_text_editor_core::highlight::Lines;
using brisole_widget_text_editor_core::ops::EditDelta;
using brisole_widget_text_editor_core::plegado::Pliegue;
using brisole_widget_text_editor_core::undo::UndoStack;
using geometria::Disposicion;
using geometria::EditorMetrics;
using geometria::MapaAjuste;
using geometria::Viewport;

using Instant = std::chrono::steady_clock::time_point;

// What a key or input-method event did.
inline constexpr std::uint8_t kCambio = 0;     // handled, the text changed
inline constexpr std::uint8_t kSinCambio = 1;  // handled, the text is as it was
inline constexpr std::uint8_t kIgnorada = 2;   // not handled: the caller may use the event

struct EditorOptions {
  std::string_view comment = "//";  // must outlive the editor
  std::uint64_t indent = 2;
  std::uint64_t page = 12;
  bool use_spaces = true;
  bool single_line = false;  // Enter is not handled; pasted CR and LF become spaces
  bool auto_pair = true;
};

// A point of an incremental-parse edit: row, and the column in bytes from the row's start.
struct Punto {
  std::uint64_t row = 0;
  std::uint64_t column = 0;
  friend bool operator==(const Punto&, const Punto&) = default;
};

// One change as the incremental parser takes it.
struct InputEdit {
  std::uint64_t start_byte = 0;
  std::uint64_t old_end_byte = 0;
  std::uint64_t new_end_byte = 0;
  Punto start_position;
  Punto old_end_position;
  Punto new_end_position;
  friend bool operator==(const InputEdit&, const InputEdit&) = default;
};

// The parse edit of a delta starting at byte `start_byte`, row `start_row`, byte column
// `start_column`. Only LF ends a row here; it reads the delta's texts alone, not the buffer.
InputEdit compute_input_edit(std::uint64_t start_byte, std::uint64_t start_row, std::uint64_t start_column,
                             const EditDelta& delta);

// The input-method composition shown at the primary caret; never part of the buffer.
struct Preedit {
  std::string text;  // never empty
  std::optional<std::pair<std::uint64_t, std::uint64_t>> cursor;
  friend bool operator==(const Preedit&, const Preedit&) = default;
};

struct HighlightCache {
  Lines spans;
  std::uint64_t revision = 0;
  Language language = Language::Text;
};

// A message attached to a column range of a line; the editor only stores them.
struct Diagnostic {
  std::uint64_t line = 0;
  std::uint64_t start_column = 0;
  std::uint64_t end_column = 0;
  std::uint8_t severity = 0;
  std::string message;
  friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

struct UltimoClic {
  Instant instante;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
};

struct Arrastre {
  bool activo = false;
  float x = 0.0f, y = 0.0f;    // press point
  float dx = 0.0f, dy = 0.0f;  // movement accumulated since the press
};

// What the wrap map was built for.
struct ClaveAjuste {
  std::uint64_t columnas = 0;
  std::uint64_t revision = 0;
  std::uint64_t lineas = 0;
  friend bool operator==(const ClaveAjuste&, const ClaveAjuste&) = default;
};

// Rows read above a window of rows highlighted by a tokenizer.
inline constexpr std::uint64_t kContextoResaltado = 256;

// The geometry used where no viewport is at hand.
inline constexpr EditorMetrics kMetricasPorDefecto{12.0f, 16.8f, 7.2f, 42.0f, 0.0f};

// Moves a cursor off guard lines: searches in the direction (0 searches down first), then the
// other way; the preferred column is kept. Nothing happens when every line in reach is a guard.
void snap_cursor_off_guard(Cursor& cursor, const Buffer& buf, const std::vector<std::uint64_t>& guards,
                           std::int8_t direction);
// One cursor by visual rows, keeping its offset inside the row as the preferred column.
void mover_un_renglon(const Disposicion& d, const Buffer& buf, Cursor& cursor, std::int64_t n, bool extend);
// One cursor to its visual row's start or end.
void borde_de_un_renglon(const Disposicion& d, const Buffer& buf, Cursor& cursor, bool al_inicio, bool extend);

class EditorState {
 public:
  EditorState() : EditorState(EditorOptions{}) {}
  explicit EditorState(EditorOptions options);
  static EditorState with_options(EditorOptions options) { return EditorState(options); }

  // Whole text and cursors.
  std::string text() const { return buffer.text(); }
  // Caret to the end, undo history and guard lines cleared; extra cursors, folds, diagnostics
  // and the composition stay.
  void set_text(std::string_view text);
  bool is_empty() const { return buffer.is_empty(); }
  std::uint64_t line_count() const { return buffer.len_lines(); }
  bool has_selection() const { return cursor.has_selection(); }
  std::optional<std::string> selected_text() const;
  std::vector<Cursor> all_cursors() const;
  void add_cursor_at(std::uint64_t line, std::uint64_t column);
  // Drops extra cursors whose caret equals the primary's or an earlier extra's.
  void dedupe_cursors();
  void select_all();
  // Records a delta already applied to the buffer as one undo step and one text change.
  void registrar_edicion(EditDelta delta);

  // Keys.
  std::uint8_t apply_key_with_clipboard(const brisole_entrada::KeyEvent& event, Clipboard& clipboard);
  std::uint8_t apply_key(const brisole_entrada::KeyEvent& event);
  bool mover_renglones(std::int64_t n, bool extend);
  bool borde_de_renglon(bool al_inicio, bool extend);
  void insert_pair(char32_t open, char32_t close);

  // Pointer and input method.
  void register_click_at(std::uint64_t line, std::uint64_t column, Instant instante);
  void register_click(std::uint64_t line, std::uint64_t column);
  void set_caret_at(std::uint64_t line, std::uint64_t column);
  void extend_selection_to(std::uint64_t line, std::uint64_t column);
  void select_word_at(std::uint64_t line, std::uint64_t column);
  void select_paragraph_at(std::uint64_t line, std::uint64_t column);
  void pointer_drag(const EditorMetrics& m, float press_x, float press_y, float dx, float dy);
  std::pair<std::uint64_t, std::uint64_t> pos_en(const Viewport& v, float x, float y) const;
  void click_en_at(const Viewport& v, float x, float y, Instant instante);
  void click_en(const Viewport& v, float x, float y);
  void arrastrar_a(const Viewport& v, float x, float y);
  std::uint8_t apply_ime_event(brisole_entrada::ImeEvent event);

  // Folds.
  std::vector<Pliegue> plegables() const;
  bool hay_plegable_en(std::uint64_t line) const;
  std::optional<Pliegue> plegable_en_linea(std::uint64_t line) const;
  bool esta_plegado(std::uint64_t line) const;
  bool alternar_pliegue(std::uint64_t header);
  void plegar_todo();
  void revelar(std::uint64_t line);
  void revelar_caret();
  void rescatar_caret();
  std::vector<std::pair<std::uint64_t, std::uint64_t>> tramos_plegados() const;
  std::vector<std::uint64_t> lineas_pegajosas(std::uint64_t line, std::uint64_t max) const;

  // Guard lines and diagnostics.
  void set_guard_lines(std::vector<std::uint64_t> lines);
  bool is_guard_line(std::uint64_t line) const;
  void snap_off_guards(std::int8_t direction);
  void set_diagnostics(std::vector<Diagnostic> list);

  // Soft wrap and layout.
  void set_ajuste(bool on);
  bool alternar_ajuste();
  void preparar_ajuste(float ancho, const EditorMetrics& m);
  Disposicion disposicion(const EditorMetrics& m) const;

  // Scrolling.
  void desplazar_px(const Viewport& v, float dy);
  void scroll_by(std::int32_t n);
  void ensure_caret_visible(std::uint64_t visible_lines);
  void asegurar_caret_visible(const Viewport& v);

  std::optional<std::string> linea_o_nada(std::uint64_t line) const;

  // Highlighting: one span list per line, computed at most once per (revision, language). Lines
  // are those highlighting divides the text into, at LF alone (the buffer's rows).
  Lines highlighted_spans(Language language) const;
  // The spans of `count` rows from `first` alone (rows as `highlighted_spans` counts them), for
  // drawing the visible rows of a long text. Rust and Python equal those rows of
  // `highlighted_spans`: the syntax tree follows every edit and only the part over the rows is
  // walked. Other languages are tokenized from kContextoResaltado rows above the window, so they
  // agree with `highlighted_spans` unless a comment or string opened further up runs into it.
  Lines highlighted_rows(Language language, std::uint64_t first, std::uint64_t count) const;

  // Replace commands, each one undo step.
  bool reemplazar_siguiente(const FindQuery& query, std::string_view replacement);
  std::uint64_t reemplazar_todo(const FindQuery& query, std::string_view replacement);

  Buffer buffer;
  Cursor cursor;
  std::vector<Cursor> extra_cursors;
  UndoStack undo;
  EditorOptions options;
  std::uint64_t revision = 0;
  // Changes since the syntax tree last caught up, in buffer order; drained by highlighting.
  mutable std::vector<InputEdit> pending_edits;
  // The stamp of this thread's syntax tree that follows this text, given by the last parsed
  // request; 0 when none does.
  mutable std::uint64_t sello_arbol = 0;
  mutable std::optional<HighlightCache> highlight_cache;
  std::vector<Diagnostic> diagnostics;
  std::vector<std::uint64_t> guard_lines;  // ascending, no duplicates
  std::vector<std::uint64_t> plegados;     // headers of closed folds, ascending
  bool ajuste = false;
  std::shared_ptr<const MapaAjuste> mapa_ajuste;
  std::optional<ClaveAjuste> clave_ajuste;
  std::uint64_t scroll_row = 0;
  std::pair<float, float> scroll_offset{0.0f, 0.0f};  // (px into scroll_row, horizontal px)
  std::optional<Preedit> preedit;
  std::optional<UltimoClic> last_click;
  std::uint32_t click_count = 0;
  Arrastre drag;
  // Marks of five words each that the text replaces; kept for the code editor's view.
  std::vector<std::array<std::uint32_t, 5>> marcas;

 private:
  std::uint8_t despachar_tecla(const brisole_entrada::KeyEvent& event, Clipboard& clipboard);
  std::uint8_t tecla_nombrada(const brisole_entrada::KeyEvent& event);
  std::uint8_t tecla_control(char byte, bool shift, Clipboard& clipboard);
  std::uint8_t texto_tecleado(const std::optional<std::string>& text);
  std::uint8_t pegar(Clipboard& clipboard);
  std::uint8_t agregar_cursor(bool arriba);
  // Appends the delta's parse edit; the text before `delta.at` must be the same as before it.
  void anotar_edicion(const EditDelta& delta);
  // Char offsets of the extra cursors, taken before a change made at the primary cursor alone
  // (paste, cut, undo, redo), and the move that keeps them on the chars they were at after it.
  struct Desplazables {
    std::uint64_t caret;
    std::optional<std::uint64_t> anchor;
  };
  std::vector<Desplazables> tomar_extras() const;
  void seguir_extras(const std::vector<Desplazables>& antes, const EditDelta& delta);
  using Edicion = std::function<std::optional<EditDelta>(Buffer&, Cursor&)>;
  bool apply_edit_all(const Edicion& op, bool coalesce);
  void apply_move_all(const std::function<void(Cursor&)>& move);
  void ir_al_inicio(bool extend);
};

}  // namespace brisole_widget_text_editor::state
