/*
 * Decides whether a new view tree can reuse the retained layout tree, then mounts it. The shape is
 * flattened to a pre-order list of child counts. If that list equals the retained one, nodes are
 * remounted onto the retained layout ids and only nodes whose text measurement signature changed
 * are marked dirty. Otherwise the layout tree is cleared and rebuilt. Current and spare buffers
 * are swapped at the end, so their storage is reused on the next call.
 */
#include "brisole_compositor/retenido.h"

#include <utility>

#include "base/fatal.h"
#include "geometry/hasher.h"

namespace brisole_compositor::render::retenido {
namespace {

// Marks a memo view's count, so that a view gaining or losing a memo (whose children are not
// mounted) changes the shape even when its number of children stays the same.
constexpr std::size_t kMemoBit = std::size_t{1} << (sizeof(std::size_t) * 8 - 1);

// The length prefix keeps split strings apart, so "ab" then "c" hashes differently from "a" then
// "bc".
void write_text(geometry::Hasher64& h, std::string_view s) {
  h.write_len(s.size());
  h.write(s);
}

}  // namespace

// Pre-order child counts; two trees with equal lists match node for node in shape.
void view_child_counts(const View& view, std::vector<std::size_t>& out) {
  const bool memo = view.rare() && view.rare()->memo;
  out.push_back(view.children().size() | (memo ? kMemoBit : 0));
  for (const View& child : view.children()) view_child_counts(child, out);
}

// Nodes without text, or with runs, get 0 and so always compare equal. Spans return nullopt, which
// never compares equal and so always dirties the node.
std::optional<std::uint64_t> measure_sig_of(const MountedNode& node) {
  if (!node.text || node.text->runs) return 0;
  const TextSpec& t = *node.text;
  if (t.spans && !t.spans->empty()) return std::nullopt;
  geometry::Hasher64 h;
  write_text(h, t.content);
  h.write_f32(t.size);
  h.write_f32(t.weight);
  h.write_f32(t.line_height);
  h.write_u8(t.align);
  h.write_u8(t.italic);
  h.write_u8(t.max_lines.has_value());
  h.write_u64(t.max_lines.value_or(0));
  h.write_u8(t.family.has_value());
  write_text(h, t.family ? std::string_view(*t.family) : std::string_view());
  h.write_u8(t.ellipsis);
  h.write_f32(t.letter_spacing);
  h.write_f32(t.word_spacing);
  h.write_u8(t.no_wrap);
  h.write_u8(t.break_anywhere);
  write_text(h, t.font_features);
  write_text(h, t.font_variations);
  h.write_f32(t.stretch);
  return h.finish();
}

// Makes the given buffers current and clears the old ones, keeping them as spares.
void intercambiar_retenido(RetainedLayout& retained, std::vector<std::size_t>& child_counts,
                           std::vector<std::optional<std::uint64_t>>& signatures) {
  // Works also when the arguments are the retained spares themselves.
  std::swap(retained.child_counts, child_counts);
  std::swap(retained.signatures, signatures);
  child_counts.clear();
  signatures.clear();
  // When the spares themselves were passed in, the swaps above already left the old buffers there.
  if (&child_counts != &retained.spare_child_counts) std::swap(retained.spare_child_counts, child_counts);
  if (&signatures != &retained.spare_signatures) std::swap(retained.spare_signatures, signatures);
}

IncrementalMount mount_incremental_reciclando(brisole_layout::LayoutTree& tree, View view,
                                              std::optional<RetainedLayout> retained,
                                              std::optional<Mounted> previous) {
  const bool given = retained.has_value();
  RetainedLayout r = given ? std::move(*retained) : RetainedLayout{};
  r.spare_child_counts.clear();
  view_child_counts(view, r.spare_child_counts);
  // Reuse needs retained state and an identical shape.
  const bool reuse = given && r.child_counts == r.spare_child_counts;

  Mounted m;
  // The previous mount is kept only for its vector storage; its contents are cleared.
  if (previous) {
    m = std::move(*previous);
    m.nodes.clear();
    m.texts.clear();
    m.intrinsic.clear();
  }

  r.spare_signatures.clear();
  r.stack.clear();
  if (reuse) {
    m.root = montaje::mount_recursive(tree, std::move(view), m.nodes, m.texts, m.intrinsic, &r.ids, r.stack);
    flex::Tree& engine = tree.engine();
    for (std::size_t i = 0; i < m.nodes.size(); ++i) {
      const auto s = measure_sig_of(m.nodes[i]);
      // A node is dirtied when it is new, when its signature is unknown on either side, or when
      // the signature changed.
      if (i >= r.signatures.size() || !s || !r.signatures[i] || *s != *r.signatures[i]) {
        if (!engine.mark_dirty(m.nodes[i].layout_node)) base::fatal("layout");
      }
      r.spare_signatures.push_back(s);
    }
  } else {
    // Without reuse, a fresh layout tree is built, and its ids are recorded for the next call.
    tree.clear();
    m.root = montaje::mount_recursive(tree, std::move(view), m.nodes, m.texts, m.intrinsic, nullptr, r.stack);
    r.ids.clear();
    for (const MountedNode& n : m.nodes) {
      r.ids.push_back(n.layout_node);
      r.spare_signatures.push_back(measure_sig_of(n));
    }
  }
  r.root = m.root;
  intercambiar_retenido(r, r.spare_child_counts, r.spare_signatures);
  return {std::move(m), std::move(r), reuse};
}

}  // namespace brisole_compositor::render::retenido
