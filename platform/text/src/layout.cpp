/*
 * Breaks shaped, unchanging layout data into lines, measures them, places glyph runs and maps
 * between points and cursors. break_all_lines fills line_clusters_ (each line's cluster range),
 * lines_ (metrics and runs) and the width and height totals. align and the cursor queries read
 * those results, so breaking has to run first. align recomputes each line's offset and places its
 * runs again. visual reads the runs back as one x-range per cluster, which cursor_from_point and
 * cursor_x share, and Selection builds its rectangles from those two.
 */
#include "text/layout.h"

#include <algorithm>
#include <cmath>

#include "analysis.h"
#include "layout_data.h"

namespace text {

namespace {
// Advances are sums of floats: a line that measures its limit exactly must fit.
constexpr float fit_slack = 1e-3f;
}  // namespace

// Builds the layout of an empty text. It has one default style and one no_break entry for the only
// byte offset of an empty string. Its empty_item takes its size from the default font size, with
// 0.8 and 0.2 of it as ascent and descent, so the single empty line still has height.
Layout::Layout() {
  auto data = std::make_shared<detail::LayoutData>();
  data->styles.emplace_back();
  data->breaks.assign(1, detail::no_break);
  data->empty_item.size = data->styles[0].font_size;
  data->empty_item.ascent = data->empty_item.size * 0.8f;
  data->empty_item.descent = data->empty_item.size * 0.2f;
  data_ = std::move(data);
  break_all_lines(std::nullopt);
}
// Shares the built data; lines_ stays empty until break_all_lines is called.
Layout::Layout(std::shared_ptr<const detail::LayoutData> data) : data_(std::move(data)) {}
Layout::~Layout() = default;
Layout::Layout(const Layout&) = default;
Layout::Layout(Layout&&) noexcept = default;
Layout& Layout::operator=(const Layout&) = default;
Layout& Layout::operator=(Layout&&) noexcept = default;

std::string_view Layout::text() const { return data_->text; }

// Breaks greedily over clusters, summing advances since line_start. When a non-whitespace cluster
// would pass the limit, the line ends at the last soft break seen. Failing that, it ends before
// the cluster if the cluster's style has OverflowWrap::Anywhere; otherwise the cluster overflows.
// Whitespace never triggers a break, so spaces hang past the limit at line ends. Without a limit
// only newline clusters and the text's end close lines.
void Layout::break_all_lines(std::optional<float> max_advance) {
  const auto& d = *data_;
  const auto& clusters = d.clusters;
  line_clusters_.clear();
  std::vector<bool> hard;
  // Example: a limit of NaN or -5 becomes 0, so each soft break with something before it on the
  // line ends that line.
  if (max_advance && !(*max_advance >= 0)) max_advance = 0.0f;  // NaN and negatives: as narrow as can be
  const std::size_t n = clusters.size();
  std::size_t line_start = 0, i = 0, last_break = 0;
  float width = 0;
  // Resetting last_break to 0 is harmless because a remembered break only counts when it lies past
  // line_start.
  auto commit = [&](std::size_t end, bool is_hard) {
    line_clusters_.push_back({line_start, end});
    hard.push_back(is_hard);
    line_start = end;
    last_break = 0;
    width = 0;
  };
  while (i < n) {
    const auto& c = clusters[i];
    if (c.newline) {
      // A newline cluster belongs to the line it ends, and scanning resumes after it.
      commit(i + 1, true);
      i = line_start;
      continue;
    }
    // A soft break at a cluster's first byte lets a line end before that cluster. The line's first
    // cluster is ignored, so a break there cannot produce an empty line.
    if (i > line_start && d.breaks[c.start] == detail::soft_break) last_break = i;
    // i > line_start keeps at least one cluster on each line, so breaking always moves forward.
    // Example: with a limit of 100 and 95 used, a 10-wide letter overflows, while a 10-wide space
    // is simply added.
    if (max_advance && !c.whitespace && i > line_start && width + c.advance > *max_advance + fit_slack) {
      if (last_break > line_start) {
        // Rewinding i to the break means the clusters after it are measured again on the new line.
        commit(last_break, false);
        i = line_start;
        continue;
      }
      if (d.styles[d.items[c.item].style].overflow_wrap == OverflowWrap::Anywhere) {
        // i is not advanced, so the overflowing cluster starts the next line.
        commit(i, false);
        continue;
      }
    }
    width += c.advance;
    ++i;
  }
  // Closes the remaining clusters. An empty text still gets one line, and a text ending in a
  // newline gets an empty last line: "a\n" gives "a\n" and "".
  if (line_start < n || n == 0 || clusters.back().newline) commit(n, false);
  lines_.assign(line_clusters_.size(), Line{});
  for (std::size_t l = 0; l < lines_.size(); ++l) lines_[l].hard_break = hard[l];
  // Measuring sets the baselines that place_runs copies, so it comes first. Runs start at offset 0
  // with no justification until align runs.
  measure_lines();
  for (std::size_t l = 0; l < lines_.size(); ++l) place_runs(l, 0);
}

void Layout::measure_lines() {
  const auto& d = *data_;
  float y = 0;
  width_ = full_width_ = 0;
  for (std::size_t l = 0; l < lines_.size(); ++l) {
    Line& line = lines_[l];
    const auto [first, end] = line_clusters_[l];
    float above = 0, below = 0, advance = 0, trailing = 0;
    bool any = false;
    auto add_item = [&](const detail::Item& item) {
      const float lh = item.size * d.styles[item.style].line_height;
      const float half_leading = (lh - (item.ascent + item.descent)) / 2;
      const float a = item.ascent + half_leading, b = item.descent + half_leading;
      // The first item sets the values outright instead of taking a max with 0, so negative values
      // from a small line height are kept.
      above = any ? std::max(above, a) : a;
      below = any ? std::max(below, b) : b;
      any = true;
    };
    std::uint32_t last_item = UINT32_MAX;
    for (std::size_t c = first; c < end; ++c) {
      const auto& cl = d.clusters[c];
      if (cl.item != last_item) add_item(d.items[cl.item]);
      last_item = cl.item;
      // A newline's item counts toward the line's height, but its advance does not count toward
      // the width.
      if (cl.newline) continue;
      advance += cl.advance;
      // Any non-whitespace cluster resets the count, so only whitespace at the line's end is
      // counted.
      trailing = cl.whitespace ? trailing + cl.advance : 0;
    }
    // A line with no clusters, such as the empty line after a final newline, takes its height from
    // empty_item.
    if (!any) add_item(d.empty_item);
    if (d.quantize) {
      above = std::round(above);
      below = std::round(below);
    }
    if (first < end) {
      line.text_start = d.clusters[first].start;
      line.text_end = d.clusters[end - 1].end;
    } else {
      line.text_start = line.text_end = d.text.size();
    }
    LineMetrics& m = line.metrics;
    m.ascent = above;
    m.descent = below;
    m.line_height = above + below;
    m.min_coord = y;
    m.baseline = y + above;
    m.max_coord = y + m.line_height;
    m.advance = advance;
    m.trailing_whitespace = trailing;
    m.offset = 0;
    y = m.max_coord;
    width_ = std::max(width_, advance - trailing);
    full_width_ = std::max(full_width_, advance);
  }
  height_ = y;
}

// Places every line inside the container and rebuilds its runs, replacing any earlier alignment.
// Free space is measured without trailing whitespace, so hanging spaces do not push a line left.
// Without a finite container width the layout's own width is used. Where free space is zero or
// negative the line starts at 0.
void Layout::align(std::optional<float> container_width, Alignment alignment) {
  const float container = container_width && std::isfinite(*container_width) ? *container_width : width_;
  const auto& d = *data_;
  for (std::size_t l = 0; l < lines_.size(); ++l) {
    LineMetrics& m = lines_[l].metrics;
    const float free = container - (m.advance - m.trailing_whitespace);
    m.offset = 0;
    float extra = 0;
    if (free > 0) {
      switch (alignment) {
        case Alignment::Start: break;
        case Alignment::Middle: m.offset = free / 2; break;
        case Alignment::End: m.offset = free; break;
        case Alignment::Justified: {
          // Justification stretches only inner whitespace. The last line and lines ended by a
          // newline keep their natural spacing. Example: 30 units free and 3 inner spaces give
          // each space 10 more.
          if (l + 1 == lines_.size() || lines_[l].hard_break) break;
          const auto [first, end] = line_clusters_[l];
          std::size_t last = end;  // one past the last cluster that is not trailing whitespace
          while (last > first && d.clusters[last - 1].whitespace) --last;
          std::size_t spaces = 0;
          for (std::size_t c = first; c < last; ++c) spaces += d.clusters[c].whitespace ? 1 : 0;
          if (spaces > 0) extra = free / static_cast<float>(spaces);
          break;
        }
      }
    }
    // Runs are rebuilt even when extra is 0, so the new offset reaches them.
    place_runs(l, extra);
  }
}

// Groups consecutive clusters of the same item into runs, skipping newline clusters; each run
// begins where the previous one ended, starting at the line's offset. Glyph x values are relative
// to the run. The pen adds glyph advances, each cluster's spacing, and extra_per_space after
// whitespace that lies before last, so trailing whitespace is not stretched.
void Layout::place_runs(std::size_t l, float extra_per_space) {
  const auto& d = *data_;
  Line& line = lines_[l];
  line.runs.clear();
  const auto [first, end] = line_clusters_[l];
  std::size_t last = end;
  while (last > first && d.clusters[last - 1].whitespace) --last;
  float x = line.metrics.offset;
  for (std::size_t c = first; c < end;) {
    if (d.clusters[c].newline) {
      ++c;
      continue;
    }
    const std::uint32_t item_index = d.clusters[c].item;
    std::size_t e = c + 1;
    while (e < end && d.clusters[e].item == item_index && !d.clusters[e].newline) ++e;
    const detail::Item& item = d.items[item_index];
    const Style& style = d.styles[item.style];
    GlyphRun run;
    run.font = item.font;
    run.font_size = item.size;
    run.offset = x;
    run.baseline = line.metrics.baseline;
    run.style = {style.brush, style.underline, style.strikethrough};
    run.metrics = item.decorations;
    run.text_start = d.clusters[c].start;
    run.text_end = d.clusters[e - 1].end;
    float pen = 0;
    for (std::size_t k = 0; k < e - c; ++k) {
      // For right-to-left items both clusters and glyphs are walked backwards, so glyphs come out
      // in left-to-right visual order.
      const std::size_t ci = item.rtl ? e - 1 - k : c + k;
      const auto& cl = d.clusters[ci];
      for (std::uint32_t g = 0; g < cl.glyph_count; ++g) {
        const std::uint32_t gi = cl.glyph_start + (item.rtl ? cl.glyph_count - 1 - g : g);
        const auto& glyph = d.glyphs[gi];
        run.glyphs.push_back({glyph.id, pen + glyph.x_offset, glyph.y_offset});
        pen += glyph.advance;
      }
      pen += cl.spacing;
      if (cl.whitespace && ci < last) pen += extra_per_space;
    }
    // The advance includes the justification extra, which visual later recovers.
    run.advance = pen;
    x += pen;
    line.runs.push_back(std::move(run));
    c = e;
  }
}

// Lists the line's non-newline clusters in visual order with their x-ranges, starting from the
// line's offset. The justification extra is recovered as placed minus natural advance, divided by
// the count of inner whitespace. Example: runs summing to 130 against 100 natural with 3 inner
// spaces give 10 per space.
std::vector<Layout::Visual> Layout::visual(std::size_t l) const {
  const auto& d = *data_;
  std::vector<Visual> out;
  const auto [first, end] = line_clusters_[l];
  float x = lines_[l].metrics.offset;
  // Justified lines: the extra space per inner whitespace is read back from the runs.
  float placed = 0;
  for (const auto& run : lines_[l].runs) placed += run.advance;
  float natural = 0;
  std::size_t last = end, spaces = 0;
  while (last > first && d.clusters[last - 1].whitespace) --last;
  for (std::size_t c = first; c < end; ++c)
    if (!d.clusters[c].newline) natural += d.clusters[c].advance;
  for (std::size_t c = first; c < last; ++c) spaces += d.clusters[c].whitespace ? 1 : 0;
  const float extra = spaces > 0 ? (placed - natural) / static_cast<float>(spaces) : 0;
  for (std::size_t c = first; c < end;) {
    const std::uint32_t item = d.clusters[c].item;
    std::size_t e = c + 1;
    while (e < end && d.clusters[e].item == item) ++e;
    for (std::size_t k = 0; k < e - c; ++k) {
      const std::size_t ci = d.items[item].rtl ? e - 1 - k : c + k;
      const auto& cl = d.clusters[ci];
      if (cl.newline) continue;
      const float w = cl.advance + (cl.whitespace && ci < last ? extra : 0);
      out.push_back({ci, x, x + w});
      x += w;
    }
    c = e;
  }
  return out;
}

// Takes the first line whose bottom lies below y, else the last line, so points above or below the
// text clamp to the first or last line. The cursor goes before the first cluster whose midpoint
// lies right of x; for a right-to-left cluster that position is its logical end.
Cursor Layout::cursor_from_point(float x, float y) const {
  const auto& d = *data_;
  std::size_t l = 0;
  while (l + 1 < lines_.size() && !(y < lines_[l].metrics.max_coord)) ++l;
  const Line& line = lines_[l];
  const auto entries = visual(l);
  if (entries.empty()) return {line.text_start, Affinity::Downstream};
  for (const Visual& v : entries) {
    if (x < (v.x0 + v.x1) / 2) {
      const auto& cl = d.clusters[v.cluster];
      const bool rtl = d.items[cl.item].rtl;
      return {rtl ? cl.end : cl.start, Affinity::Downstream};
    }
  }
  // Past the end: after the last cluster of the line, before its separator.
  const auto [first, end] = line_clusters_[l];
  std::size_t last = end;
  while (last > first && d.clusters[last - 1].newline) --last;
  // A line holding only a newline has no such cluster and uses its start.
  const std::size_t index = last > first ? d.clusters[last - 1].end : line.text_start;
  const bool soft_end = !line.hard_break && l + 1 < lines_.size();
  return {index, soft_end ? Affinity::Upstream : Affinity::Downstream};
}

std::size_t Layout::cursor_line(Cursor cursor) const {
  for (std::size_t l = 0; l < lines_.size(); ++l) {
    const Line& line = lines_[l];
    const bool last = l + 1 == lines_.size();
    if (cursor.index < line.text_end) {
      if (cursor.index >= line.text_start) return l;
      continue;
    }
    if (cursor.index == line.text_end && !line.hard_break && !last && cursor.affinity == Affinity::Upstream)
      return l;
    if (last) return l;
  }
  return lines_.empty() ? 0 : lines_.size() - 1;
}

// At a cluster's start the x is the cluster's leading edge, which is the right edge for
// right-to-left text. Inside a cluster the x is interpolated by bytes: index 12 in a cluster over
// bytes 10..14 lands halfway across. Cluster ends are tried only after no start matched, and any
// other index falls to the line's first or last edge.
float Layout::cursor_x(Cursor cursor) const {
  const auto& d = *data_;
  const std::size_t l = cursor_line(cursor);
  const auto entries = visual(l);
  if (entries.empty()) return lines_[l].metrics.offset;
  for (const Visual& v : entries) {
    const auto& cl = d.clusters[v.cluster];
    const bool rtl = d.items[cl.item].rtl;
    if (cursor.index == cl.start) return rtl ? v.x1 : v.x0;
    if (cursor.index > cl.start && cursor.index < cl.end) {
      const float t = static_cast<float>(cursor.index - cl.start) / static_cast<float>(cl.end - cl.start);
      return rtl ? v.x1 - (v.x1 - v.x0) * t : v.x0 + (v.x1 - v.x0) * t;
    }
  }
  for (const Visual& v : entries) {
    const auto& cl = d.clusters[v.cluster];
    if (cursor.index == cl.end) return d.items[cl.item].rtl ? v.x0 : v.x1;
  }
  return cursor.index <= lines_[l].text_start ? entries.front().x0 : entries.back().x1;
}

// A press makes a collapsed selection at the nearest cursor.
Selection Selection::from_point(const Layout& layout, float x, float y) {
  return Selection(layout.cursor_from_point(x, y));
}

// Keeps the anchor and moves only the focus.
Selection Selection::extend_to_point(const Layout& layout, float x, float y) const {
  return Selection(anchor_, layout.cursor_from_point(x, y));
}

std::pair<std::size_t, std::size_t> Selection::text_range() const {
  return std::minmax(anchor_.index, focus_.index);
}

// Returns one rectangle per line from lo's line to hi's line, each the line's full height. Lines
// in between span from the offset to the far end of their runs, trailing whitespace included.
// Ordering the ends by index makes a backwards drag give the same rectangles.
std::vector<Rect> Selection::geometry(const Layout& layout) const {
  std::vector<Rect> rects;
  if (is_collapsed()) return rects;
  const Cursor lo = anchor_.index <= focus_.index ? anchor_ : focus_;
  const Cursor hi = anchor_.index <= focus_.index ? focus_ : anchor_;
  const std::size_t first = layout.cursor_line(lo), last = layout.cursor_line(hi);
  for (std::size_t l = first; l <= last && l < layout.lines().size(); ++l) {
    const Line& line = layout.lines()[l];
    float line_end = line.metrics.offset;
    for (const auto& run : line.runs) line_end = std::max(line_end, run.offset + run.advance);
    const float x0 = l == first ? layout.cursor_x(lo) : line.metrics.offset;
    const float x1 = l == last ? layout.cursor_x(hi) : line_end;
    // When hi falls at or before x0 on a later line, for example at the very start of that line,
    // the line is left out instead of getting an empty box.
    if (x1 <= x0 && l == last && l != first) continue;
    // The max keeps a rectangle from getting negative width when hi's x lies left of lo's, as
    // right-to-left text can cause.
    rects.push_back({x0, line.metrics.min_coord, std::max(x0, x1), line.metrics.max_coord});
  }
  return rects;
}

}  // namespace text
