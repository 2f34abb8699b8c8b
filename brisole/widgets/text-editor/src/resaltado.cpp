#include "resaltado.h"

#include "brisole_widget_text_editor_highlight/highlighter.h"

namespace brisole_widget_text_editor::state {

namespace hl = brisole_widget_text_editor_core::highlight;

Lines resaltar(Language language, std::string_view text) { return hl::Highlighter{language}.highlight(text); }

bool es_analizado(Language language) { return language == Language::Rust || language == Language::Python; }

void aplicar_ediciones_pendientes(Language language, const std::vector<InputEdit>& edits) {
  std::vector<hl::InputEdit> ts;
  ts.reserve(edits.size());
  for (const InputEdit& e : edits)
    ts.push_back({e.start_byte,
                  e.old_end_byte,
                  e.new_end_byte,
                  {e.start_position.row, e.start_position.column},
                  {e.old_end_position.row, e.old_end_position.column},
                  {e.new_end_position.row, e.new_end_position.column}});
  hl::apply_pending_edits(language, ts);
}

void invalidar_arboles() {
  hl::invalidate_tree_cache(Language::Rust);
  hl::invalidate_tree_cache(Language::Python);
}

}  // namespace brisole_widget_text_editor::state
