// The three walks over an unmounted tree: memo builders, census and layout builders.
#include "brisole_compositor/census.h"
#include "brisole_compositor/layout_builder.h"
#include "brisole_compositor/memo.h"

namespace brisole_compositor {

namespace render::memo {

// Visits the tree in pre-order and moves each memo builder out, leaving an empty one behind, so a
// second walk finds nothing; each entry also carries a copy of the node's style.
void take_memo_builders(View& view, std::vector<MemoBuilderEntry>& out) {
  if (ViewRare* rare = view.rare().get(); rare && rare->memo && rare->memo->builder) {
    MemoNode& node = *rare->memo;
    out.push_back(MemoBuilderEntry{std::exchange(node.builder, MemoBuilder()), node.key, node.stamp,
                                   view.style()});
  }
  for (View& child : view.children()) take_memo_builders(child, out);
}

}  // namespace render::memo

// Counts every node and, separately, the nodes that have a rare part.
void censo_rec(const View& view, CensusCounts& counts) {
  counts.nodes += 1;
  if (view.rare()) counts.with_rare += 1;
  for (const View& child : view.children()) censo_rec(child, counts);
}

namespace layout_builder {

// Depth-first, stopping at the first builder found.
bool has_layout_builder(const View& view) {
  if (view.rare() && view.rare()->layout_builder) return true;
  for (const View& child : view.children())
    if (has_layout_builder(child)) return true;
  return false;
}

// Builder nodes take constraints in pre-order, and any beyond the list get {0, 0}. A builder
// node's children are replaced by the built content without being walked, so builders below it
// take no constraint; for example, one constraint (100, 50) and two sibling builders give the
// second one (0, 0).
View expand_rec(View view, std::span<const Constraint> constraints, std::size_t& next) {
  if (view.rare() && view.rare()->layout_builder) {
    LayoutBuilder builder = std::exchange(view.rare()->layout_builder, LayoutBuilder());
    Constraint size = next < constraints.size() ? constraints[next] : Constraint{0.0f, 0.0f};
    ++next;
    View content = builder(size.first, size.second);
    std::vector<View>& children = view.children();
    children.clear();
    children.push_back(std::move(content));
    return view;
  }
  // In place: the child list keeps its storage, so a tree without builders allocates nothing.
  for (View& child : view.children()) child = expand_rec(std::move(child), constraints, next);
  return view;
}

}  // namespace layout_builder

}  // namespace brisole_compositor
