/*
 * Grafts memoised subtrees into the main mounted tree. For each builder whose key matches a Memo
 * node in `main.nodes`, it reuses the registry's cached entry when the stamp and the node's
 * laid-out size match, or else rebuilds it. A rebuild mounts and lays out the subtree in a private
 * layout tree and records each node's rect relative to the container. The cached nodes after the
 * container are then copied in right after the memo node, with shifted subtree ends, fresh ids and
 * translated rects. Registry entries whose key was not seen in this pass are dropped.
 */
#include "brisole_ui/memo.h"

#include <limits>

#include "base/fatal.h"
#include "brisole_text/typesetter.h"

namespace brisole_ui {

using brisole_compositor::MountedNode;
using brisole_compositor::View;
using brisole_compositor::render::memo::MemoEntry;

namespace {

// A container with the memo node's style and the builder's content as its only child.
View container(const brisole_compositor::render::memo::MemoBuilderEntry& entry) {
  View view = View::new_();
  view.style() = entry.style;
  view.children().push_back(entry.builder());
  return view;
}

MemoEntry rebuild(const brisole_compositor::render::memo::MemoBuilderEntry& entry, float width, float height,
                  brisole_text::Typesetter& typesetter, MemoRegistry& registry) {
  MemoEntry built;
  // Taking the old entry out reuses its layout tree storage; the entry leaves the map until the
  // caller reinserts the result.
  if (auto old = registry.entries.extract(entry.key)) built.layout_tree = std::move(old.mapped().layout_tree);
  // Emptied so no node from the previous build survives into this mount.
  built.layout_tree.clear();
  brisole_compositor::Mounted mounted = brisole_compositor::render::montaje::mount(built.layout_tree, container(entry));
  brisole_layout::MeasureContext ctx{typesetter, mounted.texts, &mounted.intrinsic};
  auto layout = built.layout_tree.compute_with_measure_reciclando(mounted.root, width, height, ctx, std::nullopt);
  if (!layout) base::fatal("layout memo");
  // Rects are stored relative to the container root (node 0), so they can be placed wherever the
  // memo node lands.
  float ox = 0.0f, oy = 0.0f;
  if (!mounted.nodes.empty()) {
    if (auto r = layout->get(mounted.nodes[0].layout_node)) {
      ox = r->x;
      oy = r->y;
    }
  }
  // A node with no layout still gets an empty rect, keeping `rects[i]` aligned with `nodes[i]`.
  built.rects.reserve(mounted.nodes.size());
  for (const MountedNode& node : mounted.nodes) {
    if (auto r = layout->get(node.layout_node))
      built.rects.push_back({r->x - ox, r->y - oy, r->width, r->height});
    else
      built.rects.push_back({});
  }
  built.nodes = std::move(mounted.nodes);
  built.stamp = entry.stamp;
  built.width = width;
  built.height = height;
  return built;
}

}  // namespace

void resolver_memos(std::span<brisole_compositor::render::memo::MemoBuilderEntry> builders,
                    brisole_compositor::Mounted& main, brisole_layout::ComputedLayout& layout,
                    brisole_text::Typesetter& typesetter, MemoRegistry& registry) {
  // With no builders the registry is neither cleared nor pruned, so existing entries survive.
  if (builders.empty()) return;
  registry.seen.clear();
  // Grafted nodes have no engine node; their ids count down from the top of the id space.
  brisole_layout::NodeId next_id = std::numeric_limits<brisole_layout::NodeId>::max();
  std::vector<MountedNode> copies;
  for (const auto& entry : builders) {
    registry.seen.insert(entry.key);
    // Searched again for every builder, since earlier grafts shift indices. A key with no Memo
    // node is still marked seen, so its cache entry is kept.
    std::size_t m = 0;
    while (m < main.nodes.size() &&
           !(main.nodes[m].memo_kind == brisole_compositor::MemoKind::Memo && main.nodes[m].memo_key == entry.key))
      ++m;
    if (m == main.nodes.size()) continue;
    auto r = layout.get(main.nodes[m].layout_node);
    if (!r) continue;
    auto found = registry.entries.find(entry.key);
    // Exact float comparison: any change in the memo node's width or height forces a rebuild.
    const bool reuse = found != registry.entries.end() && found->second.stamp == entry.stamp &&
                       found->second.width == r->width && found->second.height == r->height;
    if (!reuse) {
      MemoEntry built = rebuild(entry, r->width, r->height, typesetter, registry);
      registry.entries.insert_or_assign(entry.key, std::move(built));
    }
    // Looked up again so that `memo` refers to the entry now in the map, whether it was reused or
    // rebuilt.
    found = registry.entries.find(entry.key);
    if (found == registry.entries.end()) base::fatal("insertado o reusado");
    const MemoEntry& memo = found->second;
    const std::size_t n = memo.nodes.size();
    // A single node is only the container, which the memo node itself stands for, so there is
    // nothing to graft.
    if (n < 2) continue;

    copies.clear();
    copies.reserve(n - 1);
    for (std::size_t i = 1; i < n; ++i) {
      MountedNode copy = memo.nodes[i];
      // Memo index 0 is the container and maps to `m`, so index i maps to `m + i`; e.g. m = 5 and
      // a memo subtree_end of 3 becomes 8.
      copy.subtree_end = m + memo.nodes[i].subtree_end;
      // Shared by all builders in this call, so ids never repeat: max, max-1, and so on.
      copy.layout_node = next_id--;
      const brisole_layout::Rect& rel = memo.rects[i];
      // Absolute rect = memo node origin + relative offset, with the size unchanged.
      layout.insert(copy.layout_node, {r->x + rel.x, r->y + rel.y, rel.width, rel.height});
      copies.push_back(std::move(copy));
    }
    // Runs before the insertion, so the copies, whose ends are already final, are not shifted
    // twice. Every node whose range reaches past `m` grows by the n - 1 inserted nodes.
    for (MountedNode& node : main.nodes)
      if (node.subtree_end > m) node.subtree_end += n - 1;
    main.nodes.insert(main.nodes.begin() + static_cast<std::ptrdiff_t>(m) + 1, std::make_move_iterator(copies.begin()),
                      std::make_move_iterator(copies.end()));
  }
  // Only keys visited in this call keep their cache entry.
  std::erase_if(registry.entries, [&](const auto& e) { return !registry.seen.contains(e.first); });
}

}  // namespace brisole_ui
