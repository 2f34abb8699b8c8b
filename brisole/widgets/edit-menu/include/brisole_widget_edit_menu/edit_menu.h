// The context menu of a text field: undo, redo, cut, copy, paste, delete and select all, each
// enabled from the field's editor. Stateless: the caller keeps where it is open, the highlighted
// row and the opening animation, and rebuilds the flags from the live editor every time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "brisole_compositor/msg.h"
#include "brisole_ui_events/entrada.h"
#include "brisole_widget_text_editor/state.h"
#include "brisole_widget_text_editor_core/clipboard.h"
#include "brisole_widget_context_menu/context_menu.h"
#include "brisole_widget_menubar/menubar.h"

namespace brisole_widget_edit_menu {

// An absent action (std::nullopt) is the code 7.
enum class EditAction : std::uint8_t { Undo = 0, Redo = 1, Cut = 2, Copy = 3, Paste = 4, Delete = 5, SelectAll = 6 };

struct EditFlags {
  bool has_selection = false;  // a non-empty selection
  bool can_undo = false;
  bool can_redo = false;
  bool can_paste = false;
  bool can_select_all = false;  // the field is not empty
  bool masked = false;          // the field hides its text

  // Paste is always offered: the field cannot tell whether the clipboard holds text.
  template <class Editor>
  static EditFlags from_editor(const Editor& editor, bool masked) {
    return from_editor_with_paste(editor, masked, true);
  }
  template <class Editor>
  static EditFlags from_editor_with_paste(const Editor& editor, bool masked, bool can_paste) {
    EditFlags f;
    f.has_selection = editor.has_selection();
    f.can_undo = !editor.undo.undo_entries.empty();
    f.can_redo = !editor.undo.redo_entries.empty();
    f.can_paste = can_paste;
    f.can_select_all = !editor.is_empty();
    f.masked = masked;
    return f;
  }
};

inline constexpr std::size_t kRowCount = 9;

// The nine rows and, in parallel, each row's action; separator rows hold SelectAll, which is
// never used because they cannot be chosen.
struct EditEntries {
  std::vector<brisole_widget_context_menu::ContextMenuItem> items;
  std::array<EditAction, kRowCount> actions{};
};

EditEntries entries(const EditFlags& flags);
std::vector<brisole_widget_context_menu::ContextMenuItem> edit_menu_items(const EditFlags& flags);

// An action → the caller's message.
using ActionFn = brisole_compositor::Handler<brisole_compositor::Msg(EditAction)>;

// Titled "Edición", nothing highlighted, coloured like the menu bar's dropdowns.
brisole_widget_context_menu::ContextMenuSpec edit_context_menu(float x, float y, float window_w, float window_h,
                                                               const brisole_widget_menubar::ThemeColors& palette,
                                                               const EditFlags& flags, brisole_compositor::Msg on_close,
                                                               ActionFn map);

// The next enabled row from `current` (−1 none) in steps of `step`, wrapping around; −1 when none.
std::ptrdiff_t edit_menu_step(const EditFlags& flags, std::ptrdiff_t current, std::int32_t step);

// The action of an enabled, non-separator row; none otherwise.
std::optional<EditAction> edit_menu_action_at(const EditFlags& flags, std::size_t row);

// The key event of Control plus the ASCII character: key and text are the character, Control alone
// is held, a press that is not a repeat.
brisole_entrada::KeyEvent ctrl_char(char c);

// Applies the action through the editor's own key handling, so the menu and a typed shortcut
// give the same result; answers the editor's result code (select all answers 1).
std::uint8_t apply(brisole_widget_text_editor::state::EditorState& editor, EditAction action,
                   brisole_widget_text_editor_core::clipboard::Clipboard& clipboard);

}  // namespace brisole_widget_edit_menu
