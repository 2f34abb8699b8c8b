// The style record of one flexbox node: every box-model, flex and alignment input of the engine,
// plus grid settings that are stored and compared but not laid out. Sizes are border-box sizes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace flex {

// Pixels or a fraction of the containing size (1.0 = 100 %). Padding, borders and gaps use it.
struct LengthPercent {
  enum class Kind : std::uint8_t { Px, Percent };
  Kind kind = Kind::Px;
  float value = 0.0f;

  constexpr LengthPercent() = default;
  constexpr LengthPercent(Kind k, float v) : kind(k), value(v) {}
  constexpr LengthPercent(float pixels) : value(pixels) {}  // NOLINT: a bare number is pixels
  friend constexpr bool operator==(const LengthPercent&, const LengthPercent&) = default;
};

// Pixels, a fraction of the containing size, or auto. Sizes, margins, inset and flex basis use it.
struct Length {
  enum class Kind : std::uint8_t { Px, Percent, Auto };
  Kind kind = Kind::Auto;
  float value = 0.0f;

  constexpr Length() = default;
  constexpr Length(Kind k, float v) : kind(k), value(v) {}
  constexpr Length(float pixels) : kind(Kind::Px), value(pixels) {}  // NOLINT
  constexpr Length(LengthPercent l)  // NOLINT
      : kind(l.kind == LengthPercent::Kind::Px ? Kind::Px : Kind::Percent), value(l.value) {}
  constexpr bool is_px() const { return kind == Kind::Px; }
  constexpr bool is_auto() const { return kind == Kind::Auto; }
  friend constexpr bool operator==(const Length&, const Length&) = default;
};

constexpr LengthPercent px(float pixels) { return LengthPercent(LengthPercent::Kind::Px, pixels); }
// `fraction` 1.0 is 100 %.
constexpr LengthPercent percent(float fraction) {
  return LengthPercent(LengthPercent::Kind::Percent, fraction);
}
inline constexpr Length auto_len{Length::Kind::Auto, 0.0f};

template <class T>
struct Edges {
  T left{}, right{}, top{}, bottom{};
  friend constexpr bool operator==(const Edges&, const Edges&) = default;
};

template <class T>
struct Size2 {
  T width{}, height{};
  friend constexpr bool operator==(const Size2&, const Size2&) = default;
};

enum class Display : std::uint8_t { Flex, Block, Grid, None };
enum class Position : std::uint8_t { Relative, Absolute };
enum class FlexDirection : std::uint8_t { Row, Column, RowReverse, ColumnReverse };
enum class FlexWrap : std::uint8_t { NoWrap, Wrap, WrapReverse };
// Hidden and Scroll make a scroll container (no automatic minimum size); Clip does not.
enum class Overflow : std::uint8_t { Visible, Clip, Hidden, Scroll };
// Align items / self and justify items / self.
enum class AlignItems : std::uint8_t { Start, End, FlexStart, FlexEnd, Center, Baseline, Stretch };
// Align content and justify content.
enum class AlignContent : std::uint8_t {
  Start, End, FlexStart, FlexEnd, Center, Stretch, SpaceBetween, SpaceEvenly, SpaceAround
};

// One grid track size: fixed, fraction of free space, or content-sized; `min`/`max` give minmax().
struct TrackSize {
  enum class Kind : std::uint8_t { Px, Percent, Fr, Auto, MinContent, MaxContent };
  Kind min_kind = Kind::Auto;
  float min_value = 0.0f;
  Kind max_kind = Kind::Auto;
  float max_value = 0.0f;
  friend bool operator==(const TrackSize&, const TrackSize&) = default;
};

// A grid line placement: auto, a line number (negative counts from the end) or a span.
struct GridPlacement {
  enum class Kind : std::uint8_t { Auto, Line, Span };
  Kind kind = Kind::Auto;
  std::int16_t value = 0;
  friend bool operator==(const GridPlacement&, const GridPlacement&) = default;
};

struct GridArea {
  std::string name;
  std::uint16_t row_start = 0, row_end = 0, column_start = 0, column_end = 0;
  friend bool operator==(const GridArea&, const GridArea&) = default;
};

// The grid part of a style. Stored and compared only: the engine lays out no grid.
struct GridStyle {
  std::vector<TrackSize> template_rows, template_columns;
  std::vector<TrackSize> auto_rows, auto_columns;
  std::vector<GridArea> template_areas;
  // One list of names per grid line.
  std::vector<std::vector<std::string>> row_names, column_names;
  GridPlacement row_start, row_end, column_start, column_end;
  friend bool operator==(const GridStyle&, const GridStyle&) = default;
};

// A deep-copied box of a GridStyle whose absence means every grid default, so that a style
// without grid settings stays small and allocation-free.
class GridBox {
 public:
  GridBox() = default;
  GridBox(const GridBox& o) : p_(o.p_ ? std::make_unique<GridStyle>(*o.p_) : nullptr) {}
  GridBox(GridBox&&) noexcept = default;
  GridBox& operator=(const GridBox& o) {
    if (this != &o) p_ = o.p_ ? std::make_unique<GridStyle>(*o.p_) : nullptr;
    return *this;
  }
  GridBox& operator=(GridBox&&) noexcept = default;

  const GridStyle& get() const {
    static const GridStyle defaults;
    return p_ ? *p_ : defaults;
  }
  const GridStyle* operator->() const { return &get(); }
  GridStyle& edit() {
    if (!p_) p_ = std::make_unique<GridStyle>();
    return *p_;
  }
  bool allocated() const { return p_ != nullptr; }

  friend bool operator==(const GridBox& a, const GridBox& b) { return a.get() == b.get(); }

 private:
  std::unique_ptr<GridStyle> p_;
};

struct Style {
  Display display = Display::Flex;
  FlexDirection flex_direction = FlexDirection::Row;
  FlexWrap flex_wrap = FlexWrap::NoWrap;
  Position position = Position::Relative;
  Overflow overflow_x = Overflow::Visible;
  Overflow overflow_y = Overflow::Visible;

  Edges<Length> inset{auto_len, auto_len, auto_len, auto_len};
  Size2<Length> size{auto_len, auto_len};
  Size2<Length> min_size{auto_len, auto_len};
  Size2<Length> max_size{auto_len, auto_len};
  Edges<Length> margin{px(0), px(0), px(0), px(0)};
  Edges<LengthPercent> padding{};
  Edges<LengthPercent> border{};
  Size2<LengthPercent> gap{};  // width = column gap, height = row gap

  Length flex_basis = auto_len;
  float flex_grow = 0.0f;
  float flex_shrink = 1.0f;
  std::optional<float> aspect_ratio;  // width / height

  // Unset align items means stretch; unset justify content means flex-start.
  std::optional<AlignItems> align_items, align_self, justify_items, justify_self;
  std::optional<AlignContent> align_content, justify_content;

  GridBox grid;

  friend bool operator==(const Style&, const Style&) = default;
};

}  // namespace flex
