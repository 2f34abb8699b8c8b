// The toolkit records the model and the messages carry: key events, the
// single-line text field, the file picker and the animation tween. The model
// and the messages name them only through these aliases.
#pragma once

#include "brisole_module_file_picker/file_picker.h"
#include "brisole_motion/motion.h"
#include "brisole_theme/motion.h"
#include "brisole_ui_events/entrada.h"
#include "brisole_widget_text_input/state.h"

namespace varnel::externo {

using KeyEvent = brisole_entrada::KeyEvent;
using TextInputEvent = brisole_widget_text_input::TextInputEvent;
using TextInputState = brisole_widget_text_input::TextInputState;
using PickerMsg = brisole_module_file_picker::PickerMsg;
using PickerState = brisole_module_file_picker::PickerState;
using Tween = brisole_motion::Tween<float>;

}  // namespace varnel::externo
