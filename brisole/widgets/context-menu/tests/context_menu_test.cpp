/*
 * Tests the context menu builders through the testkit. It covers panel placement and height
 * arithmetic, the opening slide and fade, and the backdrop, panel box and header. It also covers
 * row contents, colours and picks, indicator glyphs, submenu placement with its pick and hover
 * routing, the placeholder pick's fatal exit and with_shortcut. Specs come from make_spec with a
 * 1180 × 720 window unless a case overrides it. The palette gives each role a distinct colour, so
 * each colour assertion shows which role a node took.
 */
#include "brisole_widget_context_menu/context_menu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "brisole_compositor/testkit.h"

namespace bc = brisole_compositor;
namespace tk = brisole_compositor::testkit;
using namespace brisole_widget_context_menu;

namespace {

// Builds extras with progress t and an optional submenu index, submenu pick and hover callback;
// the defaults leave the submenu closed.
ContextMenuExtras extras(float t, std::optional<std::size_t> open = {}, std::optional<PickSubFn> sub = {},
                         std::optional<HoverFn> hover = {}) {
  ContextMenuExtras e;
  e.open_submenu = open;
  e.on_pick_sub = std::move(sub);
  e.on_hover = std::move(hover);
  e.progress = t;
  return e;
}

struct Close {};
struct Pick {
  std::size_t row = 0;
};
struct PickSub {
  std::size_t parent = 0, row = 0;
};
struct Hover {
  bool has_sub = false;
  std::size_t row = 0;
};

// Each role differs in its red channel, 1 to 12, so an equality check tells which role a colour
// came from.
ContextMenuPalette palette() {
  ContextMenuPalette p;
  p.row_hover = bc::Color::rgba8(1, 0, 0);
  p.row_highlight = bc::Color::rgba8(2, 0, 0);
  p.text = bc::Color::rgba8(3, 0, 0);
  p.text_highlight = bc::Color::rgba8(4, 0, 0);
  p.shortcut = bc::Color::rgba8(5, 0, 0);
  p.disabled = bc::Color::rgba8(6, 0, 0);
  p.danger = bc::Color::rgba8(7, 0, 0);
  p.title = bc::Color::rgba8(8, 0, 0);
  p.indicator = bc::Color::rgba8(9, 0, 0);
  p.accent = bc::Color::rgba8(10, 0, 0);
  p.panel = bc::Color::rgba8(11, 0, 0);
  p.separator = bc::Color::rgba8(12, 0, 0);
  p.backdrop = bc::Color::rgba8(0, 0, 0, 64);
  p.panel_style = {bc::Color::rgba8(22, 26, 36), bc::Color::rgba8(110, 140, 220), 10.0, 0.0f, 0.03f};
  p.radius = 10.0;
  return p;
}

ContextMenuItem row(std::string label, const char* shortcut = nullptr) {
  ContextMenuItem it;
  it.label = std::move(label);
  if (shortcut) it.shortcut = shortcut;
  return it;
}
// Separators are also marked disabled here; item_view returns the separator node before it reads
// enabled, so this does not change the node.
ContextMenuItem sep() {
  ContextMenuItem it;
  it.separator = true;
  it.enabled = false;
  return it;
}

// The text edit menu's shape: seven entries and two separators.
std::vector<ContextMenuItem> edit_like() {
  // Seven 32-high rows and two 11-high separators sum to 246, the base of every edit-menu height
  // asserted below.
  return {row("Deshacer", "Ctrl+Z"), row("Rehacer", "Ctrl+Y"), sep(), row("Cortar", "Ctrl+X"),
          row("Copiar", "Ctrl+C"), row("Pegar", "Ctrl+V"), row("Eliminar", "Supr"), sep(),
          row("Seleccionar todo", "Ctrl+A")};
}

ContextMenuSpec make_spec(std::vector<ContextMenuItem> items, std::optional<std::string> title, float x, float y,
                          float w = 1180, float h = 720) {
  // Highlight −1 highlights nothing. Closing sends Close, and a pick sends Pick carrying the row
  // index.
  return ContextMenuSpec{std::move(items),
                         std::move(title),
                         Close{},
                         [](std::size_t i) -> bc::Msg { return Pick{i}; },
                         x,
                         y,
                         w,
                         h,
                         -1,
                         palette()};
}

// Reads the raw number of a length; the tests use it on pixel insets.
float pixels(const bc::Length& l) { return l.value; }

const bc::View& main_panel(const bc::View& root) { return root.children().at(0); }
// The root's first child is the main panel, whose single child is the inner column holding the
// rows.
const std::vector<bc::View>& rows_of(const bc::View& panel) { return panel.children().at(0).children(); }

// The row node whose accessible label is `label`.
const bc::View& row_by_label(const bc::View& root, std::string_view label) {
  // A missing label fails the test through EXPECT_NE.
  const bc::View* v = tk::find_by_label(root, label);
  EXPECT_NE(v, nullptr) << label;
  return *v;
}

}  // namespace

TEST(ContextMenu, PanelPlacementAndHeight) {
  struct Case {
    const char* name;
    std::vector<ContextMenuItem> items;
    bool titled;
    float x, y, w, h;
    PanelPlace at;
  };
  std::vector<ContextMenuItem> tall(30, row("x"));
  // The titled edit menu is 286 high, so at (1100, 700) x clamps to 1180 − 256 = 924 and y to 720
  // − 286 − 4 = 430. Thirty rows want 30 × 32 + 14 = 974 and are capped at 720 − 8 = 712, which
  // leaves only the 4-pixel top margin. A 200-wide window gives a negative far limit, so x falls
  // back to 4.
  const std::vector<Case> cases = {
      {"edit menu near the bottom right", edit_like(), true, 1100, 700, 1180, 720, {924, 430, 286}},
      {"edit menu at the origin", edit_like(), true, 0, 0, 1180, 720, {4, 4, 286}},
      {"untitled", edit_like(), false, 0, 0, 1180, 720, {4, 4, 260}},
      {"taller than the window", tall, false, 50, 300, 1180, 720, {50, 4, 712}},
      {"window narrower than the panel: left margin wins", edit_like(), false, 100, 10, 200, 720, {4, 10, 260}},
      {"negative anchor", edit_like(), true, -40, -3, 1180, 720, {4, 4, 286}},
      {"no window height: the unclamped sum", edit_like(), true, 10, 10, 1180, NAN, {10, 10, 286}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ContextMenuSpec s = make_spec(c.items, c.titled ? std::optional<std::string>("Edición") : std::nullopt,
                                        c.x, c.y, c.w, c.h);
    const PanelPlace p = main_panel_place(s);
    EXPECT_EQ(p.x, c.at.x);
    EXPECT_EQ(p.y, c.at.y);
    EXPECT_EQ(p.height, c.at.height);
  }
}

TEST(ContextMenu, OpeningProgressSlidesAndFades) {
  struct Case {
    float t, opacity, top;
  };
  // Progress clamps to 0..1, so 1.5 acts as 1 and −2 as 0. The top is 100 plus the 8 × (1 − t)
  // slide, while left stays at the anchor.
  for (const Case& c : std::vector<Case>{{0.0f, 0.0f, 108}, {0.5f, 0.5f, 104}, {1.0f, 1.0f, 100}, {1.5f, 1.0f, 100},
                                          {-2.0f, 0.0f, 108}}) {
    SCOPED_TRACE(c.t);
    bc::View v = context_menu_view_ex(make_spec(edit_like(), "Edición", 200, 100), extras(c.t));
    EXPECT_EQ(v.opacity(), c.opacity);
    EXPECT_EQ(pixels(main_panel(v).style().inset.top), c.top);
    EXPECT_EQ(pixels(main_panel(v).style().inset.left), 200.0f);
  }
}

TEST(ContextMenu, BackdropPanelAndHeader) {
  // Default extras mean progress 1, no submenu and no hover callback.
  bc::View v = context_menu_view_ex(make_spec(edit_like(), "Edición", 200, 100), {});
  EXPECT_EQ(v.background(), bc::Color::rgba8(0, 0, 0, 64));
  EXPECT_EQ(v.semantics()->role, bc::semantics::Role::Button);
  EXPECT_EQ(tk::label_of(v), "Cerrar el menú");
  EXPECT_TRUE(tk::as<Close>(tk::click(v)));
  ASSERT_EQ(v.children().size(), 1u);

  const bc::View& panel = main_panel(v);
  EXPECT_EQ(panel.style().position, bc::Position::Absolute);
  EXPECT_EQ(panel.style().size.width, bc::Length(252.0f));
  // 286 = 7 × 32 + 2 × 11 for the items, plus 26 for the header and 14 for rim and padding.
  EXPECT_EQ(panel.style().size.height, bc::Length(286.0f));
  EXPECT_EQ(panel.background(), palette().panel);
  EXPECT_TRUE(panel.clip());
  EXPECT_EQ(panel.rare()->shadow, (bc::Shadow{bc::Color::rgba8(0, 0, 0, 56), 18.0, 0.0, 7.0, -2.0}));
  const bc::View& inner = panel.children().at(0);
  // The panel radius of 10, less one for the rim.
  EXPECT_EQ(inner.radius(), 9.0);
  EXPECT_TRUE(static_cast<bool>(inner.painter()));

  // Header first, then one node per item; the title is upper-cased with full Unicode mapping.
  const auto& rows = rows_of(panel);
  // The header plus nine items.
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(tk::all_text(rows[0]), "EDICIÓN");
  EXPECT_EQ(rows[0].style().padding.left, bc::LengthPercent(41.0f));
  EXPECT_EQ(rows[0].children()[0].text()->color, palette().title);

  // ß maps to two letters under full case mapping, so the header must read STRASSE.
  bc::View sz = context_menu_view_ex(make_spec({row("x")}, "straße", 0, 0), {});
  EXPECT_NE(tk::find_by_text(sz, "STRASSE"), nullptr);
}

TEST(ContextMenu, RowsTextsShortcutsAndPicks) {
  auto items = edit_like();
  items[6].danger = true;
  items[1].enabled = false;
  bc::View v = context_menu_view_ex(make_spec(items, std::nullopt, 10, 10), {});
  const auto& rows = rows_of(main_panel(v));
  ASSERT_EQ(rows.size(), 9u);
  // Separators: 11 high, one line, no role and no handlers; a click reaches the backdrop.
  for (std::size_t i : {2u, 7u}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].style().size.height, bc::Length(11.0f));
    EXPECT_FALSE(rows[i].semantics().has_value());
    ASSERT_EQ(rows[i].children().size(), 1u);
    EXPECT_EQ(rows[i].children()[0].background(), palette().separator);
    EXPECT_EQ(tk::clickable_ancestor(v, rows[i].children()[0]), &v);
  }
  // Texts and shortcuts of every ordinary row; picks carry the row index.
  for (std::size_t i : {0u, 3u, 4u, 5u, 6u, 8u}) {
    SCOPED_TRACE(items[i].label);
    const bc::View& r = rows[i];
    EXPECT_EQ(r.style().size.height, bc::Length(32.0f));
    EXPECT_EQ(r.semantics()->role, bc::semantics::Role::MenuItem);
    EXPECT_EQ(tk::label_of(r), items[i].label);
    ASSERT_EQ(r.children().size(), 4u);
    EXPECT_EQ(tk::text_of(r.children()[3]), *items[i].shortcut);
    EXPECT_EQ(r.hover_background(), palette().row_hover);
    const bc::OptMsg m = tk::click_text(v, items[i].label);
    ASSERT_TRUE(tk::as<Pick>(m));
    EXPECT_EQ(tk::as<Pick>(m)->row, i);
  }
  // The danger row's label takes the danger colour, while its shortcut keeps the plain shortcut
  // colour.
  EXPECT_EQ(rows[6].children()[2].text()->color, palette().danger);
  EXPECT_EQ(rows[6].children()[3].text()->color, palette().shortcut);
  // A disabled row: dimmed, no hover, no pick (the click falls through to the backdrop).
  const bc::View& off = rows[1];
  EXPECT_EQ(off.semantics()->disabled, true);
  EXPECT_FALSE(off.hover_background().has_value());
  // Clicking the disabled row's text yields Close from the backdrop rather than a Pick.
  EXPECT_TRUE(tk::as<Close>(tk::click_text(v, "Rehacer")));
  EXPECT_EQ(off.children()[2].text()->color, palette().disabled);
  EXPECT_EQ(off.children()[3].text()->color, palette().disabled);
}

TEST(ContextMenu, HighlightColours) {
  struct Case {
    const char* name;
    bool enabled, danger;
    std::optional<bool> checked;
    bool highlighted;
    std::optional<bc::Color> background;
    bc::Color bar, label, shortcut, indicator;
  };
  const auto p = palette();
  const bc::Color clear{0, 0, 0, 0};
  // Each case sets enabled, danger, checked and highlighted. It then expects the row background
  // (none unless highlighted and enabled), followed by the bar, label, shortcut and indicator
  // colours. The bar is transparent unless the row is both highlighted and enabled.
  const std::vector<Case> cases = {
      {"plain", true, false, {}, false, {}, clear, p.text, p.shortcut, p.indicator},
      {"highlighted", true, false, {}, true, p.row_highlight, p.accent, p.text_highlight, p.text_highlight, p.accent},
      {"highlighted disabled", false, false, {}, true, {}, clear, p.disabled, p.disabled, p.disabled},
      // A danger row's shortcut keeps the shortcut colour, highlighted or not.
      {"highlighted danger", true, true, {}, true, p.row_highlight, p.accent, p.danger, p.shortcut, p.accent},
      {"checked", true, false, true, false, {}, clear, p.text, p.shortcut, p.accent},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ContextMenuItem it = row("Fila", "Ctrl+F");
    it.enabled = c.enabled;
    it.danger = c.danger;
    it.checked = c.checked;
    // The icon is set in every case, so the indicator is always an icon box: ✗ when checked is
    // absent, ✓ when checked is true.
    it.icon = "✗";
    bc::View r = item_view(0, {}, it, c.highlighted, [](std::size_t i) -> bc::Msg { return Pick{i}; }, std::nullopt, p);
    EXPECT_EQ(r.background(), c.background);
    EXPECT_EQ(r.children()[0].background(), c.bar);
    EXPECT_EQ(r.children()[0].style().size.height, bc::Length(bc::percent(0.55f)));
    EXPECT_EQ(r.children()[2].text()->color, c.label);
    EXPECT_EQ(r.children()[3].text()->color, c.shortcut);
    const bc::View& ind = r.children()[1];
    EXPECT_EQ(ind.style().size.width, bc::Length(24.0f));
    // "✓" and "✗" both name icons: the indicator is a 15 × 15 icon box.
    ASSERT_EQ(ind.children().size(), 1u);
    EXPECT_EQ(ind.children()[0].style().size.width, bc::Length(15.0f));
    EXPECT_TRUE(static_cast<bool>(ind.children()[0].children().at(0).painter()));
  }
  // An out-of-range highlight highlights nothing.
  for (std::ptrdiff_t hl : {-1, 9, 1000}) {
    SCOPED_TRACE(hl);
    ContextMenuSpec s = make_spec(edit_like(), std::nullopt, 0, 0);
    s.highlighted = hl;
    bc::View v = context_menu_view_ex(std::move(s), {});
    EXPECT_EQ(tk::find_if(v, [&](const bc::View& n) { return n.background() == p.row_highlight || n.background() == p.accent; }),
              nullptr);
  }
}

TEST(ContextMenu, IndicatorGlyphs) {
  const auto p = palette();
  auto indicator = [&](ContextMenuItem it) {
    // Takes the indicator node from inside the 24-wide box, the row's second child. dummy_pick
    // only fills the parameter, since nothing is clicked.
    bc::View r = item_view(0, {}, it, false, dummy_pick(), std::nullopt, p);
    return bc::View(std::move(r.children()[1].children().at(0)));
  };
  ContextMenuItem unchecked = row("a");
  unchecked.icon = "✂";
  unchecked.checked = false;
  bc::View empty = indicator(unchecked);
  ASSERT_TRUE(empty.text().has_value());
  EXPECT_EQ(empty.text()->content, "");  // unchecked hides even an icon

  ContextMenuItem plain = row("b");
  plain.icon = "Ω";  // names no icon: drawn as text
  bc::View text = indicator(plain);
  ASSERT_TRUE(text.text().has_value());
  EXPECT_EQ(text.text()->content, "Ω");
  EXPECT_EQ(text.text()->size, 13.0f);
  EXPECT_EQ(text.text()->color, p.indicator);

  ContextMenuItem both = row("c", "Ctrl+K");
  both.submenu = {row("d")};
  // A submenu arrow replaces the shortcut, so the row's texts are the label and ›, joined by |.
  bc::View r = item_view(0, {}, both, false, dummy_pick(), std::nullopt, p);
  EXPECT_EQ(tk::all_text(r, "|"), "c|›");
}

TEST(ContextMenu, SubmenuPlacementPicksAndHover) {
  // The row with the submenu sits below a 32-high row and an 11-high separator, so the submenu's
  // top is 33 + 43 below the titled panel's top. The submenu's two rows make it 2 × 32 + 14 = 78
  // high.
  auto items = std::vector<ContextMenuItem>{row("Uno"), sep(), row("Dos"), row("Tres")};
  items[2].submenu = {row("Sub A"), row("Sub B")};
  const PickSubFn sub = [](std::size_t k, std::size_t j) -> bc::Msg { return PickSub{k, j}; };
  const HoverFn hover = [](bool s, std::size_t i) -> bc::Msg { return Hover{s, i}; };
  struct Case {
    float x, xs;
  };
  // At x = 600 the submenu fits at 600 + 246 = 846. At 700 it would end at 1202, past 1180, so it
  // flips to 700 − 246 = 454.
  for (const Case& c : std::vector<Case>{{600, 846}, {700, 454}}) {
    SCOPED_TRACE(c.x);
    bc::View v = context_menu_view_ex(make_spec(items, "Menú", c.x, 100),
                                      extras(1, 2, sub, hover));
    ASSERT_EQ(v.children().size(), 2u);
    const bc::View& sp = v.children()[1];
    EXPECT_EQ(pixels(sp.style().inset.left), c.xs);
    EXPECT_EQ(pixels(sp.style().inset.top), 100.0f + 33 + 43);
    EXPECT_EQ(sp.style().size.height, bc::Length(78.0f));
    const bc::OptMsg m = tk::click_text(v, "Sub B");
    ASSERT_TRUE(tk::as<PickSub>(m));
    EXPECT_EQ(tk::as<PickSub>(m)->parent, 2u);
    EXPECT_EQ(tk::as<PickSub>(m)->row, 1u);
    // Submenu rows carry no hover message; top-level rows do.
    EXPECT_FALSE(tk::hover_enter(row_by_label(v, "Sub A")).has_value());
    const bc::OptMsg h = tk::hover_enter(row_by_label(v, "Dos"));
    ASSERT_TRUE(tk::as<Hover>(h));
    EXPECT_TRUE(tk::as<Hover>(h)->has_sub);
    EXPECT_EQ(tk::as<Hover>(h)->row, 2u);
    EXPECT_FALSE(tk::as<Hover>(tk::hover_enter(row_by_label(v, "Uno")))->has_sub);
  }
  // No submenu without its pick callback, out of range, or on a row without one.
  for (ContextMenuExtras e : {extras(1, 2), extras(1, 9, sub), extras(1, 0, sub)}) {
    const bc::View v = context_menu_view_ex(make_spec(items, "Menú", 600, 100), std::move(e));
    EXPECT_EQ(v.children().size(), 1u);
  }
}

TEST(ContextMenuDeathTest, DummyPickIsABrokenInvariant) {
  // Calling the placeholder pick must end the process with its fatal message.
  EXPECT_DEATH(dummy_pick()(0), "submenu item usa on_pick_sub, no on_pick");
}

TEST(ContextMenu, WithShortcutReplaces) {
  // with_shortcut works on the temporary row and replaces its earlier shortcut.
  ContextMenuItem it = row("a", "old").with_shortcut("Ctrl+N");
  EXPECT_EQ(it.shortcut, "Ctrl+N");
}
