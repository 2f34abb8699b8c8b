// The GPU passes in the full frame and the rebuild of the GPU stack: over the fake GPU, which
// passes a frame records and when it submits; paced retries of a rebuild that keeps failing; and
// under an X server, a program that keeps presenting while a simulated device loss rebuilds its
// GPU stack every 300 acquires.
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <functional>
#include <thread>

#include "banco.h"
#include "brisole_hal/pasos.h"
#include "brisole_ui/runtime.h"
#include "window/fake.h"
#include "window/sdl.h"
#include "window_testing/hijo.h"

extern char** environ;

namespace {

using brisole_compositor::Color;
using brisole_compositor::View;
using namespace std::chrono_literals;

struct Msg {
  enum class Kind { Tick, Loss } kind = Kind::Tick;
};

struct Model {
  int frames = 0;
};

// What the views hold, and how long the program runs; process-wide, as the contract's members are static.
struct Mandos {
  bool blur = false;
  bool filtro = false;
  bool pintor = false;
  bool anidado = false;  // a blurred node inside the blurred one
  bool over = false;     // an over-layer
  int pintadas = 0;      // GPU painter calls
  int hasta_frames = 0;  // with a value, ticks follow each other until that many frames were presented
};
Mandos mandos;

struct App {
  using Msg = ::Msg;
  using Model = ::Model;
  static std::string title() { return "brisole · pasadas GPU"; }
  static Model init() { return Model{}; }
  static Model update(Model model, Msg, brisole_ui::Handle<Msg>& handle) {
    if (mandos.hasta_frames > 0) {
      if (model.frames < mandos.hasta_frames) {
        handle.despachar(Msg{});
      } else {
        handle.quit();
      }
    }
    return model;
  }
  static View view(const Model&) {
    std::vector<View> rows;
    View blurred = View::new_().width(200).height(100).background(Color::rgba8(200, 40, 30));
    if (mandos.blur) blurred = std::move(blurred).backdrop_blur(6.0f);
    if (mandos.anidado) {
      blurred = std::move(blurred).children(View::new_().width(50).height(50).backdrop_blur(9.0f));
    }
    rows.push_back(std::move(blurred));
    if (mandos.filtro) {
      brisole_compositor::Effect filter{brisole_compositor::Effect::ColorFilter{
          {-1, 0, 0, 0, 1, 0, -1, 0, 0, 1, 0, 0, -1, 0, 1, 0, 0, 0, 1, 0}}};
      rows.push_back(View::new_().width(100).height(40).background(Color::rgba8(20, 160, 90)).effects({filter}));
    }
    if (mandos.pintor) {
      rows.push_back(View::new_().width(80).height(30).paint_gpu(
          [](brisole_compositor::GpuPaintContext&, brisole_compositor::NodeRect, std::uint32_t, std::uint32_t) {
            mandos.pintadas += 1;
          }));
    }
    if (mandos.over) rows.push_back(View::new_().width(50).height(20).background(Color::rgba8(16, 160, 80)).overlay(true));
    return View::column().width(brisole_compositor::percent(1.0f)).height(brisole_compositor::percent(1.0f))
        .background(Color::rgba8(0x20, 0x30, 0x40)).padding(10, 10, 10, 10).gap(0, 8).children(std::move(rows));
  }
  static void on_frame(Model& model) { model.frames += 1; }
};
static_assert(brisole_ui::App<App>);

using Runtime = brisole_ui::Runtime<App>;
using Loop = window::EventLoop<brisole_ui::UserEvent<Msg>>;

// The runtime over the scripted window backend and the fake GPU, the views' knobs reset.
struct Banco : prueba::BancoDe<App> {
  Banco() { mandos = {}; }
};

int blurs(const std::vector<brisole_hal::Paso>& plan) {
  int n = 0;
  for (const auto& p : plan) n += std::holds_alternative<brisole_hal::PasoBlur>(p) ? 1 : 0;
  return n;
}

TEST(PasosGpu, AFrameSubmitsItsPassesOnlyWhenItHasAny) {
  Banco banco;
  banco.pasos.push_back([&] {
    // The first frame had nothing for the GPU: nothing submitted, no GPU work.
    EXPECT_EQ(banco.gpu->pasadas, 0);
    EXPECT_EQ(banco.state().prev_frame.gpu_work, 0);
    mandos.blur = true;
    mandos.anidado = true;
    mandos.filtro = true;
    mandos.pintor = true;
    mandos.over = true;
    banco.state().invalidar_render();
    banco.redraw();
  });
  banco.pasos.push_back([&] {
    EXPECT_EQ(banco.gpu->pasadas, 1);
    EXPECT_EQ(banco.state().prev_frame.gpu_work, 1);
    // The outer blur only, at its laid-out rectangle; the filter; the painter.
    EXPECT_EQ(blurs(banco.gpu->ultimo_plan), 1);
    ASSERT_FALSE(banco.gpu->ultimo_plan.empty());
    const auto* blur = std::get_if<brisole_hal::PasoBlur>(&banco.gpu->ultimo_plan[0]);
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(blur->rect, (brisole_hal::RectF{10, 10, 200, 100}));
    EXPECT_EQ(blur->sigma, 6.0f);
    EXPECT_TRUE(std::holds_alternative<brisole_hal::PasoFiltro>(banco.gpu->ultimo_plan[1]));
    EXPECT_TRUE(std::holds_alternative<brisole_hal::PasoPintor>(banco.gpu->ultimo_plan[2]));
    // The over-layers come last, composited above the other passes.
    EXPECT_TRUE(std::holds_alternative<brisole_hal::PasoOverLayers>(banco.gpu->ultimo_plan.back()));
    EXPECT_EQ(banco.gpu->over_layers, 1);
    // A frame with GPU work keeps the fast re-present path closed: the next redraw is full.
    const int uploads = banco.gpu->uploads;
    banco.redraw();
    banco.pasos.insert(banco.pasos.begin() + static_cast<long>(banco.paso), [&, uploads] {
      EXPECT_EQ(banco.gpu->uploads, uploads + 1);
      EXPECT_EQ(banco.gpu->pasadas, 2);
    });
  });
  banco.correr();
}

TEST(PasosGpu, AFailingRebuildIsRetriedPacedWithOneNotice) {
  Banco banco;
  using K = brisole_hal::SurfaceError::Kind;
  window::Instant lost_at{};
  banco.pasos.push_back([&] {
    // Three rebuilds fail, the fourth works.
    banco.gpu->fail_device = "no adapter";
    banco.gpu->fail_device_veces = 3;
    banco.gpu->acquire_errors = {brisole_hal::SurfaceError{K::DeviceLost, {}}};
    lost_at = banco.backend->now();
    banco.redraw();
  });
  banco.pasos.push_back([&] {
    EXPECT_FALSE(banco.state().device_lost);
    EXPECT_EQ(banco.gpu->devices, 2);
    // The loop slept between attempts instead of spinning: three pauses went by on its clock.
    EXPECT_GE(banco.backend->now() - lost_at, 3 * brisole_hal::RitmoRebuild::kPausa);
    EXPECT_LT(banco.backend->now() - lost_at, 4 * brisole_hal::RitmoRebuild::kPausa);
  });
  testing::internal::CaptureStderr();
  banco.correr();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
  EXPECT_THAT(err, testing::HasSubstr(
                       "brisole-ui: rebuild de device tras DeviceLost falló: no adapter; reintento al próximo frame\n"));
  EXPECT_THAT(err, testing::HasSubstr("brisole-ui: stack GPU reconstruido tras DeviceLost "
                                      "(device+surface+renderer+compositores+0 secundaria/s).\n"));
}

// Run by the test below in a child process with BRISOLE_SIMULATE_DEVICE_LOSS=300 from the start.
TEST(PasosGpuChild, DISABLED_KeepsPresentingAcrossRebuilds) {
  mandos = {};
  mandos.blur = true;
  mandos.over = true;
  mandos.hasta_frames = 650;
  auto backend = window::sdl::create_backend();
  ASSERT_TRUE(backend.has_value()) << backend.error().text;
  auto loop = Loop::create(std::move(*backend));
  ASSERT_TRUE(loop.has_value()) << loop.error().text;
  window::Backend* clock = &loop->backend();
  Runtime runtime(brisole_ui::Handle<Msg>::proxy(loop->create_proxy()), [clock] { return clock->now(); },
                  brisole_ui::gpu::hal_factory(), brisole_ui::Ajustes{});
  // The ticks chain themselves once one arrives; posts before the window exists are dropped, so
  // a starter keeps posting until the loop ends.
  std::atomic<bool> done{false};
  brisole_ui::Handle<Msg> handle = runtime.handle();
  std::thread starter([&] {
    while (!done.load()) {
      handle.despachar(Msg{});
      std::this_thread::sleep_for(200ms);
    }
  });
  auto ran = loop->run_app(runtime);
  done.store(true);
  starter.join();
  ASSERT_TRUE(ran.has_value()) << ran.error().text;
}

TEST(PasosGpu, UnderXKeepsPresentingAcrossSimulatedDeviceLosses) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "DISPLAY is not set: needs an X server (xvfb-run)";
  std::vector<std::string> env_text;
  std::string asan = "ASAN_OPTIONS=";
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view var(*e);
    if (var.rfind("ASAN_OPTIONS=", 0) == 0) {
      asan = std::string(var) + ":";
    } else if (var.rfind("BRISOLE_SIMULATE_DEVICE_LOSS=", 0) != 0 && var.rfind("BRISOLE_UI_SLOW", 0) != 0) {
      env_text.emplace_back(var);
    }
  }
  env_text.emplace_back("BRISOLE_SIMULATE_DEVICE_LOSS=300");
  // Every device of the run is a new instance of the software driver, whose own allocations (and
  // those of the X and D-Bus libraries under it) outlive it: not leaks of ours.
  env_text.emplace_back(asan + "detect_leaks=0");
  // A full frame a tick under a loaded software device is slow; the watchdog's notices are not the subject.
  env_text.emplace_back("BRISOLE_UI_SLOW_MS=100000");
  env_text.emplace_back("BRISOLE_UI_SLOW_VIEW_MS=100000");
  const window_testing::Hijo hijo = window_testing::correr_hijo("PasosGpuChild.*", std::move(env_text));
  const std::string& text = hijo.out;
  const std::string& notices = hijo.err;
  ASSERT_TRUE(hijo.exited_zero) << text << notices;
  if (text.find("[  SKIPPED ]") != std::string::npos) GTEST_SKIP() << "no Vulkan device can present here";
  EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text << notices;
  // 650 presents take more than 600 acquires: at least two rebuilds, each followed by more frames.
  const std::string line =
      "brisole-ui: stack GPU reconstruido tras DeviceLost (device+surface+renderer+compositores+0 secundaria/s).\n";
  int rebuilds = 0;
  for (std::size_t at = notices.find(line); at != std::string::npos; at = notices.find(line, at + 1)) ++rebuilds;
  EXPECT_GE(rebuilds, 2) << notices;
  EXPECT_THAT(notices, testing::Not(testing::HasSubstr("falló"))) << notices;
}

}  // namespace
