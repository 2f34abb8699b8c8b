/*
 * Hashes a scene's encoding into 64-bit fingerprints: one over every buffer, transform, style,
 * resource and counter, and one per section for telling which part changed; it also reads the path
 * data words back as floats for diffing coordinates. In the whole-scene hash each list's length
 * goes in before its contents, so bytes shifted from one list to the next give a different input.
 */
#include "brisole_raster/huella.h"

#include <bit>

namespace brisole_raster::huella {

using geometry::Hasher64;

namespace {

template <typename T>
void write_span(Hasher64& h, const std::vector<T>& items) {
  // Writes the elements' raw bytes; an empty vector writes nothing.
  if (!items.empty()) h.write(items.data(), items.size() * sizeof(T));
}

void hash_styles(const std::vector<scene::Style>& styles, Hasher64& h) {
  for (const scene::Style& s : styles) {
    h.write_u32(s.flags);
    h.write_u32(s.miter_limit);
    h.write_u32(s.line_width);
  }
}

bool resources_empty(const scene::Resources& r) {
  return r.patches.empty() && r.color_stops.empty() && r.glyphs.empty() && r.normalized_coords.empty();
}

}  // namespace

void hash_transform(const scene::Transform& t, Hasher64& h) {
  for (float v : t.m) h.write_f32(v);
}

void hash_resources(const scene::Resources& r, Hasher64& h) {
  // Each list is prefixed by its count, so one patch followed by no color stops hashes differently
  // from the same values split another way.
  h.write_len(r.patches.size());
  for (const scene::Patch& p : r.patches) scene::hash_patch(p, h);
  h.write_len(r.color_stops.size());
  for (const scene::ColorStop& s : r.color_stops) {
    h.write_f32(s.offset);
    h.write_f32(s.color.r);
    h.write_f32(s.color.g);
    h.write_f32(s.color.b);
    h.write_f32(s.color.a);
  }
  h.write_len(r.glyphs.size());
  for (const glyph::Glyph& g : r.glyphs) {
    h.write_u32(g.id);
    h.write_f32(g.x);
    h.write_f32(g.y);
  }
  h.write_len(r.normalized_coords.size());
  write_span(h, r.normalized_coords);
}

std::uint64_t huella_escena(const scene::Scene& scene) {
  const scene::Encoding& e = scene.encoding();
  Hasher64 h;
  h.write_len(e.path_tags.size());
  write_span(h, e.path_tags);
  h.write_len(e.path_data.size());
  write_span(h, e.path_data);
  h.write_len(e.draw_tags.size());
  write_span(h, e.draw_tags);
  h.write_len(e.draw_data.size());
  write_span(h, e.draw_data);
  h.write_len(e.transforms.size());
  for (const scene::Transform& t : e.transforms) hash_transform(t, h);
  h.write_len(e.styles.size());
  hash_styles(e.styles, h);
  hash_resources(e.resources, h);
  h.write_u32(e.counters.paths);
  h.write_u32(e.counters.path_segments);
  h.write_u32(e.counters.clips);
  h.write_u32(e.counters.open_clips);
  h.write_u32(e.counters.flags);
  return h.finish();
}

std::array<Tramo, 6> huella_por_tramo(const scene::Scene& scene) {
  const scene::Encoding& e = scene.encoding();
  // Each section gets a fresh hasher, so a change in one section alters only that section's value.
  auto section = [](auto&& feed) {
    Hasher64 h;
    feed(h);
    return h.finish();
  };
  return {{
      {"path_tags", section([&](Hasher64& h) { write_span(h, e.path_tags); })},
      {"path_data", section([&](Hasher64& h) { write_span(h, e.path_data); })},
      {"draw_tags", section([&](Hasher64& h) { write_span(h, e.draw_tags); })},
      {"draw_data", section([&](Hasher64& h) { write_span(h, e.draw_data); })},
      {"transforms", section([&](Hasher64& h) {
         for (const scene::Transform& t : e.transforms) hash_transform(t, h);
       })},
      {"resources", section([&](Hasher64& h) {
         // With all four lists empty nothing is hashed, so this equals the value of any other
         // empty section; these per-section values carry no length prefixes.
         if (!resources_empty(e.resources)) hash_resources(e.resources, h);
       })},
  }};
}

std::vector<float> coords_de_paths(const scene::Scene& scene) {
  const auto& words = scene.encoding().path_data;
  std::vector<float> out;
  out.reserve(words.size());
  // Path data words are float bit patterns; bit_cast keeps them exact, NaN payloads included.
  for (std::uint32_t w : words) out.push_back(std::bit_cast<float>(w));
  return out;
}

}  // namespace brisole_raster::huella
