// The editor's program: the GUI runtime runs the application until its window closes.
#include <dlfcn.h>

#include <thread>

#include "brisole_ui/runtime.h"
#include "varnel/app.h"
#include "window/sdl.h"

// Mesa's software driver, LLVM, SDL and the X libraries keep allocations for the life of the
// process; sanitizer builds should not call them leaks.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libvulkan_lvp\nleak:libLLVM\nleak:libX11\nleak:libSDL2\nleak:libdbus\nleak:libVkLayer\n"
         "leak:libvulkan.so\nleak:libxcb\nleak:libxkbcommon\nleak:libXi\nleak:libXcursor\n";
}

int main() {
  // Before the thread below: it may name the session bus in the environment.
  window::sdl::prepare_session_bus();
  // Keeps the software driver loaded to the end, so leak reports can still name it. Loading it
  // (and the compiler it links) takes a while: it happens beside the start-up, not before it.
  std::jthread mantener([] { dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE); });
  brisole_ui::run<varnel::Varnel>();
  return 0;
}
