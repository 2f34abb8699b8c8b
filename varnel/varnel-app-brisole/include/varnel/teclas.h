// Keys: the route a key event takes by the editor's modal state, and the
// global hotkey table it falls back on.
#pragma once

#include <optional>

#include "brisole_ui_events/entrada.h"
#include "varnel/model.h"

namespace varnel::hotkeys {

// The message for a key event, first rule that applies: the open file picker,
// an open menu-bar menu, the open edit menu, text being typed, a free transform
// or polygon lasso in progress, Alt and Shift, Ctrl+P, the hotkey table, and
// during a layer rename the rename field.
std::optional<model::Msg> on_key(const model::Model& m, const brisole_entrada::KeyEvent& e);

// The global hotkey table; a release gives nothing.
std::optional<model::Msg> hotkey_a_msg(const model::Model& m, const brisole_entrada::KeyEvent& e);

}  // namespace varnel::hotkeys
