/*
 * Exercises the testkit helpers on a bare View tree, with no mounting or layout. The finders walk
 * the tree in pre-order by text, tooltip, accessible label or text substring. The invokers fire
 * one handler on a node and return its message as a type-erased value, which tk::as<T> unwraps and
 * which is null for a wrong type. panel() builds a column holding a clickable undo row with a text
 * child, a redo row with positional click, right-click, drag and drop handlers, and two text
 * leaves.
 */
#include "brisole_compositor/testkit.h"

#include <gtest/gtest.h>

namespace bc = brisole_compositor;
namespace tk = brisole_compositor::testkit;
using bc::View;

namespace {

enum class Action { Undo, Redo, Zoom, Drop };
// value carries the click fraction, the zoom amount, the drag delta or the drop payload, depending
// on action.
struct PanelMsg {
  Action action;
  float value = 0;
};

// The tree has six nodes in pre-order: the column, the undo row, its text, the redo row, "Zoom 100
// %" and a second "Deshacer".
View panel() {
  return View::column().children(
      View::row()
          .on_click(PanelMsg{Action::Undo})
          .tooltip("Deshacer")
          .children(View::new_().text("Deshacer", 12, {})),
      View::row()
          .tooltip("Rehacer")
          .role(bc::semantics::Role::Button)
          .aria_label("Rehacer paso")
          .on_click_at([](float x, float, float w, float) { return PanelMsg{Action::Redo, x / w}; })
          .on_right_click(PanelMsg{Action::Zoom, 2})
          .draggable([](bc::DragPhase phase, float dx, float) {
            // The Ended phase negates dx, so drag(Ended, 3, 0) yields a value of −3.
            return PanelMsg{Action::Zoom, phase == bc::DragPhase::Ended ? -dx : dx};
          })
          .on_drop([](std::uint64_t p) { return PanelMsg{Action::Drop, static_cast<float>(p)}; }),
      View::new_().text("Zoom 100 %", 12, {}),
      View::new_().text("Deshacer", 12, {}));
}

TEST(Testkit, FindsNodesByTextTooltipAndLabel) {
  View root = panel();
  // Two nodes carry "Deshacer", and the text inside the undo row comes first in pre-order.
  const View* undo_text = tk::find_by_text(root, "Deshacer");
  ASSERT_NE(undo_text, nullptr);
  EXPECT_EQ(undo_text, &root.children()[0].children()[0]);  // the first in pre-order
  EXPECT_EQ(tk::find_all_by_text(root, "Deshacer").size(), 2u);
  EXPECT_EQ(tk::find_by_tooltip(root, "Rehacer"), &root.children()[1]);
  EXPECT_EQ(tk::find_by_label(root, "Rehacer paso"), &root.children()[1]);
  EXPECT_EQ(tk::find_text_containing(root, "100"), &root.children()[2]);
  EXPECT_EQ(tk::find_by_text(root, "Nada"), nullptr);
  EXPECT_EQ(tk::find_by_tooltip(root, "Nada"), nullptr);
  EXPECT_EQ(tk::nodes(root).size(), 6u);
  // all_text joins the text nodes in pre-order with the given separator.
  EXPECT_EQ(tk::all_text(root, "|"), "Deshacer|Zoom 100 %|Deshacer");
  EXPECT_EQ(tk::outline(View::column().children(View::new_().text("a", 1, {}).tooltip("t"))),
            "view\n  view text=\"a\" tooltip=\"t\" rare\n");
}

TEST(Testkit, InvokesMessagesAndHandlers) {
  View root = panel();
  const View& undo = root.children()[0];
  const View& redo = root.children()[1];

  // A click on the text reaches its clickable row.
  EXPECT_EQ(tk::clickable_ancestor(root, *tk::find_by_text(root, "Deshacer")), &undo);
  // The last "Deshacer" sits directly under the column, which has no click handler.
  EXPECT_EQ(tk::clickable_ancestor(root, root.children()[3]), nullptr);
  ASSERT_NE(tk::as<PanelMsg>(tk::click(undo)), nullptr);
  EXPECT_EQ(tk::as<PanelMsg>(tk::click(undo))->action, Action::Undo);
  // The redo row has on_click_at but no plain on_click, so click returns an empty value.
  EXPECT_FALSE(tk::click(redo));

  auto at = tk::click_at(redo, 25, 0, 100, 20);
  ASSERT_NE(tk::as<PanelMsg>(at), nullptr);
  // The click at x 25 on a 100-wide node gives 25 / 100 = 0.25.
  EXPECT_EQ(tk::as<PanelMsg>(at)->value, 0.25f);
  EXPECT_EQ(tk::as<PanelMsg>(tk::right_click(redo))->value, 2.0f);
  EXPECT_EQ(tk::as<PanelMsg>(tk::drag(redo, bc::DragPhase::Ended, 3, 0))->value, -3.0f);
  EXPECT_EQ(tk::as<PanelMsg>(tk::drop(redo, 42))->value, 42.0f);
  EXPECT_FALSE(tk::double_click(redo));
  EXPECT_FALSE(tk::scroll(redo, 0, 1));
  EXPECT_FALSE(tk::hover_enter(undo));  // no cold part at all on the text nodes
  // The message is a PanelMsg, so asking for an int gives null.
  EXPECT_EQ(tk::as<int>(tk::click(undo)), nullptr);

  EXPECT_EQ(tk::as<PanelMsg>(tk::click_text(root, "Deshacer"))->action, Action::Undo);
  EXPECT_EQ(tk::as<PanelMsg>(tk::click_tooltip(root, "Rehacer"))->action, Action::Redo);
  EXPECT_FALSE(tk::click_text(root, "Zoom 100 %"));  // nothing clickable above it
  EXPECT_FALSE(tk::click_text(root, "Nada"));
}

}  // namespace
