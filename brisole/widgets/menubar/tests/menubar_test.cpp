/*
 * Tests the menubar widget's row builder, keyboard navigation, command lookup, titles row, overlay
 * and dropdown painter against one four-menu model. The model holds a normal menu with a leading
 * separator, an edit menu with mostly disabled rows, an empty menu and a menu with no enabled
 * rows, so every helper meets its edge cases from the same fixture. Views are checked through
 * their styles and through clicks and hovers simulated by the testkit. Those clicks and hovers
 * return the local Open and Command messages built by spec_of's callbacks.
 */
#include "brisole_widget_menubar/menubar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brisole_compositor/testkit.h"
#include "brisole_text/typesetter.h"
#include "scene/raster.h"

namespace bc = brisole_compositor;
namespace tk = brisole_compositor::testkit;
using namespace brisole_widget_menubar;
using app_bus::AppMenu;
using app_bus::Menu;
using app_bus::MenuItem;

namespace {

// Message from the spec's open callback; an empty index is what clicking the already open title or
// the dropdown backdrop yields.
struct Open {
  std::optional<std::size_t> index;
};
// Message from the spec's command callback, carrying the picked item's id.
struct Command {
  std::string id;
};

// The tests read this palette by position: 2 is the bar, 5 a closed title, 15 the open title, 13
// the dropdown panel, 7 and 8 the highlighted row, and 1 the surface shade the painter test
// measures.
const ThemeColors kDark = {
    Color::rgba8(0x0e, 0x10, 0x16), Color::rgba8(0x16, 0x1a, 0x24), Color::rgba8(0x12, 0x16, 0x1e),
    Color::rgba8(0x10, 0x14, 0x1c), Color::rgba8(0x14, 0x1a, 0x26), Color::rgba8(0x24, 0x2a, 0x38),
    Color::rgba8(0x36, 0x40, 0x56), Color::rgba8(0x3a, 0x4e, 0x80), Color::rgba8(0x24, 0x2c, 0x3c),
    Color::rgba8(0xd6, 0xde, 0xe8), Color::rgba8(0x8c, 0x98, 0xaa), Color::rgba8(0x5f, 0x69, 0x7a),
    Color::rgba8(0xdc, 0x6e, 0x6e), Color::rgba8(0x2e, 0x36, 0x46), Color::rgba8(0x6e, 0x8c, 0xdc),
    Color::rgba8(0x6e, 0x8c, 0xdc)};

// Builds an item with the given enabled and separator_before flags; separator_before adds a
// separator row ahead of the item, except on a menu's first item.
MenuItem item(const char* label, const char* id, bool enabled = true, bool sep = false) {
  MenuItem it(label, id);
  it.enabled = enabled;
  it.separator_before = sep;
  return it;
}

// An edit menu as the editor shows it with no history, no active layer and no selection: 16
// entries, separators before entries 5, 6 and 10 (rows 5, 7 and 12).
Menu editar() {
  // As rows: entries 0-4 are rows 0-4, Aplanar is row 6, entries 6-9 are rows 8-11 and entries
  // 10-15 are rows 13-18. Only rows 6 and 13-16 are enabled, so navigation always lands on 6 or 16
  // at the ends.
  return Menu{"Editar",
              {item("Deshacer", "edit.undo", false), item("Rehacer", "edit.redo", false),
               item("Copiar", "edit.copy", false), item("Pegar", "edit.paste", false),
               item("Borrar", "edit.clear", false), item("Aplanar visibles", "edit.flatten", true, true),
               item("Seleccionar todo", "sel.all", false, true), item("Deseleccionar", "sel.none", false),
               item("Invertir", "sel.invert", false), item("Recortar", "sel.crop", false),
               item("Varita +", "wand.up", true, true), item("Varita -", "wand.down"), item("Varita 0", "wand.zero"),
               item("Varita: contigua/global", "wand.mode"), item("Expandir", "sel.grow", false),
               item("Contraer", "sel.shrink", false)}};
}

// Menu 0 yields rows open, separator, png, quit. Menu 2 has no rows. Menu 3 has three rows, none
// enabled. Index 4 is past the end.
AppMenu model() {
  return AppMenu{}
      .menu(Menu{"Archivo", {}}
                .item(item("Abrir", "file.open", true, true))  // a leading separator is ignored
                .item(item("Exportar PNG", "file.png", true, true))
                .item(item("Salir", "file.quit")))
      .menu(editar())
      .menu(Menu{"Vacío", {}})
      .menu(Menu{"Nada", {item("Uno", "x.one", false), item("Dos", "x.two", false, true)}});
}

// The trailing 30 is the value the tests read back as the bar's height and the dropdown panel's
// top inset.
MenuBarSpec spec_of(const AppMenu& m, std::optional<std::size_t> open) {
  return MenuBarSpec{open,
                     m,
                     kDark,
                     [](std::optional<std::size_t> i) -> bc::Msg { return Open{i}; },
                     [](std::string_view id) -> bc::Msg { return Command{std::string(id)}; },
                     1180,
                     720,
                     30};
}

}  // namespace

TEST(Menubar, DropdownRows) {
  const AppMenu m = model();
  const DropdownRows a = dropdown_items(m.menus[0]);
  ASSERT_EQ(a.items.size(), 4u);
  EXPECT_FALSE(a.items[0].separator);
  EXPECT_TRUE(a.items[1].separator);
  EXPECT_FALSE(a.items[1].enabled);
  EXPECT_EQ(a.items[1].label, "");
  // ids runs parallel to items, with nullopt at the separator row, so a row index picks its
  // command directly.
  EXPECT_EQ(a.ids, (std::vector<std::optional<std::string>>{"file.open", std::nullopt, "file.png", "file.quit"}));

  // A fully filled item shows that each field is carried into its row, while danger, checked and
  // submenu keep their defaults.
  MenuItem full("Guardar", "file.save");
  full.shortcut = "Ctrl+S";
  full.icon = "💾";
  full.enabled = false;
  const DropdownRows b = dropdown_items(Menu{"M", {full}});
  ASSERT_EQ(b.items.size(), 1u);
  const auto& r = b.items[0];
  EXPECT_EQ(r.label, "Guardar");
  EXPECT_EQ(r.shortcut, "Ctrl+S");
  EXPECT_EQ(r.icon, "💾");
  EXPECT_FALSE(r.enabled);
  EXPECT_FALSE(r.danger);
  EXPECT_FALSE(r.checked.has_value());
  EXPECT_TRUE(r.submenu.empty());
  // 16 entries plus 3 separator rows give 19.
  EXPECT_EQ(dropdown_items(m.menus[1]).items.size(), 19u);
}

// menubar_nav takes a menu index, a current row (-1 for none) and a step of ±1. It returns the
// next enabled, non-separator row, wrapping at either end, or -1 when there is none.
TEST(Menubar, NavigationWrapsAndSkips) {
  const AppMenu m = model();
  struct Case {
    const char* name;
    std::size_t menu;
    std::ptrdiff_t current;
    std::int32_t step;
    std::ptrdiff_t want;
  };
  // Trace for "down past separators": from 6, row 7 is a separator, rows 8-11 are disabled, row 12
  // is a separator, so 13 is the answer. A current row of 40 is past the end and wraps to the
  // first enabled row.
  const std::vector<Case> cases = {
      {"down from none: first enabled", 1, -1, 1, 6},
      {"up from none skips disabled 18 and 17", 1, -1, -1, 16},
      {"down past separators", 1, 6, 1, 13},
      {"up over separators and disabled rows", 1, 13, -1, 6},
      {"down from the last enabled row wraps", 1, 16, 1, 6},
      {"up from the first enabled row wraps", 1, 6, -1, 16},
      {"from a disabled row", 1, 0, 1, 6},
      {"from past the end wraps to the start", 1, 40, 1, 6},
      {"archivo down from none", 0, -1, 1, 0},
      {"archivo skips its separator", 0, 0, 1, 2},
      {"archivo up from none", 0, -1, -1, 3},
      {"empty menu", 2, -1, 1, -1},
      {"no enabled row", 3, -1, 1, -1},
      {"no enabled row, from a row", 3, 1, -1, -1},
      {"menu out of range", 4, -1, 1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(menubar_nav(m, c.menu, c.current, c.step), c.want);
  }
}

// Rows count separators. Disabled rows still return their id (row 0 gives edit.undo). Separator
// rows, rows past the end, empty menus and out-of-range menus give nullopt.
TEST(Menubar, CommandAt) {
  const AppMenu m = model();
  struct Case {
    std::size_t menu, row;
    std::optional<std::string> want;
  };
  const std::vector<Case> cases = {
      {0, 1, std::nullopt},  {0, 2, "file.png"},       {0, 0, "file.open"}, {0, 4, std::nullopt},
      {1, 0, "edit.undo"},   {1, 18, "sel.shrink"},    {1, 12, std::nullopt}, {5, 0, std::nullopt},
      {2, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.menu << "/" << c.row);
    EXPECT_EQ(menubar_command_at(m, c.menu, c.row), c.want);
  }
}

TEST(Menubar, TitlesRow) {
  const AppMenu m = model();
  // With nothing open, or an open index (4) past the last menu, all four titles must look closed.
  for (std::optional<std::size_t> open : {std::optional<std::size_t>{}, std::optional<std::size_t>{4}}) {
    // 99 only labels the nullopt case in the trace.
    SCOPED_TRACE(open.value_or(99));
    const bc::View bar = titles_row(spec_of(m, open), false);
    EXPECT_EQ(bar.background(), kDark[2]);
    EXPECT_EQ(bar.semantics()->role, bc::semantics::Role::MenuBar);
    EXPECT_EQ(bar.style().size.height, bc::Length(30.0f));
    ASSERT_EQ(bar.children().size(), 4u);
    for (const bc::View& t : bar.children()) {
      EXPECT_EQ(t.background(), kDark[5]);
      EXPECT_EQ(t.semantics()->expanded, false);
    }
  }
  // The open title's look must be the same in the plain row and in the overlay copy.
  for (bool overlay : {false, true}) {
    SCOPED_TRACE(overlay);
    const bc::View bar = titles_row(spec_of(m, 1), overlay);
    const bc::View& open = bar.children()[1];
    EXPECT_EQ(open.background(), kDark[15]);
    EXPECT_EQ(open.hover_background(), kDark[15]);
    EXPECT_EQ(open.text()->color, kDark[1]);
    EXPECT_EQ(open.semantics()->role, bc::semantics::Role::MenuItem);
    EXPECT_EQ(open.semantics()->expanded, true);
    EXPECT_EQ(open.style().size.height, bc::Length(24.0f));
    // Clicking the open title closes it; another title opens itself.
    ASSERT_TRUE(tk::as<Open>(tk::click_text(bar, "Editar")));
    EXPECT_FALSE(tk::as<Open>(tk::click_text(bar, "Editar"))->index.has_value());
    EXPECT_EQ(tk::as<Open>(tk::click_text(bar, "Archivo"))->index, 0u);
    // Hover opens closed titles only in the overlay copy.
    EXPECT_FALSE(tk::hover_enter(open).has_value());
    const bc::OptMsg h = tk::hover_enter(bar.children()[3]);
    if (overlay) {
      ASSERT_TRUE(tk::as<Open>(h));
      EXPECT_EQ(tk::as<Open>(h)->index, 3u);
    } else {
      EXPECT_FALSE(h.has_value());
    }
  }
}

// menubar_overlay_core gives nothing when no menu is open or the index is out of range. Otherwise
// it gives a dimmed dropdown layer with the panel, plus a copy of the title strip laid over it.
TEST(Menubar, OverlayPlacementAndPicks) {
  const AppMenu m = model();
  EXPECT_FALSE(menubar_overlay_core(spec_of(m, std::nullopt), -1, 1).has_value());
  EXPECT_FALSE(menubar_overlay_core(spec_of(m, 4), -1, 1).has_value());

  struct Case {
    std::size_t open;
    float x;
  };
  // A title's width is its text width at size 13 plus 22.
  const float w0 = approx_title_width("Archivo"), w1 = approx_title_width("Editar");
  EXPECT_NEAR(w0, brisole_text::text_width("Archivo", 13) + 22, 1e-4);
  EXPECT_GT(w0, 22.0f);
  // The panel's left inset is 6 plus the widths of the titles before it. Menu 0 sits at 6, and
  // menu 2 at 6 + w0 + w1.
  for (const Case& c : std::vector<Case>{{0, 6}, {2, 6 + w0 + w1}}) {
    SCOPED_TRACE(c.open);
    auto v = menubar_overlay_core(spec_of(m, c.open), -1, 1);
    ASSERT_TRUE(v.has_value());
    ASSERT_EQ(v->children().size(), 2u);
    const bc::View& dropdown = v->children()[0];
    // The dropdown layer itself is a translucent black backdrop.
    EXPECT_EQ(dropdown.background(), Color::rgba8(0, 0, 0, 64));
    const bc::View& panel = dropdown.children().at(0);
    EXPECT_EQ(panel.style().inset.left.value, c.x);
    EXPECT_EQ(panel.style().inset.top.value, 30.0f);
    EXPECT_EQ(panel.background(), kDark[13]);
    const bc::View& strip = v->children()[1];
    EXPECT_EQ(strip.style().position, bc::Position::Absolute);
    EXPECT_EQ(strip.style().size.height, bc::Length(30.0f));
    // The strip's titles are the overlay copy: a closed one opens on hover.
    EXPECT_EQ(tk::as<Open>(tk::hover_enter(strip.children().at(0).children().at(3)))->index, 3u);
  }

  // The second argument 2 highlights a row. That row is counted in the dropdown's numbering, so
  // with the separator at 1 it is Exportar PNG.
  auto v = menubar_overlay_core(spec_of(m, 0), 2, 1);
  ASSERT_TRUE(v.has_value());
  const bc::View& dropdown = v->children()[0];
  // The panel shows the menu's title in capitals as a heading.
  EXPECT_NE(tk::find_by_text(dropdown, "ARCHIVO"), nullptr);
  EXPECT_EQ(tk::as<Command>(tk::click_text(dropdown, "Exportar PNG"))->id, "file.png");
  EXPECT_EQ(tk::as<Command>(tk::click_text(dropdown, "Salir"))->id, "file.quit");
  // A click on the backdrop closes the menu.
  EXPECT_FALSE(tk::as<Open>(tk::click(dropdown))->index.has_value());
  // Row 2 is highlighted in the dropdown's own numbering, separator included.
  const bc::View* hl = tk::find_by_label(dropdown, "Exportar PNG");
  ASSERT_NE(hl, nullptr);
  EXPECT_EQ(hl->background(), kDark[7]);
  EXPECT_EQ(hl->hover_background(), kDark[8]);
}

TEST(Menubar, MenuItemNew) {
  // A freshly built item is enabled, has no separator and has no shortcut or icon.
  const MenuItem it("Nuevo", "file.new");
  EXPECT_EQ(it.label, "Nuevo");
  EXPECT_EQ(it.id, "file.new");
  EXPECT_FALSE(it.shortcut.has_value());
  EXPECT_FALSE(it.icon.has_value());
  EXPECT_TRUE(it.enabled);
  EXPECT_FALSE(it.separator_before);
}

TEST(Menubar, DropdownPanelPaintsTheSurfaceShades) {
  const AppMenu m = model();
  auto v = menubar_overlay_core(spec_of(m, 0), -1, 1);
  ASSERT_TRUE(v.has_value());
  // The path is overlay, then dropdown layer, then panel, then the panel's first child, which
  // carries the shaded painter.
  const bc::View& inner = v->children()[0].children().at(0).children().at(0);
  ASSERT_TRUE(static_cast<bool>(inner.painter()));
  brisole_text::Typesetter ts;
  scene::Scene s;
  inner.painter()(s, ts, {0, 0, 40, 100});
  auto px = scene::Rasterizer().render(s, {0, 0, 0, 1}, 40, 100);
  ASSERT_TRUE(px.has_value());
  // Surface colour #161a24 shaded ±0.03: lighter at the top, darker at the bottom, itself halfway.
  const double r = 0x16 / 255.0;
  EXPECT_NEAR(px->pixel(20, 0)[0], (r + 0.03) * 255, 2);
  EXPECT_NEAR(px->pixel(20, 50)[0], r * 255, 2);
  EXPECT_NEAR(px->pixel(20, 99)[0], (r - 0.03) * 255, 2);
  // The corner radius of 9 leaves the very corner unpainted.
  EXPECT_EQ(px->pixel(0, 0)[0], 0);
}
