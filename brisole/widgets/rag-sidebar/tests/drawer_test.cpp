/*
 * Checks drawer_inner and rag_multiselect_view by walking their view trees and simulating clicks.
 * A panel helper fixes the messages (100 for the options toggle, 200 and 201 for unpin and pin),
 * so each expected click result can be read off directly. Table-driven cases pair inputs with the
 * text, colours, labels and painters they should yield.
 */
#include <gtest/gtest.h>

#include "brisole_text/typesetter.h"
#include "fixtures.h"
#include "scene/raster.h"
#include "scene/scene.h"

namespace {

using namespace rag_test;
namespace tk = bc::testkit;
namespace sm = state::msg;

RagPanelSpec panel(std::string query, bool pinned, bool options_open = false, bool attention = false) {
  return RagPanelSpec{
      .content = View::new_().aria_label("contenido"),
      .header_extra = View::new_().aria_label("extra"),
      .title = "Capas",
      .query = std::move(query),
      .groups = {},
      .toggle_options = bc::Msg(100),
      .on_pin = [](bool b) { return bc::Msg(b ? 201 : 200); },
      .halo_phase = 0.5,
      .hide_title = false,
      .pinned = pinned,
      .attention = attention,
      .options_open = options_open,
  };
}

// Path helpers: the header is the root's first child, holding the search field and then the action
// button. The field's text sits under the field's second child.
const View& field_of(const View& root) { return root.children()[0].children()[0]; }
const View& button_of(const View& root) { return root.children()[0].children()[1]; }
const View& field_text(const View& root) { return field_of(root).children()[1].children()[0]; }

TEST(RagDrawer, SearchFieldAndActionButtonFollowQueryAndPin) {
  const RagSidebarStyle s = style();
  struct Case {
    const char* name;
    std::string query;
    bool pinned;
    std::string shown;
    Color ink, field_bg;
    const char* button_label;
    int button_msg;
    bool halo;
  };
  // Pinning adds the caret and the active field colour, and an empty query shows the placeholder
  // in muted ink. A non-empty query turns the button into the "Limpiar la búsqueda" action, which
  // sends 200 (what on_pin(false) returns here) and drops its halo.
  const std::vector<Case> cases = {
      {"empty, unpinned", "", false, "Buscar…", s.muted, s.field_bg, "Opciones de disposición", 100, true},
      {"two letters, pinned", "ab", true, "ab▌", s.text, s.field_bg_active, "Limpiar la búsqueda", 200, false},
      {"two letters, unpinned", "ab", false, "ab", s.text, s.field_bg, "Limpiar la búsqueda", 200, false},
      {"empty, pinned", "", true, "▌", s.muted, s.field_bg_active, "Opciones de disposición", 100, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const View root = drawer_inner(panel(c.query, c.pinned), std::nullopt, s);
    EXPECT_EQ(tk::text_of(field_text(root)), c.shown);
    EXPECT_EQ(field_text(root).text()->color, c.ink);
    EXPECT_EQ(field_text(root).text()->align, brisole_text::Alignment::Start);
    EXPECT_EQ(field_of(root).background(), c.field_bg);
    EXPECT_EQ(field_of(root).hover_background(), s.field_bg_active);
    EXPECT_EQ(tk::label_of(field_of(root)), "Buscar");
    // Clicking the field always asks to pin, whatever the current pin state.
    EXPECT_EQ(*tk::click(field_of(root))->get<int>(), 201);
    const View& button = button_of(root);
    EXPECT_EQ(tk::label_of(button), c.button_label);
    EXPECT_EQ(*tk::click(button)->get<int>(), c.button_msg);
    EXPECT_EQ(static_cast<bool>(button.painter()), c.halo);
    EXPECT_EQ(button.semantics()->pressed, false);
  }
}

TEST(RagDrawer, OptionsButtonLooksOpenOrAsksForAttention) {
  const RagSidebarStyle s = style();
  brisole_text::Typesetter ts;
  struct Case {
    bool open, attention;
    Color bg, ink;
  };
  // Open sets the open background and the pressed flag. Either open or attention switches the icon
  // to highlight.
  const std::vector<Case> cases = {
      {true, false, s.button_bg_open, s.highlight},
      {false, true, s.button_bg, s.highlight},
      {false, false, s.button_bg, s.muted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.open << c.attention);
    const View root = drawer_inner(panel("", false, c.open, c.attention), std::nullopt, s);
    const View& button = button_of(root);
    EXPECT_EQ(button.background(), c.bg);
    EXPECT_EQ(button.semantics()->pressed, c.open);
    // The halo at phase 0.5 (alpha 67/255) over black shows the icon's colour.
    scene::Scene sc;
    // At 22 by 22 the halo radius is 11 × 0.75 = 8.25, so the centre pixel lies inside it.
    button.painter()(sc, ts, {0, 0, 22, 22});
    auto px = scene::Rasterizer().render(sc, {0, 0, 0, 1}, 22, 22);
    ASSERT_TRUE(px.has_value());
    // Over black, a channel is ink × 255 × 67/255 = ink × 67, within 2 to allow for rounding.
    EXPECT_NEAR(px->pixel(11, 11)[0], c.ink.r * 67, 2);
    EXPECT_NEAR(px->pixel(11, 11)[1], c.ink.g * 67, 2);
  }
}

TEST(RagDrawer, TitleBodyCardAndFixedSize) {
  const RagSidebarStyle s = style();
  {
    RagPanelSpec p = panel("", false, true);
    const View root = drawer_inner(std::move(p), std::nullopt, s);
    ASSERT_EQ(root.children().size(), 2u);  // open options but no groups: no card
    EXPECT_EQ(root.style().size.width, bc::Length(bc::percent(1.0f)));
    const View& pnl = root.children()[1];
    // The panel holds a 40-high title row, which carries the title text, the header extra and a
    // border-coloured line, above the body.
    ASSERT_EQ(pnl.children().size(), 2u);
    EXPECT_EQ(pnl.style().flex_grow, 1.0f);
    EXPECT_EQ(pnl.style().flex_shrink, 1.0f);
    const View& title = pnl.children()[0];
    EXPECT_EQ(title.style().size.height, bc::Length(40.0f));
    EXPECT_NE(tk::find_by_text(title, "Capas"), nullptr);
    EXPECT_NE(tk::find_by_label(title, "extra"), nullptr);
    EXPECT_EQ(title.children()[1].background(), s.border);
    EXPECT_NE(tk::find_by_label(pnl.children()[1], "contenido"), nullptr);
  }
  {
    RagPanelSpec p = panel("", false, true);
    p.hide_title = true;
    // One group is enough to add the absolutely placed card as the root's third child.
    p.groups.push_back(RagSwitchGroup::new_("Rail", {"Adentro", "Afuera"}, 0, [](std::size_t i) { return bc::Msg(int(i)); }));
    const View root = drawer_inner(std::move(p), std::nullopt, s);
    ASSERT_EQ(root.children().size(), 3u);
    const View& pnl = root.children()[1];
    ASSERT_EQ(pnl.children().size(), 1u);  // the body only
    // Hiding the title also removes the header extra, since the extra sits in the title row.
    EXPECT_EQ(tk::find_by_label(root, "extra"), nullptr);
    const View& card = root.children()[2];
    EXPECT_EQ(card.style().position, bc::Position::Absolute);
    EXPECT_EQ(card.style().inset.right, bc::Length(8.0f));
    EXPECT_EQ(card.style().inset.top, bc::Length(30.0f));
    EXPECT_EQ(*tk::click_text(card, "Afuera")->get<int>(), 1);
  }
  struct Size {
    float w, h, panel;
  };
  // A fixed size pins the root's size, and the panel stops growing. The panel gets the height less
  // 28, so 500 gives 472 and 20 gives 0 rather than a negative value.
  for (const Size& z : std::vector<Size>{{300, 500, 472}, {300, 20, 0}}) {
    SCOPED_TRACE(z.h);
    const View root = drawer_inner(panel("", false), std::pair{z.w, z.h}, s);
    EXPECT_EQ(root.style().size.width, bc::Length(z.w));
    EXPECT_EQ(root.style().size.height, bc::Length(z.h));
    const View& pnl = root.children()[1];
    EXPECT_EQ(pnl.style().size.height, bc::Length(z.panel));
    EXPECT_EQ(pnl.style().flex_grow, 0.0f);
    EXPECT_EQ(tk::label_of(pnl.children()[1]), "contenido");  // the content itself, unwrapped
  }
}

TEST(RagDrawer, LayoutOptionsCard) {
  const RagSidebarStyle s = style();
  RagSidebarState st;
  st.autohide = true;
  // The four set flags bring in the Rail, Espacio, Ocultar and Dientes sections under the
  // Disposición header. The fifth flag is off, and no Fondo text appears.
  const View card = rag_multiselect_view(st, {true, true, true, true, false}, keep(), s);
  ASSERT_EQ(card.children().size(), 5u);
  EXPECT_EQ(card.style().size.width, bc::Length(238.0f));
  EXPECT_NE(tk::find_by_text(card.children()[0], "Disposición"), nullptr);
  const std::vector<std::string> titles = {"Rail", "Espacio", "Ocultar", "Dientes"};
  for (std::size_t i = 0; i < titles.size(); ++i) {
    EXPECT_NE(tk::find_by_text(card.children()[i + 1], titles[i]), nullptr) << titles[i];
  }
  EXPECT_EQ(tk::find_by_text(card, "Fondo"), nullptr);
  const auto pressed = [&](std::string_view text) {
    const View* t = tk::find_by_text(card, text);
    // A label counts as pressed through the nearest clickable ancestor's semantics, with an unset
    // flag treated as false.
    const View* b = t ? tk::clickable_ancestor(card, *t) : nullptr;
    return b && b->semantics() && b->semantics()->pressed.value_or(false);
  };
  // Setting autohide in the state presses Autoesconde, and the untouched rail setting presses
  // Adentro.
  EXPECT_TRUE(pressed("Autoesconde"));
  EXPECT_FALSE(pressed("Nunca"));
  EXPECT_TRUE(pressed("Adentro"));
  // Clicking the unpressed choice in each section emits the message that would select it.
  EXPECT_EQ(msg_of(tk::click_text(card, "Nunca")), RagSidebarMsg(sm::SetAutohide{false}));
  EXPECT_EQ(msg_of(tk::click_text(card, "Afuera")), RagSidebarMsg(sm::SetRailOutside{true}));
  EXPECT_EQ(msg_of(tk::click_text(card, "Dos pasos")), RagSidebarMsg(sm::SetTwoStep{true}));
  EXPECT_EQ(msg_of(tk::click_text(card, "Fijo")), RagSidebarMsg(sm::SetSpaceFixed{true}));

  const View glass = rag_multiselect_view(st, {false, false, false, false, true}, keep(), s);
  EXPECT_EQ(msg_of(tk::click_text(glass, "Vidrio")), RagSidebarMsg(sm::SetGlass{true}));
  // With every flag off, only the header remains.
  const View bare = rag_multiselect_view(st, {false, false, false, false, false}, keep(), s);
  ASSERT_EQ(bare.children().size(), 1u);
  EXPECT_EQ(tk::all_text(bare), "Disposición");
}

}  // namespace
