/*
 * Keeps the font families a text engine can choose from and picks a face for each run of
 * characters. The system's fonts are read once per process from fontconfig. Each FontCollection
 * copies them into its own CollectionState as case-insensitive families of shared face records,
 * with fontconfig's family for each generic keyword and its sans-serif order for character
 * fallback. Fonts registered from memory go to the front of their families. choose walks stack,
 * generics, script fallbacks and per-character fallback; match ranks faces, instance_for adds axes
 * and synthetic bold or slant, and changed drops the caches after each edit.
 */
#include "collection.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace text::detail {
namespace {

// Indexed by GenericFamily value, both when parsing keywords and when asking fontconfig, so the
// order must match the enum's.
constexpr std::array<std::string_view, generic_family_count> generic_keywords = {
    "serif", "sans-serif", "monospace", "cursive", "fantasy", "system-ui", "ui-serif", "ui-sans-serif",
    "ui-monospace", "ui-rounded", "emoji", "math", "fangsong"};

// Only ASCII letters are folded, so family names and keywords compare case-insensitively in ASCII
// only.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The system's fonts as fontconfig lists them, read once per process and
// never changed: every collection starts from it.
struct SystemFonts {
  // One face with every family name fontconfig gives it; all those families share the one record.
  struct Entry {
    std::shared_ptr<const FaceRecord> record;
    std::vector<std::string> families;
  };
  std::vector<Entry> entries;
  // System faces in fontconfig's sans-serif preference order, searched one by one when no chosen
  // family covers a character.
  std::vector<std::shared_ptr<const FaceRecord>> sans_order;
  // At most one family name per generic keyword, as fontconfig resolves it.
  std::vector<std::pair<GenericFamily, std::string>> generics;
  FcFontSet* listed = nullptr;  // owns the character sets the records point at
};

// The pattern's first family name, or an empty string.
std::string fc_family(FcPattern* p) {
  FcChar8* s = nullptr;
  if (FcPatternGetString(p, FC_FAMILY, 0, &s) == FcResultMatch && s) return reinterpret_cast<const char*>(s);
  return {};
}

// Built on the first call and kept until exit; the static initialisation runs once, even with
// several threads. If fontconfig cannot start, the list stays empty and collections hold only
// registered fonts.
const SystemFonts& system_fonts() {
  static const SystemFonts* fonts = [] {
    auto* out = new SystemFonts();
    if (!FcInit()) return out;
    FcPattern* all = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_CHARSET,
                                       FC_COLOR, FC_FONTFORMAT, nullptr);
    // The sets stay alive for the process: records point at their character sets.
    FcFontSet* set = FcFontList(nullptr, all, os);
    FcObjectSetDestroy(os);
    FcPatternDestroy(all);
    out->listed = set;
    // fontconfig keeps its configuration for the process; give it back at exit
    // so that leak checkers see a clean end.
    std::atexit([] {
      // This runs after initialisation has finished, so system_fonts() returns the stored list
      // instead of building a new one.
      if (system_fonts().listed) FcFontSetDestroy(system_fonts().listed);
      FcFini();
    });
    std::map<std::pair<std::string, int>, std::shared_ptr<const FaceRecord>> by_file;
    // Only faces with a file and a TrueType or CFF format are kept. Weights are mapped to the
    // OpenType scale and clamped to 1..1000. Widths are fontconfig percentages clamped to 50..200
    // and divided by 100, so 75 becomes 0.75. The character set is borrowed from the listed set.
    for (int i = 0; set && i < set->nfont; ++i) {
      FcPattern* p = set->fonts[i];
      FcChar8* file = nullptr;
      FcChar8* format = nullptr;
      if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch || !file) continue;
      if (FcPatternGetString(p, FC_FONTFORMAT, 0, &format) != FcResultMatch || !format) continue;
      const std::string_view fmt = reinterpret_cast<const char*>(format);
      if (fmt != "TrueType" && fmt != "CFF") continue;
      int index = 0, slant = 0, width = 100;
      double weight = FC_WEIGHT_REGULAR;
      FcBool color = FcFalse;
      FcCharSet* charset = nullptr;
      FcPatternGetInteger(p, FC_INDEX, 0, &index);
      FcPatternGetDouble(p, FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(p, FC_SLANT, 0, &slant);
      FcPatternGetInteger(p, FC_WIDTH, 0, &width);
      FcPatternGetBool(p, FC_COLOR, 0, &color);
      FcPatternGetCharSet(p, FC_CHARSET, 0, &charset);
      if (index < 0 || index > 0xffff) continue;  // named instances of variable fonts
      auto record = std::make_shared<FaceRecord>();
      record->path = reinterpret_cast<const char*>(file);
      record->index = static_cast<unsigned>(index);
      record->attributes.weight = static_cast<float>(std::clamp(FcWeightToOpenTypeDouble(weight), 1.0, 1000.0));
      record->attributes.style = slant == FC_SLANT_ITALIC    ? FontStyle::Italic
                                 : slant == FC_SLANT_OBLIQUE ? FontStyle::Oblique
                                                             : FontStyle::Normal;
      record->attributes.width = static_cast<float>(std::clamp(width, 50, 200)) / 100.0f;
      record->color = color;
      record->charset = charset;
      SystemFonts::Entry entry{record, {}};
      FcChar8* fam = nullptr;
      for (int n = 0; FcPatternGetString(p, FC_FAMILY, n, &fam) == FcResultMatch; ++n)
        if (fam && *fam) entry.families.emplace_back(reinterpret_cast<const char*>(fam));
      // A face with no family name could never be found by name, so it is dropped.
      if (entry.families.empty()) continue;
      by_file[{record->path, index}] = record;
      out->entries.push_back(std::move(entry));
    }
    // Sorting by first family, path and index keeps faces within a family in the same order,
    // whatever order fontconfig lists them in.
    std::sort(out->entries.begin(), out->entries.end(), [](const SystemFonts::Entry& a, const SystemFonts::Entry& b) {
      return std::tie(a.families[0], a.record->path, a.record->index) <
             std::tie(b.families[0], b.record->path, b.record->index);
    });

    // Each generic keyword goes through fontconfig's substitution and matching like an application
    // request; the matched face's family becomes the generic's one member.
    for (std::size_t g = 0; g < generic_family_count; ++g) {
      FcPattern* p = FcPatternCreate();
      FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(std::string(generic_keywords[g]).c_str()));
      FcConfigSubstitute(nullptr, p, FcMatchPattern);
      FcDefaultSubstitute(p);
      FcResult result = FcResultNoMatch;
      FcPattern* match = FcFontMatch(nullptr, p, &result);
      if (match) {
        FcBool color = FcFalse;
        FcPatternGetBool(match, FC_COLOR, 0, &color);
        // A monochrome face is no emoji font, whatever fontconfig falls back to.
        if (static_cast<GenericFamily>(g) != GenericFamily::Emoji || color) {
          std::string family = fc_family(match);
          if (!family.empty()) out->generics.emplace_back(static_cast<GenericFamily>(g), family);
        }
        if (static_cast<GenericFamily>(g) == GenericFamily::SansSerif) {
          // For sans-serif, the full sorted list (untrimmed) becomes the character fallback order.
          // Fonts dropped above are not in by_file and are skipped.
          FcFontSet* sorted = FcFontSort(nullptr, p, FcFalse, nullptr, &result);
          for (int i = 0; sorted && i < sorted->nfont; ++i) {
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
            FcPatternGetInteger(sorted->fonts[i], FC_INDEX, 0, &index);
            auto it = by_file.find({reinterpret_cast<const char*>(file), index});
            if (it != by_file.end()) out->sans_order.push_back(it->second);
          }
          if (sorted) FcFontSetDestroy(sorted);
        }
        FcPatternDestroy(match);
      }
      FcPatternDestroy(p);
    }
    return out;
  }();
  return *fonts;
}

// Variation selectors, zero-width joiner and non-joiner, and tag characters need no glyph of their
// own, so a face need not cover them.
bool is_ignorable_for_coverage(char32_t c) {
  return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) || c == 0x200C || c == 0x200D ||
         (c >= 0xE0020 && c <= 0xE007F);
}

// Rows and columns follow the FontStyle order normal, italic, oblique, and the casts rely on that
// order.
int style_rank(FontStyle wanted, FontStyle have) {
  static constexpr int order[3][3] = {
      // normal, italic, oblique: rank of each face style for the wanted style
      {0, 2, 1},  // wanted normal: normal, oblique, italic
      {2, 0, 1},  // wanted italic: italic, oblique, normal
      {2, 1, 0},  // wanted oblique: oblique, italic, normal
  };
  return order[static_cast<int>(wanted)][static_cast<int>(have)];
}

// Lower is better; follows the CSS weight-matching order.
float weight_rank(float wanted, float have) {
  if (have == wanted) return 0;
  // For wanted 400..500, heavier faces up to 500 come first, then lighter ones nearest first, then
  // heavier ones above 500. For 400, a 500 face ranks 100, a 300 face 1100 and a 600 face 2200.
  if (wanted >= 400 && wanted <= 500) {
    if (have > wanted && have <= 500) return have - wanted;
    if (have < wanted) return 1000 + (wanted - have);
    return 2000 + (have - wanted);
  }
  // Below 400 lighter faces come first; above 500 heavier ones do. The other side starts at 1000,
  // so for wanted 700 an 800 face ranks 100 and a 600 face 1100.
  if (wanted < 400) return have < wanted ? wanted - have : 1000 + (have - wanted);
  return have > wanted ? have - wanted : 1000 + (wanted - have);
}

// The same order for widths: normal or narrower prefers narrower faces, wider prefers wider, and
// the other side starts at 10, above any gap within 0.5..2. Wanted 0.75 ranks 0.625 at 0.125 and
// 0.875 at 10.125.
float width_rank(float wanted, float have) {
  if (std::fabs(have - wanted) < 1e-4f) return 0;
  if (wanted <= 1.0f) return have < wanted ? wanted - have : 10 + (have - wanted);
  return have > wanted ? have - wanted : 10 + (wanted - have);
}

}  // namespace

// Matches a CSS generic keyword case-insensitively, so SANS-SERIF gives SansSerif.
std::optional<GenericFamily> parse_generic_family_impl(std::string_view keyword) {
  const std::string lower = ascii_lower(keyword);
  for (std::size_t i = 0; i < generic_keywords.size(); ++i)
    if (lower == generic_keywords[i]) return static_cast<GenericFamily>(i);
  return std::nullopt;
}

// Drops the per-character and per-attribute caches after families, generics or fallbacks change,
// and bumps the generation counter. Opened faces stay, since they are keyed by record.
void CollectionState::changed() {
  char_fallback.clear();
  matches.clear();
  ++generation;
}

// Family names merge case-insensitively, keeping the first spelling seen as the name. A new family
// gets the next id, so an id is a position in families. front puts the face before the existing
// ones, which wins ties in match.
FamilyId CollectionState::add_family_face(const std::string& name, std::shared_ptr<const FaceRecord> face,
                                          bool front) {
  const std::string key = ascii_lower(name);
  auto it = by_name.find(key);
  FamilyId id;
  if (it == by_name.end()) {
    id = static_cast<FamilyId>(families.size());
    families.push_back({name, {}});
    by_name.emplace(key, id);
  } else {
    id = it->second;
  }
  auto& list = families[id].faces;
  list.insert(front ? list.begin() : list.end(), std::move(face));
  return id;
}

// Preloaded faces are returned as they are. Others are opened once per record and remembered by
// its address, a failed open included, so an unreadable file is not retried.
std::shared_ptr<const Face> CollectionState::open(const FaceRecord& record) {
  if (record.preloaded) return record.preloaded;
  auto it = opened.find(&record);
  if (it != opened.end()) return it->second;
  std::shared_ptr<const Face> face = record.memory.empty() ? open_file_face(record.path, record.index)
                                                           : open_memory_face(record.memory, record.index);
  opened.emplace(&record, face);
  return face;
}

// System records answer from fontconfig's character set without opening the file; other records
// are opened and asked.
bool CollectionState::covers(const FaceRecord& record, char32_t c) {
  if (record.charset) return FcCharSetHasChar(static_cast<const FcCharSet*>(record.charset), c);
  auto face = open(record);
  return face && face->has_char(c);
}

// Picks the family's face nearest the wanted attributes by comparing rank tuples: width first,
// then slant, then weight. Ties keep the earlier face, so faces placed at the front win. Results
// are cached per family and attributes, a null for an empty family included; an unknown id returns
// null without caching.
const FaceRecord* CollectionState::match(FamilyId family, const FontAttributes& wanted) {
  if (family >= families.size()) return nullptr;
  const auto key = std::make_tuple(family, wanted.weight, static_cast<int>(wanted.style), wanted.width);
  if (auto it = matches.find(key); it != matches.end()) return it->second;
  const FaceRecord* best = nullptr;
  std::tuple<float, int, float> best_rank{};
  for (const auto& face : families[family].faces) {
    const FontAttributes& a = face->attributes;
    std::tuple<float, int, float> rank{width_rank(wanted.width, a.width), style_rank(wanted.style, a.style),
                                       weight_rank(wanted.weight, a.weight)};
    if (!best || rank < best_rank) {
      best = face.get();
      best_rank = rank;
    }
  }
  matches.emplace(key, best);
  return best;
}

// Sets a weight axis from the wanted weight, and a width axis in percent from a non-normal wanted
// width, unless the given variations set them already. A face with no axes gets no variations.
// Emboldening applies only without a weight axis, for a wanted weight of 600 or more and a face
// over 150 lighter: wanted 700 on a 400 face gets 1/24, on a 600 face none.
Choice CollectionState::instance_for(const FaceRecord& record, const FontAttributes& wanted,
                                     const std::vector<std::pair<std::uint32_t, float>>& variations) {
  auto face = open(record);
  if (!face) return {};
  auto vars = variations;
  auto has_axis = [&](std::uint32_t tag) {
    return std::any_of(face->axes().begin(), face->axes().end(), [&](const VariationAxis& a) { return a.tag == tag; });
  };
  auto given = [&](std::uint32_t tag) {
    return std::any_of(vars.begin(), vars.end(), [&](const auto& v) { return v.first == tag; });
  };
  constexpr std::uint32_t wght = 0x77676874, wdth = 0x77647468;
  const bool weight_axis = has_axis(wght);
  if (weight_axis && !given(wght)) vars.emplace_back(wght, wanted.weight);
  if (has_axis(wdth) && !given(wdth) && std::fabs(wanted.width - 1.0f) > 1e-4f) vars.emplace_back(wdth, wanted.width * 100);
  std::sort(vars.begin(), vars.end());
  if (face->axes().empty()) vars.clear();
  // Faces without the asked weight or slant are emboldened or slanted when drawn.
  const float embolden = !weight_axis && wanted.weight >= 600 && record.attributes.weight + 150 < wanted.weight
                             ? 1.0f / 24.0f
                             : 0.0f;
  // Italic or oblique wanted on an upright face is slanted; an italic face asked for oblique, or
  // an oblique face asked for italic, is not.
  const float skew = wanted.style != FontStyle::Normal && record.attributes.style == FontStyle::Normal
                         ? 0.2493f  // tan 14°
                         : 0.0f;
  return {instance(face, embolden, skew, vars)};
}

// Characters that need no glyph are left out of the coverage test; if all are such, the first is
// kept so coverage still decides. Order of search: the stack's names and generics as listed, then
// the sans-serif generic, the script's fallback families, the common-script fallbacks, and then
// the first system face that covers the first needed character.
Choice CollectionState::choose(const FontStack& stack, const FontAttributes& wanted, std::span<const char32_t> chars,
                               std::string_view script,
                               const std::vector<std::pair<std::uint32_t, float>>& variations) {
  std::vector<char32_t> needed;
  for (char32_t c : chars)
    if (!is_ignorable_for_coverage(c)) needed.push_back(c);
  if (needed.empty() && !chars.empty()) needed.push_back(chars[0]);

  auto covers_all = [&](const FaceRecord& record) {
    return std::all_of(needed.begin(), needed.end(), [&](char32_t c) { return covers(record, c); });
  };
  const FaceRecord* first_listed = nullptr;
  // Tries a family's best-matching face. The first face matched is remembered even if it does not
  // cover the characters, so it can draw missing glyphs at the end.
  auto try_family = [&](FamilyId id) -> const FaceRecord* {
    const FaceRecord* record = match(id, wanted);
    if (!record) return nullptr;
    if (!first_listed) first_listed = record;
    // A face whose file cannot be read any more covers nothing.
    return covers_all(*record) && open(*record) ? record : nullptr;
  };

  for (const FamilyName& entry : stack) {
    if (const auto* name = std::get_if<std::string>(&entry)) {
      auto it = by_name.find(ascii_lower(*name));
      if (it != by_name.end())
        if (const FaceRecord* r = try_family(it->second)) return instance_for(*r, wanted, variations);
    } else {
      for (FamilyId id : generics[static_cast<std::size_t>(std::get<GenericFamily>(entry))])
        if (const FaceRecord* r = try_family(id)) return instance_for(*r, wanted, variations);
    }
  }
  // A list that names nothing usable ends in the default family.
  for (FamilyId id : generics[static_cast<std::size_t>(GenericFamily::SansSerif)])
    if (const FaceRecord* r = try_family(id)) return instance_for(*r, wanted, variations);
  auto try_fallbacks = [&](std::string_view s) -> const FaceRecord* {
    auto it = fallbacks.find(s);
    if (it == fallbacks.end()) return nullptr;
    for (FamilyId id : it->second)
      if (const FaceRecord* r = try_family(id)) return r;
    return nullptr;
  };
  if (const FaceRecord* r = try_fallbacks(script)) return instance_for(*r, wanted, variations);
  if (script != "Zyyy")
    if (const FaceRecord* r = try_fallbacks("Zyyy")) return instance_for(*r, wanted, variations);

  // Only the first needed character is looked up. A miss is cached as null, so the system list is
  // scanned once per character until the next change.
  if (!needed.empty()) {
    const char32_t c = needed[0];
    auto cached = char_fallback.find(c);
    const FaceRecord* found = nullptr;
    if (cached != char_fallback.end()) {
      found = cached->second;
    } else {
      for (const auto& record : system_order)
        if (covers(*record, c) && open(*record)) {
          found = record.get();
          break;
        }
      char_fallback.emplace(c, found);
    }
    if (found) return instance_for(*found, wanted, variations);
  }
  // Nothing covers the cluster: the first listed face draws its missing-glyph box.
  if (first_listed && open(*first_listed)) return instance_for(*first_listed, wanted, variations);
  // Last resort: any family's best face that opens. An empty Choice means no face at all, and
  // build() leaves the item without glyphs.
  for (FamilyId id = 0; id < families.size(); ++id)
    if (const FaceRecord* r = match(id, wanted); r && open(*r)) return instance_for(*r, wanted, variations);
  return {};
}

}  // namespace text::detail

namespace text {

std::optional<GenericFamily> parse_generic_family(std::string_view keyword) {
  return detail::parse_generic_family_impl(keyword);
}

// Splits a CSS font-family list on commas; empty names are skipped. A quoted name is taken as
// written up to its closing quote, or to the end if that is missing. Text after the quote up to
// the comma is dropped, and a quoted name is never a keyword. Unquoted names lose outer whitespace
// and have inner runs collapsed to one space before the keyword test: '  My   Face , "serif",
// Serif' gives the name My Face, the name serif and the generic Serif.
FontStack parse_font_stack(std::string_view list) {
  FontStack stack;
  std::size_t i = 0;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (i < list.size()) {
    while (i < list.size() && (space(list[i]) || list[i] == ',')) ++i;
    if (i >= list.size()) break;
    if (list[i] == '"' || list[i] == '\'') {
      const char quote = list[i++];
      const std::size_t end = list.find(quote, i);
      std::string name(list.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
      i = end == std::string_view::npos ? list.size() : end + 1;
      while (i < list.size() && list[i] != ',') ++i;  // anything after the quote is not part of the name
      if (!name.empty()) stack.emplace_back(std::move(name));
      continue;
    }
    std::string name;
    bool pending_space = false;
    while (i < list.size() && list[i] != ',') {
      if (space(list[i])) {
        // A space only counts once a later non-space follows, so leading and trailing whitespace
        // never reaches the name.
        pending_space = !name.empty();
      } else {
        if (pending_space) name += ' ';
        pending_space = false;
        name += list[i];
      }
      ++i;
    }
    if (name.empty()) continue;
    if (auto generic = parse_generic_family(name))
      stack.emplace_back(*generic);
    else
      stack.emplace_back(std::move(name));
  }
  return stack;
}

// Each system face is added under each of its family names, sharing one record, in sorted order.
// Each generic gets its fontconfig family when that name is known, and the sans-serif order
// becomes the character fallback list.
FontCollection::FontCollection() : state_(std::make_unique<detail::CollectionState>()) {
  const auto& system = detail::system_fonts();
  for (const auto& entry : system.entries)
    for (const auto& name : entry.families) state_->add_family_face(name, entry.record, false);
  for (const auto& [generic, name] : system.generics)
    if (auto id = family_id(name)) state_->generics[static_cast<std::size_t>(generic)] = {*id};
  state_->system_order = system.sans_order;
}

FontCollection::~FontCollection() = default;
FontCollection::FontCollection(FontCollection&&) noexcept = default;
FontCollection& FontCollection::operator=(FontCollection&&) noexcept = default;

// Registers every face of a font or collection held in bytes, up to 256 faces, skipping faces with
// no family name. Each face goes to the front of its family, ahead of earlier registrations and
// system faces. Returns each touched family once, in first-seen order. If the first face does not
// open, nothing is registered and the caches stay.
std::vector<FamilyId> FontCollection::register_font(std::span<const std::uint8_t> bytes) {
  std::vector<FamilyId> ids;
  auto first = detail::open_memory_face(bytes, 0);
  if (!first) return ids;
  const unsigned count = std::min(first->face_count(), 256u);
  for (unsigned index = 0; index < count; ++index) {
    auto face = index == 0 ? first : detail::open_memory_face(bytes, index);
    if (!face || face->family_name().empty()) continue;
    auto record = std::make_shared<detail::FaceRecord>();
    record->memory = bytes;
    record->index = index;
    record->attributes = face->attributes();
    record->color = face->has_color();
    record->preloaded = face;
    // Faces stored in the program come before system faces of the same family,
    // so that a family looks the same on every machine.
    const FamilyId id = state_->add_family_face(face->family_name(), std::move(record), true);
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  state_->changed();
  return ids;
}

// The span views the stored list and lasts until set_generic_family replaces it.
std::span<const FamilyId> FontCollection::generic_family(GenericFamily generic) const {
  return state_->generics[static_cast<std::size_t>(generic)];
}

// Unknown ids are dropped, and the new list replaces the old one instead of extending it.
void FontCollection::set_generic_family(GenericFamily generic, std::vector<FamilyId> members) {
  std::erase_if(members, [&](FamilyId id) { return id >= state_->families.size(); });
  state_->generics[static_cast<std::size_t>(generic)] = std::move(members);
  state_->changed();
}

// Empty for a script with no fallback list.
std::span<const FamilyId> FontCollection::fallback_families(std::string_view script) const {
  auto it = state_->fallbacks.find(script);
  if (it == state_->fallbacks.end()) return {};
  return it->second;
}

// Appends after any families already listed for the script, dropping unknown ids; the script's
// list is created even when nothing is added.
void FontCollection::append_fallback_families(std::string_view script, std::span<const FamilyId> families) {
  auto& list = state_->fallbacks[std::string(script)];
  for (FamilyId id : families)
    if (id < state_->families.size()) list.push_back(id);
  state_->changed();
}

std::size_t FontCollection::family_count() const { return state_->families.size(); }

// An unknown id gives an empty name.
std::string_view FontCollection::family_name(FamilyId id) const {
  return id < state_->families.size() ? std::string_view(state_->families[id].name) : std::string_view();
}

// Names are looked up case-insensitively in ASCII.
std::optional<FamilyId> FontCollection::family_id(std::string_view name) const {
  auto it = state_->by_name.find(detail::ascii_lower(name));
  if (it == state_->by_name.end()) return std::nullopt;
  return it->second;
}

}  // namespace text
