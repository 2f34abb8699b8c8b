/*
 * Builds the edit menu's nine rows and their index-aligned action table from `EditFlags`, then
 * uses that single builder for the context-menu spec, keyboard stepping and row lookup, so all
 * three agree on which rows are enabled. Each call rebuilds the rows from the flags it is given
 * and keeps no state. `apply` turns an action into the same key event the editor handles for its
 * shortcut, so menu and keyboard share one code path.
 */
#include "brisole_widget_edit_menu/edit_menu.h"

#include <memory>
#include <utility>

namespace brisole_widget_edit_menu {

namespace bc = brisole_compositor;
namespace cm = brisole_widget_context_menu;

namespace {

// Sets only label, icon, shortcut and enabled; every other field keeps its default.
cm::ContextMenuItem row(const char* label, const char* icon, const char* shortcut, bool enabled) {
  cm::ContextMenuItem it;
  it.label = label;
  it.icon = icon;
  it.shortcut = shortcut;
  it.enabled = enabled;
  return it;
}

// Disabled as well as marked, so both the stepping and the action lookup skip it.
cm::ContextMenuItem separator() {
  cm::ContextMenuItem it;
  it.enabled = false;
  it.separator = true;
  return it;
}

}  // namespace

EditEntries entries(const EditFlags& f) {
  // Text of a masked field must not leave it, so cut and copy stay off; delete does not expose it.
  const bool expose = f.has_selection && !f.masked;
  EditEntries e;
  e.items.reserve(kRowCount);
  e.items.push_back(row("Deshacer", "\u21a9", "Ctrl+Z", f.can_undo));
  e.items.push_back(row("Rehacer", "\u21aa", "Ctrl+Y", f.can_redo));
  e.items.push_back(separator());
  e.items.push_back(row("Cortar", "\u2702", "Ctrl+X", expose));
  e.items.push_back(row("Copiar", "\u29c9", "Ctrl+C", expose));
  e.items.push_back(row("Pegar", "\u2398", "Ctrl+V", f.can_paste));
  // Enabled by any selection, masked or not; flagged as danger, which the menu colours with the
  // palette's danger colour.
  cm::ContextMenuItem del = row("Eliminar", "\u2717", "Supr", f.has_selection);
  del.danger = true;
  e.items.push_back(std::move(del));
  e.items.push_back(separator());
  e.items.push_back(row("Seleccionar todo", "\u2750", "Ctrl+A", f.can_select_all));
  using A = EditAction;
  // Must stay aligned with the rows above: positions 2 and 7 are the separators and hold SelectAll
  // only as filler.
  e.actions = {A::Undo, A::Redo, A::SelectAll, A::Cut, A::Copy, A::Paste, A::Delete, A::SelectAll, A::SelectAll};
  return e;
}

std::vector<cm::ContextMenuItem> edit_menu_items(const EditFlags& flags) { return entries(flags).items; }

cm::ContextMenuSpec edit_context_menu(float x, float y, float window_w, float window_h,
                                      const brisole_widget_menubar::ThemeColors& palette, const EditFlags& flags,
                                      bc::Msg on_close, ActionFn map) {
  EditEntries e = entries(flags);
  // Captures its own copy of the action table. An index past the table falls back to SelectAll
  // instead of reading out of bounds, so a pick of 500 maps to SelectAll.
  cm::PickFn on_pick = [actions = e.actions, map = std::move(map)](std::size_t i) -> bc::Msg {
    return map(i < actions.size() ? actions[i] : EditAction::SelectAll);
  };
  // Fields in the spec's declared order; −1 means no row is highlighted when the menu opens.
  return cm::ContextMenuSpec{std::move(e.items),
                             std::string("Edici\u00f3n"),
                             std::move(on_close),
                             std::move(on_pick),
                             x,
                             y,
                             window_w,
                             window_h,
                             -1,
                             brisole_widget_menubar::dropdown_palette(palette)};
}

std::ptrdiff_t edit_menu_step(const EditFlags& flags, std::ptrdiff_t current, std::int32_t step) {
  // Rebuilds the rows so disabled rows and separators are skipped. With only paste enabled,
  // stepping either way from −1 gives 5.
  return brisole_widget_menubar::next_selectable_row(entries(flags).items, current, step);
}

std::optional<EditAction> edit_menu_action_at(const EditFlags& flags, std::size_t row) {
  // Bounds check first, since the table has exactly kRowCount entries.
  if (row >= kRowCount) return std::nullopt;
  const EditEntries e = entries(flags);
  const cm::ContextMenuItem& r = e.items[row];
  // A separator or a disabled row has no action, even though its table slot holds one.
  if (r.separator || !r.enabled) return std::nullopt;
  return e.actions[row];
}

brisole_entrada::KeyEvent ctrl_char(char c) {
  // The one-character string is used for both the key and its text.
  const std::string t(1, c);
  return brisole_entrada::KeyEvent{brisole_entrada::Key::character(t), t, brisole_entrada::Modifiers{.ctrl = true},
                                   false, false};
}

std::uint8_t apply(brisole_widget_text_editor::state::EditorState& editor, EditAction action,
                   brisole_widget_text_editor_core::clipboard::Clipboard& clipboard) {
  using brisole_entrada::Key;
  using brisole_entrada::KeyEvent;
  using brisole_entrada::NamedKey;
  switch (action) {
    // Each shortcut goes through the editor's key handler with the caller's clipboard, so cut,
    // copy and paste use that clipboard.
    case EditAction::Undo: return editor.apply_key_with_clipboard(ctrl_char('z'), clipboard);
    case EditAction::Redo: return editor.apply_key_with_clipboard(ctrl_char('y'), clipboard);
    case EditAction::Cut: return editor.apply_key_with_clipboard(ctrl_char('x'), clipboard);
    case EditAction::Copy: return editor.apply_key_with_clipboard(ctrl_char('c'), clipboard);
    case EditAction::Paste: return editor.apply_key_with_clipboard(ctrl_char('v'), clipboard);
    case EditAction::Delete:
      // Delete carries no text and no modifiers.
      return editor.apply_key_with_clipboard(KeyEvent{Key::named_key(NamedKey::Delete), std::nullopt, {}, false, false},
                                             clipboard);
    // select_all gives no result code, so a fixed 1 is answered.
    case EditAction::SelectAll: editor.select_all(); return 1;
  }
  // Reached only for a value that matches none of the enumerators.
  return 2;
}

}  // namespace brisole_widget_edit_menu
