// The route from a language to its highlighter, and the hand-over of parse edits to the syntax
// trees of the parsed languages.
#pragma once

#include <string_view>
#include <vector>

#include "brisole_widget_text_editor/state.h"

namespace brisole_widget_text_editor::state {

// One covering span list per line of the text.
Lines resaltar(Language language, std::string_view text);
// Rust and Python: highlighted from a syntax tree of the whole text, kept up to date by edits.
bool es_analizado(Language language);
// Brings this thread's syntax tree of the language up to date with the edits, oldest first.
void aplicar_ediciones_pendientes(Language language, const std::vector<InputEdit>& edits);
// Drops this thread's syntax trees: a replaced text cannot be followed by edits.
void invalidar_arboles();

}  // namespace brisole_widget_text_editor::state
