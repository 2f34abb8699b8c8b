// The route from a language to its highlighter, and the hand-over of parse edits to the syntax
// trees of the parsed languages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "brisole_widget_text_editor/state.h"

namespace brisole_widget_text_editor::state {

// One covering span list per line of the text.
Lines resaltar(Language language, std::string_view text);
// Rust and Python: highlighted from a syntax tree of the whole text, kept up to date by edits.
bool es_analizado(Language language);
// Rows [first, first + count) of a parsed language, from this thread's syntax tree of it brought up
// to date with the edits made since the request that left `sello` (oldest first), or parsed afresh
// when the tree is not this text's; the text is read from the buffer where it lies.
Lines resaltar_filas(Language language, const Buffer& buffer, const std::vector<InputEdit>& edits,
                     std::uint64_t& sello, std::uint64_t first, std::uint64_t count);
// The text of rows [from, to) (divided at LF alone), read from the buffer piece by piece.
std::string texto_de_filas(const Buffer& buffer, std::uint64_t from, std::uint64_t to);
// Drops this thread's syntax trees: a replaced text cannot be followed by edits.
void invalidar_arboles();

}  // namespace brisole_widget_text_editor::state
