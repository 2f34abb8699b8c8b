/*
 * Connects the editor state to the highlight library. Any language can be highlighted from a whole
 * string. Parsed languages can also be highlighted by row range, reading the text straight from
 * the rope through an adapter that reports byte length, chunk reads, LF-only row count and row
 * starts. resaltar_filas copies the state's edits into the library's edit type in their original
 * order. It passes the caller's stamp by reference so the library can update it. After the text is
 * replaced wholesale, invalidar_arboles is the step that drops the trees.
 */
#include "resaltado.h"

#include "brisole_widget_text_editor_highlight/highlighter.h"

namespace brisole_widget_text_editor::state {

namespace hl = brisole_widget_text_editor_core::highlight;

Lines resaltar(Language language, std::string_view text) { return hl::Highlighter{language}.highlight(text); }

// Only these two languages take the tree path; every other language is highlighted from scratch by
// resaltar.
bool es_analizado(Language language) { return language == Language::Rust || language == Language::Python; }

namespace {

// The buffer as the parser reads it: rope chunks in place, rows at LF alone.
class FuenteBuffer final : public hl::Fuente {
 public:
  explicit FuenteBuffer(const Buffer& buffer) : buffer_(buffer) {}
  std::uint64_t bytes() const override { return buffer_.len_bytes(); }
  std::string_view leer(std::uint64_t byte) const override { return buffer_.bytes_at(byte); }
  std::uint64_t rows() const override { return buffer_.len_rows(); }
  std::uint64_t row_start(std::uint64_t row) const override { return buffer_.row_to_byte(row); }

 private:
  const Buffer& buffer_;
};

}  // namespace

Lines resaltar_filas(Language language, const Buffer& buffer, const std::vector<InputEdit>& edits,
                     std::uint64_t& sello, std::uint64_t first, std::uint64_t count) {
  // A field-for-field copy that keeps the edits in the order they were queued, because the tree
  // applies them oldest first.
  std::vector<hl::InputEdit> ts;
  ts.reserve(edits.size());
  for (const InputEdit& e : edits)
    ts.push_back({e.start_byte,
                  e.old_end_byte,
                  e.new_end_byte,
                  {e.start_position.row, e.start_position.column},
                  {e.old_end_position.row, e.old_end_position.column},
                  {e.new_end_position.row, e.new_end_position.column}});
  return hl::highlight_rows(language, FuenteBuffer(buffer), ts, sello, first, count);
}

std::string texto_de_filas(const Buffer& buffer, std::uint64_t from, std::uint64_t to) {
  const FuenteBuffer source(buffer);
  std::string scratch;
  // The window ends at the start of row `to`, or at the buffer end when `to` is past the last row,
  // so a `to` equal to rows() takes the text through the final row.
  const std::uint64_t end = to < source.rows() ? source.row_start(to) : source.bytes();
  const std::string_view bytes = hl::tramo(source, source.row_start(from), end, scratch);
  // If the returned view points into scratch, scratch is moved out with no second copy; otherwise
  // the view lies elsewhere and is copied into a new string.
  return scratch.data() == bytes.data() ? std::move(scratch) : std::string(bytes);
}

// Clears exactly the languages es_analizado accepts.
void invalidar_arboles() {
  hl::invalidate_tree_cache(Language::Rust);
  hl::invalidate_tree_cache(Language::Python);
}

}  // namespace brisole_widget_text_editor::state
