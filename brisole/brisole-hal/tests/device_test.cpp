/*
 * Runs table-driven checks of the HAL's switch parsers, limit rounding, error texts, swapchain
 * format choice and present-mode choice, comparing results and stderr notices. The remaining
 * checks need a real Vulkan device and skip when none can be made. Tests that set environment
 * variables unset them before finishing, because several parsers read the environment on every
 * call. The leak-suppression hook and the dlopen of the software driver act at load time, so
 * driver allocations are matched by the suppressions.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "brisole_hal/device_loss.h"
#include "brisole_hal/hal.h"
#include "brisole_hal/swapchain.h"
#include "brisole_hal/surface.h"
#include "support.h"
#include "window/fake.h"

// Mesa's software driver, LLVM and the X libraries keep allocations for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  // Newline-separated LeakSanitizer suppressions; each "leak:" entry matches a library name
  // anywhere in a reported leak's stack.
  return "leak:libvulkan_lvp\nleak:libLLVM\nleak:libX11\nleak:libSDL2\nleak:libdbus\nleak:libVkLayer\n"
         "leak:libvulkan.so\nleak:libxcb\nleak:libxkbcommon\nleak:libXi\nleak:libXcursor\n";
}

namespace brisole_hal {
namespace {

// The loader unloads the driver with the last instance, after which leak
// reports can no longer name it; keeping it loaded lets the suppressions match.
const bool kept_loaded = [] {
  // RTLD_NODELETE keeps the library mapped after every handle is closed; the result is discarded,
  // so a machine without lavapipe still runs the binary.
  dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
  return true;
}();

using OptText = std::optional<std::string_view>;
using test_support::capture_stderr;
using gpu::Format;
using gpu::PresentMode;

// Quotes set values so an empty string shows as "" in traces, distinct from unset.
std::string shown(const OptText& value) {
  return value ? "\"" + std::string(*value) + "\"" : std::string("unset");
}

// Unset gives no override and no notice, but an empty string is an unrecognised value with a
// notice. Values are trimmed and lowercased before being quoted (" Metal " shows as «metal»), and
// a comma list is treated as one unknown word.
TEST(HalSwitches, BackendTable) {
  struct Case {
    OptText value;
    std::optional<Backends> expected;
    std::optional<std::string> aviso;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, std::nullopt},
      {" VK ", kBackendsVulkan, std::nullopt},
      {"Vulkan", kBackendsVulkan, std::nullopt},
      {"gles", kBackendsGl, std::nullopt},
      {"EGL", kBackendsGl, std::nullopt},
      {"\tprimary\n", kBackendsPrimary, std::nullopt},
      {"All", kBackendsAll, std::nullopt},
      {"", std::nullopt, "brisole-hal: BRISOLE_WGPU_BACKEND=«» no reconocido; uso el default (PRIMARY)"},
      {" Metal ", std::nullopt, "brisole-hal: BRISOLE_WGPU_BACKEND=«metal» no reconocido; uso el default (PRIMARY)"},
      {"vk,gl", std::nullopt, "brisole-hal: BRISOLE_WGPU_BACKEND=«vk,gl» no reconocido; uso el default (PRIMARY)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.value));
    auto got = parse_backend(c.value);
    EXPECT_EQ(got.valor, c.expected);
    EXPECT_EQ(got.aviso, c.aviso);
  }
  // The mask values are checked as numbers so any change to them shows up here.
  EXPECT_EQ(kBackendsPrimary.bits, 46);
  EXPECT_EQ(kBackendsAll.bits, 63);
  EXPECT_FALSE(kBackendsGl.contains_vulkan());
}

TEST(HalSwitches, PowerAndMemoryTables) {
  using gpu::DeviceType;
  using gpu::PowerPreference;
  struct PowerCase {
    OptText value;
    PowerPreference expected;
    std::optional<std::string> aviso;
  };
  // Unlike the backend switch, an empty or blank power value is silent and keeps HighPerformance.
  const std::vector<PowerCase> power = {
      {std::nullopt, PowerPreference::HighPerformance, std::nullopt},
      {"", PowerPreference::HighPerformance, std::nullopt},
      {"  ", PowerPreference::HighPerformance, std::nullopt},
      {"Integrada", PowerPreference::LowPower, std::nullopt},
      {"LOW", PowerPreference::LowPower, std::nullopt},
      {"ahorro", PowerPreference::LowPower, std::nullopt},
      {"discreta", PowerPreference::HighPerformance, std::nullopt},
      {"Turbo", PowerPreference::HighPerformance,
       "brisole-hal: BRISOLE_WGPU_POWER=«turbo» no reconocido; uso HighPerformance"},
  };
  for (const PowerCase& c : power) {
    SCOPED_TRACE(shown(c.value));
    auto got = parse_power(c.value);
    EXPECT_EQ(got.valor, c.expected);
    EXPECT_EQ(got.aviso, c.aviso);
  }

  struct MemCase {
    OptText value;
    DeviceType type;
    MemoryHints expected;
    std::optional<std::string> aviso;
  };
  // Without a recognised value the hint follows the device type: Cpu gives MemoryUsage, every
  // other type listed gives Performance. An explicit value overrides the type, and an unknown one
  // still autodetects after its notice.
  const std::vector<MemCase> memory = {
      {std::nullopt, DeviceType::Cpu, MemoryHints::MemoryUsage, std::nullopt},
      {std::nullopt, DeviceType::Discrete, MemoryHints::Performance, std::nullopt},
      {"", DeviceType::Integrated, MemoryHints::Performance, std::nullopt},
      {"", DeviceType::Cpu, MemoryHints::MemoryUsage, std::nullopt},
      {"RAM", DeviceType::Discrete, MemoryHints::MemoryUsage, std::nullopt},
      {" memoria ", DeviceType::Virtual, MemoryHints::MemoryUsage, std::nullopt},
      {"velocidad", DeviceType::Cpu, MemoryHints::Performance, std::nullopt},
      {"Perf", DeviceType::Other, MemoryHints::Performance, std::nullopt},
      {"mucha", DeviceType::Cpu, MemoryHints::MemoryUsage,
       "brisole-hal: BRISOLE_WGPU_MEM=«mucha» no reconocido; autodetecto"},
      {"mucha", DeviceType::Discrete, MemoryHints::Performance,
       "brisole-hal: BRISOLE_WGPU_MEM=«mucha» no reconocido; autodetecto"},
  };
  for (const MemCase& c : memory) {
    SCOPED_TRACE(shown(c.value) + " on " + std::string(gpu::device_type_name(c.type)));
    auto got = parse_memory_hint(c.value, c.type);
    EXPECT_EQ(got.valor, c.expected);
    EXPECT_EQ(got.aviso, c.aviso);
  }
}

// Each backend_override call rereads the variable, so changing it between calls changes the
// result; a value that is not valid UTF-8 counts as unset with no notice, unlike the empty string.
TEST(HalSwitches, EnvironmentIsReadAtEveryCallAndNoticesPrinted) {
  ::setenv("BRISOLE_WGPU_BACKEND", "", 1);
  std::optional<Backends> got;
  EXPECT_EQ(capture_stderr([&] { got = backend_override(); }),
            "brisole-hal: BRISOLE_WGPU_BACKEND=«» no reconocido; uso el default (PRIMARY)\n");
  EXPECT_EQ(got, std::nullopt);
  ::setenv("BRISOLE_WGPU_BACKEND", " VK ", 1);
  EXPECT_EQ(capture_stderr([&] { got = backend_override(); }), "");
  EXPECT_EQ(got, kBackendsVulkan);
  // Not valid UTF-8: unset, silently.
  ::setenv("BRISOLE_WGPU_BACKEND", "v\xFFk", 1);
  EXPECT_EQ(capture_stderr([&] { got = backend_override(); }), "");
  EXPECT_EQ(got, std::nullopt);
  ::unsetenv("BRISOLE_WGPU_BACKEND");
}

// Only the 2D maximum is rounded down to a power of two: 12000 and 16383 become 8192, 3 becomes 2,
// 0 stays 0, and 0xFFFFFFFF becomes 0x80000000 without wrapping.
TEST(HalLimits, TwoDimensionalMaximumRoundsDownToAPowerOfTwo) {
  struct Case {
    std::uint32_t adapter;
    std::uint32_t asked;
  };
  for (const Case& c : std::vector<Case>{{12000, 8192}, {15000, 8192}, {16384, 16384}, {16383, 8192},
                                         {0, 0}, {1, 1}, {3, 2}, {0xFFFFFFFFu, 0x80000000u}}) {
    SCOPED_TRACE(c.adapter);
    gpu::Limits adapter;
    adapter.max_texture_dimension_1d = 12000;
    adapter.max_texture_dimension_2d = c.adapter;
    adapter.max_texture_dimension_3d = 2047;
    gpu::Limits asked = limites_para(adapter);
    EXPECT_EQ(asked.max_texture_dimension_2d, c.asked);
    // The other two maxima are the adapter's, unrounded.
    EXPECT_EQ(asked.max_texture_dimension_1d, 12000u);
    EXPECT_EQ(asked.max_texture_dimension_3d, 2047u);
    // These two requested limits are the same for every adapter case.
    EXPECT_EQ(asked.max_storage_buffer_binding_size, 134217728u);
    EXPECT_EQ(asked.max_compute_invocations_per_workgroup, 256u);
  }
}

TEST(HalErrors, DisplayAndDiagnosticTexts) {
  auto hal = [](HalError e) { return std::pair(e.display(), e.debug()); };
  auto surf = [](SurfaceError e) { return std::pair(e.display(), e.debug()); };
  using HK = HalError::Kind;
  using SK = SurfaceError::Kind;
  const std::vector<std::pair<std::pair<std::string, std::string>, std::pair<std::string, std::string>>> cases = {
      {hal({HK::NoAdapter, {}}), {"no GPU adapter available", "NoAdapter"}},
      {hal({HK::RequestDevice, "limit \"x\" too big"}),
       {"request_device failed: limit \"x\" too big", "RequestDevice(\"limit \\\"x\\\" too big\")"}},
      {hal({HK::CreateSurface, "a\\b\nc\td\x01"}),
       {"create_surface failed: a\\b\nc\td\x01", "CreateSurface(\"a\\\\b\\nc\\td\\u{1}\")"}},
      {surf({SK::Lost, {}}), {"surface lost", "Lost"}},
      {surf({SK::Outdated, {}}), {"surface outdated", "Outdated"}},
      {surf({SK::OutOfMemory, {}}), {"surface out of memory", "OutOfMemory"}},
      {surf({SK::Timeout, {}}), {"surface timeout", "Timeout"}},
      {surf({SK::Occluded, {}}), {"ventana tapada (no es falla: saltear el cuadro)", "Occluded"}},
      {surf({SK::DeviceLost, {}}), {"device lost (full GPU-stack rebuild required)", "DeviceLost"}},
      {surf({SK::Other, "Validation"}), {"surface error: Validation", "Other(\"Validation\")"}},
  };
  for (const auto& [got, expected] : cases) {
    SCOPED_TRACE(expected.second);
    EXPECT_EQ(got.first, expected.first);
    EXPECT_EQ(got.second, expected.second);
  }
}

// With no request nothing is printed, even when the front-of-list fallback picks Rgba16Float.
// "12bit" yields two lines, the parse notice first and then the report. An empty format list
// yields nullopt, with a notice only if a colour was requested.
TEST(SwapchainFormat, ChoiceAndReportTable) {
  struct Case {
    OptText color;
    std::vector<Format> formats;
    std::optional<Format> expected;
    std::string notices;
  };
  const std::vector<Case> cases = {
      {std::nullopt, {Format::Bgra8UnormSrgb, Format::Bgra8Unorm, Format::Rgba8Unorm}, Format::Bgra8Unorm, ""},
      {"", {Format::Rgba8UnormSrgb, Format::Rgba8Unorm}, Format::Rgba8Unorm, ""},
      {std::nullopt, {Format::Rgba16Float, Format::Bgra8UnormSrgb}, Format::Rgba16Float, ""},
      {"hdr", {Format::Bgra8Unorm, Format::Rgb10a2Unorm}, Format::Rgb10a2Unorm,
       "brisole-hal[ventana]: BRISOLE_COLOR=float16 DEGRADADO a Rgb10a2Unorm: la surface no ofrece ninguno de "
       "[Rgba16Float]; ofrece [Bgra8Unorm, Rgb10a2Unorm]\n"},
      {"10", {Format::Bgra8UnormSrgb}, Format::Bgra8UnormSrgb,
       "brisole-hal[ventana]: BRISOLE_COLOR=rgb10 DEGRADADO a Bgra8UnormSrgb: la surface no ofrece ninguno de "
       "[Rgb10a2Unorm]; ofrece [Bgra8UnormSrgb]\n"},
      {"srgb8", {Format::Rgba8Unorm}, Format::Rgba8Unorm,
       "brisole-hal[ventana]: BRISOLE_COLOR=srgb8 concedido: Rgba8Unorm\n"},
      {" F16 ", {Format::Bgra8Unorm, Format::Rgba16Float}, Format::Rgba16Float,
       "brisole-hal[ventana]: BRISOLE_COLOR=float16 concedido: Rgba16Float\n"},
      {"10bit", {Format::Rgba8Unorm, Format::Bgra8Unorm}, Format::Bgra8Unorm,
       "brisole-hal[ventana]: BRISOLE_COLOR=rgb10 DEGRADADO a Bgra8Unorm: la surface no ofrece ninguno de "
       "[Rgb10a2Unorm]; ofrece [Rgba8Unorm, Bgra8Unorm]\n"},
      {"12bit", {Format::Rgba8Unorm, Format::Bgra8Unorm}, Format::Bgra8Unorm,
       "brisole-hal: BRISOLE_COLOR=«12bit» no reconocido; uso srgb8\n"
       "brisole-hal[ventana]: BRISOLE_COLOR=srgb8 concedido: Bgra8Unorm\n"},
      {"hdr", {}, std::nullopt, "brisole-hal[ventana]: BRISOLE_COLOR=float16: la surface no ofrece ningún formato\n"},
      {std::nullopt, {}, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.color) + " on " + std::to_string(c.formats.size()) + " formats");
    if (c.color) {
      ::setenv("BRISOLE_COLOR", std::string(*c.color).c_str(), 1);
    } else {
      ::unsetenv("BRISOLE_COLOR");
    }
    std::optional<Format> got;
    // "ventana" is the source tag that appears in brackets in each report line.
    EXPECT_EQ(capture_stderr([&] { got = formato_de_swapchain(c.formats, "ventana"); }), c.notices);
    EXPECT_EQ(got, c.expected);
  }
  ::unsetenv("BRISOLE_COLOR");
}

TEST(SwapchainPresentMode, ChoiceTable) {
  using P = PresentMode;
  struct Case {
    OptText value;
    std::vector<P> supported;
    P expected;
  };
  // A requested mode wins only when offered; otherwise Mailbox if offered, else Fifo, so
  // "immediate" on {Fifo, Mailbox} gives Mailbox and "fifo" with nothing offered still gives Fifo.
  const std::vector<Case> cases = {
      {"immediate", {P::Fifo, P::Mailbox}, P::Mailbox},
      {std::nullopt, {P::Fifo}, P::Fifo},
      {std::nullopt, {P::Immediate, P::Fifo, P::Mailbox}, P::Mailbox},
      {" NoVsync ", {P::Immediate, P::Fifo}, P::Immediate},
      {"vsync", {P::Fifo, P::Mailbox}, P::Fifo},
      {"fiforelaxed", {P::Fifo, P::FifoRelaxed}, P::FifoRelaxed},
      {"fifo_relaxed", {P::Fifo}, P::Fifo},
      {"mailbox", {P::Immediate, P::Fifo}, P::Fifo},
      {"rapido", {P::Immediate, P::Fifo}, P::Fifo},
      {"", {P::Mailbox, P::Fifo}, P::Mailbox},
      {"fifo", {}, P::Fifo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.value));
    std::string notices = capture_stderr([&] { EXPECT_EQ(present_mode_para(c.value, c.supported), c.expected); });
    EXPECT_EQ(notices, "");  // an unrecognised or unsupported mode is ignored silently
  }
}

// ---- on a device (lavapipe will do) ----

TEST(HalDevice, OpensTheLabelledDeviceAndClearsTheLostMark) {
  ::unsetenv("BRISOLE_WGPU_BACKEND");
  ::unsetenv("BRISOLE_WGPU_MEM");
  // A loss of an earlier device must not follow the new one.
  capture_stderr([] { on_device_lost(DeviceLostReason::Destroyed, "el anterior"); });
  // on_device_lost sets the process-wide mark that device_perdido reads; the check confirms the
  // setup before new_inner is expected to clear it.
  ASSERT_TRUE(device_perdido());
  std::optional<std::expected<Hal, HalError>> made;
  capture_stderr([&] { made = Hal::new_inner(); });
  // The mark set above is cleared by hand before skipping, so it does not carry into later tests.
  if (!*made) {
    limpiar_device_perdido();
    GTEST_SKIP() << "no Vulkan device on this machine: " << made->error().display();
  }
  Hal& hal = **made;
  EXPECT_FALSE(device_perdido());
  EXPECT_EQ(hal.device.label(), "brisole-hal-device");
  const std::uint32_t max2d = hal.device.limits().max_texture_dimension_2d;
  // The device was requested with the adapter's 2D maximum rounded down, matching the limits table
  // above.
  EXPECT_EQ(max2d, potencia_de_dos_abajo(hal.adapter.info().limits.max_texture_dimension_2d));
  // With BRISOLE_WGPU_MEM unset, the hint follows whether the adapter is a software one.
  EXPECT_EQ(hal.memory_hints,
            hal.adapter.is_software() ? MemoryHints::MemoryUsage : MemoryHints::Performance);

  // An oversize intermediate texture is an error text, never an abort.
  auto checked = create_intermediate_checked(hal.device, max2d + 1, 4);
  ASSERT_FALSE(checked.has_value());
  EXPECT_NE(checked.error().find("exceeds"), std::string::npos) << checked.error();
  // Here the height is oversized instead of the width. The unchecked form reports the failure
  // through on_uncaptured_error; rfind at position 0 checks the notice is a prefix of what was
  // printed.
  std::string notices = capture_stderr([&] { EXPECT_FALSE(create_intermediate(hal.device, 4, max2d + 1)); });
  EXPECT_EQ(notices.rfind("brisole-hal: error wgpu no capturado (no fatal, ignorado): ", 0), 0u) << notices;

  // A size that is not a power of two but is within limits succeeds and keeps its exact width.
  auto target = create_intermediate_checked(hal.device, 1180, 720);
  ASSERT_TRUE(target.has_value()) << target.error();
  EXPECT_EQ(target->texture.label(), "brisole-intermediate");
  EXPECT_EQ(target->texture.format(), gpu::Format::Rgba8Unorm);
  EXPECT_EQ(target->texture.width(), 1180u);
}

TEST(HalDevice, TheLostNoticeNamesTheRealReason) {
  std::optional<std::expected<Hal, HalError>> made;
  capture_stderr([&] { made = Hal::new_inner(); });
  if (!*made) GTEST_SKIP() << "no Vulkan device on this machine: " << made->error().display();
  Hal& hal = **made;
  // new_inner cleared the mark, so the loss seen below comes only from this device.
  ASSERT_FALSE(device_perdido());
  // A destroyed device is reported as destroyed, once, and marks the loss like any other.
  std::string notices = capture_stderr([&] {
    // The second destroy must add no second notice; the expected stderr holds exactly one line.
    hal.device.destroy();
    hal.device.destroy();
  });
  EXPECT_EQ(notices, "brisole-hal: DEVICE PERDIDO (Destroyed): the device was destroyed\n");
  EXPECT_TRUE(device_perdido());
  EXPECT_TRUE(hal.device.is_lost());
  // Work submitted after the loss returns an error of kind DeviceLost.
  auto encoder = hal.device.create_encoder("after");
  auto submitted = hal.queue.submit(std::move(encoder));
  ASSERT_FALSE(submitted.has_value());
  EXPECT_EQ(submitted.error().kind, gpu::Error::Kind::DeviceLost);
  // Clears the process-wide mark so later tests start with no loss recorded.
  limpiar_device_perdido();
}

TEST(HalDevice, AWindowWithoutNativeHandlesGetsNoSurface) {
  // A fake window exposes no X11 handles, so the surface maker's error text becomes the
  // create-surface HalError checked below.
  auto win = std::make_shared<window::FakeWindow>(1, window::WindowAttributes{});
  std::optional<std::expected<std::pair<Hal, WindowSurface>, HalError>> rebuilt;
  capture_stderr([&] { rebuilt = Hal::recreate_for_window(win); });
  ASSERT_FALSE(rebuilt->has_value());
  // NoAdapter means surface creation was never reached, so there is nothing to check.
  if (rebuilt->error().kind == HalError::Kind::NoAdapter) GTEST_SKIP() << "no Vulkan device on this machine";
  EXPECT_EQ(rebuilt->error().debug(), "CreateSurface(\"the window has no X11 handles\")");
  EXPECT_EQ(rebuilt->error().display(), "create_surface failed: the window has no X11 handles");
}

TEST(HalDevice, AnOverrideTurnsTheRetryOff) {
  // Only Vulkan exists here: asking for OpenGL alone finds nothing and does not fall back.
  ::setenv("BRISOLE_WGPU_BACKEND", "gl", 1);
  auto made = Hal::new_inner();
  ::unsetenv("BRISOLE_WGPU_BACKEND");
  ASSERT_FALSE(made.has_value());
  EXPECT_EQ(made.error().kind, HalError::Kind::NoAdapter);
}

}  // namespace
}  // namespace brisole_hal
