// A keyboard-driven overlay that filters a list of file paths by a typed query and answers the
// chosen path. The application keeps the state in its model, routes the messages back through
// `apply` and draws it with `view`; the module never touches the file system.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "brisole_compositor/msg.h"
#include "brisole_compositor/view.h"
#include "brisole_ui_events/entrada.h"
#include "brisole_widget_text_editor_core/clipboard.h"
#include "brisole_widget_text_input/state.h"

namespace brisole_module_file_picker {

using brisole_compositor::Color;
using Path = std::filesystem::path;

inline constexpr std::size_t kMaxMatches = 200;
inline constexpr std::size_t kFilasVisibles = 9;

struct PickerState {
  brisole_widget_text_input::TextInputState input;
  std::vector<std::size_t> matches;  // indices into the caller's list, best first
  // The picker's own clipboard: copy and paste in the filter never reach the system's.
  brisole_widget_text_editor_core::clipboard::MemClipboard clipboard;
  std::size_t sel = 0;

  // Every file listed, shortest relative path first.
  static PickerState new_(const std::vector<Path>& files, const Path& root);
  // No matches until the first refilter.
  static PickerState new_empty() { return PickerState{}; }
};

struct Open {};
struct Cancel {};
struct Move {
  std::int32_t delta = 0;
};
struct Pick {};

// Open, Cancel, Key, Input, Move, Pick, in this order. Copies are deep.
struct PickerMsg {
  std::variant<Open, Cancel, brisole_entrada::KeyEvent, brisole_widget_text_input::TextInputEvent, Move, Pick> msg;
};

struct Stay {};
struct Cancelled {};
struct Picked {
  Path path;
};
using PickerOutcome = std::variant<Stay, Cancelled, Picked>;

using ThemeColors = std::array<Color, 16>;

struct PickerPalette {
  std::string theme_name;
  ThemeColors theme{};
  Color panel;
  Color header;
  Color selected;
  Color selected_text;
  Color text;
};

// Ctrl+P without Shift, whatever Alt, Super and Caps Lock say; never a release.
bool open_shortcut(const brisole_entrada::KeyEvent& key);
// Enter picks, Escape cancels, the arrows move, every other press goes to the filter; a release
// gives nothing.
std::optional<PickerMsg> on_key(const brisole_entrada::KeyEvent& key);
PickerOutcome apply(PickerState& state, const PickerMsg& msg, const std::vector<Path>& files, const Path& root);
void refilter(PickerState& state, const std::vector<Path>& files, const Path& root);
// The path less the root's whole components; the whole path when it does not lie under the root.
std::string relative_to(const Path& root, const Path& path);
// The text of a match row: "name    folder", or the name alone.
std::string row_text(const Path& path, const Path& root);

using ToApp = brisole_compositor::Handler<brisole_compositor::Msg(PickerMsg)>;
// The filter field's event mapper: the application's message for `PickerMsg::Input` of the event.
brisole_compositor::Msg field_mapper(brisole_widget_text_input::TextInputEvent event, const ToApp& to_app);

brisole_compositor::View view(const PickerState& state, const std::vector<Path>& files, const Path& root,
                              const PickerPalette& palette, ToApp to_app);

}  // namespace brisole_module_file_picker
