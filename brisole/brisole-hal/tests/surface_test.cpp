/*
 * Tests the window and raw surface layers over Vulkan: the acquire repair ladder (reconfigure,
 * re-create, DeviceLost), resize clamping, the acquire failure policy, rebuild pacing, device-loss
 * handling, and a simulated-loss mode checked in a child process. A ScriptedSurface answers from a
 * Script it shares with the test, and falls back to a real platform surface or to fixed answers.
 * Each case queues failures or sets flags on that Script, then reads its call counters. The
 * helpers `scripted` and `headless` build window surfaces whose makers return more scripted
 * surfaces, so the replacements the ladder makes can be counted or made to fail. Notices printed
 * to standard error are captured and compared word for word.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brisole_hal/device_loss.h"
#include "brisole_hal/hal.h"
#include "brisole_hal/recuperacion.h"
#include "brisole_hal/surface.h"
#include "brisole_hal/swapchain.h"
#include "support.h"
#include "window_support.h"
#include "window/fake.h"
#include "window/sdl.h"
#include "window/window.h"

// The process environment, copied by the SimulatedLoss test into its child's environment.
extern char** environ;

namespace brisole_hal {
namespace {

using test_support::capture_stderr;
using test_support::have_display;
using test_support::with_window;
using Kind = gpu::Error::Kind;

// What a scripted surface is told to answer, and what was asked of it.
struct Script {
  // Consumed front first, one per acquire call; once empty, acquire falls through to the wrapped
  // surface or to the fixed OutOfDate answer.
  std::deque<Kind> acquire_failures;
  // Consumed one per configure call and returned as Invalid errors carrying the text, which the
  // ladder's notices quote in parentheses.
  std::deque<std::string> configure_failures;
  // A minimized window: its swapchain is out of date and it cannot be configured.
  bool no_area = false;
  // What a surface without a real one under it offers.
  gpu::SurfaceCapabilities caps{{gpu::Format::Bgra8Unorm}, {gpu::PresentMode::Fifo}, {gpu::AlphaMode::Opaque}};
  // Incremented on every call, failing ones included; tests reset or read them between phases to
  // count what the surface under test asked for.
  int configures = 0;
  int acquires = 0;
};

// Answers from its script first, then from the real surface it wraps (if any).
class ScriptedSurface final : public PlatformSurface {
 public:
  // The Script is shared so a test can change the answers after the surface is built; `inner` may
  // be null, as in the headless and raw tests.
  ScriptedSurface(std::shared_ptr<Script> script, std::unique_ptr<PlatformSurface> inner)
      : script_(std::move(script)), inner_(std::move(inner)) {}

  // With a real surface its capabilities win, so edits to `script_->caps` only matter for surfaces
  // built without one.
  std::expected<gpu::SurfaceCapabilities, gpu::Error> capabilities(const gpu::Adapter& adapter) const override {
    if (inner_) return inner_->capabilities(adapter);
    return script_->caps;
  }
  std::expected<void, gpu::Error> configure(const gpu::Device& device, const gpu::SurfaceConfig& config) override {
    ++script_->configures;
    // Checked before the queued failures so a minimized window never consumes them, and answered
    // as Occluded rather than Invalid.
    if (script_->no_area) return std::unexpected(gpu::Error{Kind::Occluded, "the window has no area to present to"});
    if (!script_->configure_failures.empty()) {
      std::string text = script_->configure_failures.front();
      script_->configure_failures.pop_front();
      return std::unexpected(gpu::Error{Kind::Invalid, text});
    }
    if (inner_) return inner_->configure(device, config);
    return {};
  }
  std::expected<gpu::SurfaceTexture, gpu::Error> acquire() override {
    ++script_->acquires;
    // Pairs with configure's Occluded: a surface that tries to repair this out-of-date swapchain
    // is then told the window has no area.
    if (script_->no_area) return std::unexpected(gpu::Error{Kind::OutOfDate, "scripted"});
    if (!script_->acquire_failures.empty()) {
      Kind kind = script_->acquire_failures.front();
      script_->acquire_failures.pop_front();
      return std::unexpected(gpu::Error{kind, "scripted"});
    }
    if (inner_) return inner_->acquire();
    // Without a real surface no acquire ever yields a frame, so headless tests see only scripted
    // or OutOfDate failures.
    return std::unexpected(gpu::Error{Kind::OutOfDate, "no real surface"});
  }
  std::expected<void, gpu::Error> present(gpu::SurfaceTexture&& frame) override {
    if (inner_) return inner_->present(std::move(frame));
    // Headless tests never reach present, since they never get a frame to hand back.
    return std::unexpected(gpu::Error{Kind::Invalid, "no real surface"});
  }

 private:
  std::shared_ptr<Script> script_;
  std::unique_ptr<PlatformSurface> inner_;
};

// Window tests need an X server; without DISPLAY they are skipped instead of failing.
#define NEED_DISPLAY() \
  if (!have_display()) GTEST_SKIP() << "DISPLAY is not set: needs an X server (xvfb-run)"

// A device for window tests, or none (the test then skips).
std::optional<Hal> open_hal() {
  // Held in an optional so the lambda can assign a result that has no empty state; standard error
  // is captured so driver chatter during device creation stays out of the test log.
  std::optional<std::expected<Hal, HalError>> made;
  capture_stderr([&] { made = Hal::new_inner(); });
  // A failed device creation gives nullopt, and every caller turns that into a skip.
  if (!*made) return std::nullopt;
  return std::move(**made);
}

// A window surface over a scripted wrapper of the window's real surface; the
// replacement surfaces the ladder makes are scripted wrappers too, or fail
// with `maker_failure` when it is set.
std::expected<WindowSurface, HalError> scripted(const Hal& hal, const std::shared_ptr<window::Window>& win,
                                                std::shared_ptr<Script> script,
                                                std::shared_ptr<std::optional<std::string>> maker_failure) {
  // The real maker serves both for the first inner surface below and inside the replacement maker.
  SurfaceMaker real = vulkan_surface_maker();
  // `maker_failure` is read at call time, so a case can arm it after the surface exists and only
  // the ladder's re-creation sees it.
  SurfaceMaker maker = [real, maker_failure](const gpu::Instance& instance, const window::Window& w)
      -> std::expected<std::unique_ptr<PlatformSurface>, std::string> {
    if (*maker_failure) return std::unexpected(**maker_failure);
    auto inner = real(instance, w);
    if (!inner) return std::unexpected(inner.error());
    // Each replacement gets a fresh, empty Script, so failures still queued for the first surface
    // do not reach it and it acquires real frames.
    return std::make_unique<ScriptedSurface>(std::make_shared<Script>(), std::move(*inner));
  };
  auto inner = real(hal.instance, *win);
  // A failure to make the first real surface is reported as a CreateSurface error.
  if (!inner) return std::unexpected(HalError{HalError::Kind::CreateSurface, inner.error()});
  return WindowSurface::from_surface(hal, win, std::make_unique<ScriptedSurface>(script, std::move(*inner)), maker);
}

window::WindowAttributes attributes(std::uint32_t w, std::uint32_t h) {
  window::WindowAttributes a;
  a.title = "brisole-hal · superficie";
  // Logical size, so the surface's configured size follows these numbers, as the width checks
  // against 320, 240 and 200 expect.
  a.inner_size = window::LogicalSize{static_cast<double>(w), static_cast<double>(h)};
  a.resizable = false;
  // Never mapped: these tests look at no pixels, and a hidden window cannot
  // cover the window of a screenshot test running beside them on the same X server.
  a.visible = false;
  return a;
}

// Each case builds a fresh surface over the same window and checks the result of one acquire and
// the exact notices it printed.
TEST(WindowSurfaces, AcquireLadderWithAScriptedSurface) {
  NEED_DISPLAY();
  auto hal = open_hal();
  if (!hal) GTEST_SKIP() << "no Vulkan device on this machine";
  using SK = SurfaceError::Kind;
  struct Case {
    std::string name;
    std::vector<Kind> acquire_failures;
    std::vector<std::string> configure_failures;
    std::optional<std::string> maker_failure;
    std::optional<SurfaceError> expected;  // none: a frame
    std::string notices;
  };
  // For example, "outdated twice": the first OutOfDate is repaired by a reconfigure, and the
  // second, after the repair, is reported as DeviceLost with no notice; "lost, ..." gets its frame
  // from a replacement whose Script is empty.
  const std::vector<Case> cases = {
      {"outdated, reconfigured, retried silently", {Kind::OutOfDate}, {}, {}, std::nullopt, ""},
      {"outdated twice", {Kind::OutOfDate, Kind::OutOfDate}, {}, {}, SurfaceError{SK::DeviceLost, {}}, ""},
      {"lost, reconfigure refused, surface re-created", {Kind::SurfaceLost}, {"sin ventana"}, {}, std::nullopt,
       "brisole-hal: surface de ventana RECREADA tras Lost (reconfigure falló: sin ventana)\n"},
      {"outdated, reconfigure and re-creation refused", {Kind::OutOfDate}, {"sin ventana"}, "no hay display",
       SurfaceError{SK::DeviceLost, {}},
       "brisole-hal: reconfigurar tras Outdated falló (sin ventana); recrear también falló "
       "(create_surface: no hay display) → DeviceLost\n"},
      {"timeout", {Kind::Timeout}, {}, {}, SurfaceError{SK::Timeout, {}}, ""},
      {"validation", {Kind::Invalid}, {}, {}, SurfaceError{SK::Other, "Validation"}, ""},
  };
  with_window(attributes(320, 200), [&](const std::shared_ptr<window::Window>& win) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      auto script = std::make_shared<Script>();
      auto maker_failure = std::make_shared<std::optional<std::string>>();
      auto made = scripted(*hal, win, script, maker_failure);
      ASSERT_TRUE(made.has_value()) << made.error().display();
      WindowSurface& surface = *made;
      // The one configure made while the surface is built; failures are queued only afterwards so
      // that configure cannot consume them.
      EXPECT_EQ(script->configures, 1);
      script->acquire_failures.assign(c.acquire_failures.begin(), c.acquire_failures.end());
      script->configure_failures.assign(c.configure_failures.begin(), c.configure_failures.end());
      *maker_failure = c.maker_failure;

      std::optional<std::expected<Frame, SurfaceError>> frame;
      // The acquire runs inside the capture so the notices it prints can be compared exactly.
      EXPECT_EQ(capture_stderr([&] { frame = surface.acquire(); }), c.notices);
      if (!c.expected) {
        ASSERT_TRUE(frame->has_value()) << frame->error().debug();
        EXPECT_EQ((*frame)->width, 320u);
        // A frame that was got is presented so the swapchain image goes back before the next case
        // builds its own surface.
        surface.present(std::move(**frame), *hal);
        EXPECT_TRUE(surface.has_surface());
        continue;
      }
      ASSERT_FALSE(frame->has_value());
      EXPECT_EQ(frame->error().kind, c.expected->kind);
      EXPECT_EQ(frame->error().debug(), c.expected->debug());
      // When re-creation was refused too, the surface is expected to stay released: later acquires
      // report DeviceLost, and a resize leaves the configured width at 320.
      if (c.maker_failure) {
        // Released for good: every acquire asks for a rebuild, and a resize is ignored.
        EXPECT_FALSE(surface.has_surface());
        EXPECT_EQ(surface.acquire().error().kind, SK::DeviceLost);
        surface.resize(100, 100);
        EXPECT_EQ(surface.config().width, 320u);
      }
    }
  });
  // Waits for the presents submitted above to finish before the device goes out of scope.
  ASSERT_TRUE(hal->queue.wait_idle());
}

TEST(WindowSurfaces, ResizeToZeroConfiguresOneByOneThenDoesNothing) {
  NEED_DISPLAY();
  auto hal = open_hal();
  if (!hal) GTEST_SKIP() << "no Vulkan device on this machine";
  with_window(attributes(240, 160), [&](const std::shared_ptr<window::Window>& win) {
    auto script = std::make_shared<Script>();
    auto made = scripted(*hal, win, script, std::make_shared<std::optional<std::string>>());
    ASSERT_TRUE(made.has_value()) << made.error().display();
    WindowSurface& surface = *made;
    EXPECT_EQ(surface.config().width, 240u);
    EXPECT_EQ(surface.target().texture.width(), 240u);
    EXPECT_EQ(script->configures, 1);

    // A zero size is clamped to 1 × 1: the configuration and both textures (target and aux) are
    // rebuilt at that size, costing one configure.
    surface.resize(0, 0);
    EXPECT_EQ(surface.config().width, 1u);
    EXPECT_EQ(surface.config().height, 1u);
    EXPECT_EQ(surface.target().texture.width(), 1u);
    EXPECT_EQ(surface.aux().texture.height(), 1u);
    EXPECT_EQ(script->configures, 2);
    // Both calls resolve to the current 1 × 1 size, so neither configures again.
    surface.resize(0, 0);
    surface.resize(1, 1);
    EXPECT_EQ(script->configures, 2);

    // The frame carries the configured size, though the window is still 240x160.
    auto frame = surface.acquire();
    ASSERT_TRUE(frame.has_value()) << frame.error().debug();
    EXPECT_EQ(frame->width, 1u);
    EXPECT_EQ(frame->height, 1u);
    EXPECT_EQ(frame->target_view.width(), 1u);
    surface.present(std::move(*frame), *hal);

    // Targets that cannot be made keep the old size, with a notice.
    const std::uint32_t too_wide = hal->device.limits().max_texture_dimension_2d + 1;
    std::string notices = capture_stderr([&] { surface.resize(too_wide, 10); });
    const std::string prefix =
        "brisole-hal: no se pudo crear la textura intermedia " + std::to_string(too_wide) + "x10 (";
    // `rfind(prefix, 0) == 0` checks that the notice starts with the prefix; the error text in the
    // middle comes from the device, so only the start and the end are compared.
    EXPECT_EQ(notices.rfind(prefix, 0), 0u) << notices;
    EXPECT_NE(notices.find("); me quedo en 1x1\n"), std::string::npos) << notices;
    EXPECT_EQ(surface.config().width, 1u);
    EXPECT_EQ(script->configures, 2);

    // A real size again configures once more and rebuilds the targets at 240 wide.
    surface.resize(240, 160);
    EXPECT_EQ(script->configures, 3);
    EXPECT_EQ(surface.target().texture.width(), 240u);
  });
  ASSERT_TRUE(hal->queue.wait_idle());
}

TEST(WindowSurfaces, AfterADeviceLossNothingIsPresentedUntilTheStackIsRebuilt) {
  NEED_DISPLAY();
  with_window(attributes(200, 120), [&](const std::shared_ptr<window::Window>& win) {
    std::optional<std::expected<std::pair<Hal, WindowSurface>, HalError>> made;
    // Builds a device and a window surface together; its output is captured so a machine without a
    // usable device can skip quietly.
    capture_stderr([&] { made = Hal::recreate_for_window(win); });
    if (!*made) {
      GTEST_SKIP() << "no Vulkan device can present here: " << (*made).error().display();
    }
    auto& [hal, surface] = **made;
    EXPECT_EQ(hal.device.label(), "brisole-hal-device");
    auto frame = surface.acquire();
    ASSERT_TRUE(frame.has_value()) << frame.error().debug();

    std::string notices = capture_stderr([&] {
      // Raises the loss mark that `device_perdido()` reads; the present right after is expected to
      // drop the frame with a notice instead of submitting it.
      on_device_lost(DeviceLostReason::Unknown, "prueba");
      surface.present(std::move(*frame), hal);
    });
    EXPECT_EQ(notices,
              "brisole-hal: DEVICE PERDIDO (Unknown): prueba\n"
              "brisole-hal: device perdido — no presento este frame; DeviceLost en el próximo acquire\n");
    // Once lost, the surface reports it and fails every acquire with DeviceLost until the stack is
    // rebuilt.
    EXPECT_TRUE(surface.device_lost());
    EXPECT_EQ(surface.acquire().error().kind, SurfaceError::Kind::DeviceLost);

    // The rebuild: the old surface goes first, the new device clears the mark.
    surface.soltar_vk_surface();
    std::optional<std::expected<std::pair<Hal, WindowSurface>, HalError>> rebuilt;
    capture_stderr([&] { rebuilt = Hal::recreate_for_window(win); });
    ASSERT_TRUE(rebuilt->has_value()) << rebuilt->error().debug();
    auto& [hal2, surface2] = **rebuilt;
    EXPECT_FALSE(device_perdido());
    auto again = surface2.acquire();
    ASSERT_TRUE(again.has_value()) << again.error().debug();
    // A frame from the rebuilt stack is presented without any notice.
    EXPECT_EQ(capture_stderr([&] { surface2.present(std::move(*again), hal2); }), "");
    EXPECT_FALSE(surface2.device_lost());
    ASSERT_TRUE(hal2.queue.wait_idle());
  });
}

// A window surface of a fake window over a scripted surface alone (no X server):
// every acquire fails as the script says; `made` counts replacement surfaces.
std::expected<WindowSurface, HalError> headless(const Hal& hal, std::shared_ptr<Script> script,
                                                std::shared_ptr<int> made, std::uint32_t w = 64,
                                                std::uint32_t h = 48) {
  // A fake window needs no X server; the replacement maker counts each call in `made` and shares
  // the Script, so replacements obey the same queued failures.
  auto win = std::make_shared<window::FakeWindow>(1, attributes(w, h));
  return WindowSurface::from_surface(hal, win, std::make_unique<ScriptedSurface>(script, nullptr),
                                     [script, made](const gpu::Instance&, const window::Window&)
                                         -> std::expected<std::unique_ptr<PlatformSurface>, std::string> {
                                       ++*made;
                                       return std::make_unique<ScriptedSurface>(script, nullptr);
                                     });
}

// The policy tolerates seven transient failures in a row, prints only the first three, and asks
// for a rebuild on the eighth.
TEST(AcquirePolicy, SevenTimeoutsGiveThreeNoticesAndTheEighthRebuilds) {
  auto hal = open_hal();
  if (!hal) GTEST_SKIP() << "no Vulkan device on this machine";
  auto script = std::make_shared<Script>();
  auto made = std::make_shared<int>(0);
  auto surface = headless(*hal, script, made);
  ASSERT_TRUE(surface.has_value()) << surface.error().display();
  PoliticaAcquire policy;

  // Runs one frame's acquire through the policy; the notice is kept in `notices`.
  std::vector<std::string> notices;
  // Queues exactly one failure for this acquire; the early return on a frame only keeps the lambda
  // well formed, since the EXPECT above already flags it.
  auto frame = [&](Kind failure) {
    script->acquire_failures.push_back(failure);
    auto got = surface->acquire();
    EXPECT_FALSE(got.has_value());
    if (got) return AccionAcquire::Reintentar;
    DecisionAcquire d = policy.ante_error(got.error());
    if (d.aviso) notices.push_back(*d.aviso);
    return d.accion;
  };
  // Seven timeouts each answer Reintentar, but only the first three leave a notice, numbered
  // against the limit of eight.
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(frame(Kind::Timeout), AccionAcquire::Reintentar) << i;
  EXPECT_EQ(notices, (std::vector<std::string>{
                         "brisole-ui: acquire falló (Timeout), salteo el frame (1/8)",
                         "brisole-ui: acquire falló (Timeout), salteo el frame (2/8)",
                         "brisole-ui: acquire falló (Timeout), salteo el frame (3/8)",
                     }));
  EXPECT_EQ(policy.acquire_failures(), 7u);
  notices.clear();
  // The eighth answers Rehacer, and the count starts again from zero.
  EXPECT_EQ(frame(Kind::Timeout), AccionAcquire::Rehacer);
  EXPECT_EQ(notices, (std::vector<std::string>{
                         "brisole-ui: 8 acquire fallidos seguidos (último: Timeout) → rehago el stack GPU"}));
  EXPECT_EQ(policy.acquire_failures(), 0u);

  // A success after five failures starts the count again.
  notices.clear();
  for (int i = 0; i < 5; ++i) frame(Kind::Timeout);
  policy.ante_exito();
  notices.clear();
  frame(Kind::Timeout);
  EXPECT_EQ(notices, (std::vector<std::string>{"brisole-ui: acquire falló (Timeout), salteo el frame (1/8)"}));

  // A validation answer counts, printed in its debug form; a device loss rebuilds at once, uncounted.
  notices.clear();
  // Invalid from the surface reaches the policy as Other("Validation") and is counted, here as the
  // second failure; DeviceLost then answers Rehacer without raising the count past 2.
  frame(Kind::Invalid);
  EXPECT_EQ(notices, (std::vector<std::string>{
                         "brisole-ui: acquire falló (Other(\"Validation\")), salteo el frame (2/8)"}));
  EXPECT_EQ(frame(Kind::DeviceLost), AccionAcquire::Rehacer);
  EXPECT_EQ(policy.acquire_failures(), 2u);
  // None of these failures made the headless surface ask its maker for a replacement.
  EXPECT_EQ(*made, 0);
}

TEST(AcquirePolicy, AMinimizedWindowIsSkippedQuietlyAndNeverCounts) {
  auto hal = open_hal();
  if (!hal) GTEST_SKIP() << "no Vulkan device on this machine";
  auto script = std::make_shared<Script>();
  auto made = std::make_shared<int>(0);
  // A window of no area is configured 1 × 1; its swapchain then reports no area.
  auto surface = headless(*hal, script, made, 0, 0);
  ASSERT_TRUE(surface.has_value()) << surface.error().display();
  EXPECT_EQ(surface->config().width, 1u);
  PoliticaAcquire policy;
  // Two counted timeouts first, so the test can show that occlusion leaves the count at 2.
  script->acquire_failures = {Kind::Timeout, Kind::Timeout};
  for (int i = 0; i < 2; ++i) policy.ante_error(surface->acquire().error());

  // From here every acquire meets the no-area answers and is expected to come back as Occluded.
  script->no_area = true;
  std::string printed = capture_stderr([&] {
    for (int i = 0; i < 20; ++i) {
      auto got = surface->acquire();
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().kind, SurfaceError::Kind::Occluded);
      DecisionAcquire d = policy.ante_error(got.error());
      EXPECT_EQ(d.accion, AccionAcquire::Ocluido);
      EXPECT_FALSE(d.aviso);
    }
  });
  EXPECT_EQ(printed, "");
  EXPECT_EQ(policy.acquire_failures(), 2u);
  EXPECT_EQ(*made, 0) << "no replacement surface for a minimized window";
  EXPECT_TRUE(surface->has_surface());
  EXPECT_FALSE(surface->device_lost());

  // Restored: the next transient failure goes on from where the count was.
  script->no_area = false;
  script->acquire_failures = {Kind::Timeout};
  DecisionAcquire d = policy.ante_error(surface->acquire().error());
  EXPECT_EQ(d.aviso, "brisole-ui: acquire falló (Timeout), salteo el frame (3/8)");
}

TEST(AcquirePolicy, AFailingRebuildIsRetriedPacedWithOneNoticePerBurst) {
  using namespace std::chrono_literals;
  // Each failed rebuild blocks further attempts for 300 ms from the time of the failure.
  RitmoRebuild ritmo(300ms);
  const auto t0 = RitmoRebuild::Clock::time_point{} + 10s;
  EXPECT_TRUE(ritmo.puede_intentar(t0));
  EXPECT_FALSE(ritmo.hasta());
  // Before any failure there is no wait (`hasta` is empty); the failure at t0 sets it to t0 +
  // 300ms.
  EXPECT_TRUE(ritmo.fallo(t0));  // the first failure of a burst prints
  EXPECT_EQ(ritmo.hasta(), t0 + 300ms);
  EXPECT_FALSE(ritmo.puede_intentar(t0 + 1ms));
  EXPECT_FALSE(ritmo.puede_intentar(t0 + 299ms));
  EXPECT_TRUE(ritmo.puede_intentar(t0 + 300ms));
  // Failures after the first in a burst return false, telling the caller not to print; the failure
  // at t0 + 600ms moves the wait to t0 + 900ms, so t0 + 899ms is still blocked.
  EXPECT_FALSE(ritmo.fallo(t0 + 300ms));  // later ones of the same burst do not
  EXPECT_FALSE(ritmo.fallo(t0 + 600ms));
  EXPECT_EQ(ritmo.fallos_seguidos(), 3u);
  EXPECT_FALSE(ritmo.puede_intentar(t0 + 899ms));
  // A success clears both the wait and the burst, so an attempt is allowed at once and the next
  // failure prints again.
  ritmo.exito();
  EXPECT_TRUE(ritmo.puede_intentar(t0 + 601ms));
  EXPECT_TRUE(ritmo.fallo(t0 + 1s));  // a new burst prints again

  // The notice texts the caller prints, checked word for word.
  EXPECT_EQ(aviso_rebuild_fallido("no GPU adapter available"),
            "brisole-ui: rebuild de device tras DeviceLost falló: no GPU adapter available; reintento al próximo frame");
  EXPECT_EQ(aviso_stack_reconstruido(0),
            "brisole-ui: stack GPU reconstruido tras DeviceLost (device+surface+renderer+compositores+0 secundaria/s).");
}

TEST(RawSurfaces, ConfigurationLadderAndResizeWithAScriptedSurface) {
  auto hal = open_hal();
  if (!hal) GTEST_SKIP() << "no Vulkan device on this machine";
  using SK = SurfaceError::Kind;
  auto script = std::make_shared<Script>();
  // Replacement surfaces share the script; `refuse` makes the maker fail.
  auto refuse = std::make_shared<std::optional<std::string>>();
  int made = 0;
  // The maker checks that it receives the display and window handles given to `from_surface`
  // below, and its replacements share the Script so queued failures reach them too.
  RawSurfaceMaker maker = [&, script, refuse](const gpu::Instance&, void* display, std::uint64_t window)
      -> std::expected<std::unique_ptr<PlatformSurface>, std::string> {
    EXPECT_EQ(display, reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(window, 77u);
    if (*refuse) return std::unexpected(**refuse);
    ++made;
    return std::make_unique<ScriptedSurface>(script, nullptr);
  };
  auto create = [&](std::uint32_t w, std::uint32_t h) {
    return RawSurface::from_surface(*hal, std::make_unique<ScriptedSurface>(script, nullptr),
                                    reinterpret_cast<void*>(0x1234), 77, w, h, maker);
  };

  // A surface listing no format cannot be used; the text names the adapter.
  script->caps.formats.clear();
  auto none = create(64, 48);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().text, "la superficie no expone formatos (adapter Vulkan/" +
                                   std::string(gpu::device_type_name(hal->adapter.info().type)) +
                                   "): el compositor no la soporta por Vulkan WSI");

  // Pre-multiplied alpha is preferred when listed; sizes of 0 count as 1.
  script->caps = {{gpu::Format::Bgra8Unorm}, {gpu::PresentMode::Fifo},
                  {gpu::AlphaMode::Opaque, gpu::AlphaMode::PostMultiplied, gpu::AlphaMode::PreMultiplied}};
  auto raw = create(0, 48);
  ASSERT_TRUE(raw.has_value()) << raw.error().display();
  EXPECT_EQ(raw->config().alpha_mode, gpu::AlphaMode::PreMultiplied);
  EXPECT_EQ(raw->config().width, 1u);
  EXPECT_EQ(raw->target().texture.height(), 48u);
  script->configures = 0;

  struct Case {
    std::string name;
    std::vector<Kind> acquire_failures;
    std::vector<std::string> configure_failures;
    std::optional<std::string> refuse;
    bool no_area = false;
    SK expected;
    std::string notices;
  };
  // A raw surface reports transient failures as they are; only the repairs print, and a failing
  // repair ends in DeviceLost.
  const std::vector<Case> cases = {
      {"timeout", {Kind::Timeout}, {}, {}, false, SK::Timeout, ""},
      {"validation", {Kind::Invalid}, {}, {}, false, SK::Other, ""},
      {"no area: occluded, never re-created", {}, {}, {}, true, SK::Occluded, ""},
      // The replacement answers Timeout: after a repair, anything but a frame is a loss.
      {"outdated, reconfigure refused, re-created", {Kind::OutOfDate, Kind::Timeout}, {"x"}, {}, false, SK::DeviceLost,
       "brisole-hal: surface RECREADA tras Outdated (reconfigure falló: x)\n"},
      {"lost, both refused", {Kind::SurfaceLost}, {"x"}, "no", false, SK::DeviceLost,
       "brisole-hal: reconfigurar tras Lost falló (x); recrear también falló (create_surface_unsafe: no) → DeviceLost\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    made = 0;
    script->acquire_failures.assign(c.acquire_failures.begin(), c.acquire_failures.end());
    script->configure_failures.assign(c.configure_failures.begin(), c.configure_failures.end());
    // Each case sets every knob, so leftovers from the previous case cannot leak in.
    script->no_area = c.no_area;
    *refuse = c.refuse;
    std::optional<std::expected<Frame, SurfaceError>> frame;
    EXPECT_EQ(capture_stderr([&] { frame = raw->acquire(); }), c.notices);
    ASSERT_FALSE(frame->has_value());
    EXPECT_EQ(frame->error().kind, c.expected);
    // An occluded surface must not be re-created: the maker stays uncalled.
    if (c.no_area) {
      EXPECT_EQ(made, 0);
    }
  }
  script->no_area = false;
  *refuse = std::nullopt;

  // Resize: the same size does nothing; a refused configuration re-creates the surface.
  script->configures = 0;
  // The current configuration is already 1 × 48 from `create(0, 48)`, so this resize neither
  // configures nor rebuilds.
  raw->resize(1, 48);
  EXPECT_EQ(script->configures, 0);
  // The configure fails once, so the resize makes one replacement surface and rebuilds both
  // targets at 32 × 16.
  script->configure_failures = {"perdida"};
  made = 0;
  EXPECT_EQ(capture_stderr([&] { raw->resize(32, 16); }),
            "brisole-hal: surface RECREADA en resize (reconfigure falló: perdida)\n");
  EXPECT_EQ(made, 1);
  EXPECT_EQ(raw->target().texture.width(), 32u);
  EXPECT_EQ(raw->aux().texture.height(), 16u);
  // Configure and re-creation both fail; the notice names both errors.
  script->configure_failures = {"perdida"};
  *refuse = "sin display";
  EXPECT_EQ(capture_stderr([&] { raw->resize(40, 20); }),
            "brisole-hal: configure en resize falló (perdida); recrear también falló (create_surface_unsafe: sin display)\n");
  EXPECT_EQ(raw->target().texture.width(), 40u);  // the targets follow the size in every case
}

TEST(RawSurfaces, PresentsToAnX11WindowFromItsRawHandles) {
  NEED_DISPLAY();
  with_window(attributes(160, 100), [&](const std::shared_ptr<window::Window>& win) {
    std::optional<std::expected<std::pair<Hal, WindowSurface>, HalError>> made;
    capture_stderr([&] { made = Hal::recreate_for_window(win); });
    if (!*made) GTEST_SKIP() << "no Vulkan device can present here: " << (*made).error().display();
    Hal& hal = (*made)->first;
    (*made)->second.soltar_vk_surface();
    const window::NativeHandles handles = win->native_handles();
    // The raw maker is given the window's native display and window handles directly, with no
    // window object.
    auto platform = vulkan_raw_surface_maker()(hal.instance, handles.display, handles.window);
    ASSERT_TRUE(platform.has_value()) << platform.error();
    auto raw = RawSurface::from_surface(hal, std::move(*platform), handles.display, handles.window, 160, 100);
    ASSERT_TRUE(raw.has_value()) << raw.error().display();
    for (int i = 0; i < 3; ++i) {
      auto frame = raw->acquire();
      ASSERT_TRUE(frame.has_value()) << frame.error().debug();
      EXPECT_EQ(frame->width, 160u);
      raw->present(std::move(*frame), hal);
    }
    // A re-creation that succeeds returns no error text, and the re-created surface still acquires
    // and presents.
    EXPECT_EQ(raw->recreate(), std::nullopt);
    auto frame = raw->acquire();
    ASSERT_TRUE(frame.has_value()) << frame.error().debug();
    raw->present(std::move(*frame), hal);
    ASSERT_TRUE(hal.queue.wait_idle());
  });
}

// Runs in a child process started by the test below, with
// BRISOLE_SIMULATE_DEVICE_LOSS=1 in its environment from the start.
TEST(SimulatedLossChild, DISABLED_EveryAcquireFailsBeforeTheSurfaceIsTouched) {
  auto hal = open_hal();
  if (!hal) GTEST_SKIP() << "no Vulkan device on this machine";
  auto win = std::make_shared<window::FakeWindow>(1, attributes(64, 48));
  auto script = std::make_shared<Script>();
  // The maker always fails, so any path that tried to replace the surface would show up as a
  // different error.
  auto made = WindowSurface::from_surface(*hal, win, std::make_unique<ScriptedSurface>(script, nullptr),
                                          [](const gpu::Instance&, const window::Window&)
                                              -> std::expected<std::unique_ptr<PlatformSurface>, std::string> {
                                            return std::unexpected(std::string("not here"));
                                          });
  ASSERT_TRUE(made.has_value()) << made.error().display();
  // Every acquire is expected to report DeviceLost under simulated loss.
  for (int i = 0; i < 3; ++i) {
    auto frame = made->acquire();
    ASSERT_FALSE(frame.has_value());
    EXPECT_EQ(frame.error().kind, SurfaceError::Kind::DeviceLost);
  }
  // Zero acquires on the Script shows the loss is reported before the wrapped surface is asked,
  // and the surface is never released.
  EXPECT_EQ(script->acquires, 0);
  EXPECT_TRUE(made->has_surface());
}

TEST(SimulatedLoss, EveryAcquireFailsBeforeTheSurfaceIsTouched) {
  // The period is read once per process: the check needs a fresh one.
  std::vector<std::string> env_text;
  // Copies the environment without any existing value of the variable, then adds it set to 1.
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string_view(*e).rfind("BRISOLE_SIMULATE_DEVICE_LOSS=", 0) != 0) env_text.emplace_back(*e);
  }
  env_text.emplace_back("BRISOLE_SIMULATE_DEVICE_LOSS=1");
  std::vector<char*> env;
  for (std::string& s : env_text) env.push_back(s.data());
  env.push_back(nullptr);
  // Runs only the child test; the also-run flag is needed because its DISABLED_ prefix would
  // otherwise skip it.
  std::string filter = "--gtest_filter=SimulatedLossChild.*";
  std::string disabled = "--gtest_also_run_disabled_tests";
  std::string self = "/proc/self/exe";
  char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};

  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  // The child sends its standard output to the temporary file and replaces itself with this same
  // test binary; exit code 127 means exec failed.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(::fileno(out), 1);
    ::execve("/proc/self/exe", argv, env.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::string text;
  std::rewind(out);
  char buf[1024];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, out)) text.append(buf, n);
  std::fclose(out);
  // A failing child shows its full output in the assertion message.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
  // A child that skipped for lack of a device makes the parent skip too, rather than fail.
  if (text.find("[  SKIPPED ]") != std::string::npos) GTEST_SKIP() << "no Vulkan device on this machine";
  EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text;
}

}  // namespace
}  // namespace brisole_hal
