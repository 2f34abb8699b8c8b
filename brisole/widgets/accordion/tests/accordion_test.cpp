/*
 * Tests the accordion widget through the compositor test kit. `kToggle` turns a header index into
 * a `Toggle` message, so a click can be traced back to its section. `Body` is a body producer that
 * reports through a shared `Probe` how often it was called and whether it was destroyed without
 * being called, which shows that closed sections never build their bodies. `three` supplies a
 * standard three-section list. The cases cover an empty accordion, open-list filtering, header
 * layout with every optional part, disabled sections, and tables for `alternar` and `todas`.
 */
#include "brisole_widget_accordion/accordion.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "brisole_compositor/testkit.h"

namespace bc = brisole_compositor;
namespace tk = brisole_compositor::testkit;
using namespace brisole_widget_accordion;

namespace {

// The message a header click sends in these tests; it records which section was clicked.
struct Toggle {
  std::size_t index = 0;
};

// Shared by every test, so any message found on a header must name that header's own index.
const ToggleFn kToggle = [](std::size_t i) -> bc::Msg { return Toggle{i}; };

// Counts calls of the body producer and notices when it is destroyed uncalled.
struct Probe {
  // How many times any body producer sharing this probe was called.
  int calls = 0;
  // How many producers were destroyed without ever being called, counting only the last owner
  // after moves.
  int dropped_uncalled = 0;
};

// A move-only callable, so it can live in the section's `std::move_only_function` while still
// being traced.
struct Body {
  std::shared_ptr<Probe> probe;
  std::string text;
  bool called = false;
  bool moved_from = false;
  Body(std::shared_ptr<Probe> p, std::string t) : probe(std::move(p)), text(std::move(t)) {}
  // The source is flagged as moved-from so its destructor does not count a drop. The new owner
  // inherits `called`, so a body that has already been called is never counted as dropped.
  Body(Body&& o) noexcept : probe(o.probe), text(std::move(o.text)), called(o.called) { o.moved_from = true; }
  // As the producer is moved into `Seccion` and then into the spec, only the final live copy
  // decides whether a drop is counted.
  ~Body() {
    if (!moved_from && !called) ++probe->dropped_uncalled;
  }
  // Returns a text view of its string so the built body can be found by its text.
  bc::View operator()() {
    called = true;
    ++probe->calls;
    return bc::View::new_().text(text, 12, {1, 1, 1, 1});
  }
};

// Each body's text is "cuerpo " followed by the section title, which lets a test tell which body
// was built.
std::vector<Seccion> three(const std::shared_ptr<Probe>& probe) {
  std::vector<Seccion> out;
  for (const char* t : {"Capas", "Historial", "Ajustes"})
    out.push_back(Seccion::new_(t, Body(probe, std::string("cuerpo ") + t)));
  return out;
}

}  // namespace

TEST(Accordion, NoSectionsGiveAnEmptyColumn) {
  // With no sections and an empty open list, the column should have no children.
  bc::View v = accordion_view(AccordionSpec{{}, {}, {}, kToggle});
  EXPECT_TRUE(v.children().empty());
  EXPECT_EQ(v.style().flex_direction, bc::FlexDirection::Column);
}

TEST(Accordion, OnlyOpenBodiesAreBuilt) {
  auto probe = std::make_shared<Probe>();
  // Section 1 is named twice and 9 names no section; only section 1 should open.
  const std::array<std::size_t, 3> open = {1, 1, 9};  // a duplicate and an index naming nothing
  bc::View v = accordion_view(AccordionSpec{three(probe), open, {}, kToggle});
  // One call despite the duplicate index; the two closed bodies (0 and 2) are dropped without
  // being called.
  EXPECT_EQ(probe->calls, 1);
  EXPECT_EQ(probe->dropped_uncalled, 2);
  ASSERT_EQ(v.children().size(), 4u);  // header 0, header 1, body 1, header 2
  // The column's vertical gap between rows is 2.
  EXPECT_EQ(v.style().gap.height, bc::LengthPercent(2.0f));
  EXPECT_EQ(tk::label_of(v.children()[0]), "Capas");
  EXPECT_EQ(tk::label_of(v.children()[1]), "Historial");
  EXPECT_EQ(tk::all_text(v.children()[2]), "cuerpo Historial");
  // The body row uses the default palette's body colour.
  EXPECT_EQ(v.children()[2].background(), AccordionPalette{}.body_bg);
  EXPECT_EQ(tk::label_of(v.children()[3]), "Ajustes");
  // Each header reports its own expanded state: true for the open section 1, false for the closed
  // section 0.
  EXPECT_EQ(v.children()[1].semantics()->expanded, true);
  EXPECT_EQ(v.children()[0].semantics()->expanded, false);
  // The first child of each header is its mark: ▸ for closed, ▾ for open.
  EXPECT_EQ(tk::text_of(v.children()[0].children()[0]), "▸");
  EXPECT_EQ(tk::text_of(v.children()[1].children()[0]), "▾");
  // A click on a header, or on its title, sends the toggle for that index.
  for (auto [title, index] : std::vector<std::pair<const char*, std::size_t>>{{"Capas", 0}, {"Ajustes", 2}}) {
    SCOPED_TRACE(title);
    // `click_text` finds the title text and clicks there; the header's message is expected.
    const bc::OptMsg m = tk::click_text(v, title);
    ASSERT_NE(tk::as<Toggle>(m), nullptr);
    EXPECT_EQ(tk::as<Toggle>(m)->index, index);
  }
}

TEST(Accordion, SummaryBadgeTrailingAndIcon) {
  // The same section is built once closed and once open, because the summary's presence depends on
  // that.
  for (bool open : {false, true}) {
    SCOPED_TRACE(open ? "open" : "closed");
    std::vector<Seccion> list;
    // The title is far longer than a header can show, which exercises the one-line ellipsis and
    // the zero minimum width.
    Seccion s = Seccion::new_("Un título muy largo que no cabe en la cabecera de la sección",
                              [] { return bc::View::new_(); });
    s.summary = "3 capas";
    s.badge = "nuevo";
    s.icon = bc::View::new_().tooltip("icono");
    s.trailing = bc::View::new_().tooltip("extra");
    s.tooltip = "Ayuda";
    list.push_back(std::move(s));
    const std::array<std::size_t, 1> open_list = {0};
    bc::View v = accordion_view(
        AccordionSpec{std::move(list), open ? std::span<const std::size_t>(open_list) : std::span<const std::size_t>{},
                      {}, kToggle});
    const bc::View& h = v.children()[0];
    EXPECT_EQ(tk::tooltip_of(h), "Ayuda");
    // mark, icon box, title, badge, [summary], trailing
    ASSERT_EQ(h.children().size(), open ? 5u : 6u);
    EXPECT_NE(tk::find_by_tooltip(h.children()[1], "icono"), nullptr);
    // The icon sits in its 18-wide box, not at its own size.
    EXPECT_EQ(h.children()[1].style().size.width, bc::Length(18.0f));
    const bc::View& title = h.children()[2];
    EXPECT_TRUE(title.text()->ellipsis);
    EXPECT_EQ(title.text()->max_lines, 1u);
    EXPECT_EQ(title.style().flex_grow, 1.0f);
    // A minimum width of 0 lets the title shrink below its text width instead of pushing the other
    // children out.
    EXPECT_EQ(title.style().min_size.width, bc::Length(0.0f));
    EXPECT_EQ(tk::text_of(h.children()[3]), "nuevo");
    // The badge does not shrink, so the title is the part that gets cut.
    EXPECT_EQ(h.children()[3].style().flex_shrink, 0.0f);
    EXPECT_EQ(tk::find_by_text(h, "3 capas") != nullptr, !open);
    if (!open) {
      // Only in the closed case does index 4 hold the summary, which is aligned to the end.
      EXPECT_EQ(h.children()[4].text()->align, brisole_text::Alignment::End);
    }
    // Whichever state, the trailing view is the header's last child.
    EXPECT_EQ(tk::tooltip_of(h.children().back()), "extra");
  }
}

TEST(Accordion, DisabledSectionIsDimmedAndCarriesNoMessage) {
  auto probe = std::make_shared<Probe>();
  auto list = three(probe);
  // Section 1 is disabled and nothing is open, so only the headers are built.
  list[1].enabled = false;
  bc::View v = accordion_view(AccordionSpec{std::move(list), {}, {}, kToggle});
  const bc::View& h = v.children()[1];
  const AccordionPalette pal;
  EXPECT_EQ(h.semantics()->disabled, true);
  EXPECT_FALSE(h.hover_background().has_value());
  // A disabled header carries no click message, so clicking its title gives no message at all.
  EXPECT_FALSE(h.on_click().has_value());
  EXPECT_FALSE(tk::click_text(v, "Historial").has_value());
  // With no icon, child 0 is the mark and child 1 is the title; both take the disabled colour.
  EXPECT_EQ(h.children()[0].text()->color, pal.text_disabled);
  EXPECT_EQ(h.children()[1].text()->color, pal.text_disabled);
  // The enabled section 0 next to it keeps its hover colour and normal text colour.
  EXPECT_EQ(v.children()[0].hover_background(), pal.header_hover);
  EXPECT_EQ(v.children()[0].children()[1].text()->color, pal.text);
}

TEST(Accordion, Alternar) {
  struct Case {
    const char* name;
    std::vector<std::size_t> open;
    std::size_t index;
    bool multiple;
    std::vector<std::size_t> result;
  };
  // Each case lists the open list before the click, the clicked index, the mode and the expected
  // list after it.
  const std::vector<Case> cases = {
      {"close the open one", {2}, 2, false, {}},
      {"single opens alone", {0, 3}, 1, false, {1}},
      {"multiple adds sorted", {3, 0}, 1, true, {0, 1, 3}},
      {"multiple removes", {0, 1, 3}, 1, true, {0, 3}},
      {"from nothing", {}, 4, true, {4}},
      {"close one of two", {0, 2}, 2, true, {0}},
      {"unsorted list gains one and is sorted", {2, 0}, 1, true, {0, 1, 2}},
      {"single mode replaces", {0, 2}, 1, false, {1}},
      {"single mode from nothing", {}, 3, false, {3}},
      {"every occurrence closes", {2, 0, 2}, 2, true, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(alternar(c.open, c.index, c.multiple), c.result);
  }
}

TEST(Accordion, Todas) {
  // No sections gives an empty list in both modes; otherwise single mode opens only the first
  // section and multiple mode opens all.
  EXPECT_TRUE(todas(0, true).empty());
  EXPECT_TRUE(todas(0, false).empty());
  EXPECT_EQ(todas(3, false), (std::vector<std::size_t>{0}));
  EXPECT_EQ(todas(3, true), (std::vector<std::size_t>{0, 1, 2}));
}
