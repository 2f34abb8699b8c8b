// Inside of the font collection: family records, generic and fallback tables,
// and the face choice for one cluster of text.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "face.h"
#include "text/font.h"

namespace text::detail {

// One face in the collection. System faces are opened only when first used;
// until then their coverage comes from fontconfig's character set.
struct FaceRecord {
  std::string path;
  unsigned index = 0;
  std::span<const std::uint8_t> memory;
  FontAttributes attributes;
  bool color = false;
  const void* charset = nullptr;  // FcCharSet*, owned by the process-wide snapshot
  std::shared_ptr<const Face> preloaded;  // faces registered from memory
};

struct Family {
  std::string name;
  std::vector<std::shared_ptr<const FaceRecord>> faces;
};

// The face chosen for a run and how it is drawn.
struct Choice {
  std::shared_ptr<const FontInstance> font;
  bool operator==(const Choice&) const = default;
};

struct CollectionState {
  std::vector<Family> families;
  std::unordered_map<std::string, FamilyId> by_name;  // ASCII-lower-cased names
  std::array<std::vector<FamilyId>, generic_family_count> generics;
  std::map<std::string, std::vector<FamilyId>, std::less<>> fallbacks;
  // fontconfig's preference order for sans-serif text, used for per-character fallback.
  std::vector<std::shared_ptr<const FaceRecord>> system_order;

  // Caches, dropped on every change of the tables above.
  std::unordered_map<const FaceRecord*, std::shared_ptr<const Face>> opened;
  std::unordered_map<char32_t, const FaceRecord*> char_fallback;
  std::map<std::tuple<FamilyId, float, int, float>, const FaceRecord*> matches;
  std::uint64_t generation = 0;

  void changed();
  FamilyId add_family_face(const std::string& name, std::shared_ptr<const FaceRecord> face, bool front);

  std::shared_ptr<const Face> open(const FaceRecord& record);
  bool covers(const FaceRecord& record, char32_t c);
  const FaceRecord* match(FamilyId family, const FontAttributes& wanted);
  // The face for a cluster's code points, following the stack, then the default
  // family (sans-serif), the script's fallbacks, the common script's, and last
  // the system's choice per character.
  // `wanted` decides the face within a family, and synthesis when it cannot.
  Choice choose(const FontStack& stack, const FontAttributes& wanted, std::span<const char32_t> chars,
                std::string_view script, const std::vector<std::pair<std::uint32_t, float>>& variations);
  Choice instance_for(const FaceRecord& record, const FontAttributes& wanted,
                      const std::vector<std::pair<std::uint32_t, float>>& variations);
};

}  // namespace text::detail
