/*
 * Implements the seeded hash, the flat rectangle map and the step from an engine computation to
 * that map. Each compute asks the engine to lay out from a root, with measure_leaf answering for
 * leaves. finish then empties a new or recycled ComputedLayout, and flatten walks the children
 * depth first, adding each parent's absolute position to the child's offset. ComputedLayout is
 * open addressing with linear probing over a power-of-two slot vector.
 */
#include "brisole_layout/layout_tree.h"

#include <cmath>
#include <random>

#include "brisole_layout/medicion.h"

namespace brisole_layout {
namespace {

// Shift-xor and multiply rounds spread every input bit over the output; used both to draw seeds
// and to hash keys.
std::uint64_t mix(std::uint64_t z) {
  z += 0x9e3779b97f4a7c15ull;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// Seeds come from a per-thread generator seeded once from the system's entropy, so that making
// the maps of every frame does not cost a system call each.
std::uint64_t random_seed() {
  // Set once per thread: two 32-bit draws from the system's entropy fill the 64-bit state.
  thread_local std::uint64_t state = [] {
    std::random_device rd;
    return (std::uint64_t{rd()} << 32) ^ rd();
  }();
  // Each call steps the state by a fixed increment and mixes it, so consecutive seeds differ
  // although the state only counts up.
  state += 0x9e3779b97f4a7c15ull;
  return mix(state);
}

// The smallest power-of-two bucket count (at least 8) whose 7/8 load holds `entries`.
std::size_t buckets_for(std::size_t entries) {
  // Example: 20 entries need 32 buckets (32 - 4 = 28 holds 20), since 16 buckets hold only 14. The
  // free eighth is what lets find_slot stop.
  std::size_t b = 8;
  while (b - b / 8 < entries) b *= 2;
  return b;
}

}  // namespace

SeededHash::SeededHash() : seed(random_seed()) {}

std::size_t SeededHash::operator()(std::uint64_t key) const { return static_cast<std::size_t>(mix(key ^ seed)); }

ComputedLayout::ComputedLayout() = default;

std::size_t ComputedLayout::capacity() const { return slots_.size() - slots_.size() / 8; }

std::size_t ComputedLayout::find_slot(NodeId id) const {
  // The mask needs the power-of-two counts from buckets_for. Probing stops at the key or at the
  // first unused slot. At least one slot is always unused, and the map never erases single
  // entries, so every probe chain ends.
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash_(id) & mask;
  while (slots_[i].used && slots_[i].key != id) i = (i + 1) & mask;
  return i;
}

std::optional<Rect> ComputedLayout::get(NodeId id) const {
  if (size_ == 0) return std::nullopt;
  const Slot& s = slots_[find_slot(id)];
  if (!s.used) return std::nullopt;
  return s.rect;
}

void ComputedLayout::rehash(std::size_t buckets) {
  // Slot positions depend on the bucket count, so every used slot is placed again through
  // find_slot under the new mask.
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(buckets, Slot{});
  for (const Slot& s : old)
    if (s.used) slots_[find_slot(s.key)] = s;
}

void ComputedLayout::reserve(std::size_t entries) {
  // The empty check lets reserve(0) allocate the minimum 8 buckets; reserve never shrinks.
  if (capacity() < entries || slots_.empty()) rehash(buckets_for(entries));
}

void ComputedLayout::insert(NodeId id, Rect rect) {
  // Growth at least doubles capacity: 8 buckets (capacity 7) taking an eighth entry go to
  // buckets_for(14) = 16. A fresh map has capacity 0, so its first insert allocates 8 buckets.
  if (size_ + 1 > capacity()) rehash(buckets_for(std::max<std::size_t>(size_ + 1, capacity() * 2)));
  Slot& s = slots_[find_slot(id)];
  if (!s.used) ++size_;
  s = Slot{id, rect, true};
}

void ComputedLayout::limpiar() {
  // Example: 10 entries in 16384 buckets (capacity 14336) exceed 40, so storage becomes
  // buckets_for(20) = 32; with 4000 entries the limit is 16000 and storage stays.
  const std::size_t n = std::max<std::size_t>(size_, 1);
  if (capacity() > 4 * n) {
    // Swapping with an empty vector releases the old allocation, which assign alone would keep.
    std::vector<Slot>().swap(slots_);
    slots_.assign(buckets_for(2 * n), Slot{});
  } else {
    // With no single-entry removal, marking every slot unused is a full clear; leftover keys and
    // rects are ignored.
    for (Slot& s : slots_) s.used = false;
  }
  size_ = 0;
}

std::string LayoutError::debug() const {
  std::string out = "Flex(\"";
  for (char c : text) {
    // Quotes and backslashes get a backslash, so a"b prints as Flex("a\"b").
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\")";
}

flex::Size measure_intrinsic(IntrinsicSize size, flex::KnownDimensions known, flex::AvailableSize available) {
  // fmax also takes a NaN stored size to 0.
  const float iw = std::fmax(size.width, 0.0f);
  const float ih = std::fmax(size.height, 0.0f);
  float width = 0.0f;
  if (known.width) {
    width = *known.width;
  } else {
    switch (available.width.kind) {
      case flex::AvailableSpace::Kind::MaxContent: width = iw; break;
      case flex::AvailableSpace::Kind::MinContent: width = 0.0f; break;
      case flex::AvailableSpace::Kind::Definite: {
        const float a = available.width.value;
        // A definite room caps the width at the natural width and clamps negative room to 0; a NaN
        // room leaves the natural width.
        width = std::isnan(a) ? iw : std::max(std::min(a, iw), 0.0f);
        break;
      }
    }
  }
  float height = 0.0f;
  // A known height overrides the ratio. Otherwise the height scales with the chosen width: 200 x
  // 100 at width 50 gives 25. A zero natural width has no ratio, so the natural height stays.
  if (known.height) height = *known.height;
  else if (iw > 0.0f && ih > 0.0f) height = ih / iw * width;
  else height = ih;
  return {width, height};
}

flex::Size measure_leaf(MeasureContext& ctx, NodeId id, flex::KnownDimensions known, flex::AvailableSize available) {
  // Texts are checked first, so a node in both maps measures as text.
  if (auto it = ctx.texts.find(id); it != ctx.texts.end())
    return medicion::measure_text_node(ctx.typesetter, it->second, known, available);
  if (ctx.intrinsic) {
    if (auto it = ctx.intrinsic->find(id); it != ctx.intrinsic->end())
      return measure_intrinsic(it->second, known, available);
  }
  return {0.0f, 0.0f};
}

LayoutTree::LayoutTree() : tree_(16) {}

std::expected<NodeId, std::string> LayoutTree::leaf(Style style) {
  auto r = tree_.new_leaf(std::move(style));
  if (!r) return std::unexpected(r.error().text());
  return *r;
}

std::expected<NodeId, std::string> LayoutTree::node(Style style, std::span<const NodeId> children) {
  auto r = tree_.new_node(std::move(style), children);
  if (!r) return std::unexpected(r.error().text());
  return *r;
}

void LayoutTree::clear() { tree_.clear(); }

namespace {

std::expected<ComputedLayout, LayoutError> finish(const LayoutTree& tree, NodeId root,
                                                  std::optional<ComputedLayout> recycled) {
  // Emptying here keeps entries of an earlier tree in a recycled map out of the result.
  ComputedLayout map = recycled ? std::move(*recycled) : ComputedLayout();
  map.limpiar();
  // Starting at (0, 0) makes the root's rectangle its own offset in the available space.
  if (auto f = flatten(tree, root, 0.0f, 0.0f, map); !f) return std::unexpected(LayoutError{f.error()});
  return map;
}

flex::AvailableSize definite(float width, float height) {
  return {flex::AvailableSpace::definite(width), flex::AvailableSpace::definite(height)};
}

}  // namespace

std::expected<ComputedLayout, LayoutError> LayoutTree::compute_with_measure_reciclando(
    NodeId root, float width, float height, MeasureContext& ctx, std::optional<ComputedLayout> recycled) {
  auto measure = [&ctx](NodeId id, flex::KnownDimensions known, flex::AvailableSize available) {
    return measure_leaf(ctx, id, known, available);
  };
  if (auto r = tree_.compute_layout(root, definite(width, height), flex::MeasureFn(measure)); !r)
    return std::unexpected(LayoutError{r.error().text()});
  return finish(*this, root, std::move(recycled));
}

std::expected<ComputedLayout, LayoutError> LayoutTree::compute(NodeId root, float width, float height) {
  if (auto r = tree_.compute_layout(root, definite(width, height)); !r)
    return std::unexpected(LayoutError{r.error().text()});
  return finish(*this, root, std::nullopt);
}

std::expected<void, std::string> flatten(const LayoutTree& tree, NodeId node, float px, float py,
                                         ComputedLayout& map) {
  const flex::Tree& engine = tree.engine();
  const flex::Layout& l = engine.layout(node);  // fatal for an id not in the tree
  // Engine positions are parent-relative: a parent at (100, 50) with a child offset (10, 5) puts
  // the child at (110, 55).
  const float x = px + l.x, y = py + l.y;
  map.insert(node, Rect{x, y, l.width, l.height});
  for (NodeId child : engine.children(node))
    if (auto r = flatten(tree, child, x, y, map); !r) return r;
  return {};
}

std::vector<Rect> rects_of(const ComputedLayout& map, std::span<const NodeId> nodes, float ox, float oy) {
  std::vector<Rect> out;
  out.reserve(nodes.size());
  for (NodeId id : nodes) {
    const auto r = map.get(id);
    // Output keeps the order and length of nodes. Example: the root at (0, 0) seen from origin
    // (100, 50) becomes (-100, -50).
    out.push_back(r ? Rect{r->x - ox, r->y - oy, r->width, r->height} : Rect{});
  }
  return out;
}

}  // namespace brisole_layout
