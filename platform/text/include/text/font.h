// The font side of the text engine: a collection of families made of the system's
// fonts (found through fontconfig) and fonts registered from memory, with generic
// families, per-script fallback families and per-character fallback.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace text {

using FamilyId = std::uint32_t;

enum class GenericFamily : std::uint8_t {
  Serif, SansSerif, Monospace, Cursive, Fantasy, SystemUi, UiSerif, UiSansSerif, UiMonospace,
  UiRounded, Emoji, Math, FangSong,
};
inline constexpr std::size_t generic_family_count = 13;

// The CSS keyword ("sans-serif", "emoji", ...), ASCII case-insensitive.
std::optional<GenericFamily> parse_generic_family(std::string_view keyword);

// One entry of a family list: a family name or a generic keyword.
using FamilyName = std::variant<std::string, GenericFamily>;
using FontStack = std::vector<FamilyName>;

// Parses a comma-separated family list: names quoted ('..' or "..") or bare
// (inner whitespace collapsed), bare generic keywords. Empty entries are dropped.
FontStack parse_font_stack(std::string_view list);

enum class FontStyle : std::uint8_t { Normal, Italic, Oblique };

// What a face is, or what a run asks for: CSS weight (1-1000), style, and width
// as a fraction of normal (1.0 = 100 %).
struct FontAttributes {
  float weight = 400;
  FontStyle style = FontStyle::Normal;
  float width = 1.0f;
  bool operator==(const FontAttributes&) const = default;
};

namespace detail { struct CollectionState; }

class FontCollection {
 public:
  // Starts with the system's fonts and fontconfig's choice for each generic family.
  FontCollection();
  ~FontCollection();
  FontCollection(FontCollection&&) noexcept;
  FontCollection& operator=(FontCollection&&) noexcept;

  // Registers every face of the sfnt bytes, which must stay alive as long as
  // the process (fonts linked into the program). Returns the families they
  // joined, in face order without repeats; empty when the bytes are no font.
  std::vector<FamilyId> register_font(std::span<const std::uint8_t> bytes);

  std::span<const FamilyId> generic_family(GenericFamily generic) const;
  void set_generic_family(GenericFamily generic, std::vector<FamilyId> members);
  // `script` is an ISO 15924 code such as "Latn" or "Zyyy".
  std::span<const FamilyId> fallback_families(std::string_view script) const;
  void append_fallback_families(std::string_view script, std::span<const FamilyId> families);

  std::size_t family_count() const;
  std::string_view family_name(FamilyId id) const;
  // Family names match ignoring ASCII case, as CSS does.
  std::optional<FamilyId> family_id(std::string_view name) const;

  detail::CollectionState& state() { return *state_; }
  const detail::CollectionState& state() const { return *state_; }

 private:
  std::unique_ptr<detail::CollectionState> state_;
};

// The fonts a layout context draws from: the collection and the cache of faces
// and fallback choices it has made (dropped whenever the collection changes).
struct FontContext {
  FontCollection collection;
};

}  // namespace text
