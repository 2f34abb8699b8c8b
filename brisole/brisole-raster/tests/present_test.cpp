/*
 * Checks that the renderer's raster reaches the GPU and the screen unchanged. One test renders a
 * scene on the CPU and into an intermediate Vulkan texture, reads the texture back and demands
 * identical bytes, then checks the size and format errors. The other opens a real window through
 * the SDL backend and presents the same scene. It then screenshots the X root with ImageMagick's
 * import, finds the window with xdotool, and compares probe pixels to the CPU raster within one
 * level per channel. Both tests skip when no Vulkan device or display is available.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "brisole_hal/hal.h"
#include "brisole_hal/surface.h"
#include "brisole_raster/renderer.h"
#include "window_testing/screen.h"
#include "window/sdl.h"
#include "window/window.h"

// Mesa's software driver, LLVM and the X libraries keep allocations for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  // Each line is a LeakSanitizer suppression that matches a library name anywhere in a leak's
  // stack.
  return "leak:libvulkan_lvp\nleak:libLLVM\nleak:libX11\nleak:libSDL2\nleak:libdbus\nleak:libVkLayer\n"
         "leak:libvulkan.so\nleak:libxcb\nleak:libxkbcommon\nleak:libXi\nleak:libXcursor\n";
}

namespace brisole_raster {
namespace {

// The loader unloads the driver with the last instance, after which leak
// reports can no longer name it; keeping it loaded lets the suppressions match.
const bool kept_loaded = [] {
  // RTLD_NODELETE keeps the library mapped after the loader's dlclose, so its name stays
  // resolvable in stack traces. The handle is not kept; only the mapping matters.
  dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
  return true;
}();

using geometry::Affine;
using geometry::Rect;
using scene::Color;
using scene::FillRule;

// Flat panels, a gradient band and a round shape: flat areas for exact probes,
// edges and ramps for the ones that catch a scaled or shifted copy.
scene::Scene test_scene(double w) {
  scene::Scene s;
  s.fill(FillRule::NonZero, Affine{}, Color::rgba8(32, 36, 44), std::nullopt, Rect{0, 0, w, 48});
  s.fill(FillRule::NonZero, Affine{}, Color::rgba8(200, 40, 30), std::nullopt, Rect{40, 100, 340, 400});
  // The translucent green panel (alpha 128) overlaps the red one over x 200..340, y 250..400,
  // where probes see the blend.
  s.fill(FillRule::NonZero, Affine{}, Color::rgba8(20, 160, 90, 128), std::nullopt, Rect{200, 250, 600, 560});
  // The gradient runs along x from 700 to 1100, the same span as its rectangle, from yellow to
  // blue.
  s.fill(FillRule::NonZero, Affine{},
         scene::Gradient::linear({700, 0}, {1100, 0}, {{0, Color{1, 1, 0, 1}}, {1, Color{0, 0, 1, 1}}}), std::nullopt,
         Rect{700, 100, 1100, 300});
  // Corners of radius 60 give antialiased edges for probes such as (805, 402).
  s.fill(FillRule::NonZero, Affine{}, Color::rgba8(250, 250, 250), std::nullopt,
         geometry::RoundedRect(Rect{800, 400, 1000, 650}, 60));
  return s;
}

// Holds an empty hal when no device can be made, so the tests skip instead of failing.
struct Vulkan {
  std::optional<brisole_hal::Hal> hal;
  Vulkan() {
    // With overwrite 0, setenv only fills in XDG_RUNTIME_DIR when it is missing.
    if (!std::getenv("XDG_RUNTIME_DIR")) setenv("XDG_RUNTIME_DIR", "/tmp", 0);
    auto made = brisole_hal::Hal::new_inner();
    if (made) hal = std::move(*made);
  }
};

// Reads a texture back as tightly packed RGBA8.
std::vector<std::uint8_t> read_back(const brisole_hal::Hal& hal, const gpu::Texture& texture) {
  const std::uint32_t w = texture.width(), h = texture.height();
  // A row pitch of w*4 packs the buffer tightly, so it compares byte for byte with
  // render_to_buffer's output.
  auto buffer = hal.device.create_buffer({"readback", std::uint64_t{w} * h * 4,
                                          gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
  EXPECT_TRUE(buffer.has_value());
  // When the buffer or the mapping fails, an empty vector comes back, which differs from any real
  // raster.
  if (!buffer) return {};
  auto encoder = hal.device.create_encoder("readback");
  EXPECT_TRUE(encoder.copy_texture_to_buffer(texture, {0, 0, w, h}, *buffer, 0, w * 4));
  auto submitted = hal.queue.submit(std::move(encoder));
  EXPECT_TRUE(submitted.has_value());
  auto bytes = buffer->read_all();
  EXPECT_TRUE(bytes.has_value());
  if (!bytes) return {};
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes->data());
  return {p, p + bytes->size()};
}

TEST(RendererGpu, TheRasterUploadedIntoATargetIsTheCpuRaster) {
  Vulkan vk;
  if (!vk.hal) GTEST_SKIP() << "no Vulkan device on this machine";
  auto renderer = Renderer::create();
  ASSERT_TRUE(renderer.has_value());
  const std::uint32_t w = 1180, h = 720;
  auto target = brisole_hal::create_intermediate_checked(vk.hal->device, w, h);
  ASSERT_TRUE(target.has_value()) << target.error();
  const scene::Scene s = test_scene(w);
  const Color base{0.1f, 0.1f, 0.1f, 1};
  // The target is exactly w x h, the largest size it accepts.
  ASSERT_TRUE(renderer->render_to_view(*vk.hal, s, target->texture, w, h, base));
  std::vector<std::uint8_t> cpu(std::size_t{w} * h * 4);
  ASSERT_TRUE(renderer->render_to_buffer(s, base, w, h, cpu));
  // Exact equality: the GPU path must carry the CPU raster unchanged.
  EXPECT_TRUE(read_back(*vk.hal, target->texture) == cpu) << "the uploaded raster differs from the CPU raster";

  // A size the target cannot hold, or a target of another format, is a render error.
  auto too_big = renderer->render_to_view(*vk.hal, s, target->texture, w + 1, h, base);
  ASSERT_FALSE(too_big.has_value());
  EXPECT_EQ(too_big.error().kind, RasterError::Kind::Render);
  EXPECT_EQ(too_big.error().display(), "cairo render: 1181x720 does not fit a target of 1180x720");
  auto bgra = vk.hal->device.create_texture({"bgra", 8, 8, gpu::Format::Bgra8Unorm, gpu::TextureUsage::CopyDst});
  ASSERT_TRUE(bgra.has_value());
  auto wrong = renderer->render_to_view(*vk.hal, s, *bgra, 8, 8, base);
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error().display(), "cairo render: the target is Bgra8Unorm, not Rgba8Unorm");
  // And the renderer goes on.
  EXPECT_TRUE(renderer->render_to_view(*vk.hal, s, target->texture, 16, 16, base));
}

using window_testing::run;

struct Screenshot {
  std::uint32_t width = 0, height = 0;
  std::string rgb;  // packed RGB
  // Out-of-range coordinates give nullopt, which the caller treats as a screen too small for the
  // window. Bytes go through uint8_t because std::string's char may be signed.
  std::optional<std::array<int, 3>> at(std::int64_t x, std::int64_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return std::nullopt;
    const std::size_t i = (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 3;
    return std::array<int, 3>{static_cast<std::uint8_t>(rgb[i]), static_cast<std::uint8_t>(rgb[i + 1]),
                              static_cast<std::uint8_t>(rgb[i + 2])};
  }
};

// The whole X screen as `import -window root` sees it.
std::optional<Screenshot> screenshot() {
  // stderr is discarded, so only the PPM bytes are parsed.
  std::string ppm = run("import -window root -depth 8 ppm:- 2>/dev/null");
  std::istringstream in(ppm);
  std::string magic;
  int maxval = 0;
  Screenshot shot;
  in >> magic >> shot.width >> shot.height >> maxval;
  // Requires a P6 header with 8-bit samples; empty or other output fails here.
  if (magic != "P6" || maxval != 255) return std::nullopt;
  // One whitespace byte follows maxval before the binary pixels, and skipping it puts tellg at the
  // first pixel.
  in.get();
  shot.rgb = ppm.substr(static_cast<std::size_t>(in.tellg()));
  // A truncated capture is rejected instead of being read past its end.
  if (shot.rgb.size() < std::size_t{shot.width} * shot.height * 3) return std::nullopt;
  return shot;
}

// The window's client origin on the root, from xdotool.
std::optional<std::pair<int, int>> window_origin(std::uint64_t id) {
  // --shell prints KEY=value lines, where X and Y are the window's position on the root.
  std::string text = run("xdotool getwindowgeometry --shell " + std::to_string(id) + " 2>/dev/null");
  auto value = [&](const std::string& key) -> std::optional<int> {
    auto at = text.find(key + "=");
    if (at == std::string::npos) return std::nullopt;
    // atoi reads the digits after KEY= and stops at the line's end.
    return std::atoi(text.c_str() + at + key.size() + 1);
  };
  auto x = value("X"), y = value("Y");
  if (!x || !y) return std::nullopt;
  return std::pair(*x, *y);
}

TEST(RendererGpu, AWindowShowsTheRasterizedScene) {
  if (!window_testing::have_display()) GTEST_SKIP() << "DISPLAY is not set: needs an X server (xvfb-run)";
  if (!std::getenv("XDG_RUNTIME_DIR")) setenv("XDG_RUNTIME_DIR", "/tmp", 0);
  // A title with non-ASCII text, read back through win->title() below.
  const std::string title = "Brisole — escena de prueba ✓ ñandú";
  const std::uint32_t W = 1180, H = 720;
  const scene::Color base{0.05f, 0.05f, 0.08f, 1};
  const scene::Scene s = test_scene(W);
  // The CPU raster is the reference for every probe. Its renderer is dropped before the window
  // opens.
  std::vector<std::uint8_t> cpu(std::size_t{W} * H * 4);
  {
    auto renderer = Renderer::create();
    ASSERT_TRUE(renderer.has_value());
    ASSERT_TRUE(renderer->render_to_buffer(s, base, W, H, cpu));
  }
  // Inside flat panels, on the translucent overlap, along the ramp and across round edges.
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> probes = {
      {10, 10}, {600, 24}, {100, 150}, {300, 300}, {500, 500}, {250, 380}, {720, 200},
      {900, 150}, {1090, 290}, {900, 500}, {817, 417}, {805, 402}, {1150, 700}, {20, 700}};

  auto backend = window::sdl::create_backend();
  ASSERT_TRUE(backend.has_value()) << backend.error().text;
  auto loop = window::EventLoop<int>::create(std::move(*backend));
  ASSERT_TRUE(loop.has_value());
  // Creates the window on resume, runs body once on its first redraw, then ends the loop.
  struct Handler : window::ApplicationHandler<int> {
    std::function<void(const std::shared_ptr<window::Window>&)> body;
    std::string title;
    std::shared_ptr<window::Window> win;
    void resumed(window::ActiveEventLoop& loop) override {
      window::WindowAttributes attributes;
      attributes.title = title;
      attributes.inner_size = window::LogicalSize{1180, 720};
      // A fixed size, so the surface's configuration matches the 1180x720 reference.
      attributes.resizable = false;
      auto made = loop.create_window(attributes);
      if (!made) {
        ADD_FAILURE() << made.error().text;
        loop.exit();
        return;
      }
      win = *made;
      // Still unmapped: move it off the screen's corner, where the small
      // windows of tests running beside this one on the same X server open.
      if (place) {
        run("xdotool windowmove " + std::to_string(win->native_handles().window) + " " +
            std::to_string(place->first) + " " + std::to_string(place->second) + " 2>/dev/null");
      }
      // This redraw request is what makes window_event run body.
      win->request_redraw();
    }
    void window_event(window::ActiveEventLoop& loop, window::WindowId, const window::WindowEvent& event) override {
      // Redraws after exit has been requested are ignored, so body runs only once.
      if (!std::holds_alternative<window::RedrawRequested>(event) || loop.exiting()) return;
      body(win);
      // A failing ASSERT inside body returns only from body; this exit still ends the loop.
      loop.exit();
    }
    // Where to move the window before it is shown; unset when the display is too small or its
    // geometry unknown.
    std::optional<std::pair<int, int>> place;
  } handler;
  handler.title = title;
  {
    int sw = 0, sh = 0;
    std::istringstream geometry(run("xdotool getdisplaygeometry 2>/dev/null"));
    // Keeps the window fully on screen, at most (720, 340) from the corner. On 1920x1080, 1920 -
    // 1180 = 740 gives x 720, and 1080 - 720 = 360 gives y 340.
    if (geometry >> sw >> sh && sw >= static_cast<int>(W) && sh >= static_cast<int>(H)) {
      handler.place = std::pair(std::min(sw - static_cast<int>(W), 720), std::min(sh - static_cast<int>(H), 340));
    }
  }
  std::string skipped;
  handler.body = [&](const std::shared_ptr<window::Window>& win) {
    EXPECT_EQ(win->title(), title);
    // On failure the reason is stored and the test skips after the loop, because GTEST_SKIP inside
    // this lambda would only return from the lambda.
    auto made = brisole_hal::Hal::recreate_for_window(win);
    if (!made) {
      skipped = "no Vulkan device can present here: " + made.error().display();
      return;
    }
    auto& [hal, surface] = *made;
    // The surface takes its size from the window, and it must equal the raster's size for the
    // probes to line up.
    ASSERT_EQ(surface.config().width, W);
    ASSERT_EQ(surface.config().height, H);
    auto renderer = Renderer::create();
    ASSERT_TRUE(renderer.has_value());

    // A presented image reaches the X server a little later: look again a few times.
    std::vector<std::string> mismatches;
    // Each attempt draws, presents and captures a fresh frame. The loop stops at the first attempt
    // with no mismatch, and only the last attempt's mismatches are reported.
    for (int attempt = 0; attempt < 5; ++attempt) {
      // A window opened later by another test may cover this one: bring it back on top.
      if (attempt > 0) run("xdotool windowraise " + std::to_string(win->native_handles().window) + " 2>/dev/null");
      auto frame = surface.acquire();
      ASSERT_TRUE(frame.has_value()) << frame.error().debug();
      auto drawn = renderer->render(hal, s, *frame, base);
      ASSERT_TRUE(drawn.has_value()) << drawn.error().display();
      surface.present(std::move(*frame), hal);
      // The queue must be idle before the screenshot so the presented work has finished.
      ASSERT_TRUE(hal.queue.wait_idle());
      auto shot = screenshot();
      auto origin = window_origin(win->native_handles().window);
      ASSERT_TRUE(shot.has_value()) << "import -window root gave no picture";
      ASSERT_TRUE(origin.has_value()) << "xdotool gave no window geometry";
      mismatches.clear();
      for (auto [x, y] : probes) {
        const std::uint8_t* p = &cpu[(std::size_t{y} * W + x) * 4];
        // The base is opaque, so the premultiplied raster is the colour on screen.
        std::array<int, 3> expected{p[0], p[1], p[2]};
        // Probe coordinates are relative to the window; adding the origin turns them into root
        // coordinates.
        auto got = shot->at(origin->first + x, origin->second + y);
        if (!got) {
          skipped = "the X screen is too small for a 1180x720 window (xvfb-run -s '-screen 0 1920x1080x24')";
          return;
        }
        bool close = true;
        // Each channel may differ from the raster by at most 1.
        for (int c = 0; c < 3; ++c) close &= std::abs((*got)[c] - expected[c]) <= 1;
        if (!close) {
          mismatches.push_back("(" + std::to_string(x) + "," + std::to_string(y) + ") screen " +
                               std::to_string((*got)[0]) + "," + std::to_string((*got)[1]) + "," +
                               std::to_string((*got)[2]) + " raster " + std::to_string(expected[0]) + "," +
                               std::to_string(expected[1]) + "," + std::to_string(expected[2]));
        }
      }
      if (mismatches.empty()) break;
    }
    for (const std::string& m : mismatches) ADD_FAILURE() << m;
  };
  ASSERT_TRUE(loop->run_app(handler).has_value());
  // The skip is reported here, after run_app has returned.
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

}  // namespace
}  // namespace brisole_raster
