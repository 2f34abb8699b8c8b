// Size animations: the declared pixel size of a view is rewritten before the mount, so the layout
// itself moves the siblings of a growing or shrinking view.
#include <algorithm>

#include "brisole_compositor/anim.h"

namespace brisole_compositor::anim {

std::pair<float, float> SizeAnimEntry::value(Instant now) const {
  const float e = eased_progress(start, duration, easing, now);
  return {from_width + (to_width - from_width) * e, from_height + (to_height - from_height) * e};
}

bool SizeAnimEntry::done(Instant now) const { return finished(start, duration, now); }

bool SizeAnimRegistry::is_animating(std::uint64_t key, Instant now) const {
  const auto it = entries.find(key);
  return it != entries.end() && !it->second.done(now);
}

bool reconcile_size_anim_inner(View& view, SizeAnimRegistry& registry, Instant now, std::vector<std::uint64_t>& seen) {
  bool running = false;
  Style& style = view.style();
  const std::unique_ptr<ViewRare>& rare = view.rare();
  // Percentages and automatic sizes are never animated.
  if (rare && rare->size_anim && style.size.width.is_px() && style.size.height.is_px()) {
    const SizeAnimSpec& rec = *rare->size_anim;
    const float w = style.size.width.value, h = style.size.height.value;
    seen.push_back(rec.key);
    auto it = registry.entries.find(rec.key);
    if (it == registry.entries.end())
      it = registry.entries.emplace(rec.key, SizeAnimEntry{w, h, w, h, rec.easing, now, Duration::zero()}).first;
    SizeAnimEntry& entry = it->second;
    // Written so that a NaN counts as a change.
    if (!(entry.to_width == w) || !(entry.to_height == h)) {
      const auto [sw, sh] = entry.value(now);  // the size on screen
      entry = SizeAnimEntry{sw, sh, w, h, rec.easing, now, rec.duration};
    }
    const bool done = entry.done(now);
    const auto [uw, uh] = done ? std::pair{entry.to_width, entry.to_height} : entry.value(now);
    style.size.width = Length(uw);
    style.size.height = Length(uh);
    running = !done;
  }
  for (View& child : view.children())
    if (reconcile_size_anim_inner(child, registry, now, seen)) running = true;
  return running;
}

bool reconcile_size_anim(View& view, SizeAnimRegistry& registry, Instant now) {
  std::vector<std::uint64_t> seen;
  const bool running = reconcile_size_anim_inner(view, registry, now, seen);
  if (!registry.entries.empty() && registry.entries.size() != seen.size())
    std::erase_if(registry.entries,
                  [&](const auto& kv) { return std::find(seen.begin(), seen.end(), kv.first) == seen.end(); });
  return running;
}

}  // namespace brisole_compositor::anim
