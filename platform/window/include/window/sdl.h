// The SDL2 backend: windows, input, clipboard and file drops of the desktop.
#pragma once

#include <expected>
#include <memory>

#include "window/window.h"

namespace window::sdl {

// Opens the platform's video (X11 here). Must be called on the main thread;
// fails with the platform's text when no display is reachable.
std::expected<std::unique_ptr<Backend>, Error> create_backend();

}  // namespace window::sdl
