/*
 * Checks the edit menu first against a fake editor that has only the members the flags template
 * reads, then against a real EditorState: flag extraction, row labels and enabling, wrapping
 * keyboard steps, row-to-action lookup, the built spec and its rendered view, and that each menu
 * action leaves the editor and clipboard exactly as the typed shortcut does.
 */
#include "brisole_widget_edit_menu/edit_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brisole_compositor/testkit.h"

namespace bc = brisole_compositor;
namespace tk = brisole_compositor::testkit;
namespace cm = brisole_widget_context_menu;
using namespace brisole_widget_edit_menu;

namespace {

// Message types: one for the close callback and one wrapping the chosen action.
struct Close {};
struct Action {
  EditAction action;
};

// The surface of the text editor that the flags read.
struct FakeEditor {
  // Nested so `editor.undo.undo_entries` resolves as the flags template expects.
  struct Undo {
    std::vector<int> undo_entries, redo_entries;
  } undo;
  bool selection = false;
  // Starts empty, so select all starts disabled.
  bool empty = true;
  bool has_selection() const { return selection; }
  bool is_empty() const { return empty; }
};

brisole_widget_menubar::ThemeColors theme() {
  brisole_widget_menubar::ThemeColors t{};
  // Each palette slot gets a distinct red value, so a check such as `t[12]` can tell which slot
  // was used.
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = bc::Color::rgba8(static_cast<std::uint8_t>(10 * i), 0, 0);
  return t;
}

std::vector<bool> enabled_rows(const EditFlags& f) {
  std::vector<bool> out;
  for (const auto& it : edit_menu_items(f)) out.push_back(it.enabled);
  return out;
}

}  // namespace

TEST(EditMenu, FlagsFromTheEditor) {
  FakeEditor ed;
  // Paste comes out true here only because `from_editor` always passes true.
  EditFlags f = EditFlags::from_editor(ed, false);
  EXPECT_FALSE(f.has_selection);
  EXPECT_FALSE(f.can_undo);
  EXPECT_FALSE(f.can_redo);
  EXPECT_TRUE(f.can_paste);
  EXPECT_FALSE(f.can_select_all);
  EXPECT_FALSE(f.masked);

  ed.undo.undo_entries = {1};
  ed.undo.redo_entries = {2, 3};
  ed.selection = true;
  ed.empty = false;
  // The explicit false overrides paste; the masked flag is passed through as given.
  f = EditFlags::from_editor_with_paste(ed, true, false);
  EXPECT_TRUE(f.has_selection);
  EXPECT_TRUE(f.can_undo);
  EXPECT_TRUE(f.can_redo);
  EXPECT_FALSE(f.can_paste);
  EXPECT_TRUE(f.can_select_all);
  EXPECT_TRUE(f.masked);
}

TEST(EditMenu, RowsAndEnabling) {
  // Aggregate order is has_selection, can_undo, can_redo, can_paste, can_select_all, masked; all
  // on and unmasked enables every non-separator row.
  const EditEntries e = entries({true, true, true, true, true, false});
  ASSERT_EQ(e.items.size(), 9u);
  struct Row {
    const char* label;
    const char* icon;
    const char* shortcut;
    EditAction action;
  };
  const std::vector<std::optional<Row>> rows = {
      Row{"Deshacer", "↩", "Ctrl+Z", EditAction::Undo},   Row{"Rehacer", "↪", "Ctrl+Y", EditAction::Redo},
      std::nullopt,                                        Row{"Cortar", "✂", "Ctrl+X", EditAction::Cut},
      Row{"Copiar", "⧉", "Ctrl+C", EditAction::Copy},     Row{"Pegar", "⎘", "Ctrl+V", EditAction::Paste},
      Row{"Eliminar", "✗", "Supr", EditAction::Delete},   std::nullopt,
      Row{"Seleccionar todo", "❐", "Ctrl+A", EditAction::SelectAll},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const cm::ContextMenuItem& it = e.items[i];
    EXPECT_TRUE(it.submenu.empty());
    EXPECT_FALSE(it.checked.has_value());
    if (!rows[i]) {
      EXPECT_TRUE(it.separator);
      EXPECT_FALSE(it.enabled);
      EXPECT_EQ(it.label, "");
      // Separator slots hold the SelectAll filler.
      EXPECT_EQ(e.actions[i], EditAction::SelectAll);
      continue;
    }
    EXPECT_FALSE(it.separator);
    EXPECT_TRUE(it.enabled);
    EXPECT_EQ(it.label, rows[i]->label);
    EXPECT_EQ(it.icon, rows[i]->icon);
    EXPECT_EQ(it.shortcut, rows[i]->shortcut);
    // Only "Eliminar", at index 6, is marked as danger.
    EXPECT_EQ(it.danger, i == 6);
    EXPECT_EQ(e.actions[i], rows[i]->action);
  }

  struct Case {
    const char* name;
    EditFlags flags;
    std::vector<bool> enabled;
  };
  const std::vector<Case> cases = {
      {"empty field, no history", {false, false, false, true, false, false},
       {false, false, false, false, false, true, false, false, false}},
      {"masked with a selection", {true, false, false, true, true, true},
       {false, false, false, false, false, true, true, false, true}},
      {"plain selection", {true, true, false, false, true, false},
       {true, false, false, true, true, false, true, false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(enabled_rows(c.flags), c.enabled);
  }
}

TEST(EditMenu, StepAndActionAt) {
  const EditFlags only_paste{false, false, false, true, false, false};
  const EditFlags all{true, true, true, true, true, false};
  const EditFlags none{false, false, false, false, false, false};
  struct Step {
    const char* name;
    EditFlags flags;
    std::ptrdiff_t current;
    std::int32_t step;
    std::ptrdiff_t want;
  };
  // Wrapping traces: from 1 downward, the separator at 2 is skipped, giving 3; from 8 upward, the
  // separator at 7 is skipped, giving 6; from 8 downward, the step wraps to 0. With nothing
  // enabled the answer is −1 even from a row.
  const std::vector<Step> steps = {
      {"only paste, down from none", only_paste, -1, 1, 5},
      {"only paste, up from none", only_paste, -1, -1, 5},
      {"only paste, from itself", only_paste, 5, 1, 5},
      {"all, down from none", all, -1, 1, 0},
      {"all, up from none", all, -1, -1, 8},
      {"all, over the separator", all, 1, 1, 3},
      {"all, up over the separator", all, 8, -1, 6},
      {"all, wraps down", all, 8, 1, 0},
      {"all, wraps up", all, 0, -1, 8},
      {"nothing enabled", none, -1, 1, -1},
      {"nothing enabled, from a row", none, 4, -1, -1},
  };
  for (const auto& c : steps) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(edit_menu_step(c.flags, c.current, c.step), c.want);
  }

  struct At {
    EditFlags flags;
    std::size_t row;
    std::optional<EditAction> want;
  };
  // Rows 2 and 7 are separators, so they give nothing; 9 and 1000 are past the nine rows.
  const std::vector<At> ats = {
      {all, 0, EditAction::Undo},    {all, 2, std::nullopt},          {all, 7, std::nullopt},
      {all, 6, EditAction::Delete},  {all, 8, EditAction::SelectAll}, {all, 9, std::nullopt},
      {all, 1000, std::nullopt},     {only_paste, 0, std::nullopt},   {only_paste, 5, EditAction::Paste},
  };
  for (const auto& c : ats) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(edit_menu_action_at(c.flags, c.row), c.want);
  }
}

TEST(EditMenu, ContextMenuSpecAndView) {
  const auto t = theme();
  const EditFlags flags{true, true, false, true, true, false};
  // Selection, undo, paste and select all are on; redo is off and the field is unmasked.
  cm::ContextMenuSpec s = edit_context_menu(1100, 700, 1180, 720, t, flags, Close{},
                                            [](EditAction a) -> bc::Msg { return Action{a}; });
  EXPECT_EQ(s.title, "Edición");
  EXPECT_EQ(s.highlighted, -1);
  EXPECT_EQ(s.x, 1100.0f);
  EXPECT_EQ(s.window_h, 720.0f);
  // These values come from dropdown_palette applied to the theme; the danger colour is theme slot
  // 12.
  EXPECT_EQ(s.palette.backdrop, bc::Color::rgba8(0, 0, 0, 64));
  EXPECT_EQ(s.palette.radius, 10.0);
  EXPECT_EQ(s.palette.panel_style.radius, 10.0);
  EXPECT_EQ(s.palette.panel_style.shade, 0.03f);
  EXPECT_EQ(s.palette.danger, t[12]);
  EXPECT_EQ(s.items.size(), 9u);
  struct Pick {
    std::size_t row;
    EditAction want;
  };
  for (const Pick& p : std::vector<Pick>{{0, EditAction::Undo}, {4, EditAction::Copy}, {6, EditAction::Delete},
                                         {9, EditAction::SelectAll}, {500, EditAction::SelectAll}}) {
    SCOPED_TRACE(p.row);
    EXPECT_EQ(s.on_pick(p.row).get<Action>()->action, p.want);
  }

  const bc::View v = cm::context_menu_view_ex(std::move(s), {});
  // Placed as the text edit menu near the bottom-right corner of a 1180 × 720 window.
  EXPECT_EQ(v.children().at(0).style().inset.left.value, 924.0f);
  EXPECT_EQ(v.children().at(0).style().inset.top.value, 430.0f);
  // The title is rendered in capitals.
  EXPECT_NE(tk::find_by_text(v, "EDICIÓN"), nullptr);
  EXPECT_NE(tk::find_by_text(v, "Ctrl+X"), nullptr);
  EXPECT_EQ(tk::as<Action>(tk::click_text(v, "Cortar"))->action, EditAction::Cut);
  // "Rehacer" is disabled: a click on it reaches the backdrop.
  EXPECT_TRUE(tk::as<Close>(tk::click_text(v, "Rehacer")));
  const bc::View* del = tk::find_by_text(v, "Eliminar");
  ASSERT_NE(del, nullptr);
  // The danger row's label takes theme slot 12.
  EXPECT_EQ(del->text()->color, t[12]);
}

namespace {

namespace st = brisole_widget_text_editor::state;
using brisole_widget_text_editor_core::clipboard::MemClipboard;

// Feeds each character as an unmodified key press, building a real editing history.
st::EditorState typed(const std::string& words) {
  st::EditorState e;
  for (char c : words) {
    const std::string t(1, c);
    e.apply_key(brisole_entrada::KeyEvent{brisole_entrada::Key::character(t), t, {}, false, false});
  }
  return e;
}

TEST(EditMenu, CtrlCharIsControlAlone) {
  const brisole_entrada::KeyEvent k = ctrl_char('z');
  EXPECT_EQ(k.key, brisole_entrada::Key::character("z"));
  EXPECT_EQ(k.text, "z");
  EXPECT_EQ(k.modifiers, (brisole_entrada::Modifiers{.ctrl = true}));
  EXPECT_FALSE(k.released || k.repeat);
}

// Every action through the menu leaves the editor exactly as the shortcut typed in the field does.
TEST(EditMenu, ActionsMatchTypedShortcutsOnARealEditor) {
  struct Case {
    EditAction action;
    brisole_entrada::KeyEvent key;
    bool select_first;
  };
  // Redo and select all have no row here; they are checked below on a real history.
  const std::vector<Case> cases = {
      {EditAction::Undo, ctrl_char('z'), false},
      {EditAction::Cut, ctrl_char('x'), true},
      {EditAction::Copy, ctrl_char('c'), true},
      {EditAction::Paste, ctrl_char('v'), false},
      {EditAction::Delete, {brisole_entrada::Key::named_key(brisole_entrada::NamedKey::Delete), {}, {}, false, false}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.action));
    st::EditorState by_menu = typed("uno dos");
    st::EditorState by_key = typed("uno dos");
    if (c.select_first) {
      // The same selection is made on both editors, so cut, copy and delete have something to act
      // on.
      by_menu.extend_selection_to(0, 2);
      by_key.extend_selection_to(0, 2);
    }
    MemClipboard clip_menu, clip_key;
    // Both clipboards start with the same content, so paste inserts it and any change by cut or
    // copy shows in the comparison.
    clip_menu.set("!");
    clip_key.set("!");
    // The result code, text, cursor, revision and clipboard all have to match.
    EXPECT_EQ(apply(by_menu, c.action, clip_menu), by_key.apply_key_with_clipboard(c.key, clip_key));
    EXPECT_EQ(by_menu.text(), by_key.text());
    EXPECT_EQ(by_menu.cursor, by_key.cursor);
    EXPECT_EQ(by_menu.revision, by_key.revision);
    EXPECT_EQ(clip_menu.contents, clip_key.contents);
  }
  // Typed text is one undo step, and "Deshacer" removes all of it, as Ctrl+Z does.
  st::EditorState e = typed("hola");
  MemClipboard clip;
  // 0 when the undo applied; the second undo, with nothing left, answers 2.
  EXPECT_EQ(apply(e, EditAction::Undo, clip), 0);
  EXPECT_EQ(e.text(), "");
  EXPECT_EQ(apply(e, EditAction::Undo, clip), 2);
  EXPECT_EQ(apply(e, EditAction::Redo, clip), 0);
  EXPECT_EQ(e.text(), "hola");
  EXPECT_EQ(apply(e, EditAction::SelectAll, clip), 1);
  EXPECT_EQ(e.selected_text(), "hola");
  // Selecting all of "hola" leaves the caret at position (0, 4).
  EXPECT_EQ(e.cursor.caret, (st::Position{0, 4}));
}

TEST(EditMenu, FlagsOfAnEmptyRealEditor) {
  const st::EditorState e;
  const EditFlags f = EditFlags::from_editor(e, false);
  // A fresh editor has no history and no text, so only paste is enabled, and stepping either way
  // lands on row 5.
  EXPECT_EQ(enabled_rows(f), (std::vector<bool>{false, false, false, false, false, true, false, false, false}));
  EXPECT_EQ(edit_menu_step(f, -1, 1), 5);
  EXPECT_EQ(edit_menu_step(f, -1, -1), 5);
}

}  // namespace
