/*
 * Holds the editor's state: the rope buffer, a primary cursor and extra cursors, undo history, a
 * revision counter and a highlight cache. Each text change is recorded twice: as an undo delta,
 * and as a parser edit in bytes and LF-rows appended to pending_edits. Highlighting drains
 * pending_edits into the syntax tree for parsed languages. For other languages it drops the edits
 * and zeroes the tree stamp. Full results are cached by revision and language. set_text resets
 * cursors, history and trees, because no edit can describe a wholesale replacement.
 */
#include "brisole_widget_text_editor/state.h"

#include <algorithm>
#include <set>
#include <utility>

#include "brisole_widget_text_editor_core/find.h"
#include "rope/rope.h"
#include "resaltado.h"

namespace brisole_widget_text_editor::state {

namespace {

struct Fin {
  std::uint64_t row;
  std::uint64_t column;
};

// Where a text that starts at (row, column) ends, counting rows at LF only and columns in bytes.
Fin fin_de(std::string_view text, std::uint64_t row, std::uint64_t column) {
  // Rows advance once per LF; the column restarts after the last LF. For example, "ab\ncd" from
  // (2,5) ends at (3, 5-2-1 = 2), while "ab" from (2,5) ends at (2,7).
  const std::uint64_t lfs = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
  if (lfs == 0) return {row, column + text.size()};
  return {row + lfs, text.size() - text.rfind('\n') - 1};
}

}  // namespace

InputEdit compute_input_edit(std::uint64_t start_byte, std::uint64_t start_row, std::uint64_t start_column,
                             const EditDelta& delta) {
  // The buffer holds ill-formed input as U+FFFD, three bytes each; count the bytes it holds.
  const std::string removed = rope::well_formed(delta.removed);
  const std::string inserted = rope::well_formed(delta.inserted);
  // Both ends are measured from the same start, because the removed and inserted text each begin
  // at the edit point.
  const Fin old_end = fin_de(removed, start_row, start_column);
  const Fin new_end = fin_de(inserted, start_row, start_column);
  InputEdit e;
  e.start_byte = start_byte;
  // Byte ends come from the well-formed sizes, so they match the byte offsets the buffer holds
  // after conversion.
  e.old_end_byte = start_byte + removed.size();
  e.new_end_byte = start_byte + inserted.size();
  e.start_position = {start_row, start_column};
  e.old_end_position = {old_end.row, old_end.column};
  e.new_end_position = {new_end.row, new_end.column};
  return e;
}

EditorState::EditorState(EditorOptions opts) : options(opts) {}

void EditorState::set_text(std::string_view text) {
  buffer.set_text(text);
  guard_lines.clear();
  marcas.clear();
  // After a new text the caret sits after the last char of the last line, with no selection and no
  // extra cursors.
  const std::uint64_t last = buffer.len_lines() - 1;
  cursor = Cursor{};
  cursor.caret = {last, buffer.line_len_chars(last)};
  cursor.preferred_col = cursor.caret.column;
  undo.clear();
  // Bumping revision makes the highlight cache, which is keyed on it, miss on the next request.
  revision += 1;
  // A replaced text cannot be followed by incremental edits.
  invalidar_arboles();
}

std::optional<std::string> EditorState::selected_text() const {
  if (!cursor.has_selection()) return std::nullopt;
  const auto [start, end] = cursor.selection_range(buffer);
  // An anchor at the caret's own offset counts as no selection and yields nullopt rather than an
  // empty string.
  if (start >= end) return std::nullopt;
  return buffer.slice(start, end);
}

std::vector<Cursor> EditorState::all_cursors() const {
  std::vector<Cursor> out;
  out.reserve(extra_cursors.size() + 1);
  // The primary cursor comes first, then the extras in stored order.
  out.push_back(cursor);
  out.insert(out.end(), extra_cursors.begin(), extra_cursors.end());
  return out;
}

void EditorState::add_cursor_at(std::uint64_t line, std::uint64_t column) {
  // Line is clamped first and column second, so an out-of-range request lands at the end of the
  // last line; a caret already held by any cursor is not added twice.
  line = std::min(line, buffer.len_lines() - 1);
  column = std::min(column, buffer.line_len_chars(line));
  const Position p{line, column};
  if (cursor.caret == p) return;
  for (const Cursor& c : extra_cursors)
    if (c.caret == p) return;
  Cursor c;
  c.caret = p;
  c.preferred_col = column;
  extra_cursors.push_back(c);
}

void EditorState::dedupe_cursors() {
  if (extra_cursors.empty()) return;
  auto key = [](const Position& p) { return std::pair{p.line, p.column}; };
  // Seeding the set with the primary caret removes any extra that sits on it; among the extras the
  // first one at a position survives and later ones are erased.
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen{key(cursor.caret)};
  std::erase_if(extra_cursors, [&](const Cursor& c) { return !seen.insert(key(c.caret)).second; });
}

void EditorState::select_all() {
  // Select-all drops the extra cursors and anchors the primary at the document start, with the
  // caret at the document end.
  extra_cursors.clear();
  const std::uint64_t last = buffer.len_lines() - 1;
  cursor.anchor = Position{0, 0};
  cursor.caret = {last, buffer.line_len_chars(last)};
  cursor.preferred_col = cursor.caret.column;
}

void EditorState::anotar_edicion(const EditDelta& delta) {
  // delta.at is a char offset, clamped to the length before conversion to bytes. It is read after
  // the change has landed, but the text before it is unchanged, so the start maps the same.
  const std::uint64_t start = std::min(delta.at, buffer.len_chars());
  const std::uint64_t start_byte = buffer.char_to_byte(start);
  // The parser's rows end at LF alone, not at every break the buffer's lines end at.
  const std::uint64_t row = buffer.byte_to_row(start_byte);
  // The column is in bytes from the LF-row start, the same unit fin_de counts in.
  const std::uint64_t column = start_byte - buffer.row_to_byte(row);
  pending_edits.push_back(compute_input_edit(start_byte, row, column, delta));
}

void EditorState::registrar_edicion(EditDelta delta) {
  // The parser edit is queued before the delta moves into the undo stack; revision then changes so
  // cached spans are not reused.
  anotar_edicion(delta);
  undo.push(std::move(delta));
  revision += 1;
}

Lines EditorState::highlighted_spans(Language language) const {
  // Plain text gets an empty Lines, with no spans and no cache entry.
  if (language == Language::Text) return {};
  if (highlight_cache && highlight_cache->revision == revision && highlight_cache->language == language)
    return highlight_cache->spans;
  // The queue is taken and emptied on every miss. Both pending_edits and sello_arbol are changed
  // inside a const method, so they must be mutable members.
  std::vector<InputEdit> edits = std::exchange(pending_edits, {});
  Lines spans;
  if (es_analizado(language)) {
    // Rows 0 through len_rows cover the whole document in one call.
    spans = resaltar_filas(language, buffer, edits, sello_arbol, 0, buffer.len_rows());
  } else {
    // Edits no tree took are gone: the tree this text last parsed can no longer follow it.
    if (!edits.empty()) sello_arbol = 0;
    spans = resaltar(language, buffer.text());
  }
  // The cache keeps its own copy of the spans; the caller gets another.
  highlight_cache = HighlightCache{spans, revision, language};
  return spans;
}

Lines EditorState::highlighted_rows(Language language, std::uint64_t first, std::uint64_t count) const {
  const std::uint64_t rows = buffer.len_rows();
  // Out-of-range requests shrink: with 10 rows, first 12 and count 5 become first 10 and count 0,
  // which returns empty.
  first = std::min(first, rows);
  count = std::min(count, rows - first);
  if (language == Language::Text || count == 0) return {};
  // A full-document cache for this revision and language is sliced whenever it reaches first +
  // count.
  if (highlight_cache && highlight_cache->revision == revision && highlight_cache->language == language &&
      highlight_cache->spans.size() >= first + count)
    return Lines(highlight_cache->spans.begin() + static_cast<std::ptrdiff_t>(first),
                 highlight_cache->spans.begin() + static_cast<std::ptrdiff_t>(first + count));
  // A parsed language: the tree follows the edits and only the subtrees over the rows are walked.
  if (es_analizado(language))
    return resaltar_filas(language, buffer, std::exchange(pending_edits, {}), sello_arbol, first, count);
  // The window starts up to kContextoResaltado rows before first, so the highlighter sees earlier
  // text. With first = kContextoResaltado + 5 it starts at row 5 and skip is kContextoResaltado;
  // with first below the constant it starts at 0.
  const std::uint64_t from = first > kContextoResaltado ? first - kContextoResaltado : 0;
  const std::string window = texto_de_filas(buffer, from, first + count);
  // Highlighting divides at LF alone: a window ending in a LF has one empty line more.
  Lines spans = resaltar(language, window);
  const std::uint64_t skip = first - from;
  // Padding with empty lines ensures the returned slice has exactly count entries even when the
  // window yields fewer lines.
  if (spans.size() < skip + count) spans.resize(skip + count);
  return Lines(spans.begin() + static_cast<std::ptrdiff_t>(skip),
               spans.begin() + static_cast<std::ptrdiff_t>(skip + count));
}

bool EditorState::reemplazar_siguiente(const FindQuery& query, std::string_view replacement) {
  // An empty query replaces nothing, records no edit and leaves revision as it is.
  if (query.text.empty()) return false;
  // Extra cursors are captured as char offsets before the replacement, so seguir_extras can shift
  // them by its delta.
  const auto extras = tomar_extras();
  auto delta = brisole_widget_text_editor_core::find::replace_next(buffer, query, cursor, replacement);
  if (!delta) return false;
  seguir_extras(extras, *delta);
  registrar_edicion(std::move(*delta));
  return true;
}

std::uint64_t EditorState::reemplazar_todo(const FindQuery& query, std::string_view replacement) {
  if (query.text.empty()) return 0;
  const auto extras = tomar_extras();
  auto result = brisole_widget_text_editor_core::find::replace_all(buffer, query, cursor, replacement);
  if (!result) return 0;
  seguir_extras(extras, result->first);
  registrar_edicion(std::move(result->first));
  // After many replacements, extras shifted by one combined delta can land on one spot, so
  // duplicates are merged.
  dedupe_cursors();
  return result->second;
}

}  // namespace brisole_widget_text_editor::state
