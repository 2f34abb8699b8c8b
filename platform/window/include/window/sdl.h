// The SDL2 backend: windows, input, clipboard and file drops of the desktop.
#pragma once

#include <expected>
#include <memory>

#include "window/window.h"

namespace window::sdl {

// Opens the platform's video (X11 here). Must be called on the main thread;
// fails with the platform's text when no display is reachable.
std::expected<std::unique_ptr<Backend>, Error> create_backend();

// How this process reaches the desktop's session bus, as its environment says.
enum class SessionBus {
  Announced,   // an address, or the user's bus socket in XDG_RUNTIME_DIR
  None,        // nothing announced
  Autolaunch,  // an explicit "autolaunch:" address: opening it forks a launcher
};

// With no bus announced, opening the video would fork a launcher to start a bus of its own: a bus
// that reaches no input method or screen reader, takes a tenth of a second and outlives the
// process. This names, once, an address no bus answers instead, so that nothing forks; call it
// before any other thread starts, since it may set an environment variable. Returns what
// `session_bus` then says.
SessionBus prepare_session_bus();
// Reads the environment; the address `prepare_session_bus` names counts as none.
SessionBus session_bus();

}  // namespace window::sdl
