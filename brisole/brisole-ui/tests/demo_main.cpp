// The test application as a program, for the screen tests:
//   brisole_ui_demo                 runs it; closing the window ends it with code 0
//   brisole_ui_demo --segundo-loop  builds an event loop first, so the runtime's own fails (code 3)
//   brisole_ui_demo --campo         adds a text field below the other rows
#include <dlfcn.h>

#include <cstring>
#include <memory>

#include "brisole_ui/runtime.h"
#include "prueba_app.h"
#include "window/fake.h"

// Mesa's software driver, LLVM, SDL and the X libraries keep allocations for the life of the
// process; sanitizer builds should not call them leaks.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libvulkan_lvp\nleak:libLLVM\nleak:libX11\nleak:libSDL2\nleak:libdbus\nleak:libVkLayer\n"
         "leak:libvulkan.so\nleak:libxcb\nleak:libxkbcommon\nleak:libXi\nleak:libXcursor\n";
}

int main(int argc, char** argv) {
  // The loader unloads the driver with the last instance, after which leak reports can no longer
  // name it; keeping it loaded lets the suppressions match.
  dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
  std::unique_ptr<window::EventLoop<int>> first;
  if (argc > 1 && std::strcmp(argv[1], "--segundo-loop") == 0) {
    auto loop = window::EventLoop<int>::create(std::make_unique<window::FakeBackend>());
    if (!loop) return 1;
    first = std::make_unique<window::EventLoop<int>>(std::move(*loop));
  }
  prueba::mandos.traza = true;
  // Repeated keys never end the program: on a busy machine the server repeats a key that xdotool
  // is held up between pressing and releasing. It ends by its window's close, as the tests ask.
  prueba::mandos.keys_to_quit = 0;
  prueba::mandos.campo = argc > 1 && std::strcmp(argv[1], "--campo") == 0;
  brisole_ui::run<prueba::App>();
  return 0;
}
