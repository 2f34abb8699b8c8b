/*
 * Tests the over-layer helpers and the GPU pieces around them. The first test checks the pure
 * functions: merging boxes, snapping a box to a crop, sizing the scratch, and formatting notices
 * and float text. The second drives over::componer frame after frame against one over::EstadoOver,
 * so the scratch and fingerprint each frame leaves decide whether the next one is a hit. The
 * rebuild test wraps a StackGpu around a surface that never yields a frame, then calls
 * rehacer_stack_gpu with a scripted Recreador at advancing times. The atlas test uploads clipped
 * rectangles and reads the single-byte texture back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "brisole_hal/aviso.h"
#include "brisole_raster/gpu_atlas.h"
#include "brisole_raster/over.h"
#include "brisole_raster/stack.h"
#include "gpu_support.h"
#include "support.h"
#include "window/fake.h"

namespace brisole_raster {
namespace {

using brisole_hal::test_support::capture_stderr;
using brisole_hal::test_support::read_back;
using brisole_hal::test_support::shared_hal;
using brisole_hal::test_support::texture_with;
using over::Caja;
using over::Recorte;

// The tests use NaN as an unset box component and check how each helper copes with it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(OverLayers, BoxesCropsAndScratchSizes) {
  // Union per component; a NaN component comes from the other box.
  auto u = over::unir(Caja{10, kNaN, 50, 40}, Caja{5, 20, kNaN, 30});
  ASSERT_TRUE(u);
  // Traced: x0 = min(10, 5) = 5; y0 = 20 from the second box, since the first's is NaN; x1 = 50
  // from the first box, since the second's is NaN; y1 = max(40, 30) = 40.
  EXPECT_EQ(u->x0, 5);
  EXPECT_EQ(u->y0, 20);
  EXPECT_EQ(u->x1, 50);
  EXPECT_EQ(u->y1, 40);
  // Two absent boxes give no box, and one absent box gives the other one unchanged.
  EXPECT_FALSE(over::unir(std::nullopt, std::nullopt));
  EXPECT_EQ(over::unir(std::nullopt, Caja{1, 2, 3, 4})->x1, 3);

  struct Case {
    std::optional<Caja> caja;
    bool fullframe;
    std::optional<Recorte> expected;
  };
  // In a 1000x800 frame the expected crops fit a 32-pixel grid grown outward. x 33..97 becomes
  // 32..128 (width 96) and y 70..100 becomes 64..128 (height 64). The third case snaps to
  // 896..1216 and 672..928, then is cut to 104 and 128. A box wholly outside, a full-frame request
  // or no box gives no crop, and a NaN corner ends up at the frame's origin.
  const std::vector<Case> cases = {
      {Caja{10, 10, 50, 40}, false, Recorte{0, 0, 64, 64}},
      {Caja{33, 70, 97, 100}, false, Recorte{32, 64, 96, 64}},
      {Caja{900, 700, 1200, 900}, false, Recorte{896, 672, 104, 128}},  // cut at W and H
      {Caja{-200, 10, -100, 40}, false, std::nullopt},                   // left of the frame
      {Caja{10, 10, 50, 40}, true, std::nullopt},
      {std::nullopt, false, std::nullopt},
      {Caja{kNaN, kNaN, 40, 40}, false, Recorte{0, 0, 64, 64}},
  };
  for (const Case& c : cases) {
    auto got = over::recorte(c.caja, 1000, 800, c.fullframe);
    // The streamed x0, or -1 when there is no box, names the failing case.
    EXPECT_EQ(got, c.expected) << (c.caja ? c.caja->x0 : -1);
  }
  // The scratch takes the crop's size, or the whole frame when there is no crop. A fractional or
  // NaN extent gives at least 1, 3.9 truncates to 3, and 1e12 saturates at the uint32 maximum.
  EXPECT_EQ(over::tamano_scratch(Recorte{32, 64, 96, 64}, 1000, 800), (std::array<std::uint32_t, 2>{96, 64}));
  EXPECT_EQ(over::tamano_scratch(std::nullopt, 1000, 800), (std::array<std::uint32_t, 2>{1000, 800}));
  EXPECT_EQ(over::tamano_scratch(Recorte{0, 0, 0.5f, kNaN}, 10, 10), (std::array<std::uint32_t, 2>{1, 1}));
  EXPECT_EQ(over::tamano_scratch(Recorte{0, 0, 1e12f, 3.9f}, 10, 10), (std::array<std::uint32_t, 2>{4294967295u, 3}));

  // The percentage is the crop's share of the frame's area: 96*64 = 6144 of 800000 pixels is
  // 0.768%, printed with one decimal as 0.8%.
  EXPECT_EQ(over::aviso_recorte(Recorte{32, 64, 96, 64}, 1000, 800),
            "[over] recorte 96x64 en (32,64) — 0.8% del frame 1000x800");
  EXPECT_EQ(over::aviso_recorte(Recorte{0, 0, 1000, 800}, 1000, 800),
            "[over] recorte 1000x800 en (0,0) — 100.0% del frame 1000x800");

  // f32_texto writes plain decimals with no exponent and no trailing zeros. It keeps the sign of
  // -0 and spells NaN and infinities as shown.
  const std::vector<std::pair<float, std::string>> floats = {
      {1.0f, "1"},      {0.5f, "0.5"}, {-0.0f, "-0"},  {0.1f, "0.1"},
      {1e20f, "100000000000000000000"}, {1.5e-7f, "0.00000015"}, {123.25f, "123.25"}, {kNaN, "NaN"}, {-std::numeric_limits<float>::infinity(), "-inf"},
  };
  for (const auto& [v, text] : floats) EXPECT_EQ(over::f32_texto(v), text);

  // Each vector holds six per-section hashes in huella_por_tramo's order: path_tags, path_data,
  // draw_tags, draw_data, transforms, resources. Indices 1 and 3 differ here, so those two names
  // are listed; no difference prints nada.
  EXPECT_EQ(over::tramos_cambiados({1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}), "nada");
  EXPECT_EQ(over::tramos_cambiados({1, 2, 3, 4, 5, 6}, {1, 9, 3, 9, 5, 6}), "path_data,draw_data");
  // Only indices present in both vectors are compared, so the extra 4 is not reported. NaN never
  // equals NaN, so a NaN slot counts as changed. The listing stops after six entries although
  // indices 6 and 7 also differ.
  EXPECT_EQ(over::coords_cambiadas({1, 2, 3}, {1, 2.5f, 3, 4}), "[1] 2→2.5");
  EXPECT_EQ(over::coords_cambiadas({kNaN, 0, 1, 2, 3, 4, 5, 6}, {kNaN, 9, 9, 9, 9, 9, 9, 9}),
            "[0] NaN→NaN [1] 0→9 [2] 1→9 [3] 2→9 [4] 3→9 [5] 4→9");
  EXPECT_EQ(over::coords_cambiadas({}, {1, 2}), "");
}

// A scene with one filled 20x16 rectangle from (x, 4) to (x + 20, 20) under the identity
// transform.
scene::Scene over_scene(double x, scene::Color color) {
  scene::Scene s;
  s.fill(scene::FillRule::NonZero, geometry::Affine{}, color, std::nullopt, geometry::Rect{x, 4, x + 20, 20});
  return s;
}

TEST(OverLayers, TheScratchIsReusedWhileSceneAndSizeStayTheSame) {
  NEED_VULKAN();
  const brisole_hal::Hal& hal = *shared_hal();
  auto renderer = Renderer::create();
  ASSERT_TRUE(renderer.has_value());
  auto compositor = brisole_hal::OverlayCompositor::create(hal.device, brisole_hal::OverlayBlend::Premultiplied);
  ASSERT_TRUE(compositor.has_value());
  // An opaque black target, so any pixel the compositor leaves alone reads 0,0,0,255.
  const std::uint32_t w = 128, h = 64;
  std::vector<std::uint8_t> black(std::size_t{w} * h * 4, 0);
  for (std::size_t i = 3; i < black.size(); i += 4) black[i] = 255;
  // One state lives across every frame below; each frame's outcome depends on the scratch size and
  // fingerprint the previous frame left in it.
  over::EstadoOver estado;
  // The second switch makes componer print the notice the frames capture and compare. The first
  // switch, set only in the nocache run below, makes every frame rasterize again.
  const over::Interruptores debug{false, true};

  // One frame: the over-layer scene of a red square at (x, 4) in the crop.
  auto frame = [&](const scene::Scene& s, std::optional<Recorte> r, const over::Interruptores& sw,
                   std::string* notices = nullptr) {
    // A fresh target for each frame, so each read-back shows only that frame's composite.
    gpu::Texture target = texture_with(hal, w, h, black);
    auto encoder = hal.device.create_encoder("test-over");
    over::ResultadoOver result;
    // componer only records into the encoder; the submit below runs the work so read_back sees the
    // result.
    std::string printed = capture_stderr(
        [&] { result = over::componer(estado, s, r, w, h, hal, *renderer, *compositor, encoder, target, sw); });
    if (notices) *notices = printed;
    EXPECT_TRUE(result.grabado);
    EXPECT_TRUE(hal.queue.submit(std::move(encoder)).has_value());
    return std::pair(result, read_back(hal, target));
  };
  auto pixel = [&](const std::vector<std::uint8_t>& px, std::uint32_t x, std::uint32_t y) {
    // Tightly packed RGBA8: four bytes per pixel, rows of w pixels.
    const std::size_t at = (std::size_t{y} * w + x) * 4;
    return std::array<std::uint8_t, 4>{px[at], px[at + 1], px[at + 2], px[at + 3]};
  };
  const std::array<std::uint8_t, 4> red{255, 0, 0, 255}, opaque_black{0, 0, 0, 255};
  const scene::Scene red_at_4 = over_scene(4, scene::Color{1, 0, 0, 1});

  std::string notices;
  // First frame on an empty state: a miss on a new scratch (reusa=false), and the notice lists all
  // four sections the scene fills.
  auto [first, px1] = frame(red_at_4, Recorte{32, 0, 64, 32}, debug, &notices);
  EXPECT_FALSE(first.acierto);
  EXPECT_EQ(notices.rfind("[over] falla   scratch 64x32 reusa=false cambió: path_tags,path_data,draw_tags,draw_data", 0),
            0u)
      << notices;
  EXPECT_EQ(pixel(px1, 32 + 10, 10), red);  // drawn at the crop's origin
  // Pixels left of the crop stay black.
  EXPECT_EQ(pixel(px1, 10, 10), opaque_black);
  EXPECT_EQ(pixel(px1, 32 + 30, 10), opaque_black);  // the scratch's transparent part leaves the target
  // A cached frame keeps a fingerprint, which is what the next frame matches against.
  ASSERT_TRUE(estado.last_over_fingerprint);

  // The same scene in a crop of the same size elsewhere: a hit, no raster.
  auto [second, px2] = frame(red_at_4, Recorte{64, 32, 64, 32}, debug, &notices);
  // Only the scene and the crop's size decide the match. The position only moves where the scratch
  // lands, here at (64, 32).
  EXPECT_TRUE(second.acierto);
  EXPECT_EQ(notices, "[over] ACIERTO scratch 64x32 reusa=true cambió: nada | \n");
  EXPECT_EQ(pixel(px2, 64 + 10, 32 + 10), red);

  // Another crop size: a new scratch and a miss, though the scene is the same.
  auto [third, px3] = frame(red_at_4, Recorte{0, 0, 96, 32}, debug, &notices);
  // reusa=false because a 64x32 scratch cannot serve a 96x32 crop. The change list is nada because
  // the fingerprint still matches.
  EXPECT_FALSE(third.acierto);
  EXPECT_EQ(notices, "[over] falla   scratch 96x32 reusa=false cambió: nada | \n");
  EXPECT_EQ(pixel(px3, 10, 10), red);

  // A moved square changes the path data only.
  auto [fourth, px4] = frame(over_scene(40, scene::Color{1, 0, 0, 1}), Recorte{0, 0, 96, 32}, debug, &notices);
  // The square moves from x=4 to x=40, so only path coordinates differ and the first is reported
  // as 4→40. With the crop at the origin the square now covers x 40..60, which leaves x=10 black.
  EXPECT_FALSE(fourth.acierto);
  EXPECT_EQ(notices.rfind("[over] falla   scratch 96x32 reusa=true cambió: path_data | [0] 4→40", 0), 0u) << notices;
  EXPECT_EQ(pixel(px4, 10, 10), opaque_black);
  EXPECT_EQ(pixel(px4, 45, 10), red);

  // Without the cache every frame rasterizes again.
  const over::Interruptores nocache{true, true};
  // The loop runs twice, so the second frame shows the 128x64 scratch being reused even with
  // caching off. No crop means a scratch the size of the whole target.
  for (int i = 0; i < 2; ++i) {
    auto [r, px] = frame(red_at_4, std::nullopt, nocache, &notices);
    EXPECT_FALSE(r.acierto);
    EXPECT_EQ(notices.rfind("[over] falla   scratch 128x64 reusa=" + std::string(i == 0 ? "false" : "true"), 0), 0u)
        << notices;
    EXPECT_EQ(pixel(px, 10, 10), red);  // no crop: drawn where it is
  }
  // With caching off no fingerprint is kept, so a later cached frame cannot match a stale one.
  EXPECT_FALSE(estado.last_over_fingerprint);

  // The rebuild drops the scratch and its fingerprint; the next frame makes new ones.
  estado.soltar_gpu();
  EXPECT_FALSE(estado.over_scratch);
  EXPECT_EQ(estado.over_scratch_size, (std::array<std::uint32_t, 2>{0, 0}));
  // The notices pointer is null, so whatever componer prints is discarded. The first frame after
  // the drop is a miss.
  auto [after, px5] = frame(red_at_4, std::nullopt, over::Interruptores{}, nullptr);
  EXPECT_FALSE(after.acierto);
  EXPECT_EQ(pixel(px5, 10, 10), red);
}

// A platform surface that configures and never yields a frame, for stacks without a window system.
class QuietSurface final : public brisole_hal::PlatformSurface {
 public:
  // One format, one present mode and one alpha mode, enough for the surface setup to pick a
  // configuration.
  std::expected<gpu::SurfaceCapabilities, gpu::Error> capabilities(const gpu::Adapter&) const override {
    return gpu::SurfaceCapabilities{{gpu::Format::Bgra8Unorm}, {gpu::PresentMode::Fifo}, {gpu::AlphaMode::Opaque}};
  }
  std::expected<void, gpu::Error> configure(const gpu::Device&, const gpu::SurfaceConfig&) override { return {}; }
  // acquire always times out, so nothing is ever drawn to this surface.
  std::expected<gpu::SurfaceTexture, gpu::Error> acquire() override {
    return std::unexpected(gpu::Error{gpu::Error::Kind::Timeout, "quiet"});
  }
  std::expected<void, gpu::Error> present(gpu::SurfaceTexture&&) override {
    return std::unexpected(gpu::Error{gpu::Error::Kind::Invalid, "quiet"});
  }
};

// Builds a WindowSurface around a QuietSurface, with a factory that returns another QuietSurface
// whenever the platform surface is made again.
std::expected<brisole_hal::WindowSurface, brisole_hal::HalError> quiet_surface(
    const brisole_hal::Hal& hal, const std::shared_ptr<window::Window>& win) {
  return brisole_hal::WindowSurface::from_surface(
      hal, win, std::make_unique<QuietSurface>(),
      [](const gpu::Instance&, const window::Window&) -> std::expected<std::unique_ptr<brisole_hal::PlatformSurface>, std::string> {
        return std::make_unique<QuietSurface>();
      });
}

TEST(GpuStackRebuild, FailuresArePacedAndASuccessReplacesEverything) {
  using namespace std::chrono_literals;
  using Estado = ResultadoRebuild::Estado;
  // The Hal is created inside capture_stderr so driver output stays out of the log. An empty hal0
  // means no device, and the test skips.
  std::optional<brisole_hal::Hal> hal0;
  capture_stderr([&] {
    auto made = brisole_hal::Hal::new_inner();
    if (made) hal0 = std::move(*made);
  });
  if (!hal0) GTEST_SKIP() << "no Vulkan device on this machine";
  window::WindowAttributes attributes;
  attributes.inner_size = window::LogicalSize{96, 64};
  auto win = std::make_shared<window::FakeWindow>(1, attributes);
  auto surface = quiet_surface(*hal0, win);
  ASSERT_TRUE(surface.has_value()) << surface.error().display();
  auto compositores = brisole_hal::Compositores::create(hal0->device);
  ASSERT_TRUE(compositores.has_value());
  // The stack takes ownership of the first device, surface, renderer and compositors; a successful
  // rebuild replaces them.
  StackGpu stack{std::move(*hal0), std::move(*surface), *Renderer::create(), std::move(*compositores)};
  over::EstadoOver over;
  // Non-empty values are seeded so the test can see whether a rebuild keeps or clears the over
  // state.
  over.over_scratch_size = {64, 32};
  over.last_over_fingerprint = 7;

  int attempts = 0;
  bool fail = true;
  // Counts each call. While fail is set it reports NoAdapter without touching the GPU; otherwise
  // it makes a real device and a quiet surface for the window.
  const Recreador scripted = [&](const std::shared_ptr<window::Window>& w)
      -> std::expected<std::pair<brisole_hal::Hal, brisole_hal::WindowSurface>, brisole_hal::HalError> {
    ++attempts;
    if (fail) return std::unexpected(brisole_hal::HalError{brisole_hal::HalError::Kind::NoAdapter, {}});
    auto hal = brisole_hal::Hal::new_inner();
    if (!hal) return std::unexpected(hal.error());
    auto s = quiet_surface(*hal, w);
    if (!s) return std::unexpected(s.error());
    return std::pair(std::move(*hal), std::move(*s));
  };

  // A 300 ms pause between rebuild attempts.
  brisole_hal::RitmoRebuild ritmo(300ms);
  const auto t0 = brisole_hal::RitmoRebuild::Clock::now();
  ResultadoRebuild result;
  std::string notices = capture_stderr([&] { result = rehacer_stack_gpu(stack, over, win, ritmo, t0, scripted); });
  // A failed attempt returns Fallo and the earliest time for the next attempt, t0 + 300 ms, and
  // prints one line.
  EXPECT_EQ(result.estado, Estado::Fallo);
  EXPECT_EQ(result.reintentar_en, t0 + 300ms);
  EXPECT_EQ(notices,
            "brisole-ui: rebuild de device tras DeviceLost falló: no GPU adapter available; reintento al próximo frame\n");
  // The old surface is gone, so the frame keeps asking for a rebuild; the rest stays.
  EXPECT_FALSE(stack.surface.has_surface());
  EXPECT_EQ(stack.surface.acquire().error().kind, brisole_hal::SurfaceError::Kind::DeviceLost);
  // A failed rebuild leaves the over state as it was.
  EXPECT_EQ(over.last_over_fingerprint, 7u);

  // Redraws within the pause try nothing; the next attempt after it fails silently.
  notices = capture_stderr([&] {
    EXPECT_EQ(rehacer_stack_gpu(stack, over, win, ritmo, t0 + 100ms, scripted).estado, Estado::Esperando);
    EXPECT_EQ(rehacer_stack_gpu(stack, over, win, ritmo, t0 + 299ms, scripted).estado, Estado::Esperando);
    // At exactly t0 + 300 ms the pause is over, so the recreator runs again. attempts reaches 2,
    // and this repeated failure prints nothing.
    EXPECT_EQ(rehacer_stack_gpu(stack, over, win, ritmo, t0 + 300ms, scripted).estado, Estado::Fallo);
  });
  EXPECT_EQ(notices, "");
  EXPECT_EQ(attempts, 2);

  fail = false;
  // At t0 + 600 ms, with fail cleared, the attempt goes ahead and succeeds.
  notices = capture_stderr([&] { result = rehacer_stack_gpu(stack, over, win, ritmo, t0 + 600ms, scripted); });
  EXPECT_EQ(result.estado, Estado::Hecho);
  EXPECT_TRUE(stack.surface.has_surface());
  // Success clears the over scratch size and fingerprint tied to the old device, and resets the
  // count of consecutive failures.
  EXPECT_FALSE(over.last_over_fingerprint);
  EXPECT_EQ(over.over_scratch_size, (std::array<std::uint32_t, 2>{0, 0}));
  EXPECT_EQ(ritmo.fallos_seguidos(), 0u);
  // The new stack works: its passes record on its device.
  gpu::Texture target = texture_with(stack.hal, 16, 16, std::vector<std::uint8_t>(16 * 16 * 4, 128));
  auto encoder = stack.hal.device.create_encoder("after-rebuild");
  // A 16x16 grey target, blurred over its whole area on the new device and queue.
  EXPECT_TRUE(stack.compositores.blur.blur(stack.hal.device, stack.hal.queue, encoder, target, 16, 16, {0, 0, 16, 16}, 2));
  EXPECT_TRUE(stack.hal.queue.submit(std::move(encoder)).has_value());
  ASSERT_TRUE(stack.hal.queue.wait_idle());
}

}  // namespace
}  // namespace brisole_raster

namespace brisole_raster {
namespace {

// The atlas's bytes, read back row by row.
std::vector<std::uint8_t> atlas_bytes(const brisole_hal::Hal& hal, const gpu::Texture& texture) {
  // The width is used for both sides and one byte per pixel, so this expects a square R8 texture:
  // n*n bytes with a row pitch of n.
  const std::uint32_t n = texture.width();
  auto buffer = hal.device.create_buffer(
      {"atlas-readback", std::uint64_t{n} * n, gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
  EXPECT_TRUE(buffer.has_value());
  auto encoder = hal.device.create_encoder("atlas-readback");
  EXPECT_TRUE(encoder.copy_texture_to_buffer(texture, {0, 0, n, n}, *buffer, 0, n));
  EXPECT_TRUE(hal.queue.submit(std::move(encoder)).has_value());
  auto bytes = buffer->read_all();
  EXPECT_TRUE(bytes.has_value());
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes->data());
  return {p, p + bytes->size()};
}

TEST(GpuAtlas, UploadsOnlyTheClippedRectangleOfAWholeSource) {
  NEED_VULKAN();
  const brisole_hal::Hal& hal = *shared_hal();
  auto sampler = hal.device.create_sampler({"atlas-sampler", gpu::Filter::Linear});
  ASSERT_TRUE(sampler.has_value());
  const gpu_atlas::RecursosPintor recursos{*sampler};

  // A requested size of 0 still gives a 1x1 atlas.
  auto tiny = gpu_atlas::AtlasTextura::create(hal.device, recursos, 0);
  ASSERT_TRUE(tiny.has_value()) << tiny.error();
  EXPECT_EQ(tiny->size(), 1u);
  EXPECT_EQ(tiny->texture().width(), 1u);
  EXPECT_EQ(tiny->texture().label(), "brisole-raster-gpu-atlas");
  EXPECT_EQ(tiny->texture().format(), gpu::Format::R8Unorm);

  const std::uint32_t n = 8;
  auto atlas = gpu_atlas::AtlasTextura::create(hal.device, recursos, n);
  ASSERT_TRUE(atlas.has_value());
  // Source bytes count up from 1, so every uploaded pixel is nonzero and stands apart from the
  // zeros the expected image starts with.
  std::vector<std::uint8_t> source(n * n);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i + 1);

  // A rectangle reaching past the right and bottom edges: only the part inside lands.
  EXPECT_TRUE(atlas->subir(hal.queue, source, 5, 6, 10, 10));
  std::vector<std::uint8_t> expected(n * n, 0);
  for (std::uint32_t y = 6; y < n; ++y) {
    for (std::uint32_t x = 5; x < n; ++x) expected[y * n + x] = source[y * n + x];
  }
  EXPECT_EQ(atlas_bytes(hal, atlas->texture()), expected);

  // Refused: empty, starting outside, and a source shorter than the atlas (read past its end otherwise).
  EXPECT_FALSE(atlas->subir(hal.queue, source, 0, 0, 0, 4));
  EXPECT_FALSE(atlas->subir(hal.queue, source, 8, 0, 2, 2));
  EXPECT_FALSE(atlas->subir(hal.queue, std::span(source).first(n * n - 1), 0, 0, 2, 2));
  // Refused uploads write nothing.
  EXPECT_EQ(atlas_bytes(hal, atlas->texture()), expected);

  // A rectangle wholly inside, covering x 1..2 and y 1..3, is added on top of what the first
  // upload left.
  EXPECT_TRUE(atlas->subir(hal.queue, source, 1, 1, 2, 3));
  for (std::uint32_t y = 1; y < 4; ++y) {
    for (std::uint32_t x = 1; x < 3; ++x) expected[y * n + x] = source[y * n + x];
  }
  EXPECT_EQ(atlas_bytes(hal, atlas->texture()), expected);
}

}  // namespace
}  // namespace brisole_raster
