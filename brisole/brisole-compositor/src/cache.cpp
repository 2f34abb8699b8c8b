/*
 * Lets repeated frames reuse the painted output of repaint-boundary subtrees. paint_cached scans
 * the pre-order node list and collects boundaries that are not inside an effect region. It paints
 * the gaps between boundaries directly. For each boundary it then paints directly, reuses the
 * scene stored under its key in RepaintCache, or repaints into a new entry. Reuse needs the
 * subtree's boundary_hash, taken relative to the root's position, to equal the stored hash, so a
 * subtree that only moves is still reused; keys used in a call go into seen_, and gc then erases
 * every entry not recorded.
 */
#include "brisole_compositor/cache.h"

#include <algorithm>
#include <variant>
#include <vector>

#include "brisole_compositor/cache_rules.h"
#include "brisole_compositor/paint.h"
#include "geometry/hasher.h"

namespace brisole_compositor::render::cache {
namespace {

// Fixed starting state for every boundary hash, so the same subtree hashes the same in every
// frame.
constexpr std::uint64_t kSeed = 0x082efa98ec4e6c89ull;

// Channels are written in a fixed order; changing what is written, or its order, changes every
// hash and costs one frame of misses.
void hash_color(geometry::Hasher64& h, const scene::Color& c) {
  h.write_f32(c.r);
  h.write_f32(c.g);
  h.write_f32(c.b);
  h.write_f32(c.a);
}

void hash_affine(geometry::Hasher64& h, const geometry::Affine& m) {
  for (double v : {m.a, m.b, m.c, m.d, m.e, m.f}) h.write_f64(v);
}

// The variant index goes first so a linear and a radial gradient never share a byte stream; a kind
// that is neither contributes only its index.
void hash_gradient(geometry::Hasher64& h, const scene::Gradient& g) {
  h.write_u8(static_cast<std::uint8_t>(g.kind.index()));
  if (const auto* l = std::get_if<scene::LinearGradient>(&g.kind)) {
    for (double v : {l->start.x, l->start.y, l->end.x, l->end.y}) h.write_f64(v);
  } else if (const auto* r = std::get_if<scene::RadialGradient>(&g.kind)) {
    for (double v : {r->start_center.x, r->start_center.y, r->end_center.x, r->end_center.y}) h.write_f64(v);
    h.write_f32(r->start_radius);
    h.write_f32(r->end_radius);
  }
  h.write_u8(static_cast<std::uint8_t>(g.extend));
  h.write_len(g.stops.size());
  for (const scene::ColorStop& s : g.stops) {
    h.write_f32(s.offset);
    hash_color(h, s.color);
  }
}

// A presence byte precedes the value, so an absent field and a present one can't produce the same
// bytes.
template <class T, class F>
void optional_field(geometry::Hasher64& h, const std::optional<T>& v, F&& write) {
  h.write_u8(v.has_value());
  if (v) write(*v);
}

struct Boundary {
  std::size_t start, end;
  std::uint64_t key;
};

}  // namespace

// An entry survives only if its key was recorded in seen_ during the current paint_cached call.
void RepaintCache::gc() { std::erase_if(entries_, [this](const auto& e) { return !seen_.contains(e.first); }); }

void RepaintCache::clear() {
  entries_.clear();
  seen_.clear();
}

// Hashes all node data that affects how [start, end) paints, with positions relative to (ox, oy),
// the root's layout origin. end is clamped to the node count, and an empty or inverted range
// hashes only a zero length.
std::uint64_t boundary_hash(std::span<const MountedNode> nodes, const brisole_layout::ComputedLayout& layout,
                            std::size_t start, std::size_t end, float ox, float oy) {
  end = std::min(end, nodes.size());
  geometry::Hasher64 h(kSeed);
  h.write_len(end > start ? end - start : 0);
  for (std::size_t i = start; i < end; ++i) {
    const MountedNode& n = nodes[i];
    // A node with no rectangle writes 0xff instead of 1 followed by its rectangle.
    if (auto r = layout.get(n.layout_node)) {
      h.write_u8(1);
      h.write_f32(r->x - ox);
      h.write_f32(r->y - oy);
      h.write_f32(r->width);
      h.write_f32(r->height);
    } else {
      h.write_u8(0xff);
    }
    optional_field(h, n.background, [&](const scene::Color& c) { hash_color(h, c); });
    h.write_f64(n.radius);
    optional_field(h, n.corner_radii, [&](const CornerRadii& c) {
      for (double v : c) h.write_f64(v);
    });
    optional_field(h, n.border, [&](const Border& b) {
      h.write_f64(b.width);
      hash_color(h, b.color);
    });
    optional_field(h, n.shadow, [&](const Shadow& s) {
      hash_color(h, s.color);
      h.write_f64(s.blur);
      h.write_f64(s.offset_x);
      h.write_f64(s.offset_y);
      h.write_f64(s.spread);
    });
    optional_field(h, n.opacity, [&](float o) { h.write_f32(o); });
    h.write_u8(n.clip);
    optional_field(h, n.transform, [&](const geometry::Affine& m) { hash_affine(h, m); });
    optional_field(h, n.translate_fraction, [&](const std::pair<double, double>& f) {
      h.write_f64(f.first);
      h.write_f64(f.second);
    });
    optional_field(h, n.gradient, [&](const scene::Gradient& g) { hash_gradient(h, g); });
    optional_field(h, n.image, [&](const scene::Image& img) {
      // Pixels are identified by their data's id, not their contents; image_fit is hashed here
      // because it only matters when there is an image.
      h.write_u64(img.data ? img.data->id() : 0);
      h.write_u8(static_cast<std::uint8_t>(img.format));
      h.write_u32(img.width);
      h.write_u32(img.height);
      h.write_u8(static_cast<std::uint8_t>(img.quality));
      h.write_u8(static_cast<std::uint8_t>(img.x_extend));
      h.write_u8(static_cast<std::uint8_t>(img.y_extend));
      h.write_f32(img.alpha);
      h.write_u8(n.image_fit);
    });
    optional_field(h, n.text, [&](const TextSpec& t) {
      // The length precedes the bytes so the end of the text is unambiguous in the stream.
      h.write_len(t.content.size());
      h.write(t.content);
      h.write_f32(t.size);
      hash_color(h, t.color);
      h.write_f32(t.weight);
      h.write_f32(t.line_height);
      h.write_u8(t.italic);
      h.write_u8(t.align);
      // Where the text sits in its node: the same rectangle can paint it elsewhere.
      for (float v : {t.place.left, t.place.right, t.place.top, t.place.bottom}) h.write_f32(v);
      h.write_u8(static_cast<std::uint8_t>(t.place.horizontal));
      h.write_u8(static_cast<std::uint8_t>(t.place.vertical));
    });
  }
  return h.finish();
}

void paint_cached(scene::Scene& scene, std::span<const MountedNode> nodes, const brisole_layout::ComputedLayout& layout,
                  brisole_text::Typesetter& typesetter, std::optional<std::size_t> hovered,
                  std::optional<std::size_t> pressed, RepaintCache& cache) {
  cache.begin_frame();
  const std::size_t count = nodes.size();
  auto direct = [&](std::size_t a, std::size_t b) {
    rango::paint_range(scene, nodes, layout, typesetter, hovered, pressed, a, b, geometry::Affine::identity());
  };

  std::vector<Boundary> boundaries;
  std::vector<std::size_t> regions;  // ends of the open effect regions
  // regions holds the subtree ends of effect-region nodes still open at i; a boundary counts only
  // when none is open, so no cached scene is reused inside an effect region.
  for (std::size_t i = 0; i < count; ++i) {
    while (!regions.empty() && regions.back() <= i) regions.pop_back();
    const MountedNode& n = nodes[i];
    // Keeps end within [i + 1, count], e.g. i = 3, subtree_end = 2, count = 10 gives 4.
    const std::size_t end = std::clamp(n.subtree_end, i + 1, count);
    if (regions.empty() && n.repaint_boundary) boundaries.push_back({i, end, *n.repaint_boundary});
    if (effect_region(n)) regions.push_back(end);
  }
  // gc still runs here so entries from earlier frames are dropped.
  if (boundaries.empty()) {
    cache.gc();
    if (count > 0) direct(0, count);
    return;
  }

  // next is the first node not yet painted; boundaries arrive in increasing start order.
  std::size_t next = 0;
  for (const Boundary& b : boundaries) {
    if (b.start < next) continue;  // nested in a boundary already handled
    if (next < b.start) direct(next, b.start);
    next = b.end;
    float ox = 0.0f, oy = 0.0f;
    // A root without a rectangle uses (0, 0), so its subtree is cached at absolute positions.
    if (auto r = layout.get(nodes[b.start].layout_node)) ox = r->x, oy = r->y;
    const auto inside = [&](std::optional<std::size_t> i) { return i && *i >= b.start && *i < b.end; };
    // A hovered or pressed node, or one that forbids caching, makes the subtree paint directly;
    // its key is then not added to seen_, so gc drops its entry at the end of this call.
    bool uncacheable = inside(hovered) || inside(pressed);
    for (std::size_t i = b.start; i < b.end && !uncacheable; ++i) uncacheable = forbids_caching(nodes[i]);
    if (uncacheable) {
      direct(b.start, b.end);
      continue;
    }
    const std::uint64_t hash = boundary_hash(nodes, layout, b.start, b.end, ox, oy);
    // Reuse needs both the key and the hash to match; the same key with another hash repaints and
    // replaces the entry.
    auto it = cache.entries_.find(b.key);
    if (it != cache.entries_.end() && it->second.hash == hash) {
      ++cache.hits_;
    } else {
      ++cache.misses_;
      RepaintCache::Entry entry{scene::Scene(), hash};
      // Painted shifted by minus the root's origin so the stored scene starts at (0, 0); the
      // append below adds the current origin back.
      rango::paint_range(entry.scene, nodes, layout, typesetter, hovered, pressed, b.start, b.end,
                         geometry::Affine::translate(-double(ox), -double(oy)));
      it = cache.entries_.insert_or_assign(b.key, std::move(entry)).first;
    }
    cache.seen_.insert(b.key);
    scene.append(it->second.scene, geometry::Affine::translate(ox, oy));
  }
  if (next < count) direct(next, count);
  cache.gc();
}

}  // namespace brisole_compositor::render::cache
