// Keys: the route a key event takes by the editor's modal state, and the
// global hotkey table it falls back on.
#pragma once

#include <optional>

#include "brisole_ui_events/entrada.h"
#include "varnel/model.h"
#include "varnel/viewport.h"

namespace varnel::hotkeys {

// The message for a key event, first rule that applies: the open file picker,
// an open menu-bar menu, the open edit menu, text being typed, a free transform
// or polygon lasso in progress, Alt and Shift, Ctrl+P, the hotkey table, and
// during a layer rename the rename field.
std::optional<model::Msg> on_key(const model::Model& m, const brisole_entrada::KeyEvent& e);

// The global hotkey table; a release gives nothing.
std::optional<model::Msg> hotkey_a_msg(const model::Model& m, const brisole_entrada::KeyEvent& e);

// The wheel over the canvas rectangle last laid out (edges included): a zoom
// about the cursor by 1.1 to the power -dy. Nothing outside it or before the
// canvas was first laid out.
std::optional<model::Msg> rueda(const std::optional<viewport::Rect>& lienzo, float dy, float x, float y);

// Opens, drives and closes the file picker; a picked file becomes a new layer,
// one undo step of its own. Messages other than Open while it is closed are dropped.
model::Model aplicar_picker(model::Model m, model::PickerMsg msg);

}  // namespace varnel::hotkeys
