/*
 * Checks the toast widget's layout and messages. stack_place turns a toast count and a window size
 * into the column's position and height. toast_stack_view wraps the toasts in a full-width
 * absolute overlay that holds one column placed that way. single_toast_view builds one card whose
 * colours and icon follow the toast kind. Clicking a card's text yields the dismiss message built
 * for its id, while an action button yields that action's own message; views are inspected through
 * the compositor testkit rather than shown.
 */
#include "brisole_widget_toast/toast.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "brisole_compositor/testkit.h"

namespace bc = brisole_compositor;
namespace tk = brisole_compositor::testkit;
using namespace brisole_widget_toast;
using namespace std::chrono_literals;

namespace {

// Message the dismiss callback returns, so a click can be checked for the id of the toast it
// closed.
struct Expired {
  std::uint64_t id = 0;
};
// Empty message carried by an action button, told apart from Expired by holds<Undo>.
struct Undo {};

// Turns a toast id into an Expired message; the clicks below show each card in the stack
// dismissing through it with its own id.
const DismissFn kDismiss = [](std::uint64_t id) -> bc::Msg { return Expired{id}; };


}  // namespace

TEST(Toast, StackPlacement) {
  struct Case {
    const char* name;
    std::size_t n;
    float w, h;
    StackPlace at;
  };
  // The cases fit a 320-wide column with 16 of margin and 44-high cards 8 apart: x = max(16, w −
  // 336), height = 44n + 8(n − 1) or 0 for none, y = max(16, h − 16 − height). Three toasts give
  // 132 + 16 = 148 and y = 720 − 16 − 148 = 556; fourteen give 720, so y would be −16 and stays
  // 16; a 340-wide window gives 4, raised to 16.
  const std::vector<Case> cases = {
      {"none", 0, 1180, 720, {844, 704, 0}},
      {"none in a short window", 0, 1180, 30, {844, 16, 0}},
      {"one", 1, 1180, 720, {844, 660, 44}},
      {"three", 3, 1180, 720, {844, 556, 148}},
      {"narrow window", 1, 340, 720, {16, 660, 44}},
      {"thirteen", 13, 1180, 720, {844, 36, 668}},
      {"fourteen runs past the bottom", 14, 1180, 720, {844, 16, 720}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const StackPlace p = stack_place(c.n, c.w, c.h);
    EXPECT_EQ(p.x, c.at.x);
    EXPECT_EQ(p.y, c.at.y);
    EXPECT_EQ(p.height, c.at.height);
  }
}

TEST(Toast, StackViewPlacesCardsAndDismisses) {
  std::vector<Toast> toasts = {Toast::success(11, "Guardado", 4s), Toast::error(12, "No se pudo abrir", 4s)};
  toasts[1].actions = {{"Reintentar", "retry"}};
  bc::View v = toast_stack_view(toasts, 1180, 720, kDismiss);
  EXPECT_EQ(v.style().position, bc::Position::Absolute);
  EXPECT_EQ(v.style().size.width, bc::Length(bc::percent(1.0f)));
  EXPECT_FALSE(v.semantics().has_value());
  EXPECT_FALSE(v.background().has_value());
  // The overlay adds no background or semantics of its own; every card lives in the single
  // positioned column.
  ASSERT_EQ(v.children().size(), 1u);
  const bc::View& col = v.children()[0];
  EXPECT_EQ(col.style().position, bc::Position::Absolute);
  EXPECT_EQ(col.style().inset.left, bc::Length(844.0f));
  // Two cards give 44 + 8 + 44 = 96, so the column's top is 720 − 96 − 16 = 608.
  EXPECT_EQ(col.style().inset.top, bc::Length(720.0f - 96 - 16));
  EXPECT_TRUE(col.style().inset.right.is_auto());
  EXPECT_EQ(col.style().size.width, bc::Length(320.0f));
  EXPECT_EQ(col.style().size.height, bc::Length(96.0f));
  EXPECT_EQ(col.style().gap.height, bc::LengthPercent(8.0f));
  ASSERT_EQ(col.children().size(), 2u);
  EXPECT_EQ(tk::label_of(col.children()[0]), "Guardado");
  // The stack shows no action buttons, even for a toast that has some.
  EXPECT_EQ(tk::find_by_text(v, "Reintentar"), nullptr);
  // Stripe, icon box and text only, the same as a card with no actions, because the stack leaves
  // out the error toast's retry action.
  EXPECT_EQ(col.children()[1].children().size(), 3u);
  for (auto [text, id] : std::vector<std::pair<const char*, std::uint64_t>>{{"Guardado", 11}, {"No se pudo abrir", 12}}) {
    SCOPED_TRACE(text);
    const bc::OptMsg m = tk::click_text(v, text);
    ASSERT_NE(tk::as<Expired>(m), nullptr);
    EXPECT_EQ(tk::as<Expired>(m)->id, id);
  }
}

TEST(Toast, CardLooksByKind) {
  struct Case {
    ToastKind kind;
    bc::Color bg, ink;
    const char* icon;
  };
  const std::vector<Case> cases = {
      {ToastKind::Info, bc::Color::rgba8(0x1c, 0x38, 0x58, 245), bc::Color::rgba8(0xb4, 0xdc, 0xfa), "info"},
      {ToastKind::Success, bc::Color::rgba8(0x1c, 0x48, 0x2c, 245), bc::Color::rgba8(0xb4, 0xf0, 0xc8), "check"},
      {ToastKind::Warning, bc::Color::rgba8(0x58, 0x40, 0x14, 245), bc::Color::rgba8(0xfa, 0xdc, 0xa0), "warning"},
      {ToastKind::Error, bc::Color::rgba8(0x60, 0x20, 0x20, 245), bc::Color::rgba8(0xfa, 0xc8, 0xc8), "error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.icon);
    Toast t;
    t.text = "Hola";
    t.id = 99;
    t.kind = c.kind;
    // An empty action list, so the card holds exactly its stripe, icon box and text.
    bc::View card = single_toast_view(t, Expired{99}, {});
    EXPECT_EQ(card.background(), c.bg);
    EXPECT_EQ(card.style().size.height, bc::Length(44.0f));
    EXPECT_EQ(card.style().padding.right, bc::LengthPercent(12.0f));
    // Left padding is zero, leaving the 3-wide stripe at the card's very edge.
    EXPECT_EQ(card.style().padding.left, bc::LengthPercent(0.0f));
    EXPECT_EQ(card.radius(), 8.0);
    EXPECT_EQ(card.rare()->shadow, (bc::Shadow{bc::Color::rgba8(0, 0, 0, 84), 18.0, 0.0, 8.0, 0.0}));
    EXPECT_EQ(card.semantics()->role, bc::semantics::Role::Alert);
    const auto& anim = card.rare()->anim;
    ASSERT_TRUE(anim.has_value());
    // The animation is keyed by the toast id, 99 here.
    EXPECT_EQ(anim->key, 99u);
    EXPECT_EQ(anim->duration, std::chrono::milliseconds(160));
    EXPECT_TRUE(anim->enter);
    EXPECT_TRUE(anim->exit);
    EXPECT_FALSE(anim->from.has_value());
    ASSERT_EQ(card.children().size(), 3u);
    EXPECT_EQ(card.children()[0].background(), c.ink);  // stripe
    EXPECT_EQ(card.children()[0].style().size.width, bc::Length(3.0f));
    EXPECT_EQ(look_of(c.kind).icon.name(), c.icon);
    // The icon box holds the icon set's view of that icon, stroked in the ink colour.
    const auto drawn = tk::record_painter(card.children()[1].children().at(0), {0, 0, 24, 24});
    ASSERT_FALSE(drawn.empty());
    for (const auto& d : drawn) EXPECT_EQ(d.color, c.ink);
    // Stroke width times the painter's horizontal scale, so the icon is checked at 1.6 as drawn in
    // a 24 by 24 box, whatever scale the icon set works in.
    EXPECT_NEAR(drawn[0].width * drawn[0].transform.a, 1.6, 1e-4);
    EXPECT_EQ(card.children()[2].text()->color, c.ink);
    EXPECT_EQ(card.children()[2].text()->align, brisole_text::Alignment::Start);
  }
}

TEST(Toast, ConstructorsAndDirectActions) {
  const auto before = std::chrono::steady_clock::now();
  Toast e = Toast::error(1, "Falló", 4s);
  Toast s = Toast::success(2, "Listo", 4s);
  EXPECT_EQ(e.kind, ToastKind::Error);
  EXPECT_EQ(s.kind, ToastKind::Success);
  EXPECT_TRUE(e.actions.empty());
  // expires_at must fall between the clock read before construction and the one after, each plus 4
  // s, so it is taken from steady_clock when the toast is built.
  EXPECT_GE(e.expires_at, before + 4s);
  EXPECT_LE(e.expires_at, std::chrono::steady_clock::now() + 4s);

  std::vector<ToastAction> actions;
  actions.push_back({"Deshacer", Undo{}});
  bc::View card = single_toast_view(e, Expired{1}, std::move(actions));
  // Stripe, icon box and text come first; the given action becomes the fourth child.
  ASSERT_EQ(card.children().size(), 4u);
  const bc::View& button = card.children()[3];
  EXPECT_EQ(tk::text_of(button), "Deshacer");
  EXPECT_EQ(button.style().size.height, bc::Length(26.0f));
  EXPECT_EQ(button.background(), bc::Color::rgba8(255, 255, 255, 30));
  const bc::OptMsg b = tk::click(button);
  ASSERT_TRUE(b.has_value());
  EXPECT_TRUE(b->holds<Undo>());
  // A click elsewhere on the card dismisses it.
  const bc::OptMsg m = tk::click_text(card, "Falló");
  ASSERT_NE(tk::as<Expired>(m), nullptr);
}
