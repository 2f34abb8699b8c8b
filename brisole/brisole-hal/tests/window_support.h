// Helpers the GPU layer's screen tests share: one real window to run a test body in.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <variant>

#include "window/sdl.h"
#include "window/window.h"
#include "window_testing/screen.h"

namespace brisole_hal::test_support {

using window_testing::have_display;

// Opens one SDL window and runs `body` on the loop's thread once it is shown;
// the loop ends when `body` returns.
inline void with_window(const window::WindowAttributes& attributes,
                        const std::function<void(const std::shared_ptr<window::Window>&)>& body) {
  auto backend = window::sdl::create_backend();
  ASSERT_TRUE(backend.has_value()) << backend.error().text;
  auto loop = window::EventLoop<int>::create(std::move(*backend));
  ASSERT_TRUE(loop.has_value()) << loop.error().text;
  struct Handler : window::ApplicationHandler<int> {
    const window::WindowAttributes* attributes;
    const std::function<void(const std::shared_ptr<window::Window>&)>* body;
    std::shared_ptr<window::Window> win;
    void resumed(window::ActiveEventLoop& loop) override {
      auto made = loop.create_window(*attributes);
      if (!made) {
        ADD_FAILURE() << made.error().text;
        loop.exit();
        return;
      }
      win = *made;
      win->request_redraw();
    }
    void window_event(window::ActiveEventLoop& loop, window::WindowId, const window::WindowEvent& event) override {
      if (!std::holds_alternative<window::RedrawRequested>(event) || loop.exiting()) return;
      (*body)(win);
      loop.exit();
    }
  } handler;
  handler.attributes = &attributes;
  handler.body = &body;
  ASSERT_TRUE(loop->run_app(handler).has_value());
}

}  // namespace brisole_hal::test_support
