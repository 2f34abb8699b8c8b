// Asking a window on the X server to close, as a window manager does when the user closes it. Apart
// from screen.h because its Xlib lives in its own file: Xlib's macros (None, Bool, Status) clash
// with the toolkit's headers.
#pragma once

namespace window_testing {

// Sends WM_DELETE_WINDOW to the X window `id`; false without a display.
bool pedir_cierre_x11(unsigned long id);

}  // namespace window_testing
