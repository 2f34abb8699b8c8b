/*
 * Checks text-node measurement against the same text measured at max-content width, the
 * auto-height measurement of a column, and the Sonda switch and its once-per-second report line.
 * Text measurements go through one shared typesetter. Each height measurement gets a freshly built
 * tree. The Sonda test feeds `reportar` made-up time points instead of reading a clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "brisole_layout/medicion.h"
#include "brisole_text/typesetter.h"

namespace {

using brisole_layout::LayoutTree;
using brisole_layout::NodeId;
using brisole_layout::TextMeasure;
using brisole_layout::TextMeasureMap;
using brisole_layout::medicion::measure_text_node;
using flex::AvailableSize;
using flex::AvailableSpace;
using flex::KnownDimensions;

// A function-local static, built on first use, so every test measures with the same typesetter and
// compared sizes come from one instance.
brisole_text::Typesetter& typesetter() {
  static brisole_text::Typesetter ts;
  return ts;
}

// Only content and size 14 are set. Comparisons build both sides from `plain`, so they differ only
// in the field under test.
TextMeasure plain(std::string content) {
  TextMeasure m;
  m.content = std::move(content);
  m.size = 14;
  return m;
}

// Height is always max-content, so only the width constraint varies between measurements.
AvailableSize width_space(AvailableSpace w) { return {w, AvailableSpace::max_content()}; }

TEST(MeasureTextNode, NoWrapReportsTheFullSingleLineWidth) {
  TextMeasure m = plain("Exportar la selección como imagen nueva");
  m.no_wrap = true;
  // With `no_wrap` the definite 50 px width is ignored. The result must equal the max-content
  // width and the one-line height.
  const flex::Size s = measure_text_node(typesetter(), m, {}, width_space(AvailableSpace::definite(50)));
  const flex::Size free = measure_text_node(typesetter(), plain(m.content), {}, width_space(AvailableSpace::max_content()));
  EXPECT_GT(s.width, 50);
  EXPECT_EQ(s.width, free.width);
  EXPECT_EQ(s.height, free.height);  // one line
}

TEST(MeasureTextNode, KnownWidthHasOnePixelOfSlack) {
  const TextMeasure m = plain("hello world again");
  const flex::Size one_line = measure_text_node(typesetter(), m, {}, width_space(AvailableSpace::max_content()));
  // Half a pixel narrower than the line: the w + 1 limit still keeps it on one line, where a
  // layout at exactly that width wraps.
  const float w = one_line.width - 0.5f;
  const flex::Size s = measure_text_node(typesetter(), m, {w, std::nullopt}, width_space(AvailableSpace::definite(w)));
  EXPECT_EQ(s.height, one_line.height);
  // A direct layout at width `w` with no slack. Its greater height shows that the extra pixel in
  // `measure_text_node` is what keeps the text on one line.
  const auto tight = typesetter().layout_clamped(m.content, m.size, w, m.align, m.line_height, false, std::nullopt,
                                                 400, false, false, 0, 0, false, "", "", 100, std::nullopt, false);
  EXPECT_GT(tight.height(), one_line.height);
}

TEST(MeasureTextNode, KnownWidthReportsTheWidthWithoutTrailingBlanks) {
  const TextMeasure m = plain("Capas   ");
  // With a known width of 300, the trailing blanks of "Capas   " are left out of the reported
  // width.
  const flex::Size s = measure_text_node(typesetter(), m, {300.0f, std::nullopt}, width_space(AvailableSpace::definite(300)));
  const flex::Size full = measure_text_node(typesetter(), m, {}, width_space(AvailableSpace::max_content()));
  EXPECT_LT(s.width, full.width);  // full width counts the trailing blanks
  EXPECT_GT(s.width, 0);
}

TEST(MeasureTextNode, MinContentBreaksAtEveryOpportunity) {
  const flex::Size s =
      measure_text_node(typesetter(), plain("a bb cccccc dd"), {}, width_space(AvailableSpace::min_content()));
  const flex::Size widest =
      measure_text_node(typesetter(), plain("cccccc"), {}, width_space(AvailableSpace::max_content()));
  EXPECT_NEAR(s.width, widest.width, 0.5f);
  EXPECT_GE(s.height, 4 * widest.height - 0.5f);  // four lines
}

TEST(MeasureTextNode, RichTextWithEmptySpansIsPlain) {
  TextMeasure rich = plain("Mezclar capas visibles");
  // An engaged but empty span list must measure exactly like plain text.
  rich.spans.emplace();
  const auto space = width_space(AvailableSpace::definite(80));
  EXPECT_EQ(measure_text_node(typesetter(), rich, {}, space), measure_text_node(typesetter(), plain(rich.content), {}, space));

  brisole_text::TextSpan bold;
  bold.start = 0;
  bold.end = 7;
  bold.weight = 700;
  rich.spans->push_back(bold);
  const flex::Size s = measure_text_node(typesetter(), rich, {}, space);
  EXPECT_GT(s.height, 0);
  EXPECT_LE(s.width, 80);
}

// A column of auto height holding the given children.
struct Mounted {
  LayoutTree tree;
  TextMeasureMap texts;
  NodeId root = 0;
};

TEST(MeasuredHeight, AutoHeightColumn) {
  // Builds a column holding a wrapping text leaf and a block of fixed height, and returns the
  // text's id.
  auto mount = [](Mounted& m, float child_height) {
    const NodeId text = *m.tree.leaf(flex::Style{});
    m.texts[text] = plain("Una descripción larga que ocupa varias líneas en una columna estrecha");
    flex::Style fixed;
    fixed.size.height = child_height;
    const NodeId block = *m.tree.leaf(fixed);
    flex::Style column;
    column.flex_direction = flex::FlexDirection::Column;
    m.root = *m.tree.node(column, std::vector<NodeId>{text, block});
    return text;
  };
  using brisole_layout::medicion::measured_height;
  Mounted a;
  mount(a, 30);
  const float at_zero = measured_height(a.tree, a.root, a.texts, 0);
  Mounted b;
  mount(b, 30);
  // A negative width measures the same as width 0.
  EXPECT_EQ(measured_height(b.tree, b.root, b.texts, -10), at_zero);
  Mounted c;
  mount(c, 30);
  const float wide = measured_height(c.tree, c.root, c.texts, 2000);
  EXPECT_GT(wide, 30);
  EXPECT_GT(at_zero, wide);  // narrower: more lines

  // The height limit an unlimited column sees.
  Mounted d;
  mount(d, 2'000'000);
  // The block is 2,000,000 tall, yet the reported height stops at 1,000,000.
  EXPECT_EQ(measured_height(d.tree, d.root, d.texts, 300), 1'000'000);

  // A failed computation (a root from a cleared tree) measures 0.
  Mounted e;
  mount(e, 30);
  e.tree.clear();
  EXPECT_EQ(measured_height(e.tree, e.root, e.texts, 300), 0);
}

TEST(Sonda, SwitchValues) {
  struct Case {
    const char* value;
    bool on;
  };
  // An unset value and exactly "0" are off, while "00" and " 0" are on, so "0" is matched exactly
  // rather than read as a number.
  const std::vector<Case> cases = {{nullptr, false}, {"0", false},  {"1", true},       {"", true},
                                   {"00", true},     {" 0", true},  {"\xff", false},   {"s\xc3\xad", true},
                                   {"\xed\xa0\x80", false}, {"\xc0\x80", false}};
  for (const auto& c : cases) {
    // A null value cannot be printed, so the trace labels it "(unset)".
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    EXPECT_EQ(brisole_layout::medicion::sonda_activa_para(c.value), c.on);
  }
}

TEST(Sonda, AggregateLineOncePerSecond) {
  using namespace std::chrono_literals;
  brisole_layout::medicion::Sonda sonda;
  // The time points start 10 s after the clock's epoch, so none of them is the default time point.
  const auto t0 = brisole_layout::medicion::Sonda::Clock::time_point{} + 10s;
  EXPECT_EQ(sonda.reportar(1, 0, 1, 7, t0), std::nullopt);  // starts the clock
  EXPECT_EQ(sonda.reportar(3, 1, 2, 50, t0 + 100ms), std::nullopt);
  EXPECT_EQ(sonda.reportar(5, 2, 4, 50, t0 + 999ms), std::nullopt);
  // Exactly 1000 ms after the first report the line is due. Reports group by node count: the three
  // 50-node reports sum their image pairs to 3/6 and keep the deepest depth, 5. The peak is the
  // largest first argument seen.
  const auto line = sonda.reportar(2, 0, 0, 50, t0 + 1000ms);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(*line,
            "brisole-capas · en 1s por árbol: 50n×3 img 3/6 prof 5 | 7n×1 img 0/1 prof 1 · pico histórico 5");

  // The list starts again empty; the peak is kept.
  EXPECT_EQ(sonda.reportar(1, 0, 0, 9, t0 + 1500ms), std::nullopt);
  // The next line comes only once more than a second has passed since the last one. Its depths are
  // all 1, yet the peak stays 5.
  const auto next = sonda.reportar(1, 0, 0, 4, t0 + 2001ms);
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(*next, "brisole-capas · en 1s por árbol: 9n×1 img 0/0 prof 1 | 4n×1 img 0/0 prof 1 · pico histórico 5");
  EXPECT_EQ(sonda.pico(), 5u);
}

}  // namespace
