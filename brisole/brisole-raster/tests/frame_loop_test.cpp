// A frame loop as the runtime runs it, on a real window: acquire through the
// failure policy, raster, GPU passes, one submission, present; a simulated
// device loss every few acquires rebuilds the whole GPU stack, and the window
// goes on presenting.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "brisole_hal/aviso.h"
#include "brisole_hal/pasos.h"
#include "brisole_hal/recuperacion.h"
#include "brisole_raster/stack.h"
#include "gpu_support.h"
#include "window_support.h"
#include "window/sdl.h"
#include "window/window.h"
#include "window_testing/hijo.h"

extern char** environ;

namespace brisole_raster {
namespace {

using brisole_hal::test_support::max_diff;
using brisole_hal::test_support::read_back;

constexpr std::uint32_t kW = 200, kH = 120;
constexpr int kFrames = 14;
constexpr int kPeriod = 4;  // BRISOLE_SIMULATE_DEVICE_LOSS in the child

scene::Scene frame_scene() {
  scene::Scene s;
  s.fill(scene::FillRule::NonZero, geometry::Affine{}, scene::Color::rgba8(200, 40, 30), std::nullopt,
         geometry::Rect{20, 20, 120, 100});
  s.fill(scene::FillRule::NonZero, geometry::Affine{}, scene::Color::rgba8(20, 160, 90, 128), std::nullopt,
         geometry::Rect{80, 40, 180, 110});
  return s;
}

// Runs `body` on the loop's thread with a hidden window of kW × kH.
void with_window(const std::function<void(const std::shared_ptr<window::Window>&)>& body) {
  window::WindowAttributes a;
  a.title = "brisole · bucle de frames";
  a.inner_size = window::LogicalSize{kW, kH};
  a.resizable = false;
  a.visible = false;
  brisole_hal::test_support::with_window(a, body);
}

// Started by the test below in a child process whose environment carries the
// simulated loss from the start (the period is read once per process).
TEST(FrameLoopChild, DISABLED_KeepsPresentingAcrossRebuilds) {
  with_window([](const std::shared_ptr<window::Window>& win) {
    auto made = brisole_hal::Hal::recreate_for_window(win);
    if (!made) GTEST_SKIP() << "no Vulkan device can present here: " << made.error().display();
    auto compositores = brisole_hal::Compositores::create(made->first.device);
    ASSERT_TRUE(compositores.has_value()) << compositores.error();
    StackGpu stack{std::move(made->first), std::move(made->second), *Renderer::create(), std::move(*compositores)};
    over::EstadoOver over;
    brisole_hal::PoliticaAcquire policy;
    brisole_hal::RitmoRebuild ritmo;
    const scene::Scene s = frame_scene();
    const scene::Color base{0.1f, 0.1f, 0.12f, 1};
    // A root and one node with a backdrop blur.
    std::vector<brisole_hal::NodoGpu> nodes(2);
    nodes[0].subtree_end = 2;
    nodes[0].rect = brisole_hal::RectF{0, 0, kW, kH};
    nodes[1].subtree_end = 2;
    nodes[1].rect = brisole_hal::RectF{60, 30, 100, 60};
    nodes[1].backdrop_blur = 6.0f;
    const std::vector<brisole_hal::Paso> plan = brisole_hal::planificar_pasos(nodes, {}, false);

    bool device_lost = false;
    int presented = 0;
    for (int i = 0; i < kFrames; ++i) {
      if (device_lost) {
        auto rebuilt = rehacer_stack_gpu(stack, over, win, ritmo, brisole_hal::RitmoRebuild::Clock::now());
        ASSERT_EQ(rebuilt.estado, ResultadoRebuild::Estado::Hecho);
        device_lost = false;
        brisole_hal::aviso::escribir(brisole_hal::aviso_stack_reconstruido(0));
      }
      auto frame = stack.surface.acquire();
      if (!frame) {
        brisole_hal::DecisionAcquire d = policy.ante_error(frame.error());
        if (d.aviso) brisole_hal::aviso::escribir(*d.aviso);
        device_lost = d.accion == brisole_hal::AccionAcquire::Rehacer;
        continue;
      }
      policy.ante_exito();
      ASSERT_TRUE(stack.renderer.render(stack.hal, s, *frame, base).has_value());
      auto encoder = stack.hal.device.create_encoder(std::string(brisole_hal::kEncoderLabel));
      const bool trabajo = brisole_hal::ejecutar_pasos(plan, stack.hal, stack.compositores, encoder,
                                                       frame->target_view, frame->aux_view, frame->width,
                                                       frame->height, {});
      brisole_hal::enviar_si_hay_trabajo(stack.hal, std::move(encoder), trabajo);
      stack.surface.present(std::move(*frame), stack.hal);
      ++presented;
    }
    std::printf("presentados=%d\n", presented);
    // The last frame, drawn on the device of the last rebuild, is the CPU's raster and blur.
    std::vector<std::uint8_t> expected(std::size_t{kW} * kH * 4);
    ASSERT_TRUE(stack.renderer.render_to_buffer(s, base, kW, kH, expected).has_value());
    std::vector<std::uint8_t> scratch;
    brisole_hal::referencia::blur(expected, kW, kH, *nodes[1].rect, *nodes[1].backdrop_blur, scratch);
    EXPECT_LE(max_diff(read_back(stack.hal, stack.surface.target().texture), expected).max, 1);
    ASSERT_TRUE(stack.hal.queue.wait_idle());
  });
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(FrameLoop, KeepsPresentingAcrossSimulatedDeviceLosses) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "DISPLAY is not set: needs an X server (xvfb-run)";
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string_view(*e).rfind("BRISOLE_SIMULATE_DEVICE_LOSS=", 0) != 0) env_text.emplace_back(*e);
  }
  env_text.emplace_back("BRISOLE_SIMULATE_DEVICE_LOSS=" + std::to_string(kPeriod));
  const window_testing::Hijo hijo = window_testing::correr_hijo("FrameLoopChild.*", std::move(env_text));
  const std::string& text = hijo.out;
  const std::string& notices = hijo.err;
  ASSERT_TRUE(hijo.exited_zero) << text << notices;
  if (text.find("[  SKIPPED ]") != std::string::npos) GTEST_SKIP() << "no Vulkan device can present here";
  EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text;
  // Acquires 4, 8 and 12 trip: three rebuilds, and every other frame is presented.
  const int losses = kFrames / kPeriod;
  EXPECT_EQ(count(notices,
                  "brisole-ui: stack GPU reconstruido tras DeviceLost (device+surface+renderer+compositores+0 "
                  "secundaria/s).\n"),
            losses)
      << notices;
  EXPECT_NE(text.find("presentados=" + std::to_string(kFrames - losses) + "\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace brisole_raster
