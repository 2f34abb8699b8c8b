/*
 * Finds subtrees of a flattened node list that stay unchanged across frames and suggests them as
 * places to cache painting. Nodes arrive in pre-order, and each node's subtree is the index range
 * [i, subtree_end). observar is meant to be called once per frame. It hashes each eligible subtree
 * and compares the hash with the previous call's result, which is kept in previous_ and keyed by
 * the (start, end) range. A subtree is reported once its hash has held for min_frames_ consecutive
 * calls, and describir formats a report as one line.
 */
#include "brisole_compositor/sugerencia.h"

#include <algorithm>
#include <cstdio>

#include "brisole_compositor/cache.h"
#include "brisole_compositor/cache_rules.h"

namespace brisole_compositor::sugerencia {

namespace {

// Forgets every open subtree that ended at or before node i; for example, ends {5, 3} at i = 4
// become {5}.
void drop_ended(std::vector<std::size_t>& ends, std::size_t i) {
  std::erase_if(ends, [i](std::size_t end) { return end <= i; });
}

bool subtree_forbids_caching(std::span<const MountedNode> nodes, std::size_t start, std::size_t end) {
  for (std::size_t j = start; j < end; ++j)
    if (render::cache::forbids_caching(nodes[j])) return true;
  return false;
}

// The first `n` characters (code points) of a UTF-8 text.
std::string first_chars(std::string_view text, std::size_t n) {
  std::size_t count = 0, at = 0;
  while (at < text.size() && count < n) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    // The lead byte gives the sequence length; a continuation or invalid lead byte counts as one
    // character.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 1;
    // Clamping keeps a sequence cut off at the end of the text from running past the text.
    at = std::min(text.size(), at + len);
    ++count;
  }
  // For example, "añb" with n = 2 takes 'a' (1 byte) and 'ñ' (lead 0xC3, 2 bytes), so at = 3 and
  // the result is "añ".
  return std::string(text.substr(0, at));
}

}  // namespace

DetectorBoundaries DetectorBoundaries::con(std::size_t min_nodes, std::uint32_t min_frames) {
  DetectorBoundaries d;
  d.min_nodes_ = min_nodes;
  d.min_frames_ = min_frames;
  return d;
}

void DetectorBoundaries::clear() {
  previous_.clear();
  next_.clear();
}

std::vector<SugerenciaBoundary> DetectorBoundaries::observar(std::span<const MountedNode> nodes,
                                                             const brisole_layout::ComputedLayout& layout,
                                                             std::optional<std::size_t> hovered,
                                                             std::optional<std::size_t> pressed) {
  std::vector<SugerenciaBoundary> out;
  // next_ is refilled on every call, so a range missing for one frame loses its count and starts
  // again at 1.
  next_.clear();
  effect_ends_.clear();
  covered_ends_.clear();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const MountedNode& node = nodes[i];
    // A leaf whose subtree_end is not past i still counts as the one-node range [i, i+1).
    const std::size_t n = std::max(node.subtree_end, i + 1);
    drop_ended(effect_ends_, i);
    const bool in_effect = !effect_ends_.empty();
    drop_ended(covered_ends_, i);
    // Inside a covered subtree nothing is suggested; nested boundaries are recorded so coverage
    // lasts until the outermost one ends.
    if (!covered_ends_.empty()) {
      if (node.repaint_boundary) covered_ends_.push_back(n);
    } else if (node.repaint_boundary) {
      covered_ends_.push_back(n);
    } else {
      auto inside = [&](std::optional<std::size_t> k) { return k && *k >= i && *k < n; };
      const bool candidate = !in_effect && n - i >= min_nodes_ && !inside(hovered) && !inside(pressed) &&
                             !subtree_forbids_caching(nodes, i, std::min(n, nodes.size()));
      if (candidate) {
        auto rect = layout.get(node.layout_node);
        const float ox = rect ? rect->x : 0.0f, oy = rect ? rect->y : 0.0f;
        const std::uint64_t h = render::cache::boundary_hash(nodes, layout, i, n, ox, oy);
        std::uint32_t frames = 1;
        // A frame only counts when the range and the hash both match the last call; with
        // min_frames_ = 3, a still subtree is reported on its third call.
        if (auto it = previous_.find({i, n}); it != previous_.end() && it->second.hash == h)
          frames = it->second.frames + 1;
        next_[{i, n}] = Visto{h, frames};
        if (frames >= min_frames_) {
          SugerenciaBoundary s;
          for (std::size_t j = i; j < std::min(n, nodes.size()); ++j) {
            if (nodes[j].text) {
              s.label = nodes[j].text->content;
              break;
            }
          }
          s.start = i;
          s.count = n - i;
          if (rect) {
            s.x = rect->x;
            s.y = rect->y;
            s.w = rect->width;
            s.h = rect->height;
          }
          s.frames = frames;
          out.push_back(std::move(s));
          // Covering the accepted range stops its descendants being suggested too, so the
          // outermost stable subtree wins; a candidate still below min_frames_ does not cover.
          covered_ends_.push_back(n);
        }
      }
    }
    if (render::cache::effect_region(node)) effect_ends_.push_back(n);
  }
  // After the swap, previous_ holds this call's results; the old map sits in next_ until it is
  // cleared at the next call.
  std::swap(previous_, next_);
  return out;
}

std::string describir(const SugerenciaBoundary& s) {
  std::string label;
  // The label is cut to its first 28 code points and goes after the formatted part.
  if (s.label) label = " «" + first_chars(*s.label, 28) + "»";
  char buf[160];
  // snprintf cuts anything longer than the 160-byte buffer; the label appended afterwards has no
  // such limit.
  std::snprintf(buf, sizeof buf, "  nodo %zu · %zu nodos · (%.0f,%.0f %.0f×%.0f) · %u cuadros quieto", s.start,
                s.count, static_cast<double>(s.x), static_cast<double>(s.y), static_cast<double>(s.w),
                static_cast<double>(s.h), static_cast<unsigned>(s.frames));
  return buf + label;
}

}  // namespace brisole_compositor::sugerencia
