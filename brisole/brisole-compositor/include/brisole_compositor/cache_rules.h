// The two node rules the repaint cache and the boundary hints share: which nodes open an effect
// region (boundaries inside it are painted directly) and which content forbids caching a subtree.
#pragma once

#include "brisole_compositor/mount.h"

namespace brisole_compositor::render::cache {

// Any of these makes a node's subtree an effect region: boundaries inside it are painted directly.
inline bool effect_region(const MountedNode& n) {
  return n.clip || n.opacity || n.blend_mode || n.transform || n.translate_fraction || n.mask_image || n.sticky ||
         n.overlay || n.clip_box_inset || n.clip_inset || n.clip_circle || n.clip_polygon || n.clip_svg_path;
}

// Content that is not a pure function of the hashed fields, or that changes from frame to frame.
inline bool forbids_caching(const MountedNode& n) {
  return n.painter || n.paint_gpu || n.paint_over || n.mask_image || n.anim || n.ripple || n.hero;
}

}  // namespace brisole_compositor::render::cache
