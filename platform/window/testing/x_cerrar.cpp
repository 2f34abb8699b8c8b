// Xlib kept apart: its macros (None, Bool, Status) clash with the toolkit's headers.
#include "window_testing/x_cerrar.h"

#include <X11/Xlib.h>

namespace window_testing {

// Opens its own connection from the environment's display and closes it again, so the message
// comes from a client separate from the window's owner; the event carries the WM_DELETE_WINDOW
// atom in data.l[0] and CurrentTime in data.l[1], as a window manager's close request does.
bool pedir_cierre_x11(unsigned long id) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = id;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, id, False, NoEventMask, &event);
  // Pushes the buffered request to the server before the connection is closed.
  XFlush(display);
  XCloseDisplay(display);
  return true;
}

void mensaje_por_conexion(void* conexion, unsigned long id, bool esperar) {
  auto* display = static_cast<Display*>(conexion);
  // The event is value-initialized, so every data field not set below is zero.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = id;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  XSendEvent(display, id, False, NoEventMask, &event);
  if (esperar) {
    // XSync waits for the server's reply, so an error the message causes is processed on this
    // connection before returning; XFlush only sends the request.
    XSync(display, False);
  } else {
    XFlush(display);
  }
}

void sincronizar(void* conexion) { XSync(static_cast<Display*>(conexion), False); }

}  // namespace window_testing
