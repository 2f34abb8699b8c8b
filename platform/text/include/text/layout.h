// Laid-out text: lines with their byte ranges and metrics, glyph runs ready for
// the scene, and cursor and selection geometry over them.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "glyph/font.h"
#include "text/style.h"

namespace text {

namespace detail { struct LayoutData; }

enum class Alignment : std::uint8_t { Start, Middle, End, Justified };

struct RunStyle {
  Brush brush;
  Decoration underline;
  Decoration strikethrough;
};

// The font's own decoration metrics at the run's size, in pixels; offsets are
// positive up from the baseline.
struct DecorationMetrics {
  float underline_offset = 0;
  float underline_size = 0;
  float strikethrough_offset = 0;
  float strikethrough_size = 0;
};

struct GlyphRun {
  std::shared_ptr<const glyph::Font> font;  // null when no font could draw the text
  float font_size = 0;
  float offset = 0;    // x of the run's start from the layout's left edge
  float baseline = 0;  // y of the baseline from the layout's top
  float advance = 0;
  std::vector<glyph::Glyph> glyphs;  // positions relative to (offset, baseline)
  RunStyle style;
  DecorationMetrics metrics;
  std::size_t text_start = 0;
  std::size_t text_end = 0;
};

struct LineMetrics {
  float ascent = 0;       // above the baseline, half the leading included
  float descent = 0;      // below the baseline, half the leading included
  float line_height = 0;  // ascent + descent
  float baseline = 0;     // from the layout's top
  float min_coord = 0;    // top of the line box
  float max_coord = 0;    // bottom of the line box
  float offset = 0;       // x where the line starts after alignment
  float advance = 0;      // with trailing whitespace, before justification
  float trailing_whitespace = 0;
};

struct Line {
  std::size_t text_start = 0;  // byte range, end exclusive, hard break included
  std::size_t text_end = 0;
  bool hard_break = false;     // ends in a line separator
  LineMetrics metrics;
  std::vector<GlyphRun> runs;
};

struct Rect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const Rect&) const = default;
};

// Which side of a line break a cursor at the break belongs to: Upstream is the
// end of the earlier line, Downstream the start of the later one.
enum class Affinity : std::uint8_t { Downstream, Upstream };

struct Cursor {
  std::size_t index = 0;  // byte offset, always on a cluster boundary
  Affinity affinity = Affinity::Downstream;
  bool operator==(const Cursor&) const = default;
};

class Layout {
 public:
  Layout();
  ~Layout();
  Layout(const Layout&);
  Layout(Layout&&) noexcept;
  Layout& operator=(const Layout&);
  Layout& operator=(Layout&&) noexcept;

  // Breaks at `max_advance` (none: only at hard breaks). Break opportunities are
  // the Unicode line-break rules'; a word wider than the limit overflows unless
  // its style wraps anywhere, then it breaks between grapheme clusters.
  void break_all_lines(std::optional<float> max_advance);
  // Places every line within `container_width` (none: the layout's width).
  // Justified spreads the free space over inner spaces, except on the last line
  // and lines ending in a hard break. Lines wider than the container start at 0.
  void align(std::optional<float> container_width, Alignment alignment);

  std::string_view text() const;
  // The widest line's advance without its trailing whitespace.
  float width() const { return width_; }
  // The widest line's advance with its trailing whitespace.
  float full_width() const { return full_width_; }
  float height() const { return height_; }
  const std::vector<Line>& lines() const { return lines_; }

  Cursor cursor_from_point(float x, float y) const;
  // Index of the line a cursor sits on, and its x there.
  std::size_t cursor_line(Cursor cursor) const;
  float cursor_x(Cursor cursor) const;

 private:
  friend class RangedBuilder;
  struct LineClusters {
    std::size_t first = 0, end = 0;  // cluster indices
  };
  struct Visual {
    std::size_t cluster;
    float x0, x1;
  };
  explicit Layout(std::shared_ptr<const detail::LayoutData> data);
  void measure_lines();
  void place_runs(std::size_t line, float extra_per_space);
  std::vector<Visual> visual(std::size_t line) const;

  std::shared_ptr<const detail::LayoutData> data_;
  std::vector<Line> lines_;
  std::vector<LineClusters> line_clusters_;
  float width_ = 0, full_width_ = 0, height_ = 0;
};

// A selection: where it started (anchor) and where it was extended to (focus).
class Selection {
 public:
  Selection() = default;
  explicit Selection(Cursor at) : anchor_(at), focus_(at) {}
  Selection(Cursor anchor, Cursor focus) : anchor_(anchor), focus_(focus) {}

  static Selection from_point(const Layout& layout, float x, float y);
  Selection extend_to_point(const Layout& layout, float x, float y) const;

  Cursor anchor() const { return anchor_; }
  Cursor focus() const { return focus_; }
  bool is_collapsed() const { return anchor_.index == focus_.index; }
  // Byte range, start not after end.
  std::pair<std::size_t, std::size_t> text_range() const;
  // One rectangle per line the selection touches, from the line's top to its
  // bottom; lines left by the selection are covered to their end.
  std::vector<Rect> geometry(const Layout& layout) const;

 private:
  Cursor anchor_;
  Cursor focus_;
};

}  // namespace text
