// Asking a window on the X server to close, as a window manager does when the user closes it. Apart
// from screen.h because its Xlib lives in its own file: Xlib's macros (None, Bool, Status) clash
// with the toolkit's headers.
#pragma once

namespace window_testing {

// Sends WM_DELETE_WINDOW to the X window `id`; false without a display.
bool pedir_cierre_x11(unsigned long id);

// Sends a client message to the X window `id` over the open connection `conexion` (an Xlib
// Display); with `esperar`, waits for the server's answer, so that an error it causes is handled
// by then, else the answer is left for the connection's next read (or its closing).
void mensaje_por_conexion(void* conexion, unsigned long id, bool esperar);

// A round trip to the server over the open connection `conexion` (an Xlib Display): every event
// the server made for it before, the input of X tools that have exited included, is then in the
// connection's queue, for the next read of its events.
void sincronizar(void* conexion);

}  // namespace window_testing
