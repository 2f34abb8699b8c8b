// The memo step of the frame: memoised subtrees are built, mounted and laid out once, kept in the
// registry, and grafted into the frame's mounted tree while their change stamp and size stay the
// same, so everything downstream sees their content as ordinary nodes.
#pragma once

#include <span>

#include "brisole_compositor/memo.h"
#include "brisole_compositor/memo_registry.h"
#include "brisole_compositor/mount.h"
#include "brisole_layout/layout_tree.h"

namespace brisole_text {
class Typesetter;
}

namespace brisole_ui {

using brisole_compositor::render::memo::MemoRegistry;

// Resolves every builder of the list against `main` and `layout`, changing both in place.
void resolver_memos(std::span<brisole_compositor::render::memo::MemoBuilderEntry> builders,
                    brisole_compositor::Mounted& main, brisole_layout::ComputedLayout& layout,
                    brisole_text::Typesetter& typesetter, MemoRegistry& registry);

}  // namespace brisole_ui
