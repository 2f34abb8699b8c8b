// The test application as a program, for the screen tests:
//   brisole_ui_demo                 runs it; closing the window ends it with code 0
//   brisole_ui_demo --segundo-loop  builds an event loop first, so the runtime's own fails (code 3)
#include <cstring>
#include <memory>

#include "brisole_ui/runtime.h"
#include "prueba_app.h"
#include "window/fake.h"

int main(int argc, char** argv) {
  std::unique_ptr<window::EventLoop<int>> first;
  if (argc > 1 && std::strcmp(argv[1], "--segundo-loop") == 0) {
    auto loop = window::EventLoop<int>::create(std::make_unique<window::FakeBackend>());
    if (!loop) return 1;
    first = std::make_unique<window::EventLoop<int>>(std::move(*loop));
  }
  brisole_ui::run<prueba::App>();
  return 0;
}
