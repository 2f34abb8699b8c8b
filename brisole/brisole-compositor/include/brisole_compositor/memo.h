// Memo builders: nodes marked with `View::memo` carry a closure that builds their content; before
// the mount these closures are moved out of the tree for the memo step to build, cache and graft.
#pragma once

#include <cstdint>
#include <vector>

#include "brisole_compositor/view.h"

namespace brisole_compositor::render::memo {

struct MemoBuilderEntry {
  MemoBuilder builder;
  std::uint64_t key = 0;
  std::uint64_t stamp = 0;
  Style style;  // a copy of the memo node's whole layout style
};

// Appends one entry per memo node that still holds its builder, in pre-order (so an outer memo
// precedes the memos inside its children). The builders are taken out; key and stamp stay.
void take_memo_builders(View& view, std::vector<MemoBuilderEntry>& out);

}  // namespace brisole_compositor::render::memo
