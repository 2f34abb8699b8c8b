// The flex layout algorithm. Sizes are border-box sizes throughout; a box never becomes smaller
// than its padding and border. Each node computation is cached by its inputs (known dimensions,
// percent base, available space) until the node is marked dirty.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "flex/tree.h"

namespace flex {
namespace {

using Opt = std::optional<float>;
// Stands for "no maximum" in Item::max_main; ensure_min and the clamps compare against it to tell
// whether an item has a maximum main size at all.
constexpr float inf = std::numeric_limits<float>::infinity();

// Resolves a Length to pixels, or to nullopt for auto and for a percentage whose base is unknown,
// so callers treat both as "not fixed". Example: 50 % (value 0.5) against base 300 gives 150.
Opt resolve(Length l, Opt base) {
  switch (l.kind) {
    case Length::Kind::Px: return l.value;
    case Length::Kind::Percent: return base ? Opt(*base * l.value) : std::nullopt;
    case Length::Kind::Auto: return std::nullopt;
  }
  return std::nullopt;
}

// Unlike resolve, a percentage against an unknown base gives 0 rather than nullopt, because
// padding, borders and gaps always need a number.
float resolve_lp(LengthPercent l, Opt base) {
  if (l.kind == LengthPercent::Kind::Px) return l.value;
  return base ? *base * l.value : 0.0f;
}

// The minimum wins over the maximum.
float clampf(float v, Opt lo, Opt hi) {
  // The maximum is applied before the minimum, so when they conflict the minimum wins: clampf(50,
  // 80, 60) gives min(50, 60) = 50, then max(50, 80) = 80.
  if (hi) v = std::min(v, *hi);
  if (lo) v = std::max(v, *lo);
  return v;
}

// A style's box resolved against a percent base (the containing block's content box).
struct Box {
  // Padding plus border and the border alone are both kept: flow layout measures from the content
  // edge, absolute placement from the padding edge.
  Edges<float> margin, pb;  // pb: padding plus border
  Edges<float> border;
  Edges<bool> margin_auto;
  // Each stays nullopt for auto or for a percentage with no base; only these resolved values are
  // read later, never the Style fields.
  KnownDimensions size, min, max;
  float pb_w() const { return pb.left + pb.right; }
  float pb_h() const { return pb.top + pb.bottom; }
  float margin_w() const { return margin.left + margin.right; }
  float margin_h() const { return margin.top + margin.bottom; }
};

Box resolve_box(const Style& s, const KnownDimensions& parent) {
  Box b;
  // Margins, padding and borders all resolve against the containing block's width.
  const Opt w = parent.width;
  // An auto margin is recorded in margin_auto and counts as 0 px in the margin sums; the container
  // later hands free space to it.
  auto margin = [&](Length l, bool& is_auto) {
    is_auto = l.is_auto();
    return resolve(l, w).value_or(0.0f);
  };
  b.margin.left = margin(s.margin.left, b.margin_auto.left);
  b.margin.right = margin(s.margin.right, b.margin_auto.right);
  b.margin.top = margin(s.margin.top, b.margin_auto.top);
  b.margin.bottom = margin(s.margin.bottom, b.margin_auto.bottom);
  b.border = {resolve_lp(s.border.left, w), resolve_lp(s.border.right, w), resolve_lp(s.border.top, w),
              resolve_lp(s.border.bottom, w)};
  b.pb = {resolve_lp(s.padding.left, w) + b.border.left, resolve_lp(s.padding.right, w) + b.border.right,
          resolve_lp(s.padding.top, w) + b.border.top, resolve_lp(s.padding.bottom, w) + b.border.bottom};
  // Unlike margins, padding and borders, sizes resolve against the matching axis of the base.
  b.size = {resolve(s.size.width, parent.width), resolve(s.size.height, parent.height)};
  b.min = {resolve(s.min_size.width, parent.width), resolve(s.min_size.height, parent.height)};
  b.max = {resolve(s.max_size.width, parent.width), resolve(s.max_size.height, parent.height)};
  // The ratio fills a missing dimension only when exactly one is given, and only for a positive
  // finite ratio. Example: width 200 and ratio 2 give height 100. The derived size is not clamped
  // here.
  if (s.aspect_ratio && *s.aspect_ratio > 0.0f && std::isfinite(*s.aspect_ratio)) {
    if (b.size.width && !b.size.height) b.size.height = *b.size.width / *s.aspect_ratio;
    if (b.size.height && !b.size.width) b.size.width = *b.size.height * *s.aspect_ratio;
  }
  return b;
}

// The border-box size a style fixes by itself, clamped and at least padding plus border.
KnownDimensions styled_size(const Box& b, const KnownDimensions& known, std::optional<float> ratio) {
  // Dimensions the parent already fixed take precedence; the style only fills the ones still
  // missing.
  KnownDimensions k = known;
  // Example: a style width of 10 with padding plus border of 24 gives a known width of 24.
  if (!k.width && b.size.width) k.width = std::max(clampf(*b.size.width, b.min.width, b.max.width), b.pb_w());
  if (!k.height && b.size.height)
    k.height = std::max(clampf(*b.size.height, b.min.height, b.max.height), b.pb_h());
  // A second ratio pass derives a dimension from one fixed by the parent or the clamped size, and
  // clamps the derived one to its own min and max.
  if (ratio && *ratio > 0.0f && std::isfinite(*ratio)) {
    if (k.width && !k.height) k.height = std::max(clampf(*k.width / *ratio, b.min.height, b.max.height), b.pb_h());
    if (k.height && !k.width) k.width = std::max(clampf(*k.height * *ratio, b.min.width, b.max.width), b.pb_w());
  }
  return k;
}

// Clip, like Visible, is not a scroll container, so such items keep their automatic minimum size.
bool scroll_container(Overflow o) { return o == Overflow::Hidden || o == Overflow::Scroll; }

// Where the free space of a line (or of the lines) goes: before the first box and between boxes.
void distribute(AlignContent mode, float free, std::size_t n, float& first, float& between) {
  // Both outputs are reset first so callers need not initialise them; Start, FlexStart and Stretch
  // leave all free space after the last box.
  first = 0.0f;
  between = 0.0f;
  switch (mode) {
    case AlignContent::Start:
    case AlignContent::FlexStart:
    case AlignContent::Stretch: break;
    case AlignContent::End:
    case AlignContent::FlexEnd: first = free; break;
    case AlignContent::Center: first = free / 2.0f; break;
    case AlignContent::SpaceBetween:
      // Example: free 90 over 4 boxes gives 30 between each and 0 before the first. With one box
      // or no free space everything stays at the start.
      if (free > 0.0f && n > 1) between = free / static_cast<float>(n - 1);
      break;
    case AlignContent::SpaceAround:
      // Example: free 80 over 4 boxes gives 20 between and 10 before the first, half a gap at each
      // end. Negative free space centres instead.
      if (free > 0.0f && n > 0) {
        between = free / static_cast<float>(n);
        first = between / 2.0f;
      } else {
        first = free / 2.0f;
      }
      break;
    case AlignContent::SpaceEvenly:
      // Example: free 90 over 2 boxes gives 30 before, between and after. Overflow (negative free)
      // centres, as Center does.
      if (free > 0.0f) {
        between = free / static_cast<float>(n + 1);
        first = between;
      } else {
        first = free / 2.0f;
      }
      break;
  }
}

// Offset of a box inside a line's cross size for a self-alignment value.
float align_offset(AlignItems a, float free) {
  // Start, FlexStart, Baseline and Stretch all give 0, the line's start.
  switch (a) {
    case AlignItems::End:
    case AlignItems::FlexEnd: return free;
    case AlignItems::Center: return free / 2.0f;
    default: return 0.0f;
  }
}

// Positions are worked out in flow order and then flipped, so a physical Start becomes the flow
// end (FlexEnd) and End the flow start; the flip brings them back to the physical side. Every
// other value passes through.
AlignContent flow_relative(AlignContent a, bool mirrored) {
  if (!mirrored) return a;
  if (a == AlignContent::Start) return AlignContent::FlexEnd;
  if (a == AlignContent::End) return AlignContent::FlexStart;
  return a;
}
AlignItems flow_relative(AlignItems a, bool mirrored) {
  if (!mirrored) return a;
  if (a == AlignItems::Start) return AlignItems::FlexEnd;
  if (a == AlignItems::End) return AlignItems::FlexStart;
  return a;
}

// Puts main and cross values into width and height order; for a row the main axis is the width.
AvailableSize axes(bool row, AvailableSpace main, AvailableSpace cross) {
  return row ? AvailableSize{main, cross} : AvailableSize{cross, main};
}
KnownDimensions axes(bool row, Opt main, Opt cross) {
  return row ? KnownDimensions{main, cross} : KnownDimensions{cross, main};
}

// Both is 0, which is also what CacheEntry::axis uses for "both dimensions", so the enum converts
// straight into the cache key.
enum class Axis : std::uint8_t { Both, Width, Height };

// The working state of one in-flow child during one container computation, all in main and cross
// terms: resolved box, flow-order margins, flex factors, base and hypothetical sizes, flexing
// state and final flow-order positions.
struct Item {
  std::uint32_t node = 0;
  AlignItems align = AlignItems::Stretch;
  Box box;
  // Margins in flow order (reversed directions swap the physical sides); auto counts as 0.
  float m_main_start = 0, m_main_end = 0, m_cross_start = 0, m_cross_end = 0;
  bool auto_main_start = false, auto_main_end = false, auto_cross_start = false, auto_cross_end = false;
  // size_main and size_cross are the item's own sizes, clamped; cross_known is the cross size
  // fixed before flexing, either its own or a single line's stretch.
  Opt size_main, size_cross, min_cross, max_cross, cross_known;
  float pb_main = 0, pb_cross = 0;
  float grow = 0, shrink = 1;
  // hyp is the hypothetical main size: the flex base size clamped between the minimum and
  // max_main, which is inf without a maximum.
  float basis = 0, min_main = 0, max_main = inf, hyp = 0;
  // An explicit minimum main size; when set it replaces the automatic minimum entirely.
  Opt min_style;
  KnownDimensions content_known;
  // min_ready says min_main holds the worked-out minimum; until ensure_min runs, padding plus
  // border serves as the lower bound.
  bool scroll = false, min_ready = false;
  // target is the flexed main size; violation is the clamped minus the unclamped target of the
  // current flexing round, positive when the minimum raised it.
  float target = 0, violation = 0;
  bool frozen = false;
  float hyp_cross = 0, target_cross = 0;
  float main_pos = 0, cross_pos = 0;
  float margin_main() const { return m_main_start + m_main_end; }
  float margin_cross() const { return m_cross_start + m_cross_end; }
};

// A half-open range [begin, end) of items; cross is its cross size and offset its flow-order start
// inside the content box.
struct Line {
  std::size_t begin = 0, end = 0;
  float cross = 0, offset = 0;
};

}  // namespace

class Engine {
 public:
  // One Engine serves a single Tree::compute call; it borrows the tree and the optional measure
  // callback.
  Engine(Tree& tree, const MeasureFn* measure) : t_(tree), measure_(measure) {}

  // `content_only` sizes the node's content as if its own width and height were auto: the
  // content size that an automatic minimum size compares with a specified size.
  // `axis` names the one dimension a size request needs (the other is then left unset), so that
  // a container asked for its main size alone skips sizing its items' cross axes.
  Size compute(std::uint32_t n, const KnownDimensions& known, const KnownDimensions& parent,
               const AvailableSize& avail, bool layout, bool content_only = false, Axis axis = Axis::Both) {
    // A layout must produce both dimensions and place every child, so a one-axis hint is dropped.
    if (layout) axis = Axis::Both;
    Tree::Node& node = t_.nodes_[n];
    // A hidden node answers size 0 and is never cached; during layout its subtree's boxes are
    // emptied.
    if (node.style.display == Display::None) {
      if (layout) hide(n);
      return {};
    }
    // The dirty flag is consumed on the first visit: every cache entry is dropped once, and later
    // visits in this or later computations may hit again.
    if (node.dirty) {
      node.layout_cache.valid = false;
      for (auto& e : node.size_cache) e.valid = false;
      node.dirty = false;
    }
    // A style that reads no percentages keys its caches with an empty base, so a change of the
    // parent's size alone does not miss.
    const KnownDimensions base = node.uses_percent ? parent : KnownDimensions{};
    // An entry answered for both dimensions serves a request for any axis; an entry for one
    // dimension serves only requests for that dimension.
    auto same = [&](const Tree::CacheEntry& e) {
      return e.valid && e.known == known && e.parent == base && e.available == avail &&
             e.content_only == content_only && (e.axis == 0 || e.axis == static_cast<std::uint8_t>(axis));
    };
    // The layout cache answers layout and size requests alike; on a layout hit the children still
    // hold the boxes that layout gave them.
    if (same(node.layout_cache)) {
      ++t_.stats_.cache_hits;
      return node.layout_cache.result;
    }
    // A leaf has no children to place, so any size it answered serves a layout too.
    if (!layout || node.child_count == 0) {
      // Size results are searched linearly over all size_cache_slots entries.
      for (const auto& e : node.size_cache)
        if (same(e)) {
          ++t_.stats_.cache_hits;
          return e.result;
        }
    }
    // Counts only computations that missed every cache.
    ++t_.stats_.computed;
    const bool is_leaf = node.child_count == 0;
    const Size r = is_leaf ? leaf(n, known, parent, avail, content_only, axis)
                           : container(n, known, parent, avail, layout, content_only, axis);
    Tree::Node& after = t_.nodes_[n];
    // A measured leaf has both dimensions whatever was asked.
    const Axis answered = is_leaf && leaf_complete_ ? Axis::Both : axis;
    // The key stores base, not the raw parent, to match the comparison in same.
    Tree::CacheEntry entry{known, base, avail, r, true, content_only, static_cast<std::uint8_t>(answered)};
    // A layout result takes the single layout slot and sets relaid so round_tree revisits the
    // children. A size result goes into a ring that overwrites the oldest entry: after ten stores,
    // slot 0 is reused.
    if (layout) {
      after.layout_cache = entry;
      after.relaid = true;
    } else {
      after.size_cache[after.next_slot] = entry;
      after.next_slot = static_cast<std::uint8_t>((after.next_slot + 1) % Tree::size_cache_slots);
    }
    return r;
  }

 private:
  // child_ids_ holds full NodeIds; child keeps only the low 32 bits, the slot index, dropping the
  // generation.
  NodeId child_id(const Tree::Node& node, std::uint32_t i) const { return t_.child_ids_[node.first_child + i]; }
  std::uint32_t child(const Tree::Node& node, std::uint32_t i) const {
    return static_cast<std::uint32_t>(child_id(node, i) & 0xffffffffu);
  }

  // A hidden subtree takes no room and has empty boxes. Its layout caches go too: a cached
  // layout promises that the node's children still hold the boxes it gave them.
  void hide(std::uint32_t n) {
    // The node's own box is set by its caller; only its children's boxes are emptied here, all the
    // way down.
    Tree::Node& node = t_.nodes_[n];
    node.layout_cache.valid = false;
    node.relaid = true;
    for (std::uint32_t i = 0; i < node.child_count; ++i) {
      const std::uint32_t c = child(node, i);
      t_.nodes_[c].unrounded = {};
      hide(c);
    }
  }

  Size leaf(std::uint32_t n, const KnownDimensions& known_in, const KnownDimensions& parent,
            const AvailableSize& avail, bool content_only, Axis axis) {
    const Style& st = t_.nodes_[n].style;
    Box b = resolve_box(st, parent);
    // A content size ignores the style's width and height, but min and max still clamp the result.
    if (content_only) b.size = {};
    const KnownDimensions k = styled_size(b, known_in, st.aspect_ratio);
    // leaf_complete_ is read by compute right after this returns, to pick the axis the cache entry
    // answers.
    leaf_complete_ = true;
    // Both dimensions fixed: the measure callback is not called.
    if (k.width && k.height) return {*k.width, *k.height};
    leaf_complete_ = false;
    // A one-axis request whose dimension is fixed returns it with 0 for the other; marked
    // incomplete so the entry serves only that axis.
    if (axis == Axis::Width && k.width) return {*k.width, 0.0f};
    if (axis == Axis::Height && k.height) return {0.0f, *k.height};
    leaf_complete_ = true;
    Size content{};
    if (measure_) {
      // The content-box space: a fixed border-box size minus padding and border, or definite space
      // minus margins and padding plus border, never below 0; min- and max-content pass through.
      // Example: available 300, margins 20, padding plus border 10 give 270.
      auto inner_avail = [](AvailableSpace a, Opt known, float outside) {
        if (known) return AvailableSpace::definite(std::max(*known - outside, 0.0f));
        if (a.is_definite()) return AvailableSpace::definite(std::max(a.value - outside, 0.0f));
        return a;
      };
      // The callback receives content-box dimensions: fixed border-box sizes minus padding and
      // border, floored at 0.
      const KnownDimensions ck{k.width ? Opt(std::max(*k.width - b.pb_w(), 0.0f)) : std::nullopt,
                               k.height ? Opt(std::max(*k.height - b.pb_h(), 0.0f)) : std::nullopt};
      const AvailableSize ca{inner_avail(avail.width, k.width, b.margin_w() + b.pb_w()),
                             inner_avail(avail.height, k.height, b.margin_h() + b.pb_h())};
      ++t_.stats_.measured;
      content = (*measure_)(t_.id_of(n), ck, ca);
      // Negative, NaN or infinite results from the callback count as 0.
      if (!std::isfinite(content.width) || content.width < 0.0f) content.width = 0.0f;
      if (!std::isfinite(content.height) || content.height < 0.0f) content.height = 0.0f;
    }
    // An unfixed dimension is content plus padding and border, clamped, and never below padding
    // plus border. Example: content 50, padding plus border 10, max 40 give clampf(60, _, 40) =
    // 40.
    const float w = k.width ? *k.width : std::max(clampf(content.width + b.pb_w(), b.min.width, b.max.width), b.pb_w());
    const float h =
        k.height ? *k.height : std::max(clampf(content.height + b.pb_h(), b.min.height, b.max.height), b.pb_h());
    return {w, h};
  }

  Size container(std::uint32_t n, const KnownDimensions& known_in, const KnownDimensions& parent,
                 const AvailableSize& avail, bool layout, bool content_only, Axis axis);
  void place_absolute(std::uint32_t n, const Box& b, const Size& outer, bool row);

  Tree& t_;
  const MeasureFn* measure_;
  bool leaf_complete_ = true;  // whether the last leaf computation produced both dimensions
};

// Steps, in order: own box and known size; early returns for size requests; items and their base
// sizes; main size; return for main-only requests; lines; flexed lengths; cross sizes; the
// container's size; return for size requests; then line and item positions, each item's layout and
// absolute children.
Size Engine::container(std::uint32_t n, const KnownDimensions& known_in, const KnownDimensions& parent,
                       const AvailableSize& avail, bool layout, bool content_only, Axis axis) {
  // References into node storage stay valid: no node is added or removed during a computation.
  const Tree::Node& self = t_.nodes_[n];
  const Style& st = self.style;
  // A Block container is laid out as a single-line column that never reverses or wraps.
  const bool block = st.display == Display::Block;
  const bool row = !block && (st.flex_direction == FlexDirection::Row || st.flex_direction == FlexDirection::RowReverse);
  const bool reverse =
      !block && (st.flex_direction == FlexDirection::RowReverse || st.flex_direction == FlexDirection::ColumnReverse);
  const bool wrap = !block && st.flex_wrap != FlexWrap::NoWrap;
  const bool wrap_reverse = !block && st.flex_wrap == FlexWrap::WrapReverse;

  Box b = resolve_box(st, parent);
  if (content_only) b.size = {};
  const KnownDimensions known = styled_size(b, known_in, st.aspect_ratio);
  // Size requests stop as soon as the style and parent fix the dimensions asked for; a layout goes
  // on because children must still be placed.
  if (!layout && known.width && known.height) return {*known.width, *known.height};
  if (!layout && axis == Axis::Width && known.width) return {*known.width, 0.0f};
  if (!layout && axis == Axis::Height && known.height) return {0.0f, *known.height};
  const Axis main_axis = row ? Axis::Width : Axis::Height;
  const Axis cross_axis = row ? Axis::Height : Axis::Width;

  // The content box where the border-box size is fixed, never negative.
  const Opt inner_w = known.width ? Opt(std::max(*known.width - b.pb_w(), 0.0f)) : std::nullopt;
  const Opt inner_h = known.height ? Opt(std::max(*known.height - b.pb_h(), 0.0f)) : std::nullopt;
  // Space for children: the content size if fixed, else definite space minus margins and padding
  // plus border, capped by the maximum's content box. Example: available 500, no margins, padding
  // plus border 20, max 300 give min(480, 280) = 280.
  auto content_avail = [](AvailableSpace a, Opt inner, float outside, float pbs, Opt maxv) {
    if (inner) return AvailableSpace::definite(*inner);
    if (!a.is_definite()) return a;
    float v = a.value - outside - pbs;
    if (maxv) v = std::min(v, *maxv - pbs);
    return AvailableSpace::definite(std::max(v, 0.0f));
  };
  const AvailableSpace aw = content_avail(avail.width, inner_w, b.margin_w(), b.pb_w(), b.max.width);
  const AvailableSpace ah = content_avail(avail.height, inner_h, b.margin_h(), b.pb_h(), b.max.height);
  const AvailableSpace avail_main = row ? aw : ah;
  const AvailableSpace avail_cross = row ? ah : aw;
  const Opt inner_main = row ? inner_w : inner_h;
  const Opt inner_cross = row ? inner_h : inner_w;
  const float pb_main = row ? b.pb_w() : b.pb_h();
  const float pb_cross = row ? b.pb_h() : b.pb_w();
  const float pb_main_start = row ? b.pb.left : b.pb.top;
  const float pb_cross_start = row ? b.pb.top : b.pb.left;
  const Opt min_main_c = row ? b.min.width : b.min.height;
  const Opt max_main_c = row ? b.max.width : b.max.height;
  const Opt min_cross_c = row ? b.min.height : b.min.width;
  const Opt max_cross_c = row ? b.max.height : b.max.width;
  // Children resolve percentages against this container's content box, unknown in any dimension
  // that is not fixed.
  const KnownDimensions child_parent{inner_w, inner_h};
  // Gap percentages resolve against the content box along their own axis, and are 0 when it is
  // unknown.
  const float main_gap = resolve_lp(row ? st.gap.width : st.gap.height, inner_main);
  const float cross_gap = resolve_lp(row ? st.gap.height : st.gap.width, inner_cross);
  const AlignItems align_items = st.align_items.value_or(AlignItems::Stretch);
  // Positions are worked out in flow order and mirrored for reversed directions; start and end
  // name the physical sides, so they swap where the flow is mirrored.
  const AlignContent justify = flow_relative(st.justify_content.value_or(AlignContent::FlexStart), reverse);
  const AlignContent align_content =
      flow_relative(st.align_content.value_or(AlignContent::Stretch), wrap_reverse);
  const std::uint32_t child_count = self.child_count;

  // Automatic minimum size: an item that is not a scroll container does not shrink below its
  // min-content size (for a text, its widest unbreakable piece), capped by its own size and maximum.
  auto ensure_min = [&](Item& it) {
    // Runs at most once per item per container computation, and only if a minimum is needed.
    if (it.min_ready) return;
    it.min_ready = true;
    float m = 0.0f;
    // An explicit minimum wins; a scroll container gets no automatic minimum, so only padding plus
    // border bounds it.
    if (it.min_style) {
      m = *it.min_style;
    } else if (!it.scroll) {
      // The min-content main size with the item's fixed cross size; content_only when the item has
      // a main size, so content is compared with its specified size.
      const Size s = compute(it.node, it.content_known, child_parent,
                             axes(row, AvailableSpace::min_content(), avail_cross), false,
                             it.size_main.has_value(), main_axis);
      m = row ? s.width : s.height;
      // Example: min-content 120 with a specified size of 80 gives 80; the result is then raised
      // to at least padding plus border.
      if (it.size_main) m = std::min(m, *it.size_main);
      if (it.max_main != inf) m = std::min(m, it.max_main);
    }
    it.min_main = std::max(m, it.pb_main);
  };

  // Flex items: in-flow children.
  std::vector<Item> items;
  items.reserve(child_count);
  bool has_absolute = false;
  for (std::uint32_t i = 0; i < child_count; ++i) {
    const std::uint32_t c = child(t_.nodes_[n], i);
    const Style& cs = t_.nodes_[c].style;
    // Hidden children are skipped; only a layout empties their boxes, so a size request leaves
    // them as they were.
    if (cs.display == Display::None) {
      if (layout) {
        t_.nodes_[c].unrounded = {};
        hide(c);
      }
      continue;
    }
    // Absolute children take no part in flex layout; place_absolute positions them once the
    // container's size is known.
    if (cs.position == Position::Absolute) {
      has_absolute = true;
      continue;
    }
    Item it;
    it.node = c;
    // Percentages of the item resolve against this container's content box.
    it.box = resolve_box(cs, child_parent);
    const Box& cb = it.box;
    // align-self falls back to the container's align-items, and is mirrored under wrap-reverse
    // because cross positions are flipped.
    it.align = flow_relative(cs.align_self.value_or(align_items), wrap_reverse);
    // Flow order of the margins: reversed directions start at the right or bottom.
    const float ml = cb.margin.left, mr = cb.margin.right, mt = cb.margin.top, mb = cb.margin.bottom;
    const bool al = cb.margin_auto.left, ar = cb.margin_auto.right, at = cb.margin_auto.top,
               ab = cb.margin_auto.bottom;
    // Example: in a row-reverse the right margin is the main-start margin; under wrap-reverse the
    // bottom margin is the cross-start margin.
    if (row) {
      it.m_main_start = reverse ? mr : ml, it.m_main_end = reverse ? ml : mr;
      it.auto_main_start = reverse ? ar : al, it.auto_main_end = reverse ? al : ar;
      it.m_cross_start = wrap_reverse ? mb : mt, it.m_cross_end = wrap_reverse ? mt : mb;
      it.auto_cross_start = wrap_reverse ? ab : at, it.auto_cross_end = wrap_reverse ? at : ab;
    } else {
      it.m_main_start = reverse ? mb : mt, it.m_main_end = reverse ? mt : mb;
      it.auto_main_start = reverse ? ab : at, it.auto_main_end = reverse ? at : ab;
      it.m_cross_start = wrap_reverse ? mr : ml, it.m_cross_end = wrap_reverse ? ml : mr;
      it.auto_cross_start = wrap_reverse ? ar : al, it.auto_cross_end = wrap_reverse ? al : ar;
    }
    it.size_main = row ? cb.size.width : cb.size.height;
    it.size_cross = row ? cb.size.height : cb.size.width;
    const Opt min_main = row ? cb.min.width : cb.min.height;
    const Opt max_main = row ? cb.max.width : cb.max.height;
    it.min_cross = row ? cb.min.height : cb.min.width;
    it.max_cross = row ? cb.max.height : cb.max.width;
    it.pb_main = row ? cb.pb_w() : cb.pb_h();
    it.pb_cross = row ? cb.pb_h() : cb.pb_w();
    // Negative flex factors count as 0.
    it.grow = std::max(cs.flex_grow, 0.0f);
    it.shrink = std::max(cs.flex_shrink, 0.0f);
    // Specified sizes are clamped by min and max and never below padding plus border.
    if (it.size_cross) it.size_cross = std::max(clampf(*it.size_cross, it.min_cross, it.max_cross), it.pb_cross);
    if (it.size_main) it.size_main = std::max(clampf(*it.size_main, min_main, max_main), it.pb_main);

    // A single line of a definite cross size fixes a stretched item's cross size up front, which
    // is what a text's height in a column depends on.
    it.cross_known = it.size_cross;
    // Only with one line, a definite cross size, stretch alignment and no auto cross margins.
    // Example: inner cross 100 and cross margins 10 give a cross size of 90 before clamping.
    if (!it.cross_known && !wrap && inner_cross && it.align == AlignItems::Stretch && !it.auto_cross_start &&
        !it.auto_cross_end)
      it.cross_known = std::max(clampf(*inner_cross - it.margin_cross(), it.min_cross, it.max_cross), it.pb_cross);

    // Content sizing fixes only the cross dimension, leaving the main size to the content.
    const KnownDimensions content_known = axes(row, std::nullopt, it.cross_known);
    // Under a min-content main space the items are sized by min-content too; otherwise by
    // max-content.
    const AvailableSpace content_main = avail_main.kind == AvailableSpace::Kind::MinContent
                                            ? AvailableSpace::min_content()
                                            : AvailableSpace::max_content();

    // Flex base size.
    Opt basis;
    // The base size is taken in order from a pixel basis, a percentage of a definite main size,
    // the item's main size, the ratio, and last the content. Example for a row: cross size 50 with
    // ratio 2 gives 100.
    if (cs.flex_basis.kind == Length::Kind::Px) basis = cs.flex_basis.value;
    else if (cs.flex_basis.kind == Length::Kind::Percent && inner_main) basis = *inner_main * cs.flex_basis.value;
    if (!basis) basis = it.size_main;
    const bool from_ratio = !basis && cs.aspect_ratio && *cs.aspect_ratio > 0.0f && it.cross_known;
    if (from_ratio) basis = row ? *it.cross_known * *cs.aspect_ratio : *it.cross_known / *cs.aspect_ratio;
    if (!basis) {
      const Size s =
          compute(c, content_known, child_parent, axes(row, content_main, avail_cross), false, false, main_axis);
      basis = row ? s.width : s.height;
    }
    // The base size is never below padding plus border.
    it.basis = std::max(*basis, it.pb_main);

    it.max_main = max_main ? *max_main : inf;
    it.min_style = min_main;
    it.scroll = scroll_container(row ? cs.overflow_x : cs.overflow_y);
    it.content_known = content_known;
    // A base size from the content or from the item's own size is never below the automatic
    // minimum, so that minimum is only needed up front for an explicit flex basis or a ratio;
    // otherwise it is worked out when shrinking reaches for it.
    if (min_main || cs.flex_basis.kind != Length::Kind::Auto || from_ratio) ensure_min(it);
    // Example: basis 30, padding plus border 10, max 20 give a hypothetical size of 20.
    it.hyp = clampf(it.basis, it.min_ready ? it.min_main : it.pb_main, it.max_main);
    items.push_back(it);
  }

  // Main size of the container's content box.
  float main_inner = 0.0f;
  // n items have n−1 gaps: gap 8 across 4 items gives 24.
  auto gaps = [](float gap, std::size_t count) { return count > 1 ? gap * static_cast<float>(count - 1) : 0.0f; };
  if (inner_main) {
    main_inner = *inner_main;
  } else {
    // Without a fixed main size the content is the sum of outer hypothetical sizes and gaps; a
    // wrapping container under min-content takes its widest item, since each may take its own
    // line. The result is capped by definite space and clamped by min and max in content-box
    // terms.
    float sum = 0.0f, widest = 0.0f;
    for (const Item& it : items) {
      sum += it.hyp + it.margin_main();
      widest = std::max(widest, it.hyp + it.margin_main());
    }
    sum += gaps(main_gap, items.size());
    float content = sum;
    if (avail_main.kind == AvailableSpace::Kind::MinContent && wrap) content = widest;
    if (avail_main.is_definite()) content = std::min(content, avail_main.value);
    main_inner = clampf(content, min_main_c ? Opt(*min_main_c - pb_main) : std::nullopt,
                        max_main_c ? Opt(*max_main_c - pb_main) : std::nullopt);
    main_inner = std::max(main_inner, 0.0f);
  }

  // A main-only size request returns before lines and cross sizes are worked out; a known main
  // size wins over the content.
  if (!layout && axis == main_axis) {
    const float m = (row ? known.width : known.height).value_or(main_inner + pb_main);
    return row ? Size{m, 0.0f} : Size{0.0f, m};
  }

  // Lines.
  std::vector<Line> lines;
  // Without wrapping there is one line holding every item, even if they overflow.
  if (!wrap) {
    lines.push_back({0, items.size()});
  } else {
    std::size_t begin = 0;
    float used = 0.0f;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const float outer = items[i].hyp + items[i].margin_main();
      // Breaks before item i when it and a gap no longer fit; the first item of a line always
      // stays. Example: content 100, outer sizes 40, gap 10: 40, then 90, then 140 > 100 breaks,
      // so lines hold two items.
      if (i > begin && used + main_gap + outer > main_inner) {
        lines.push_back({begin, i});
        begin = i;
        used = outer;
      } else {
        used += (i > begin ? main_gap : 0.0f) + outer;
      }
    }
    lines.push_back({begin, items.size()});
  }

  // Resolve the flexible lengths of each line.
  for (const Line& line : lines) {
    const std::size_t count = line.end - line.begin;
    // A line is empty only when there are no items.
    if (count == 0) continue;
    float used = gaps(main_gap, count);
    for (std::size_t i = line.begin; i < line.end; ++i) used += items[i].hyp + items[i].margin_main();
    // Growing when the hypothetical sizes leave room; equal sizes count as shrinking.
    const bool grow = used < main_inner;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      Item& it = items[i];
      it.target = it.hyp;
      // Items with a zero factor are frozen, as are items whose clamp already moved them against
      // the flexing direction, e.g. a growing item whose max lies below its base size.
      it.frozen = (grow ? it.grow == 0.0f : it.shrink == 0.0f) || (grow && it.basis > it.hyp) ||
                  (!grow && it.basis < it.hyp);
    }
    // Frozen items count at their target, the others at their base size.
    auto free_space = [&] {
      float f = main_inner - gaps(main_gap, count);
      for (std::size_t i = line.begin; i < line.end; ++i)
        f -= (items[i].frozen ? items[i].target : items[i].basis) + items[i].margin_main();
      return f;
    };
    const float initial_free = free_space();
    // Each round freezes at least one item: all when nothing was clamped, else those clamped in
    // the direction of the total. So count + 1 rounds always suffice.
    for (std::size_t round = 0; round <= count; ++round) {
      float flex_sum = 0.0f, scaled_sum = 0.0f;
      bool any = false;
      for (std::size_t i = line.begin; i < line.end; ++i) {
        const Item& it = items[i];
        if (it.frozen) continue;
        any = true;
        flex_sum += grow ? it.grow : it.shrink;
        // Shrinking is weighted by shrink factor times the inner base size, so larger items give
        // up more and items of padding and border alone give up nothing.
        scaled_sum += it.shrink * std::max(it.basis - it.pb_main, 0.0f);
      }
      if (!any) break;
      float remaining = free_space();
      // When the unfrozen factors sum below 1, only that fraction of the initial free space is
      // used, if smaller. Example: free 100 and one item with grow 0.5 grows by 50.
      if (flex_sum < 1.0f && std::fabs(initial_free * flex_sum) < std::fabs(remaining))
        remaining = initial_free * flex_sum;
      float total_violation = 0.0f;
      for (std::size_t i = line.begin; i < line.end; ++i) {
        Item& it = items[i];
        if (it.frozen) continue;
        float target = it.basis;
        if (remaining != 0.0f) {
          if (grow && flex_sum > 0.0f) {
            // Example: remaining 90 shared by grow factors 1 and 2 gives +30 and +60.
            target = it.basis + remaining * it.grow / flex_sum;
          } else if (!grow && scaled_sum > 0.0f) {
            // Example: remaining −60 with inner base sizes 100 and 200, shrink 1 each, gives −20
            // and −40.
            target = it.basis + remaining * (it.shrink * std::max(it.basis - it.pb_main, 0.0f)) / scaled_sum;
          }
        }
        // The automatic minimum is worked out here, only when shrinking reaches for it.
        if (!grow) ensure_min(it);
        const float clamped = clampf(target, it.min_ready ? it.min_main : it.pb_main, it.max_main);
        it.violation = clamped - target;
        it.target = clamped;
        total_violation += it.violation;
      }
      for (std::size_t i = line.begin; i < line.end; ++i) {
        Item& it = items[i];
        if (it.frozen) continue;
        // A zero total freezes every item; a positive total freezes those raised to their minimum,
        // a negative one those cut to their maximum. The rest flex again next round.
        if (total_violation == 0.0f || (total_violation > 0.0f && it.violation > 0.0f) ||
            (total_violation < 0.0f && it.violation < 0.0f))
          it.frozen = true;
      }
    }
  }

  // Hypothetical cross sizes.
  for (Item& it : items) {
    if (it.cross_known) {
      // Its own cross size, or the stretch of a single line whose cross size is fixed.
      it.hyp_cross = *it.cross_known;
    } else {
      // Cross size measured with the main size fixed at the flexed target and definite main space.
      const Size s = compute(it.node, axes(row, it.target, std::nullopt), child_parent,
                             axes(row, AvailableSpace::definite(main_inner), avail_cross), false, false,
                             cross_axis);
      it.hyp_cross = std::max(clampf(row ? s.height : s.width, it.min_cross, it.max_cross), it.pb_cross);
    }
  }

  // Line cross sizes and the container's cross size.
  const Opt line_min = min_cross_c ? Opt(*min_cross_c - pb_cross) : std::nullopt;
  const Opt line_max = max_cross_c ? Opt(*max_cross_c - pb_cross) : std::nullopt;
  for (Line& line : lines) {
    // One line with a definite cross size takes the full content cross size, which is what stretch
    // fills.
    if (!wrap && inner_cross) {
      line.cross = *inner_cross;
      continue;
    }
    float c = 0.0f;
    // Otherwise a line is as tall as its largest outer hypothetical cross size; a single line is
    // also clamped by the container's min and max.
    for (std::size_t i = line.begin; i < line.end; ++i) c = std::max(c, items[i].hyp_cross + items[i].margin_cross());
    if (!wrap) c = std::max(clampf(c, line_min, line_max), 0.0f);
    line.cross = c;
  }
  float cross_inner = 0.0f;
  // The container's cross size is the fixed one, or the lines and gaps, clamped.
  if (inner_cross) {
    cross_inner = *inner_cross;
  } else {
    float sum = gaps(cross_gap, lines.size());
    for (const Line& line : lines) sum += line.cross;
    cross_inner = std::max(clampf(sum, line_min, line_max), 0.0f);
  }

  // Known border-box sizes win; otherwise content plus padding and border.
  const float main_outer = row ? (known.width ? *known.width : main_inner + pb_main)
                               : (known.height ? *known.height : main_inner + pb_main);
  const float cross_outer = row ? (known.height ? *known.height : cross_inner + pb_cross)
                                : (known.width ? *known.width : cross_inner + pb_cross);
  const Size outer = row ? Size{main_outer, cross_outer} : Size{cross_outer, main_outer};
  if (!layout) return outer;

  // Align the lines (multi-line containers only).
  {
    float first = 0.0f, between = 0.0f;
    // Single-line containers keep their line at offset 0.
    if (wrap) {
      float free = cross_inner - gaps(cross_gap, lines.size());
      for (const Line& line : lines) free -= line.cross;
      // Stretch shares positive free space equally: 30 over 3 lines adds 10 to each. With no free
      // space, distribute treats Stretch as start.
      if (align_content == AlignContent::Stretch && free > 0.0f) {
        for (Line& line : lines) line.cross += free / static_cast<float>(lines.size());
      } else {
        distribute(align_content, free, lines.size(), first, between);
      }
    }
    float cursor = first;
    for (Line& line : lines) {
      line.offset = cursor;
      // between comes on top of the cross gap.
      cursor += line.cross + cross_gap + between;
    }
  }

  for (const Line& line : lines) {
    const std::size_t count = line.end - line.begin;
    // Main axis: auto margins take the free space first, then justify-content.
    float used = gaps(main_gap, count);
    int autos = 0;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      used += items[i].target + items[i].margin_main();
      autos += items[i].auto_main_start + items[i].auto_main_end;
    }
    const float free = main_inner - used;
    float first = 0.0f, between = 0.0f, per_auto = 0.0f;
    // Auto margins share positive free space equally and justify-content is skipped. Example: free
    // 60 with both main margins of one item auto gives 30 each, centring it.
    if (autos > 0) per_auto = std::max(free, 0.0f) / static_cast<float>(autos);
    else distribute(justify, free, count, first, between);
    float cursor = first;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      Item& it = items[i];
      // The cursor runs in flow order from the content box's main start.
      cursor += it.m_main_start + (it.auto_main_start ? per_auto : 0.0f);
      it.main_pos = cursor;
      cursor += it.target + it.m_main_end + (it.auto_main_end ? per_auto : 0.0f) + main_gap + between;

      // Cross axis: stretch, auto margins, then the item's alignment inside its line.
      if (it.align == AlignItems::Stretch && !it.size_cross && !it.auto_cross_start && !it.auto_cross_end)
        it.target_cross =
            std::max(clampf(line.cross - it.margin_cross(), it.min_cross, it.max_cross), it.pb_cross);
      else
        it.target_cross = it.hyp_cross;
      // The room left in the line around the item; auto cross margins take it before alignment.
      // Both auto centre the item; only the end auto keeps it at the start.
      const float cfree = line.cross - it.target_cross - it.margin_cross();
      float off = 0.0f;
      if (it.auto_cross_start && it.auto_cross_end) off = std::max(cfree, 0.0f) / 2.0f;
      else if (it.auto_cross_start) off = std::max(cfree, 0.0f);
      else if (!it.auto_cross_end) off = align_offset(it.align, cfree);
      // Flow-order position from the content box's cross start.
      it.cross_pos = line.offset + it.m_cross_start + off;
    }
  }

  // Final layout of each item, placed in physical coordinates.
  const AvailableSize item_avail =
      axes(row, AvailableSpace::definite(main_inner), AvailableSpace::definite(cross_inner));
  for (const Item& it : items) {
    // Reversed flows measure from the far end. Example: content 300, position 20, size 50 give
    // 230, then padding plus border start is added.
    const float main_at = pb_main_start + (reverse ? main_inner - it.main_pos - it.target : it.main_pos);
    const float cross_at =
        pb_cross_start + (wrap_reverse ? cross_inner - it.cross_pos - it.target_cross : it.cross_pos);
    // Each item gets a layout with both dimensions fixed and the content box as definite space;
    // its border-box result is stored in physical x and y.
    const Size s = compute(it.node, axes(row, it.target, it.target_cross), child_parent, item_avail, true);
    Layout& l = t_.nodes_[it.node].unrounded;
    l = row ? Layout{main_at, cross_at, s.width, s.height} : Layout{cross_at, main_at, s.width, s.height};
  }

  // Absolute children need the container's final size, so they come after the in-flow items.
  if (has_absolute) place_absolute(n, b, outer, row);
  return outer;
}

// Absolutely positioned children: taken out of flow and placed in the padding box by their insets;
// an axis without insets keeps the position the child would have as the container's only item.
void Engine::place_absolute(std::uint32_t n, const Box& b, const Size& outer, bool row) {
  const Style& st = t_.nodes_[n].style;
  // Absolute children are placed in the padding box: the border box without borders. Their
  // percentages and insets resolve against it.
  const float cb_w = std::max(outer.width - b.border.left - b.border.right, 0.0f);
  const float cb_h = std::max(outer.height - b.border.top - b.border.bottom, 0.0f);
  const float inner_w = std::max(outer.width - b.pb_w(), 0.0f);
  const float inner_h = std::max(outer.height - b.pb_h(), 0.0f);
  const KnownDimensions cbk{cb_w, cb_h};
  const AlignItems align_items = st.align_items.value_or(AlignItems::Stretch);
  const AlignContent justify = st.justify_content.value_or(AlignContent::FlexStart);
  const std::uint32_t count = t_.nodes_[n].child_count;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t c = child(t_.nodes_[n], i);
    const Style& cs = t_.nodes_[c].style;
    if (cs.display == Display::None || cs.position != Position::Absolute) continue;
    const Box cb = resolve_box(cs, cbk);
    const Opt left = resolve(cs.inset.left, cb_w), right = resolve(cs.inset.right, cb_w);
    const Opt top = resolve(cs.inset.top, cb_h), bottom = resolve(cs.inset.bottom, cb_h);
    // The style's size first; then both insets on one axis fix it. Example: padding box width 400,
    // left 10, right 30, no margins give 360 before clamping.
    KnownDimensions k = styled_size(cb, {}, cs.aspect_ratio);
    if (!k.width && left && right)
      k.width = std::max(clampf(cb_w - *left - *right - cb.margin_w(), cb.min.width, cb.max.width), cb.pb_w());
    if (!k.height && top && bottom)
      k.height = std::max(clampf(cb_h - *top - *bottom - cb.margin_h(), cb.min.height, cb.max.height), cb.pb_h());
    // Running styled_size again lets the ratio derive a dimension from an inset-derived one.
    k = styled_size(cb, k, cs.aspect_ratio);
    // Dimensions still open come from the content, within the room the given insets leave.
    if (!k.width || !k.height) {
      const AvailableSize a{
          AvailableSpace::definite(std::max(cb_w - left.value_or(0.0f) - right.value_or(0.0f), 0.0f)),
          AvailableSpace::definite(std::max(cb_h - top.value_or(0.0f) - bottom.value_or(0.0f), 0.0f))};
      const Size s = compute(c, k, cbk, a, false);
      if (!k.width) k.width = s.width;
      if (!k.height) k.height = s.height;
    }
    const float w = *k.width, h = *k.height;
    // A full layout at the final size, so the child's own children get boxes; its result is not
    // needed since w and h are known.
    compute(c, k, cbk, AvailableSize{AvailableSpace::definite(cb_w), AvailableSpace::definite(cb_h)}, true);

    const AlignItems self_align = cs.align_self.value_or(align_items);
    // The static position: the cross axis follows align-self or align-items; the main axis follows
    // justify-content, with SpaceAround and SpaceEvenly centring, as they do for one item.
    auto static_offset = [&](bool main_axis, float free) {
      if (!main_axis) return align_offset(self_align, free);
      switch (justify) {
        case AlignContent::End:
        case AlignContent::FlexEnd: return free;
        case AlignContent::Center:
        case AlignContent::SpaceAround:
        case AlignContent::SpaceEvenly: return free / 2.0f;
        default: return 0.0f;
      }
    };
    float x, y;
    // A left inset wins over a right one. Example with a right inset: outer width 500, right
    // border 5, right 20, no margin, width 100 give x = 375.
    if (left) x = b.border.left + *left + cb.margin.left;
    else if (right) x = outer.width - b.border.right - *right - cb.margin.right - w;
    else x = b.pb.left + cb.margin.left + static_offset(row, inner_w - w - cb.margin_w());
    if (top) y = b.border.top + *top + cb.margin.top;
    else if (bottom) y = outer.height - b.border.bottom - *bottom - cb.margin.bottom - h;
    else y = b.pb.top + cb.margin.top + static_offset(!row, inner_h - h - cb.margin_h());
    t_.nodes_[c].unrounded = {x, y, w, h};
  }
}

namespace {

// Whole pixels: each edge is rounded in absolute coordinates, so neighbours stay adjacent; a box's
// position is its own rounded offset from its parent. A subtree whose root was not laid out again
// and sits at the same absolute position keeps its rounded boxes.
void round_tree(std::vector<Tree::Node>& nodes, const std::vector<NodeId>& child_ids, std::uint32_t n,
                float cum_x, float cum_y, bool all) {
  Tree::Node& node = nodes[n];
  const Layout u = node.unrounded;
  const float ax = cum_x + u.x, ay = cum_y + u.y;
  // Width is the rounded absolute right edge minus the rounded absolute left edge. Example: ax
  // 10.4 and width 10.4 give round(20.8) − round(10.4) = 21 − 10 = 11.
  node.rounded = {std::round(u.x), std::round(u.y), std::round(ax + u.width) - std::round(ax),
                  std::round(ay + u.height) - std::round(ay)};
  // The node itself is always re-rounded; its children are skipped only when it was not laid out
  // again and did not move.
  if (!all && !node.relaid && node.rounded_at_x == ax && node.rounded_at_y == ay) return;
  node.relaid = false;
  node.rounded_at_x = ax;
  node.rounded_at_y = ay;
  for (std::uint32_t i = 0; i < node.child_count; ++i)
    round_tree(nodes, child_ids, static_cast<std::uint32_t>(child_ids[node.first_child + i] & 0xffffffffu), ax,
               ay, all);
}

}  // namespace

std::expected<void, Error> Tree::compute(NodeId root, AvailableSize available, const MeasureFn* measure) {
  if (!contains(root)) return std::unexpected(Error{Error::Kind::UnknownNode, root});
  // Statistics cover only this computation.
  stats_ = {};
  const std::uint32_t r = index_of(root);
  // The root's percent base is the definite available space, unknown in any dimension that is not
  // definite.
  const KnownDimensions parent{available.width.is_definite() ? Opt(available.width.value) : std::nullopt,
                               available.height.is_definite() ? Opt(available.height.value) : std::nullopt};
  Engine engine(*this, measure);
  const Size s = engine.compute(r, {}, parent, available, true);
  const Box b = resolve_box(nodes_[r].style, parent);
  // No container places the root, so its box is set here, offset by its own margins.
  nodes_[r].unrounded = {b.margin.left, b.margin.top, s.width, s.height};
  if (rounding_) {
    // round_all_ is set when rounding is switched, forcing one full pass over every node.
    round_tree(nodes_, child_ids_, r, 0.0f, 0.0f, round_all_);
    round_all_ = false;
  }
  return {};
}

}  // namespace flex
