// The runtime's frame, phase by phase, on an editor-sized tree (about 2,000 nodes, a few hundred
// texts) at 1180 × 720: view build, retained mount (reuse against a full mount), layout (clean,
// one dirty text, full), paint with and without repaint boundaries, CPU raster (whole, with glyph
// runs drawn from kept masks or from their outlines; a kept frame redrawn where one node changed),
// upload into a GPU target (whole and one changed row), the whole frame after a one-node change,
// the fast re-present path, and the hit tests of one pointer move.
// Baselines in the same run: a full mount for the retained one, a full layout for the relayouts,
// the raster from outlines for the kept glyphs, the whole raster for the kept frame, the whole
// upload for the row, the same frame drawn and uploaded whole for the frame after one change, a
// memcpy of the frame's bytes for the upload and the fast path.
// Goals: a full frame after a one-node change within 8 ms on one core; the whole raster with its
// glyphs kept within 5 ms; the fast path within 1 ms plus the upload; a relayout after one change
// at least 10× cheaper than a full layout.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "brisole_compositor/cache.h"
#include "brisole_compositor/hit.h"
#include "brisole_compositor/mount.h"
#include "brisole_compositor/retenido.h"
#include "brisole_hal/hal.h"
#include "brisole_hal/subida.h"
#include "brisole_raster/renderer.h"
#include "brisole_text/typesetter.h"
#include "brisole_ui/estado.h"
#include "brisole_ui/eventloop.h"
#include "brisole_ui/runtime.h"
#include "kept_frame.h"
#include "scene/raster.h"
#include "window/fake.h"

namespace {

namespace bc = brisole_compositor;
using bc::View;

constexpr std::uint32_t kW = 1180, kH = 720;
const bc::Color kInk{0.9f, 0.9f, 0.92f, 1};
const bc::Color kPanel{0.14f, 0.15f, 0.17f, 1};
const bc::Color kRow{0.18f, 0.19f, 0.22f, 1};
const bc::Color kAccent{0.3f, 0.55f, 0.95f, 1};

// `changed` alters one text (a layer name); `boundaries` marks each panel as a repaint boundary.
View editor_tree(int changed, bool boundaries) {
  auto panel = [&](View v, std::uint64_t key) { return boundaries ? std::move(v).repaint_boundary(key) : std::move(v); };
  std::vector<View> menu;
  for (int i = 0; i < 10; ++i) menu.push_back(View::new_().padding(8, 8, 4, 4).text("Menú " + std::to_string(i), 13, kInk));
  std::vector<View> tools;
  for (int i = 0; i < 28; ++i)
    tools.push_back(View::row().gap(4, 0).children(View::new_().width(20).height(20).background(kAccent).radius(4),
                                                   View::new_().width(20).height(20).background(kRow)));
  std::vector<View> layers;
  for (int i = 0; i < 200; ++i) {
    const std::string name = "Capa " + std::to_string(i) + (i == 7 ? " · " + std::to_string(changed) : "");
    layers.push_back(View::row().padding(6, 6, 3, 3).gap(6, 0).background(kRow).radius(4).children(
        View::new_().width(32).height(24).background(kAccent), View::new_().flex_grow(1).text(name, 12, kInk),
        View::new_().text("Normal", 11, kInk), View::new_().width(14).height(14).background(kPanel),
        View::new_().width(14).height(14).background(kPanel), View::new_().width(14).height(14).background(kPanel)));
  }
  std::vector<View> ops;
  for (int i = 0; i < 90; ++i) {
    ops.push_back(View::row().padding(6, 6, 2, 2).gap(6, 0).children(
        View::new_().width(90).text("Ajuste " + std::to_string(i), 11, kInk),
        View::new_().flex_grow(1).height(6).background(kRow).radius(3).children(
            View::new_().width(bc::percent(0.4f)).height(6).background(kAccent).radius(3)),
        View::new_().width(12).height(12).background(kInk).radius(6), View::new_().text("40 %", 11, kInk)));
  }
  std::vector<View> status;
  for (int i = 0; i < 8; ++i) status.push_back(View::new_().padding(6, 6, 2, 2).text("estado " + std::to_string(i), 11, kInk));

  return View::column()
      .width(bc::percent(1.0f))
      .height(bc::percent(1.0f))
      .background(kPanel)
      .children(panel(View::row().height(28).background(kRow).children(std::move(menu)), 1),
                View::row().flex_grow(1).children(
                    panel(View::column().width(56).padding(6, 6, 6, 6).gap(0, 4).children(std::move(tools)), 2),
                    View::new_().flex_grow(1).background(bc::Color{0.5f, 0.5f, 0.5f, 1}),
                    panel(View::column().width(260).clip(false).gap(0, 2).children(std::move(layers)), 3),
                    panel(View::column().width(240).gap(0, 2).children(std::move(ops)), 4)),
                panel(View::row().height(22).background(kRow).children(std::move(status)), 5));
}

std::size_t count_nodes(const View& v) {
  std::size_t n = 1;
  for (const View& c : v.children()) n += count_nodes(c);
  return n;
}

struct Montado {
  brisole_layout::LayoutTree tree;
  bc::Mounted mounted;
  std::optional<bc::render::retenido::RetainedLayout> retained;
  brisole_layout::ComputedLayout layout;
};

brisole_text::Typesetter& typesetter() {
  static auto* ts = new brisole_text::Typesetter();
  return *ts;
}

void mount_and_layout(Montado& m, View view, std::optional<bc::Mounted> previous) {
  auto inc = bc::render::retenido::mount_incremental_reciclando(m.tree, std::move(view), std::move(m.retained),
                                                                 std::move(previous));
  m.retained = std::move(inc.retained);
  m.mounted = std::move(inc.mounted);
  brisole_layout::MeasureContext ctx{typesetter(), m.mounted.texts, &m.mounted.intrinsic};
  auto computed = m.tree.compute_with_measure_reciclando(m.mounted.root, kW, kH, ctx, std::nullopt);
  m.layout = std::move(*computed);
}

void BM_ViewBuild(benchmark::State& state) {
  int i = 0;
  std::size_t nodes = 0;
  for (auto _ : state) {
    View v = editor_tree(++i, false);
    nodes = count_nodes(v);
    benchmark::DoNotOptimize(v);
  }
  state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_ViewBuild)->Unit(benchmark::kMicrosecond);

void BM_MountFull(benchmark::State& state) {  // baseline of the retained mount
  std::optional<brisole_layout::LayoutTree> tree;
  std::optional<bc::Mounted> m;
  for (auto _ : state) {
    state.PauseTiming();
    m.reset();
    tree.emplace();
    View v = editor_tree(1, false);
    state.ResumeTiming();
    m = bc::render::montaje::mount(*tree, std::move(v));
  }
}
BENCHMARK(BM_MountFull)->Unit(benchmark::kMicrosecond);

void BM_MountRetained(benchmark::State& state) {
  Montado m;
  mount_and_layout(m, editor_tree(0, false), std::nullopt);
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    View v = editor_tree(++i, false);
    std::optional<bc::Mounted> previous = std::move(m.mounted);
    state.ResumeTiming();
    auto inc = bc::render::retenido::mount_incremental_reciclando(m.tree, std::move(v), std::move(m.retained),
                                                                   std::move(previous));
    m.retained = std::move(inc.retained);
    m.mounted = std::move(inc.mounted);
    if (!inc.reused) state.SkipWithError("the retained mount did not reuse the tree");
  }
}
BENCHMARK(BM_MountRetained)->Unit(benchmark::kMicrosecond);

// Layout after a retained mount: `dirty` changes one text each time, otherwise nothing changes.
void layout_after(benchmark::State& state, bool dirty) {
  Montado m;
  mount_and_layout(m, editor_tree(0, false), std::nullopt);
  int i = 0;
  std::optional<brisole_layout::ComputedLayout> recycle = std::move(m.layout);
  for (auto _ : state) {
    state.PauseTiming();
    View v = editor_tree(dirty ? ++i : 0, false);
    auto inc = bc::render::retenido::mount_incremental_reciclando(m.tree, std::move(v), std::move(m.retained),
                                                                   std::move(m.mounted));
    m.retained = std::move(inc.retained);
    m.mounted = std::move(inc.mounted);
    brisole_layout::MeasureContext ctx{typesetter(), m.mounted.texts, &m.mounted.intrinsic};
    state.ResumeTiming();
    auto computed = m.tree.compute_with_measure_reciclando(m.mounted.root, kW, kH, ctx, std::move(recycle));
    recycle = std::move(*computed);
  }
}
void BM_LayoutClean(benchmark::State& state) { layout_after(state, false); }
void BM_LayoutOneDirtyText(benchmark::State& state) { layout_after(state, true); }
BENCHMARK(BM_LayoutClean)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutOneDirtyText)->Unit(benchmark::kMicrosecond);

void BM_LayoutFull(benchmark::State& state) {  // baseline of the two above
  for (auto _ : state) {
    state.PauseTiming();
    brisole_layout::LayoutTree tree;
    auto m = bc::render::montaje::mount(tree, editor_tree(1, false));
    brisole_layout::MeasureContext ctx{typesetter(), m.texts, &m.intrinsic};
    state.ResumeTiming();
    auto computed = tree.compute_with_measure_reciclando(m.root, kW, kH, ctx, std::nullopt);
    benchmark::DoNotOptimize(computed);
  }
}
BENCHMARK(BM_LayoutFull)->Unit(benchmark::kMicrosecond);

void paint(benchmark::State& state, bool boundaries) {
  Montado m;
  mount_and_layout(m, editor_tree(0, boundaries), std::nullopt);
  bc::RepaintCache cache;
  scene::Scene s;
  for (auto _ : state) {
    s.reset();
    bc::render::cache::paint_cached(s, m.mounted.nodes, m.layout, typesetter(), std::nullopt, std::nullopt, cache);
    benchmark::DoNotOptimize(s);
  }
  state.counters["nodes"] = static_cast<double>(m.mounted.nodes.size());
}
void BM_PaintNoBoundaries(benchmark::State& state) { paint(state, false); }
void BM_PaintWithBoundaries(benchmark::State& state) { paint(state, true); }
BENCHMARK(BM_PaintNoBoundaries)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintWithBoundaries)->Unit(benchmark::kMicrosecond);

scene::Scene editor_scene(int changed) {
  Montado m;
  mount_and_layout(m, editor_tree(changed, false), std::nullopt);
  bc::RepaintCache cache;
  scene::Scene s;
  bc::render::cache::paint_cached(s, m.mounted.nodes, m.layout, typesetter(), std::nullopt, std::nullopt, cache);
  return s;
}

// The whole frame, every glyph run drawn before: `keep` draws them from their kept coverage masks,
// otherwise from their outlines (the baseline).
void raster_whole(benchmark::State& state, bool keep) {
  const scene::Scene s = editor_scene(0);
  scene::Rasterizer raster;
  raster.keep_glyphs(keep);
  std::vector<std::uint8_t> out(std::size_t{kW} * kH * 4);
  for (auto _ : state) {
    auto r = raster.render(s, {0, 0, 0, 1}, kW, kH, out);
    if (!r) state.SkipWithError("raster failed");
  }
  state.counters["glyph_runs_kept"] = static_cast<double>(raster.kept_glyph_runs());
}
void BM_RasterWholeGlyphsKept(benchmark::State& state) { raster_whole(state, true); }
void BM_RasterWholeGlyphsFromOutlines(benchmark::State& state) { raster_whole(state, false); }
BENCHMARK(BM_RasterWholeGlyphsKept)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RasterWholeGlyphsFromOutlines)->Unit(benchmark::kMicrosecond);

// A kept frame after one layer name changed: only where the two scenes differ is drawn again.
// Baseline: BM_RasterWholeGlyphsKept.
void BM_RasterKeptFrameOneNodeChange(benchmark::State& state) {
  raster_kept_flipping(state, editor_scene(0), editor_scene(1), {0, 0, 0, 1}, kW, kH);
}
BENCHMARK(BM_RasterKeptFrameOneNodeChange)->Unit(benchmark::kMicrosecond);

void BM_MemcpyFrame(benchmark::State& state) {  // baseline of the upload and the fast path
  std::vector<std::uint8_t> a(std::size_t{kW} * kH * 4, 1), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

// The raster's upload into an RGBA8 target on the GPU (Mesa's software device here): the whole
// frame, and one changed layer row (260 × 30) into a target that holds the frame before; skipped
// without a Vulkan device.
void upload(benchmark::State& state, bool one_row) {
  auto hal = brisole_hal::Hal::new_inner();
  if (!hal) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  auto target = hal->device.create_texture(
      {"bench-upload", kW, kH, gpu::Format::Rgba8Unorm, gpu::TextureUsage::CopyDst | gpu::TextureUsage::CopySrc});
  if (!target) {
    state.SkipWithError("no texture");
    return;
  }
  std::vector<std::uint8_t> pixels(std::size_t{kW} * kH * 4, 7);
  brisole_hal::Subida subida;
  const std::vector<gpu::Region> row = {{860, 200, 260, 30}};
  (void)subida.escribir(*hal, *target, pixels, kW, kH);
  for (auto _ : state) {
    auto w = one_row ? subida.escribir(*hal, *target, pixels, kW, kH, std::span<const gpu::Region>(row))
                     : subida.escribir(*hal, *target, pixels, kW, kH);
    if (!w) state.SkipWithError("upload failed");
    auto done = hal->queue.submit(hal->device.create_encoder("bench-upload"));
    if (done) (void)hal->queue.wait(*done);
  }
}
void BM_UploadWhole(benchmark::State& state) { upload(state, false); }
void BM_UploadOneChangedRow(benchmark::State& state) { upload(state, true); }
BENCHMARK(BM_UploadWhole)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UploadOneChangedRow)->Unit(benchmark::kMicrosecond);

// What a pointer move costs the runtime on this tree: the hover, cursor and pointer-move hit tests.
// Goal: under 0.2 ms per move.
void BM_PointerMoveHitTests(benchmark::State& state) {
  Montado m;
  mount_and_layout(m, editor_tree(0, false), std::nullopt);
  namespace hit = bc::render::hit;
  float x = 0;
  for (auto _ : state) {
    x = x > kW ? 0 : x + 7.3f;
    const float y = static_cast<float>(static_cast<int>(x * 3.1f) % kH);
    benchmark::DoNotOptimize(hit::hit_test_pred(m.mounted.nodes, m.layout, x, y, hit::HitKind::Hover));
    benchmark::DoNotOptimize(hit::hit_test_cursor(m.mounted.nodes, m.layout, x, y));
    benchmark::DoNotOptimize(hit::hit_test_pred(m.mounted.nodes, m.layout, x, y, hit::HitKind::PointerMove));
  }
}
BENCHMARK(BM_PointerMoveHitTests)->Unit(benchmark::kMicrosecond);

// The runtime's own frame on the fake surface (its upload is a copy into memory).
struct Ventana {
  std::shared_ptr<brisole_ui::gpu::FakeLog> log = std::make_shared<brisole_ui::gpu::FakeLog>();
  std::unique_ptr<brisole_ui::EstadoBase> estado;
  explicit Ventana(brisole_ui::Ajustes ajustes = {}) {
    auto factory = brisole_ui::gpu::fake_factory(log);
    auto window = std::make_shared<window::FakeWindow>(1, brisole_ui::eventloop::atributos_ventana("bench"));
    auto device = factory->device();
    auto surface = (*device)->surface(window);
    estado = std::make_unique<brisole_ui::EstadoBase>(window, std::move(*device), std::move(*surface),
                                                      *brisole_raster::Renderer::create(), brisole_ui::reloj_sistema(),
                                                      ajustes);
  }
  void full(View v) {
    estado->invalidar_render();
    estado->adquirir();
    estado->cuadro_completo(std::move(v), std::nullopt, std::chrono::steady_clock::now());
  }
};

// A full frame after one layer name changed: drawn and uploaded again where it differs, and the
// baseline drawn and uploaded whole.
void full_frame(benchmark::State& state, bool whole) {
  brisole_ui::Ajustes ajustes;
  ajustes.raster_entero = whole;
  Ventana w(ajustes);
  w.full(editor_tree(0, true));
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    View v = editor_tree(++i, true);
    state.ResumeTiming();
    w.full(std::move(v));
  }
}
void BM_FullFrameOneNodeChange(benchmark::State& state) { full_frame(state, false); }
void BM_FullFrameOneNodeChangeDrawnWhole(benchmark::State& state) { full_frame(state, true); }
BENCHMARK(BM_FullFrameOneNodeChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullFrameOneNodeChangeDrawnWhole)->Unit(benchmark::kMicrosecond);

void BM_FastPath(benchmark::State& state) {
  Ventana w;
  w.full(editor_tree(0, true));
  for (auto _ : state) {
    if (w.estado->intentar_rapido() != brisole_ui::Rapido::Presentado) state.SkipWithError("no fast path");
  }
}
BENCHMARK(BM_FastPath)->Unit(benchmark::kMicrosecond);

}  // namespace
