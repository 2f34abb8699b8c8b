/*
 * Checks the flex layout engine and its tree against hand-computed rectangles, using FakeText as a
 * measure function whose sizes follow from character counts. Each Case builds a tree in a fresh
 * Builder, lists the nodes to watch, lays the root out in a definite space and compares each
 * watched node's rounded Layout with the expected one. Further tests cover root sizing, pixel
 * rounding, what the measure function is asked, id and error handling, and caching. Among them, an
 * incremental re-layout after a change must match a layout of the same tree built from scratch, in
 * a fixed example and in a randomized run.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "flex/tree.h"

namespace {

using flex::AvailableSize;
using flex::AvailableSpace;
using flex::Layout;
using flex::NodeId;
using flex::Style;

// A fake text: every character is 10 px wide, every line 20 px tall; words break only at blanks.
struct FakeText {
  // Maps a leaf to its text; tests edit it directly and then mark the leaf dirty so the tree
  // measures again.
  std::map<NodeId, std::string> texts;
  // Every measure request in call order, read back by the measure test to see which sizes and
  // space kinds the engine asked about.
  std::vector<std::pair<flex::KnownDimensions, AvailableSize>> calls;

  // Splits at single blanks; runs of blanks and leading or trailing ones yield no empty words, so
  // "x " gives one word.
  static std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    std::string w;
    for (char c : s) {
      if (c == ' ') {
        if (!w.empty()) out.push_back(w);
        w.clear();
      } else {
        w += c;
      }
    }
    if (!w.empty()) out.push_back(w);
    return out;
  }
  // Greedy wrapping at `limit` (none: one line); returns the widest line and the line count.
  static flex::Size wrap(const std::string& s, std::optional<float> limit) {
    // line = -1 marks that no word has been placed yet, so the first word always starts a line,
    // even one wider than the limit.
    float widest = 0, line = -1;
    int lines = 0;
    for (const auto& w : words(s)) {
      const float ww = 10.0f * static_cast<float>(w.size());
      if (line < 0) {
        line = ww;
        lines = 1;
      } else if (!limit || line + 10.0f + ww <= *limit) {
        line += 10.0f + ww;
      } else {
        widest = std::max(widest, line);
        line = ww;
        ++lines;
      }
    }
    widest = std::max(widest, std::max(line, 0.0f));
    return {widest, 20.0f * static_cast<float>(lines)};
  }
  flex::Size operator()(NodeId id, flex::KnownDimensions known, AvailableSize avail) {
    calls.push_back({known, avail});
    auto it = texts.find(id);
    // Leaves with no text entry, such as the empty box C below, report a default-constructed size.
    if (it == texts.end()) return {};
    std::optional<float> limit;
    // The wrap limit is chosen in order: a known width, then a definite available width, then 0
    // for min-content so each word gets its own line; any other space kind leaves the text on one
    // line.
    if (known.width) limit = *known.width;
    else if (avail.width.kind == AvailableSpace::Kind::Definite) limit = avail.width.value;
    else if (avail.width.kind == AvailableSpace::Kind::MinContent) limit = 0.0f;
    return wrap(it->second, limit);
  }
};

// Only size is set; every other field keeps its Style default.
Style sized(flex::Length w, flex::Length h) {
  Style s;
  s.size = {w, h};
  return s;
}

// Takes the style by value, so the caller's style is untouched and edits can be applied to a
// sized() result in one expression.
Style with(Style s, const std::function<void(Style&)>& f) {
  f(s);
  return s;
}

AvailableSize definite(float w, float h) { return {AvailableSpace::definite(w), AvailableSpace::definite(h)}; }

struct Builder {
  flex::Tree tree;
  FakeText text;
  // .value() throws on any tree error, so build steps need no checks of their own.
  NodeId leaf(Style s) { return tree.new_leaf(std::move(s)).value(); }
  NodeId text_leaf(const std::string& t, Style s = {}) {
    NodeId id = leaf(std::move(s));
    // Keyed by the new id, so measure calls for this leaf find its text.
    text.texts[id] = t;
    return id;
  }
  NodeId node(Style s, std::vector<NodeId> children) { return tree.new_node(std::move(s), children).value(); }
  // Always passes this builder's FakeText as the measure function and lays out into a definite w x
  // h space.
  void compute(NodeId root, float w, float h) {
    flex::MeasureFn fn(text);
    ASSERT_TRUE(tree.compute_layout(root, definite(w, h), fn).has_value());
  }
};

// Every expected rectangle below is worked out by hand from the flexbox algorithm; the comments
// give the arithmetic.
struct Case {
  const char* name;
  // Fills watch with the nodes whose layouts are checked and returns the root to lay out.
  std::function<NodeId(Builder&, std::vector<NodeId>& watch)> build;
  float avail_w, avail_h;
  std::vector<Layout> expected;  // one per watched node, relative to the parent
};

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Traces name the failing case and, below, the index of the watched node.
    SCOPED_TRACE(c.name);
    Builder b;
    std::vector<NodeId> watch;
    const NodeId root = c.build(b, watch);
    b.compute(root, c.avail_w, c.avail_h);
    // Stops a case whose expected list differs in length from its watch list before both are
    // indexed.
    ASSERT_EQ(watch.size(), c.expected.size());
    for (std::size_t i = 0; i < watch.size(); ++i) {
      SCOPED_TRACE(i);
      // layout() gives rounded values, which is why every expectation is in whole pixels.
      const Layout l = b.tree.layout(watch[i]);
      EXPECT_EQ(l, c.expected[i]) << l.x << ", " << l.y << ", " << l.width << ", " << l.height;
    }
  }
}

// A list row 100 wide: a 100 % text L ("aaaa bbbbbb": widest word 60) that grows, then two boxes
// of fixed width, B (34, holding "x") and C (24, empty); the boxes may be told not to shrink and
// the text to have no minimum width.
NodeId fila_de_lista(Builder& b, std::vector<NodeId>& w, bool fijas, bool minimo_cero) {
  // fijas sets both boxes' flex_shrink to 0; otherwise they keep a shrink of 1 like the text.
  const float encoger = fijas ? 0.0f : 1.0f;
  w = {b.text_leaf("aaaa bbbbbb", with(sized(flex::percent(1.0f), 20),
                                       [&](Style& s) {
                                         s.flex_grow = 1;
                                         // minimo_cero replaces the text's automatic minimum
                                         // width, its widest word, with 0.
                                         if (minimo_cero) s.min_size.width = 0;
                                       })),
       b.text_leaf("x", with(sized(34, 20), [&](Style& s) { s.flex_shrink = encoger; })),
       b.leaf(with(sized(24, 20), [&](Style& s) { s.flex_shrink = encoger; }))};
  return b.node(sized(100, 20), w);
}

TEST(FlexLayout, HandWorkedCases) {
  const std::vector<Case> cases = {
      {"space-between with centred items",
       // free = 300 - 150 = 150, two gaps of 75; y = (100 - h) / 2.
       [](Builder& b, auto& w) {
         // x positions are 0, 50 + 75 = 125 and 125 + 50 + 75 = 250; with heights 20, 40 and 60
         // the y values are 40, 30 and 20.
         w = {b.leaf(sized(50, 20)), b.leaf(sized(50, 40)), b.leaf(sized(50, 60))};
         return b.node(with(sized(300, 100),
                            [](Style& s) {
                              s.justify_content = flex::AlignContent::SpaceBetween;
                              s.align_items = flex::AlignItems::Center;
                            }),
                       w);
       },
       1000, 1000, {{0, 40, 50, 20}, {125, 30, 50, 40}, {250, 20, 50, 60}}},
      {"wrap onto a second line with gaps",
       // 80 + 10 + 80 = 170 fits in 200; + 10 + 80 = 260 does not. Lines 40 and 20 tall, 5 apart.
       [](Builder& b, auto& w) {
         // The third item's y is the first line's height 40, the taller of 30 and 40, plus the row
         // gap 5 = 45; the watched container's auto height is 40 + 5 + 20 = 65.
         w = {b.leaf(sized(80, 30)), b.leaf(sized(80, 40)), b.leaf(sized(80, 20))};
         w.push_back(b.node(with(sized(200, flex::auto_len),
                                 [](Style& s) {
                                   s.flex_wrap = flex::FlexWrap::Wrap;
                                   s.gap = {flex::px(10), flex::px(5)};
                                 }),
                            {w[0], w[1], w[2]}));
         return w.back();
       },
       1000, 1000, {{0, 0, 80, 30}, {90, 0, 80, 40}, {0, 45, 80, 20}, {0, 0, 200, 65}}},
      {"absolute insets and percentages",
       // Insets and percentages resolve against the 400 x 300 padding box; borders offset them.
       // The third has no vertical inset: it keeps its static place at the content box's top.
       [](Builder& b, auto& w) {
         // First child: 50 % of 400 = 200 wide, 25 % of 300 = 75 tall; left = 10 % of 400 + border
         // 2 = 42, top = 20 + 2 = 22.
         w = {b.leaf(with(sized(flex::percent(0.5f), flex::percent(0.25f)),
                          [](Style& s) {
                            s.position = flex::Position::Absolute;
                            s.inset.left = flex::percent(0.1f);
                            s.inset.top = 20;
                          })),
              b.leaf(with(sized(30, 30),
                          [](Style& s) {
                            s.position = flex::Position::Absolute;
                            s.inset.right = 5;
                            s.inset.bottom = 5;
                          })),
              b.leaf(with(sized(flex::auto_len, 10), [](Style& s) {
                s.position = flex::Position::Absolute;
                s.inset.left = 10;
                s.inset.right = 10;
              }))};
         return b.node(with(sized(404, 304),
                            [](Style& s) {
                              s.border = {2, 2, 2, 2};
                              s.padding = {7, 7, 7, 7};
                            }),
                       w);
       },
       1000, 1000, {{42, 22, 200, 75}, {367, 267, 30, 30}, {12, 9, 380, 10}}},
      {"grow by factors",
       // free = 310 - 250 = 60: A +20, B +40, C none.
       [](Builder& b, auto& w) {
         // Flex-basis, not size, sets the bases; A ends at 120, so B starts at 120 and C at 120 +
         // 140 = 260.
         w = {b.leaf(with({}, [](Style& s) { s.flex_basis = 100, s.flex_grow = 1; })),
              b.leaf(with({}, [](Style& s) { s.flex_basis = 100, s.flex_grow = 2; })),
              b.leaf(with({}, [](Style& s) { s.flex_basis = 50; }))};
         return b.node(sized(310, 10), w);
       },
       1000, 1000, {{0, 0, 120, 10}, {120, 0, 140, 10}, {260, 0, 50, 10}}},
      {"shrink stops at a minimum size",
       // -100 split 50/50 gives B 100 < min 140: B frozen at 140, A takes the rest: 200 - 140 = 60.
       [](Builder& b, auto& w) {
         // Equal bases and equal shrink factors give the even 50/50 split before B freezes.
         w = {b.leaf(sized(150, 10)), b.leaf(with(sized(150, 10), [](Style& s) { s.min_size.width = 140; }))};
         return b.node(sized(200, 10), w);
       },
       1000, 1000, {{0, 0, 60, 10}, {60, 0, 140, 10}}},
      {"shrink in proportion to the base size, rounded at the edges",
       // -100 scaled 100:200: 66.67 and 133.33; edges 0, 66.67, 200 round to 0, 67, 200.
       [](Builder& b, auto& w) {
         // Scaled shrink takes 100 x 100 / 300 = 33.33 off the first and 66.67 off the second;
         // widths are differences of rounded edges, 67 - 0 and 200 - 67.
         w = {b.leaf(sized(100, 10)), b.leaf(sized(200, 10))};
         return b.node(sized(200, 10), w);
       },
       1000, 1000, {{0, 0, 67, 10}, {67, 0, 133, 10}}},
      {"a crowded row of text keeps each word whole",
       // Max-content 110 and 50, min-content 60 ("bbbbbb") and 20. -80 scaled 110:50 would give
       // A 55 < 60: A frozen at 60, B gets 80 - 60 = 20. Each wraps to two 20 px lines.
       [](Builder& b, auto& w) {
         // At 10 px per character the texts are 40 + 10 + 60 = 110 and 20 + 10 + 20 = 50 wide,
         // overflowing the row by 160 - 80 = 80.
         w = {b.text_leaf("aaaa bbbbbb"), b.text_leaf("cc dd")};
         // The row's auto height takes the two-line texts' 40.
         w.push_back(b.node(sized(80, flex::auto_len), {w[0], w[1]}));
         return w.back();
       },
       1000, 1000, {{0, 0, 60, 40}, {60, 0, 20, 40}, {0, 0, 80, 40}}},
      {"a row of fixed boxes beside a growing 100 % text shrinks them by default",
       // B (34, min-content "x" 10) and C (24, empty, min 0) overflow 100 with L by 58, shared by
       // the bases 100:34:24: L 63.29, B 21.52, C 15.19, each above its automatic minimum.
       [](Builder& b, auto& w) { return fila_de_lista(b, w, false, false); },
       1000, 1000, {{0, 0, 63, 20}, {63, 0, 22, 20}, {85, 0, 15, 20}}},
      {"fixed boxes that do not shrink push the text down to its automatic minimum",
       // B and C keep 34 and 24; L would take 42 but stops at its widest word, 60: the row overflows.
       [](Builder& b, auto& w) { return fila_de_lista(b, w, true, false); },
       1000, 1000, {{0, 0, 60, 20}, {60, 0, 34, 20}, {94, 0, 24, 20}}},
      {"a text with a zero minimum width takes exactly what fixed boxes leave",
       [](Builder& b, auto& w) { return fila_de_lista(b, w, true, true); },
       1000, 1000, {{0, 0, 42, 20}, {42, 0, 34, 20}, {76, 0, 24, 20}}},
      {"an overfull row of text overflows rather than break a word",
       [](Builder& b, auto& w) {
         // Free space is 50 - 160 = -110; A's scaled share leaves 110 - 75.6 = 34.4, below its 60,
         // so it freezes at 60; B is left with -10, stops at its min-content 20, and the row ends
         // at 80, past its 50.
         w = {b.text_leaf("aaaa bbbbbb"), b.text_leaf("cc dd")};
         return b.node(sized(50, 40), w);
       },
       1000, 1000, {{0, 0, 60, 40}, {60, 0, 20, 40}}},
      {"margins auto",
       // A single auto margin takes all free space; four auto margins centre the item.
       [](Builder& b, auto& w) {
         // In the first row the free 300 - 50 = 250 all goes to the left margin, putting the item
         // at x 250.
         w = {b.leaf(with(sized(50, 50), [](Style& s) { s.margin.left = flex::auto_len; })),
              b.leaf(with(sized(50, 50),
                          [](Style& s) {
                            // In the second row the 250 splits into 125 on each side, and the
                            // cross margins split 100 - 50 = 50 into 25 above and below.
                            s.margin = {flex::auto_len, flex::auto_len, flex::auto_len, flex::auto_len};
                          }))};
         const NodeId a = b.node(sized(300, 100), {w[0]});
         const NodeId c = b.node(sized(300, 100), {w[1]});
         // Only the two leaves are watched, and their positions are relative to their own rows.
         return b.node(with(sized(300, 200), [](Style& s) { s.flex_direction = flex::FlexDirection::Column; }),
                       {a, c});
       },
       1000, 1000, {{250, 0, 50, 50}, {125, 25, 50, 50}}},
      {"two items share auto margins between them",
       // Free 200 goes to the one auto margin: B sits at the end.
       [](Builder& b, auto& w) {
         // The free 300 - 100 = 200 goes to A's right margin, so B's x is 50 + 200 = 250.
         w = {b.leaf(with(sized(50, 20), [](Style& s) { s.margin.right = flex::auto_len; })), b.leaf(sized(50, 20))};
         return b.node(sized(300, 20), w);
       },
       1000, 1000, {{0, 0, 50, 20}, {250, 0, 50, 20}}},
      {"column stretches text to its width and wraps it",
       // Width 100 - 2 x 10 padding = 80: "aaaa bbbb" is 90 wide, so three lines of one word.
       [](Builder& b, auto& w) {
         // Each word is 40 wide and any two with a blank are 90, so each word takes its own 20 px
         // line: 3 x 20 = 60 tall, placed at the 10 px padding.
         w = {b.text_leaf("aaaa bbbb cccc")};
         return b.node(with(sized(100, flex::auto_len),
                            [](Style& s) {
                              s.flex_direction = flex::FlexDirection::Column;
                              s.padding = {10, 10, 10, 10};
                            }),
                       w);
       },
       1000, 1000, {{10, 10, 80, 60}}},
      {"padding, border, grow and stretch",
       [](Builder& b, auto& w) {
         // The leaf has no size: grow fills the 200 - 2 x (10 + 5) = 170 main size, stretch fills
         // the 100 - 30 = 70 cross size, and border plus padding offset it by 15.
         w = {b.leaf(with({}, [](Style& s) { s.flex_grow = 1; }))};
         return b.node(with(sized(200, 100),
                            [](Style& s) {
                              s.padding = {10, 10, 10, 10};
                              s.border = {5, 5, 5, 5};
                            }),
                       w);
       },
       1000, 1000, {{15, 15, 170, 70}}},
      {"justify centre and end, align-self end",
       [](Builder& b, auto& w) {
         // Centre leaves free 200 - 100 = 100, half before the items, so A is at 50 and B at 90;
         // B's align_self End puts it 50 - 10 = 40 down.
         w = {b.leaf(sized(40, 10)), b.leaf(with(sized(60, 10), [](Style& s) { s.align_self = flex::AlignItems::End; }))};
         const NodeId c = b.node(with(sized(200, 50), [](Style& s) { s.justify_content = flex::AlignContent::Center; }),
                                 {w[0], w[1]});
         // The third leaf sits alone in its own row, packed to the end at 200 - 40 = 160.
         w.push_back(b.leaf(sized(40, 10)));
         const NodeId e =
             b.node(with(sized(200, 50), [](Style& s) { s.justify_content = flex::AlignContent::FlexEnd; }), {w[2]});
         // An auto-sized column stacks the two 200 x 50 rows; the watched positions are relative
         // to each row.
         return b.node(with({}, [](Style& s) { s.flex_direction = flex::FlexDirection::Column; }), {c, e});
       },
       1000, 1000, {{50, 0, 40, 10}, {90, 40, 60, 10}, {160, 0, 40, 10}}},
      {"percent sizes of a definite container",
       [](Builder& b, auto& w) {
         // Percentages resolve against the 300 x 200 container, giving 150 x 50 and a 75-wide
         // second item that starts at x 150.
         w = {b.leaf(sized(flex::percent(0.5f), flex::percent(0.25f))), b.leaf(sized(flex::percent(0.25f), 10))};
         return b.node(sized(300, 200), w);
       },
       1000, 1000, {{0, 0, 150, 50}, {150, 0, 75, 10}}},
      {"a hidden child takes no room",
       [](Builder& b, auto& w) {
         // The hidden leaf gets an all-zero layout, and the visible one starts at 0 as if it were
         // alone.
         w = {b.leaf(with(sized(50, 10), [](Style& s) { s.display = flex::Display::None; })), b.leaf(sized(50, 10))};
         return b.node(sized(300, 10), w);
       },
       1000, 1000, {{0, 0, 0, 0}, {0, 0, 50, 10}}},
      {"row-reverse starts at the right",
       [](Builder& b, auto& w) {
         w = {b.leaf(sized(50, 10)), b.leaf(sized(60, 10))};
         // Row-reverse places the first item at the main end, 300 - 50 = 250, and the next at 250
         // - 60 = 190.
         return b.node(with(sized(300, 10), [](Style& s) { s.flex_direction = flex::FlexDirection::RowReverse; }), w);
       },
       1000, 1000, {{250, 0, 50, 10}, {190, 0, 60, 10}}},
      {"maximum size caps growth and the rest goes to the others",
       // 300 - 200 = 100 free: 50 each, A capped at +20 (max 120), B gets 100 - 20 = 80.
       [](Builder& b, auto& w) {
         // The comma operator runs both assignments. A's 100 + 50 is capped at 120, and its unused
         // 30 goes to B: 100 + 50 + 30 = 180.
         w = {b.leaf(with(sized(100, 10), [](Style& s) { s.flex_grow = 1, s.max_size.width = 120; })),
              b.leaf(with(sized(100, 10), [](Style& s) { s.flex_grow = 1; }))};
         return b.node(sized(300, 10), w);
       },
       1000, 1000, {{0, 0, 120, 10}, {120, 0, 180, 10}}},
      {"an auto-sized root shrinks to its content",
       [](Builder& b, auto& w) {
         w = {b.leaf(sized(30, 20)), b.leaf(sized(40, 10))};
         // A root with an empty style takes its content's size, 30 + 40 = 70 wide and 20 tall from
         // the taller child, even with 1000 x 1000 available.
         w.push_back(b.node({}, {w[0], w[1]}));
         return w.back();
       },
       1000, 1000, {{0, 0, 30, 20}, {30, 0, 40, 10}, {0, 0, 70, 20}}},
      {"stretch is the unset cross alignment; a wrapped line stretches to the container",
       // Two lines of 20 in a 100-tall container: the 60 px left over is split, lines 50 tall.
       [](Builder& b, auto& w) {
         const Style min20 = with(sized(60, flex::auto_len), [](Style& s) { s.min_size.height = 20; });
         w = {b.leaf(min20), b.leaf(min20)};
         return b.node(with(sized(100, 100), [](Style& s) { s.flex_wrap = flex::FlexWrap::Wrap; }), w);
       },
       1000, 1000, {{0, 0, 60, 50}, {0, 50, 60, 50}}},
  };
  run_cases(cases);
}

TEST(FlexLayout, DirectionsAlignmentAndSizingCases) {
  // Builds a 100-wide container of height h with the given wrap and optional align_content; the
  // lambda captures by value so several cases can reuse it.
  auto row_wrap = [](flex::FlexWrap wrap, flex::Length h, std::optional<flex::AlignContent> ac) {
    return with(sized(100, h), [=](Style& s) {
      s.flex_wrap = wrap;
      s.align_content = ac;
    });
  };
  const std::vector<Case> cases = {
      {"column-reverse starts at the bottom",
       [](Builder& b, auto& w) {
         // Column-reverse starts at the bottom of 200: 200 - 50 = 150, then 150 - 30 = 120.
         w = {b.leaf(sized(10, 50)), b.leaf(sized(10, 30))};
         return b.node(with(sized(100, 200), [](Style& s) { s.flex_direction = flex::FlexDirection::ColumnReverse; }),
                       w);
       },
       1000, 1000, {{0, 150, 10, 50}, {0, 120, 10, 30}}},
      {"row-reverse: flex-start packs to the right, start to the left",
       [](Builder& b, auto& w) {
         w = {b.leaf(sized(50, 10)), b.leaf(sized(50, 10))};
         // Under row-reverse, FlexStart packs to the right at 300 - 50 = 250 while Start packs to
         // the left at 0.
         const NodeId fs = b.node(with(sized(300, 10),
                                       [](Style& s) {
                                         s.flex_direction = flex::FlexDirection::RowReverse;
                                         s.justify_content = flex::AlignContent::FlexStart;
                                       }),
                                  {w[0]});
         const NodeId st = b.node(with(sized(300, 10),
                                       [](Style& s) {
                                         s.flex_direction = flex::FlexDirection::RowReverse;
                                         s.justify_content = flex::AlignContent::Start;
                                       }),
                                  {w[1]});
         return b.node(with({}, [](Style& s) { s.flex_direction = flex::FlexDirection::Column; }), {fs, st});
       },
       1000, 1000, {{250, 0, 50, 10}, {0, 0, 50, 10}}},
      {"wrap-reverse stacks lines from the bottom",
       // Lines 10 and 20 tall in a 30-tall container; the first line is the bottom one.
       [&](Builder& b, auto& w) {
         // Lines of 10 and 20 give an auto height of 30; the first line goes to the bottom at 30 -
         // 10 = 20, the second to y 0.
         w = {b.leaf(sized(60, 10)), b.leaf(sized(60, 20))};
         return b.node(row_wrap(flex::FlexWrap::WrapReverse, flex::auto_len, std::nullopt), w);
       },
       1000, 1000, {{0, 20, 60, 10}, {0, 0, 60, 20}}},
      {"align-content centre",
       // Free 100 - 30 = 70, 35 before the first line.
       [&](Builder& b, auto& w) {
         // The second line starts at 35 + 10 = 45.
         w = {b.leaf(sized(60, 10)), b.leaf(sized(60, 20))};
         return b.node(row_wrap(flex::FlexWrap::Wrap, 100, flex::AlignContent::Center), w);
       },
       1000, 1000, {{0, 35, 60, 10}, {0, 45, 60, 20}}},
      {"align-content space-between",
       [&](Builder& b, auto& w) {
         // All free 70 goes between the two lines, so the second starts at 100 - 20 = 80.
         w = {b.leaf(sized(60, 10)), b.leaf(sized(60, 20))};
         return b.node(row_wrap(flex::FlexWrap::Wrap, 100, flex::AlignContent::SpaceBetween), w);
       },
       1000, 1000, {{0, 0, 60, 10}, {0, 80, 60, 20}}},
      {"justify space-around",
       // Free 200: 100 per item, half of it at each end.
       [](Builder& b, auto& w) {
         // Each item has 50 on each side, so the second starts at 50 + 50 + 50 + 50 = 200.
         w = {b.leaf(sized(50, 10)), b.leaf(sized(50, 10))};
         return b.node(with(sized(300, 10), [](Style& s) { s.justify_content = flex::AlignContent::SpaceAround; }), w);
       },
       1000, 1000, {{50, 0, 50, 10}, {200, 0, 50, 10}}},
      {"justify space-evenly, rounded",
       // Free 200 in three gaps of 66.67: edges 66.67, 116.67, 183.33, 233.33.
       [](Builder& b, auto& w) {
         // The rounded edges 67, 117, 183 and 233 keep both widths at 50.
         w = {b.leaf(sized(50, 10)), b.leaf(sized(50, 10))};
         return b.node(with(sized(300, 10), [](Style& s) { s.justify_content = flex::AlignContent::SpaceEvenly; }), w);
       },
       1000, 1000, {{67, 0, 50, 10}, {183, 0, 50, 10}}},
      {"a percent gap",
       [](Builder& b, auto& w) {
         w = {b.leaf(sized(50, 10)), b.leaf(sized(50, 10))};
         // 10 % of the container's 200 width is 20, so the second item starts at 50 + 20 = 70.
         return b.node(with(sized(200, 10), [](Style& s) { s.gap.width = flex::percent(0.1f); }), w);
       },
       1000, 1000, {{0, 0, 50, 10}, {70, 0, 50, 10}}},
      {"a maximum height shrinks the items of an auto-height column",
       // Content 80 capped at 50: -30 split 40:40, each 25 (explicit sizes have no content minimum).
       [](Builder& b, auto& w) {
         // The column's content height 40 + 40 = 80 is capped by the max height 50; both leaves
         // shrink by 15 to 25, and the second starts at 25.
         w = {b.leaf(sized(10, 40)), b.leaf(sized(10, 40))};
         w.push_back(b.node(with({}, [](Style& s) {
                              s.flex_direction = flex::FlexDirection::Column;
                              s.max_size.height = 50;
                            }),
                            {w[0], w[1]}));
         return w.back();
       },
       1000, 1000, {{0, 0, 10, 25}, {0, 25, 10, 25}, {0, 0, 10, 50}}},
      {"aspect ratio gives the height",
       [](Builder& b, auto& w) {
         // A ratio of 2 with width 100 yields height 50.
         w = {b.leaf(with(sized(100, flex::auto_len), [](Style& s) { s.aspect_ratio = 2.0f; }))};
         return b.node(with(sized(300, 300),
                            [](Style& s) {
                              s.flex_direction = flex::FlexDirection::Column;
                              s.align_items = flex::AlignItems::Start;
                            }),
                       w);
       },
       1000, 1000, {{0, 0, 100, 50}}},
      {"block stacks and stretches its children",
       [](Builder& b, auto& w) {
         w = {b.leaf(sized(flex::auto_len, 10)), b.leaf(sized(flex::auto_len, 10))};
         // Display Block stacks the auto-width leaves vertically and stretches each to the 200
         // width; heights of 10 give y 0 and 10.
         return b.node(with(sized(200, flex::auto_len), [](Style& s) { s.display = flex::Display::Block; }), w);
       },
       1000, 1000, {{0, 0, 200, 10}, {0, 10, 200, 10}}},
      {"align-items end counts the margin",
       [](Builder& b, auto& w) {
         w = {b.leaf(with(sized(10, 10), [](Style& s) { s.margin.bottom = 5; }))};
         // FlexEnd puts the margin box at the bottom: y = 50 - 5 - 10 = 35.
         return b.node(with(sized(100, 50), [](Style& s) { s.align_items = flex::AlignItems::FlexEnd; }), w);
       },
       1000, 1000, {{0, 35, 10, 10}}},
      {"an absolute child without insets keeps its static, centred place",
       [](Builder& b, auto& w) {
         // With no insets the absolute item goes where centring puts it: (200 - 20) / 2 = 90 and
         // (100 - 20) / 2 = 40.
         w = {b.leaf(with(sized(20, 20), [](Style& s) { s.position = flex::Position::Absolute; }))};
         return b.node(with(sized(200, 100),
                            [](Style& s) {
                              s.justify_content = flex::AlignContent::Center;
                              s.align_items = flex::AlignItems::Center;
                            }),
                       w);
       },
       1000, 1000, {{90, 40, 20, 20}}},
      {"a minimum width holds an auto-sized container open",
       [](Builder& b, auto& w) {
         w = {b.leaf(sized(30, 10))};
         // The auto-width container's content is 30 wide, but min width 100 holds it at 100; its
         // height follows the child's 10.
         w.push_back(b.node(with({}, [](Style& s) { s.min_size.width = 100; }), {w[0]}));
         return w.back();
       },
       1000, 1000, {{0, 0, 30, 10}, {0, 0, 100, 10}}},
      {"grow with flex-basis 0 keeps a text's words whole",
       // Equal shares of 100 would give 50 each, but "aaaaaaa" needs 70: it is frozen at 70.
       [](Builder& b, auto& w) {
         // With basis 0 all 100 is free; 'b' has min-content 10 and takes the 30 left once the
         // first text is frozen.
         const Style grow = with({}, [](Style& s) {
           s.flex_grow = 1;
           s.flex_basis = 0;
         });
         w = {b.text_leaf("aaaaaaa", grow), b.text_leaf("b", grow)};
         return b.node(sized(100, 20), w);
       },
       1000, 1000, {{0, 0, 70, 20}, {70, 0, 30, 20}}},
  };
  run_cases(cases);
}

TEST(FlexLayout, RootSizes) {
  struct RootCase {
    Style style;
    Layout expected;
  };
  // Roots are laid out in 300 x 200 with no measure function: the empty style gives 0 x 0,
  // percentages resolve against the available size (150 x 200), a margin offsets the root, and
  // padding alone sizes it.
  const std::vector<RootCase> cases = {
      {{}, {0, 0, 0, 0}},
      {sized(50, 40), {0, 0, 50, 40}},
      {sized(flex::percent(0.5f), flex::percent(1.0f)), {0, 0, 150, 200}},
      {with(sized(10, 10), [](Style& s) { s.margin = {3, 0, 4, 0}; }), {3, 4, 10, 10}},
      {with({}, [](Style& s) { s.padding = {1, 2, 3, 4}; }), {0, 0, 3, 7}},
  };
  // Edge values go left, right, top, bottom: margin {3, 0, 4, 0} moves the root to (3, 4), and
  // padding {1, 2, 3, 4} gives 1 + 2 = 3 wide and 3 + 4 = 7 tall.
  for (const auto& c : cases) {
    flex::Tree t;
    const NodeId r = *t.new_leaf(c.style);
    ASSERT_TRUE(t.compute_layout(r, definite(300, 200)).has_value());
    EXPECT_EQ(t.layout(r), c.expected);
  }
}

TEST(FlexLayout, RoundingKeepsNeighboursAdjacent) {
  // Three equal thirds of 100: edges 0, 33.33, 66.67, 100 round to 0, 33, 67, 100.
  Builder b;
  Style g;
  g.flex_grow = 1;
  // Each leaf grows to 100 / 3 = 33.33.
  std::vector<NodeId> kids = {b.leaf(g), b.leaf(g), b.leaf(g)};
  const NodeId root = b.node(sized(100, 10), kids);
  b.compute(root, 100, 10);
  EXPECT_EQ(b.tree.layout(kids[0]), (Layout{0, 0, 33, 10}));
  // The middle width is 67 - 33 = 34, a difference of rounded edges, so the three widths still add
  // up to 100.
  EXPECT_EQ(b.tree.layout(kids[1]), (Layout{33, 0, 34, 10}));
  EXPECT_EQ(b.tree.layout(kids[2]), (Layout{67, 0, 33, 10}));
  // unrounded_layout keeps the fractional position while rounding is on.
  EXPECT_NEAR(b.tree.unrounded_layout(kids[1]).x, 33.333f, 0.01f);
  // With rounding off, layout() returns the unrounded box, so the same query yields 33.333 without
  // another computation.
  b.tree.set_rounding(false);
  EXPECT_NEAR(b.tree.layout(kids[1]).width, 33.333f, 0.01f);
}

TEST(FlexLayout, MeasureSeesContentBoxAndSpaceKinds) {
  Builder b;
  // The text leaf gets 10 + 10 horizontal padding; the column stretches it to 100.
  const NodeId t = b.text_leaf("aa bb", with({}, [](Style& s) { s.padding = {10, 10, 0, 0}; }));
  const NodeId root = b.node(with(sized(100, flex::auto_len), [](Style& s) {
                               s.flex_direction = flex::FlexDirection::Column;
                             }),
                             {t});
  b.compute(root, 500, 500);
  bool saw_known_80 = false;
  // Any measure call with a known width must receive the content box width, not the border box
  // width.
  for (const auto& [known, avail] : b.text.calls) {
    if (known.width) {
      EXPECT_EQ(*known.width, 80.0f);  // 100 minus the padding
      saw_known_80 = true;
    }
  }
  EXPECT_TRUE(saw_known_80);
  // One line, since 'aa bb' is 50 wide and fits in 80; 20 tall with no vertical padding.
  EXPECT_EQ(b.tree.layout(t), (Layout{0, 0, 100, 20}));

  // In a row the engine asks for the max-content width of the text, and for its min-content
  // width once the row is too narrow for it: "aa bb" (50) shrinks to 30 and wraps.
  Builder r;
  const NodeId t2 = r.text_leaf("aa bb");
  // The root is 30 x 30 inside a 300 x 30 available space.
  r.compute(r.node(sized(30, 30), {t2}), 300, 30);
  bool max_seen = false, min_seen = false;
  for (const auto& [known, avail] : r.text.calls) {
    // Content-size requests are told apart by having no known width and by the kind of available
    // width.
    if (!known.width && avail.width.kind == AvailableSpace::Kind::MaxContent) max_seen = true;
    if (!known.width && avail.width.kind == AvailableSpace::Kind::MinContent) min_seen = true;
  }
  EXPECT_TRUE(max_seen);
  EXPECT_TRUE(min_seen);
  // At 30 wide the text wraps to two lines, while its box is 30 tall, the row's height.
  EXPECT_EQ(r.tree.layout(t2), (Layout{0, 0, 30, 30}));
}

TEST(FlexTree, ErrorsAndIds) {
  flex::Tree t;
  const NodeId a = *t.new_leaf({});
  const NodeId p = *t.new_node({}, std::vector<NodeId>{a});
  EXPECT_EQ(*t.parent(a), p);
  EXPECT_EQ(t.children(p).size(), 1u);

  // a already has parent p, so a second parent is refused, and the checks run before any change to
  // the tree.
  auto again = t.new_node({}, std::vector<NodeId>{a});
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().kind, flex::Error::Kind::ChildHasParent);
  // a is the first node, index 0, and text() prints only the index.
  EXPECT_EQ(again.error().text(), "node 0 already has a parent");

  const NodeId b = *t.new_leaf({});
  // Listing b twice trips the duplicate check and reports ChildHasParent even though b has no
  // parent yet.
  auto twice = t.new_node({}, std::vector<NodeId>{b, b});
  ASSERT_FALSE(twice.has_value());
  EXPECT_EQ(twice.error().kind, flex::Error::Kind::ChildHasParent);

  // 12345 carries generation 0 in its upper bits but indexes past the three nodes that exist.
  auto unknown = t.new_node({}, std::vector<NodeId>{NodeId{12345}});
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().kind, flex::Error::Kind::UnknownNode);

  // clear() empties the nodes and bumps the generation.
  t.clear();
  EXPECT_FALSE(t.contains(a));
  // p's old generation makes compute_layout return an error value.
  EXPECT_FALSE(t.compute_layout(p, definite(10, 10)).has_value());
  const NodeId fresh = *t.new_leaf({});
  // fresh reuses index 0 but carries the new generation, so its id differs from a.
  EXPECT_NE(fresh, a);  // same slot, new generation
  EXPECT_TRUE(t.contains(fresh));
  // set_style rejects the stale id through contains() and reports UnknownNode.
  EXPECT_FALSE(t.set_style(a, {}).has_value());
}

TEST(FlexTree, CleanNodesAreServedFromCache) {
  // A column of rows of text; changing one text and marking its leaf dirty recomputes only the
  // path to the root, and the result equals a fresh computation.
  Builder b;
  std::vector<NodeId> rows, texts;
  // 20 rows of 5 text leaves, stored in row-major order so texts[r * 5 + c] is row r, column c.
  for (int r = 0; r < 20; ++r) {
    std::vector<NodeId> cells;
    for (int c = 0; c < 5; ++c) {
      cells.push_back(b.text_leaf("word " + std::to_string(r * 5 + c)));
      texts.push_back(cells.back());
    }
    rows.push_back(b.node({}, cells));
  }
  // The rows have empty styles and sit in a 400-wide column of auto height.
  const NodeId root = b.node(with(sized(400, flex::auto_len), [](Style& s) {
                               s.flex_direction = flex::FlexDirection::Column;
                             }),
                             rows);
  b.compute(root, 400, 10000);
  // The counters reflect the latest computation, as the zero expectations after the second pass
  // show.
  const auto first = b.tree.stats();
  EXPECT_GT(first.measured, 0u);

  // Nothing is dirty, so the second pass computes and measures nothing.
  b.compute(root, 400, 10000);
  EXPECT_EQ(b.tree.stats().computed, 0u);
  EXPECT_EQ(b.tree.stats().measured, 0u);

  // texts[42] is row 8, column 2; the new string is invisible to the tree until mark_dirty.
  b.text.texts[texts[42]] = "a much longer word here";
  ASSERT_TRUE(b.tree.mark_dirty(texts[42]).has_value());
  // Dirtiness goes up to the root but not sideways: the neighbouring texts[41] stays clean.
  EXPECT_TRUE(b.tree.dirty(root));
  EXPECT_FALSE(b.tree.dirty(texts[41]));
  b.compute(root, 400, 10000);
  // The recomputation must cost less than a fifth of the first, both in computed nodes and in
  // measure calls.
  EXPECT_LT(b.tree.stats().computed * 5, first.computed);
  EXPECT_LT(b.tree.stats().measured * 5, first.measured);

  // The same tree built fresh with the new text lays out identically.
  Builder fresh;
  std::vector<NodeId> frows, ftexts;
  for (int r = 0; r < 20; ++r) {
    std::vector<NodeId> cells;
    for (int c = 0; c < 5; ++c) {
      // The fresh tree takes each text's current string, including the changed one.
      cells.push_back(fresh.text_leaf(b.text.texts[texts[static_cast<std::size_t>(r * 5 + c)]]));
      ftexts.push_back(cells.back());
    }
    frows.push_back(fresh.node({}, cells));
  }
  // Reusing the root's style keeps the column direction and the 400 width identical.
  const NodeId froot = fresh.node(b.tree.style(root), frows);
  fresh.compute(froot, 400, 10000);
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(b.tree.layout(texts[i]), fresh.tree.layout(ftexts[i]));
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(b.tree.layout(rows[i]), fresh.tree.layout(frows[i]));
}

// Incremental layout against a fresh one: random trees get random style and text changes, and
// after each, the cached re-layout must equal laying out the same tree from scratch.
TEST(FlexTree, IncrementalLayoutAgreesWithFreshLayout) {
  struct Model {
    std::vector<Style> styles;
    std::vector<std::string> texts;  // empty: not a text
    std::vector<std::vector<std::size_t>> children;
  };
  // A fixed seed makes every run build the same trees and apply the same changes.
  std::mt19937 rng(20261214);
  // pick(n) yields a value from 0 to n - 1.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto length = [&]() -> flex::Length {
    // Half the time auto; otherwise 10 to 129 px, or 10 % to 90 %.
    switch (pick(4)) {
      case 0: return flex::Length(static_cast<float>(10 + pick(120)));
      case 1: return flex::percent(0.1f * static_cast<float>(1 + pick(9)));
      default: return flex::auto_len;
    }
  };
  auto random_style = [&](bool leaf) {
    Style s;
    s.flex_direction = pick(2) ? flex::FlexDirection::Row : flex::FlexDirection::Column;
    if (pick(4) == 0) s.flex_wrap = flex::FlexWrap::Wrap;
    // grow is 1 with chance 1/3 and shrink is 1 with chance 3/4, otherwise 0.
    s.flex_grow = static_cast<float>(pick(3) == 0);
    s.flex_shrink = static_cast<float>(pick(4) != 0);
    s.size = {length(), length()};
    if (pick(5) == 0) s.min_size.width = static_cast<float>(pick(60));
    if (pick(5) == 0) s.max_size.height = static_cast<float>(20 + pick(100));
    // Padding of 0, 3 or 6 on all four sides.
    const float pad = static_cast<float>(pick(3) * 3);
    s.padding = {pad, pad, pad, pad};
    if (pick(6) == 0) s.margin.left = flex::auto_len;
    if (pick(3) == 0) s.align_items = static_cast<flex::AlignItems>(pick(7));
    if (pick(3) == 0) s.justify_content = static_cast<flex::AlignContent>(pick(9));
    if (pick(10) == 0) {
      s.position = flex::Position::Absolute;
      s.inset.left = static_cast<float>(pick(30));
      if (pick(2)) s.inset.bottom = flex::percent(0.2f);
    }
    // About one style in 15 hides its node, so hiding subtrees and showing them again gets
    // exercised.
    if (pick(15) == 0) s.display = flex::Display::None;
    s.gap = {flex::px(static_cast<float>(pick(3) * 2)), flex::px(static_cast<float>(pick(3) * 2))};
    (void)leaf;
    return s;
  };
  auto random_text = [&] {
    std::string t;
    const int words = 1 + pick(5);
    // Each word is 1 to 8 'x' characters followed by a blank; the trailing blank adds no word in
    // FakeText::words.
    for (int i = 0; i < words; ++i) t += std::string(static_cast<std::size_t>(1 + pick(8)), 'x') + " ";
    return t;
  };
  auto build = [](const Model& m, Builder& b, std::vector<NodeId>& ids) {
    // ids maps each model index to its NodeId in this builder's tree.
    ids.assign(m.styles.size(), 0);
    // Children always have larger indices than their parent: build from the back.
    for (std::size_t i = m.styles.size(); i-- > 0;) {
      std::vector<NodeId> kids;
      for (std::size_t c : m.children[i]) kids.push_back(ids[c]);
      // A model node with no children becomes a leaf, and only leaves get their text attached.
      ids[i] = kids.empty() ? b.leaf(m.styles[i]) : b.node(m.styles[i], kids);
      if (kids.empty() && !m.texts[i].empty()) b.text.texts[ids[i]] = m.texts[i];
    }
  };
  for (int trial = 0; trial < 30; ++trial) {
    SCOPED_TRACE(trial);
    Model m;
    // A random tree in pre-order: node 0 is the root.
    std::vector<std::pair<std::size_t, int>> stack = {{0, 0}};
    m.styles.push_back(random_style(false));
    m.texts.emplace_back();
    m.children.emplace_back();
    while (!stack.empty()) {
      auto [parent, depth] = stack.back();
      stack.pop_back();
      // Nodes above depth 3 get 1 to 4 children; nodes at depth 3 are leaves.
      const int kids = depth < 3 ? 1 + pick(4) : 0;
      for (int k = 0; k < kids; ++k) {
        const std::size_t i = m.styles.size();
        m.styles.push_back(random_style(depth == 2));
        // Children of depth-2 nodes, the depth-3 leaves, always get text; other nodes get it with
        // chance 1/3.
        m.texts.push_back(depth == 2 || pick(3) == 0 ? random_text() : std::string());
        m.children.emplace_back();
        m.children[parent].push_back(i);
        stack.push_back({i, depth + 1});
      }
    }
    // A node that received children drops any text it drew, so texts[i] is non-empty only for
    // leaves.
    for (std::size_t i = 0; i < m.styles.size(); ++i)
      if (!m.children[i].empty()) m.texts[i].clear();
    Builder live;
    std::vector<NodeId> live_ids;
    build(m, live, live_ids);
    live.compute(live_ids[0], 500, 400);
    for (int change = 0; change < 6; ++change) {
      // Six changes to random nodes, each followed by an incremental layout of the live tree and a
      // fresh layout for comparison.
      const std::size_t i = static_cast<std::size_t>(pick(static_cast<int>(m.styles.size())));
      // A text leaf gets new text half the time and is marked dirty; every other pick gets a new
      // random style through set_style.
      if (!m.texts[i].empty() && pick(2)) {
        m.texts[i] = random_text();
        live.text.texts[live_ids[i]] = m.texts[i];
        ASSERT_TRUE(live.tree.mark_dirty(live_ids[i]).has_value());
      } else {
        m.styles[i] = random_style(m.children[i].empty());
        ASSERT_TRUE(live.tree.set_style(live_ids[i], m.styles[i]).has_value());
      }
      live.compute(live_ids[0], 500, 400);
      Builder fresh;
      std::vector<NodeId> fresh_ids;
      build(m, fresh, fresh_ids);
      fresh.compute(fresh_ids[0], 500, 400);
      for (std::size_t k = 0; k < m.styles.size(); ++k) {
        // Both rounded and unrounded boxes must match for every node, including hidden ones.
        ASSERT_EQ(live.tree.layout(live_ids[k]), fresh.tree.layout(fresh_ids[k])) << "node " << k << " change " << change;
        ASSERT_EQ(live.tree.unrounded_layout(live_ids[k]), fresh.tree.unrounded_layout(fresh_ids[k]));
      }
    }
  }
}

TEST(FlexTree, StyleChangeAndHiddenSubtreeRecompute) {
  Builder b;
  const NodeId inner = b.leaf(sized(20, 20));
  // mid has an empty style, so it takes inner's 20 width and other follows at x 20.
  const NodeId mid = b.node({}, {inner});
  const NodeId other = b.leaf(sized(30, 10));
  const NodeId root = b.node(sized(200, 50), {mid, other});
  b.compute(root, 200, 50);
  EXPECT_EQ(b.tree.layout(other), (Layout{20, 0, 30, 10}));

  // set_style dirties inner and its ancestors; mid widens to 40 and other moves to 40.
  ASSERT_TRUE(b.tree.set_style(inner, sized(40, 20)).has_value());
  b.compute(root, 200, 50);
  EXPECT_EQ(b.tree.layout(other), (Layout{40, 0, 30, 10}));

  // Hiding and showing a subtree again restores the boxes of all its descendants, including
  // those under a clean node whose cached layout was not recomputed.
  const NodeId deep = b.leaf(sized(5, 5));
  // Padding {3, 0, 2, 0} means left 3 and top 2, so deep sits at (3, 2).
  const NodeId clean = b.node(with({}, [](Style& s) { s.padding = {3, 0, 2, 0}; }), {deep});
  const NodeId shown = b.node({}, {clean});
  const NodeId root2 = b.node(sized(200, 50), {shown});
  b.compute(root2, 200, 50);
  EXPECT_EQ(b.tree.layout(deep), (Layout{3, 2, 5, 5}));
  // Hiding shown marks only it and root2 dirty; clean and deep below it stay clean.
  ASSERT_TRUE(b.tree.set_style(shown, with({}, [](Style& s) { s.display = flex::Display::None; })).has_value());
  b.compute(root2, 200, 50);
  // Every descendant of a hidden node reads as an empty Layout, clean included, though it was not
  // marked dirty.
  EXPECT_EQ(b.tree.layout(clean), (Layout{}));
  EXPECT_EQ(b.tree.layout(deep), (Layout{}));
  // With the default style back, clean is 3 + 5 = 8 wide, stretched to the row's 50, and deep
  // returns to (3, 2).
  ASSERT_TRUE(b.tree.set_style(shown, {}).has_value());
  b.compute(root2, 200, 50);
  EXPECT_EQ(b.tree.layout(clean), (Layout{0, 0, 8, 50}));
  EXPECT_EQ(b.tree.layout(deep), (Layout{3, 2, 5, 5}));
}

TEST(FlexStyle, GridFieldsAreStoredAndCompared) {
  Style a, b;
  EXPECT_EQ(a, b);
  // A default Style has no grid data allocated.
  EXPECT_FALSE(a.grid.allocated());
  // edit() gives write access, and the added column makes the two styles unequal.
  b.grid.edit().template_columns.push_back({});
  EXPECT_NE(a, b);
  // A copy keeps the grid contents and compares equal.
  Style c = b;
  EXPECT_EQ(c, b);
  EXPECT_EQ(c.grid->template_columns.size(), 1u);
  // flex_shrink defaults to 1, the value fila_de_lista keeps for the boxes when fijas is false.
  EXPECT_EQ(a.flex_shrink, 1.0f);
}

}  // namespace
