// The frame pipeline over the fake GPU and the CPU raster: pixels of a full frame, hover and the
// overlay, the fast re-present path and what closes it, memo grafts, the pending wheel delta,
// frame samples and the performance report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <functional>
#include <random>
#include <span>
#include <thread>
#include <variant>

#include "brisole_compositor/memo.h"
#include "brisole_compositor/sugerencia.h"
#include "brisole_text/typesetter.h"
#include "brisole_ui/memo.h"
#include "brisole_ui/perf.h"
#include "brisole_ui/runtime.h"
#include "banco.h"
#include "prueba_app.h"
#include "window/fake.h"

namespace {

using brisole_compositor::View;
using prueba::Msg;
using namespace std::chrono_literals;
namespace perf = brisole_ui::eventloop::perf;

// The watchdog is silent here: its notices are not what these tests look at.
using prueba::Banco;
using prueba::pixel;
using prueba::rgba;

// A payload-free message that changes the model and so forces a full frame.
Msg tick() { return Msg{Msg::Kind::Tick, 0, {}}; }

TEST(Cuadro, FullFrameDrawsTheApplicationsView) {
  Banco banco;
  banco.correr();
  ASSERT_EQ(banco.gpu->last_size, (brisole_ui::gpu::FrameSize{1180, 720}));
  // One RGBA8 byte quadruple per pixel of the 1180 × 720 frame.
  ASSERT_EQ(banco.gpu->last_upload.size(), 1180u * 720u * 4u);
  EXPECT_EQ(pixel(*banco.gpu, 3, 3), rgba(prueba::kFondo));
  EXPECT_EQ(pixel(*banco.gpu, 100, 30), rgba(prueba::kCaja));  // the 300 × 40 box inside the padding
  EXPECT_EQ(pixel(*banco.gpu, 400, 30), rgba(prueba::kFondo));
  ASSERT_TRUE(banco.state().render_cache);
  // Nothing in this view paints on the GPU, so the frame records no GPU work.
  EXPECT_EQ(banco.state().prev_frame.gpu_work, 0);
  EXPECT_TRUE(banco.state().last_scene_fingerprint.has_value());
}

TEST(Cuadro, HoverColoursTheMainTreeUnlessAnOverlayIsOpen) {
  Banco banco;
  std::array<int, 4> hovered{}, with_overlay{}, overlay_itself{};
  // The cursor rests over the box and a Tick makes a full frame, so hover is applied.
  banco.pasos.push_back([&] {
    banco.push(window::CursorMoved{0, {100, 30}});
    banco.post(tick());
  });
  banco.pasos.push_back([&] {
    hovered = pixel(*banco.gpu, 100, 30);
    // Opening the overlay turns hover off for the main tree while the overlay itself draws at the
    // centre.
    banco.post(Msg{Msg::Kind::Overlay, 1, {}});
  });
  banco.pasos.push_back([&] {
    with_overlay = pixel(*banco.gpu, 100, 30);
    overlay_itself = pixel(*banco.gpu, 550, 350);
  });
  banco.correr();
  EXPECT_EQ(hovered, rgba(prueba::kMenu));
  EXPECT_EQ(with_overlay, rgba(prueba::kCaja));
  EXPECT_EQ(overlay_itself, rgba(prueba::kMenu));
}

TEST(Cuadro, OverLayersAreDrawnAboveTheMainPicture) {
  Banco banco;
  prueba::mandos.over_layer = true;
  banco.correr();
  const auto& cache = *banco.state().render_cache;
  // The over-layer node comes last in the mounted list. The sampled point, 25 right and 10 down
  // inside its rectangle, must show the layer's colour above whatever lies beneath.
  const auto& over = cache.main.nodes.back();
  ASSERT_TRUE(over.overlay);
  auto r = cache.layout.get(over.layout_node);
  ASSERT_TRUE(r);
  EXPECT_EQ(pixel(*banco.gpu, static_cast<std::uint32_t>(r->x + 25), static_cast<std::uint32_t>(r->y + 10)),
            rgba(prueba::kMenu));
}

// The whole window under a GPU painter (or a plain box), with the test application's overlay.
View bajo_el_overlay(bool pintor) {
  // Fills the whole window. With `pintor` it adds a GPU paint callback that draws nothing itself;
  // that is enough to make the frame carry GPU work.
  View fondo = View::new_().width(brisole_compositor::percent(1.0f)).height(brisole_compositor::percent(1.0f))
                   .background(prueba::kFondo);
  if (pintor) {
    fondo = std::move(fondo).paint_gpu(
        [](brisole_compositor::GpuPaintContext&, brisole_compositor::NodeRect, std::uint32_t, std::uint32_t) {});
  }
  return fondo;
}

TEST(Cuadro, AnOverlayOverAGpuPainterIsRasterizedOnItsOwnTargetAndCompositedLast) {
  const std::array<int, 4> marca = {255, 0, 255, 255};  // what the fake GPU's painters draw
  struct Caso {
    const char* nombre;
    bool pintor;
  };
  // A fresh bench per case, because the global knobs and the GPU log would carry over otherwise.
  for (const Caso c : {Caso{"over a GPU painter", true}, Caso{"over the main scene only", false}}) {
    SCOPED_TRACE(c.nombre);
    Banco banco;
    prueba::mandos.vista = [pintor = c.pintor](const prueba::Model&) { return bajo_el_overlay(pintor); };
    // The empty step lets the overlay's frame present before the loop is asked to quit.
    banco.pasos.push_back([&] { banco.post(Msg{Msg::Kind::Overlay, 1, {}}); });
    banco.pasos.push_back([] {});
    banco.correr();
    const auto& plan = banco.gpu->ultimo_plan;
    // The overlay box lies at (500, 300) and measures 200 × 100.
    EXPECT_EQ(pixel(*banco.gpu, 550, 350), rgba(prueba::kMenu));
    if (c.pintor) {
      ASSERT_FALSE(plan.empty());
      // The overlay's own target is composited as the plan's final step, so it lands over the GPU
      // painter's output.
      EXPECT_TRUE(std::holds_alternative<brisole_hal::PasoOverlay>(plan.back()));
      EXPECT_EQ(banco.gpu->overlays, 1);
      EXPECT_EQ(pixel(*banco.gpu, 50, 50), marca);
      EXPECT_EQ(banco.state().prev_frame.gpu_work, 1);
    } else {
      // Without a painter the overlay is drawn straight into the main picture: no separate target
      // and no GPU passes.
      EXPECT_EQ(banco.gpu->overlays, 0);
      EXPECT_EQ(banco.gpu->pasadas, 0);
      EXPECT_EQ(pixel(*banco.gpu, 50, 50), rgba(prueba::kFondo));
    }
  }
}

TEST(Cuadro, AnOverlayTargetThatCannotBeFilledIsReportedAndTheFrameGoesOn) {
  Banco banco;
  prueba::mandos.vista = [](const prueba::Model&) { return bajo_el_overlay(true); };
  int presents = 0;
  banco.pasos.push_back([&] {
    presents = banco.gpu->presents;
    // Makes the upload of the secondary target fail with this message.
    banco.gpu->fail_upload_aux = "sin memoria";
    banco.post(Msg{Msg::Kind::Overlay, 1, {}});
  });
  banco.pasos.push_back([] {});
  // Captures stderr so that the report of the failed overlay upload can be checked.
  testing::internal::CaptureStderr();
  banco.correr();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, testing::HasSubstr("render overlay error: sin memoria\n"));
  // The target is composited all the same, and the frame presented.
  EXPECT_EQ(banco.gpu->overlays, 1);
  EXPECT_EQ(banco.gpu->presents, presents + 1);
}

TEST(Cuadro, ARedrawFollowsOnlyWhileSomethingAnimates) {
  Banco banco;
  prueba::mandos.animar = true;
  // Each view call moves the scripted clock by 50 ms, so the fade advances frame by frame without
  // real waiting.
  prueba::mandos.view_cost = 50ms;  // each frame moves the scripted clock on
  banco.correr();
  // 200 ms at 50 ms a frame: the frames until the fade is done, then the loop sleeps.
  EXPECT_GE(banco.gpu->presents, 4);
  EXPECT_LE(banco.gpu->presents, 6);
  EXPECT_EQ(banco.state().prev_frame.animating, 0);
  // No recorded wait holds a value, so no timed wake-up was left once the animation ended.
  for (const auto& w : banco.backend->waits()) EXPECT_FALSE(w.has_value());
}

// An interface of rows; the last number logged changes one row's text and colour, which moves
// nothing else.
View filas(const prueba::Model& model) {
  // Picks the changed row from the last logged number, mod 40 (−1 with an empty log). The log size
  // goes into its text so that each Add changes the text even when the row repeats. For example, a
  // log {7, 47} gives row 7 the text "Capa 7 · 2".
  const int cambiada = model.log.empty() ? -1 : model.log.back() % 40;
  const int version = static_cast<int>(model.log.size());
  std::vector<View> rows;
  for (int i = 0; i < 40; ++i) {
    const bool esta = i == cambiada;
    const std::string texto = "Capa " + std::to_string(i) + (esta ? " · " + std::to_string(version) : "");
    const prueba::Color color = esta ? prueba::Color{0.3f, 0.55f, 0.95f, 1} : prueba::Color{0.18f, 0.19f, 0.22f, 1};
    // Each row is 16 px tall, and only one row differs per Add, which keeps the damaged area
    // small.
    rows.push_back(View::row().height(16).padding(4, 4, 1, 1).gap(6, 0).background(color).radius(4).children(
        View::new_().width(12).height(12).background(prueba::kCaja).radius(6),
        View::new_().flex_grow(1).text(texto, 11, prueba::Color{0.9f, 0.9f, 0.92f, 1}),
        View::new_().text("Normal", 10, prueba::Color{0.9f, 0.9f, 0.92f, 1})));
  }
  // The right panel's hover colour lets a cursor move produce a frame with no row change.
  return View::row().width(brisole_compositor::percent(1.0f)).height(brisole_compositor::percent(1.0f))
      .background(prueba::kFondo).padding(8, 8, 8, 8).gap(8, 0).children(
          View::column().width(260).gap(0, 2).children(std::move(rows)),
          View::new_().flex_grow(1).background(prueba::Color{0.5f, 0.5f, 0.5f, 1}).hover_background(prueba::kMenu));
}

// 24 steps plus a final check give 25 comparisons. Steps with i % 6 < 4 post an Add, which is 16
// of the 24; the other two steps in each six move the cursor onto the panel and back off.
TEST(Cuadro, AChangedRowIsDrawnAndUploadedAloneAndTheTargetIsTheWholeFrame) {
  Banco banco;
  prueba::mandos.vista = filas;
  std::mt19937 rng(21);
  int comparados = 0, filas_cambiadas = 0;
  bool fila_cambiada = false;  // by the step before
  int parciales = 0;
  // Rasterizes the whole retained main scene on the CPU and requires the uploaded target to match
  // it byte for byte, whatever was redrawn.
  auto comparar = [&] {
    const auto& estado = banco.state();
    scene::Rasterizer entero;
    auto esperado = entero.render(estado.main_scene, scene::Color{0, 0, 0, 1}, estado.frame_size.width,
                                  estado.frame_size.height);
    ASSERT_TRUE(esperado);
    EXPECT_TRUE(banco.gpu->last_upload == esperado->data) << "after " << comparados << " frames";
    comparados += 1;
    // Refers to the previous step's change: `fila_cambiada` is set after comparar runs.
    if (fila_cambiada) {
      // One row changed: a strip of the frame was drawn and uploaded, nothing else.
      EXPECT_EQ(banco.gpu->partial_uploads, parciales + 1);
      std::uint64_t area = 0;
      for (const scene::PixelRect& r : banco.gpu->last_changed) area += std::uint64_t{r.x1 - r.x0} * (r.y1 - r.y0);
      EXPECT_GT(area, 0u);
      // A single 16 px row must stay under a twentieth of the frame, 1180 × 720 / 20 = 42480 px.
      EXPECT_LT(area, 1180u * 720u / 20);
      filas_cambiadas += 1;
    }
    // Updated on every comparison, so the next changed frame must add exactly one partial upload.
    parciales = banco.gpu->partial_uploads;
  };
  for (int i = 0; i < 24; ++i) {
    banco.pasos.push_back([&, i] {
      comparar();
      // The 4 and 5 of each six only hover, so their frames are not held to the partial-upload
      // rule.
      fila_cambiada = i % 6 < 4;
      switch (i % 6) {
        case 4: banco.push(window::CursorMoved{0, {600.0 + i, 300}}); break;  // hover on the panel and off
        case 5: banco.push(window::CursorMoved{0, {5, 5}}); break;
        default: banco.post(Msg{Msg::Kind::Add, static_cast<int>(rng() % 1000), {}}); break;
      }
    });
  }
  banco.pasos.push_back(comparar);
  banco.correr();
  EXPECT_EQ(comparados, 25);
  EXPECT_EQ(filas_cambiadas, 16);
}

TEST(CaminoRapido, UnchangedRedrawPresentsTheKeptSceneWithoutTheApplication) {
  Banco banco;
  int views = 0, presents = 0, uploads = 0;
  std::uint64_t retenidos = 0;
  std::vector<std::uint8_t> first;
  // Snapshots the counters, then asks for a redraw with nothing changed.
  banco.pasos.push_back([&] {
    views = prueba::mandos.views;
    presents = banco.gpu->presents;
    uploads = banco.gpu->uploads;
    retenidos = perf::RETENIDOS.load();
    first = banco.gpu->last_upload;
    banco.state().window->request_redraw();
  });
  banco.correr();
  // The application's view was not called, yet one more frame was presented and uploaded from the
  // kept scene.
  EXPECT_EQ(prueba::mandos.views, views);
  EXPECT_EQ(banco.gpu->presents, presents + 1);
  EXPECT_EQ(banco.gpu->uploads, uploads + 1);
  EXPECT_EQ(perf::RETENIDOS.load(), retenidos + 1);
  EXPECT_EQ(banco.gpu->last_upload, first);
  // The kept-scene path clears the fingerprint; the render cache stays.
  EXPECT_FALSE(banco.state().last_scene_fingerprint.has_value());
  EXPECT_TRUE(banco.state().render_cache.has_value());
}

TEST(CaminoRapido, EachCauseMakesTheNextRedrawAFullFrame) {
  struct Caso {
    const char* nombre;
    std::function<void(Banco&)> preparar;
  };
  const Caso casos[] = {
      {"model change", [](Banco& b) { b.post(tick()); }},
      {"resize", [](Banco& b) { b.push(window::Resized{{800, 600}}); }},
      {"drag", [](Banco& b) { b.state().drag = brisole_ui::DragState{}; }},
      {"long press",
       [](Banco& b) {
         // A pending long press due an hour later, so it blocks the fast path without ever firing.
         b.state().pending_long_press = brisole_ui::PendingLongPress{std::nullopt, {}, {}, b.backend->now() + 1h, 0, 0};
       }},
      {"overlay shown", [](Banco& b) { b.state().prev_frame.overlay_shown = 1; }},
      {"animating", [](Banco& b) { b.state().prev_frame.animating = 1; }},
      {"rippling", [](Banco& b) { b.state().prev_frame.rippling = 1; }},
      {"gpu work", [](Banco& b) { b.state().prev_frame.gpu_work = 1; }},
      {"rebuilt gpu", [](Banco& b) { b.state().prev_frame.gpu_work = 2; }},
  };
  // A fresh bench per cause. Each makes the redraw rebuild the view once.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Banco banco;
    int views = 0;
    std::uint64_t retenidos = 0;
    banco.pasos.push_back([&] {
      views = prueba::mandos.views;
      retenidos = perf::RETENIDOS.load();
      c.preparar(banco);
      banco.state().window->request_redraw();
    });
    banco.correr();
    EXPECT_EQ(prueba::mandos.views, views + 1);
    // The attempt is counted only when the conditions held.
    EXPECT_EQ(perf::RETENIDOS.load(), retenidos);
  }
}

// Two Occluded errors are queued for the acquires after the redraw request.
TEST(CaminoRapido, OccludedGivesUpAndTheFullFrameSkips) {
  Banco banco;
  std::uint64_t retenidos = 0, ocluidos = 0;
  int views = 0;
  banco.pasos.push_back([&] {
    retenidos = perf::RETENIDOS.load();
    ocluidos = perf::OCLUIDOS.load();
    views = prueba::mandos.views;
    using K = brisole_hal::SurfaceError::Kind;
    banco.gpu->acquire_errors = {{K::Occluded, {}}, {K::Occluded, {}}};
    banco.state().window->request_redraw();
  });
  banco.correr();
  // The fast path was tried and gave up on the occluded surface.
  EXPECT_EQ(perf::RETENIDOS.load(), retenidos + 1);
  EXPECT_EQ(perf::OCLUIDOS.load(), ocluidos + 1);
  // The full frame that followed skipped before calling the view.
  EXPECT_EQ(prueba::mandos.views, views);
}

TEST(Adquisicion, TransientFailuresNoticeThreeTimesAndRebuildAtTheEighth) {
  Banco banco;
  banco.pasos.push_back([&] {
    using K = brisole_hal::SurfaceError::Kind;
    // Eight consecutive Timeout acquires reach the rebuild threshold.
    banco.gpu->acquire_errors.assign(8, brisole_hal::SurfaceError{K::Timeout, {}});
    banco.post(tick());
  });
  testing::internal::CaptureStderr();
  banco.correr();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, testing::HasSubstr("brisole-ui: acquire falló (Timeout), salteo el frame (1/8)\n"));
  EXPECT_THAT(err, testing::HasSubstr("brisole-ui: acquire falló (Timeout), salteo el frame (3/8)\n"));
  // Only the first three failures are reported one by one.
  EXPECT_THAT(err, testing::Not(testing::HasSubstr("(4/8)")));
  EXPECT_THAT(err, testing::HasSubstr(
                       "brisole-ui: 8 acquire fallidos seguidos (último: Timeout) → rehago el stack GPU\n"));
  EXPECT_THAT(err, testing::HasSubstr("brisole-ui: stack GPU reconstruido tras DeviceLost "
                                      "(device+surface+renderer+compositores+0 secundaria/s).\n"));
  // A second device was created by the rebuild; the failure count and the lost flag are reset.
  EXPECT_EQ(banco.gpu->devices, 2);
  EXPECT_EQ(banco.state().acquire_failures, 0u);
  EXPECT_FALSE(banco.state().device_lost);
  EXPECT_TRUE(banco.state().render_cache.has_value());  // the frame after the rebuild was full
}

TEST(Memo, ReusedUntilItsStampOrSizeChangesAndGraftedIntoTheTree) {
  Banco banco;
  std::vector<int> builds;
  // The first frame built the memo once; an Add leaves its stamp and size alone, so it is reused.
  banco.pasos.push_back([&] {
    builds.push_back(prueba::mandos.memo_builds);
    banco.post(Msg{Msg::Kind::Add, 1, {}});
  });
  banco.pasos.push_back([&] {
    builds.push_back(prueba::mandos.memo_builds);
    // A new stamp forces a rebuild, and so does the sub-pixel width change after it.
    banco.post(Msg{Msg::Kind::Stamp, 0, {}});
  });
  banco.pasos.push_back([&] {
    builds.push_back(prueba::mandos.memo_builds);
    banco.model().memo_width = 200.5f;  // a sub-pixel change still rebuilds
    banco.post(tick());
  });
  banco.pasos.push_back([&] { builds.push_back(prueba::mandos.memo_builds); });
  banco.correr();
  EXPECT_EQ(builds, (std::vector<int>{1, 1, 2, 3}));

  // The memo node is followed by the builder's row and its two boxes, laid out inside it.
  const auto& cache = *banco.state().render_cache;
  const auto& nodes = cache.main.nodes;
  std::size_t m = 0;
  while (m < nodes.size() && nodes[m].memo_kind != brisole_compositor::MemoKind::Memo) ++m;
  // The memo and its three grafted nodes (the row and its two boxes) must fit in the list.
  ASSERT_LT(m + 3, nodes.size() + 1);
  // The grafted row and boxes count as the memo's subtree; the root's end still covers every node,
  // grafts included.
  EXPECT_EQ(nodes[m].subtree_end, m + 4);
  EXPECT_EQ(nodes[0].subtree_end, nodes.size());
  auto memo_rect = cache.layout.get(nodes[m].layout_node);
  auto first_box = cache.layout.get(nodes[m + 2].layout_node);
  ASSERT_TRUE(memo_rect && first_box);
  EXPECT_EQ(first_box->x, memo_rect->x);
  EXPECT_EQ(first_box->y, memo_rect->y);
  EXPECT_EQ(first_box->width, 20.0f);
  EXPECT_EQ(pixel(*banco.gpu, static_cast<std::uint32_t>(memo_rect->x + 5), static_cast<std::uint32_t>(memo_rect->y + 5)),
            rgba(prueba::kMenu));
}

// Builders are taken out of the view before mounting and then resolved against the computed
// layout, which grafts their output in place.
TEST(Memo, TwoMemosGraftInOrderAndAnEmptyBuilderGraftsOneNode) {
  using brisole_compositor::View;
  brisole_text::Typesetter typesetter;
  brisole_ui::MemoRegistry registry;
  int calls = 0;
  auto build = [&] {
    View view = View::column().children(
        View::new_().height(10).memo(1, 1, [&calls] {
          ++calls;
          return View::new_().height(5).children(View::new_().height(5), View::new_().height(5));
        }),
        View::new_().height(10), View::new_().height(10).memo(2, 1, [&calls] {
          ++calls;
          return View::new_().height(4);
        }));
    return view;
  };
  for (int frame = 0; frame < 2; ++frame) {
    View view = build();
    std::vector<brisole_compositor::render::memo::MemoBuilderEntry> builders;
    brisole_compositor::render::memo::take_memo_builders(view, builders);
    brisole_layout::LayoutTree tree;
    auto mounted = brisole_compositor::render::montaje::mount(tree, std::move(view));
    brisole_layout::MeasureContext ctx{typesetter, mounted.texts, &mounted.intrinsic};
    auto layout = tree.compute_with_measure_reciclando(mounted.root, 100, 100, ctx, std::nullopt);
    ASSERT_TRUE(layout);
    brisole_ui::resolver_memos(builders, mounted, *layout, typesetter, registry);
    // root, memo 1 + its three, plain, memo 2 + its one.
    ASSERT_EQ(mounted.nodes.size(), 8u);
    std::vector<std::size_t> ends;
    for (const auto& n : mounted.nodes) ends.push_back(n.subtree_end);
    // Traced: root 0 ends at 8; memo 1 ends at 5 over its graft (node 2 ends at 5, nodes 3 and 4
    // at 4 and 5); the plain node 5 ends at 6; memo 2 at 6 and its one graft at 7 both end at 8.
    EXPECT_EQ(ends, (std::vector<std::size_t>{8, 5, 5, 4, 5, 6, 8, 8}));
    EXPECT_EQ(registry.entries.size(), 2u);
  }
  EXPECT_EQ(calls, 2);  // the second frame reused both
  // A frame with no memo builder leaves the registry alone.
  std::vector<brisole_compositor::render::memo::MemoBuilderEntry> none;
  brisole_compositor::Mounted empty;
  brisole_layout::ComputedLayout layout;
  brisole_ui::resolver_memos(none, empty, layout, typesetter, registry);
  EXPECT_EQ(registry.entries.size(), 2u);
}

TEST(Rueda, ADeltaBeforeTheFirstFrameIsReplayedOnceAfterIt) {
  Banco banco;
  // The wheel event is queued before the loop runs, when there is no frame to hit-test yet.
  banco.backend->push(1, window::MouseWheel{0, window::LineDelta{0, 1}});
  banco.pasos.push_back([&] {});
  banco.correr();
  ASSERT_EQ(banco.model().wheels.size(), 1u);
  // A line delta of +1 reaches the model as −1 line.
  EXPECT_EQ(banco.model().wheels[0].first, -1.0f);  // up on the wheel is −1 line
}

TEST(Rueda, TheScrollChainTakesTheDeltaBeforeTheApplication) {
  Banco banco;
  prueba::mandos.scroll_strip = true;
  banco.pasos.push_back([&] {
    // The strip is the last row: find it in the render cache.
    const auto& cache = *banco.state().render_cache;
    // Moves the cursor inside each scroll handler's rectangle so the wheel lands on it.
    for (const auto& n : cache.main.nodes) {
      if (n.on_scroll) {
        auto r = cache.layout.get(n.layout_node);
        banco.push(window::CursorMoved{0, {r->x + 5, r->y + 5}});
      }
    }
    banco.push(window::MouseWheel{0, window::LineDelta{0, -2}});
  });
  banco.correr();
  // The scroll handler consumed the delta, so the application's wheel list stays empty.
  EXPECT_EQ(banco.model().scrolls, 1);
  EXPECT_TRUE(banco.model().wheels.empty());
}

TEST(Muestras, FullFramesFillTheSampleAndTheFirstIntervalIsZero) {
  brisole_ui::Ajustes ajustes;
  ajustes.perf = true;
  ajustes.perf_every = 1000;  // no report during the test
  Banco banco({0.0, 0.0}, ajustes);
  // Clears the previous frame's end time, so the first interval reads zero.
  perf::fin_previo().reset();
  std::vector<perf::FrameSample> samples;
  prueba::mandos.view_cost = 5ms;
  banco.pasos.push_back([&] {
    samples.push_back(banco.state().medicion.sample);
    // Advancing the scripted clock by 10 ms between frames shows up as the second sample's
    // interval.
    banco.backend->advance(10ms);
    banco.post(tick());
  });
  banco.pasos.push_back([&] { samples.push_back(banco.state().medicion.sample); });
  banco.correr();
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples[0].entre_us, 0.0);
  // Only the view's 5 ms moves the scripted clock, so the total equals the view time.
  EXPECT_EQ(samples[0].view_us, 5000.0);
  EXPECT_EQ(samples[0].total_us, 5000.0);
  EXPECT_GT(samples[0].nodos, 5u);
  EXPECT_EQ(samples[0].mount_reciclo, 0);
  EXPECT_EQ(samples[1].mount_reciclo, 1);
  EXPECT_EQ(samples[1].layout_reciclo, 1);
  EXPECT_EQ(samples[1].layout_reuso, 1);
  EXPECT_EQ(samples[1].entre_us, 10000.0);
  EXPECT_EQ(samples[1].salteado, 0);
  // No allocation counts are recorded for the second frame.
  for (auto n : samples[1].alloc_n) EXPECT_EQ(n, 0u);
}

TEST(Muestras, OverLayerFiguresOnAMissAndAHitReachTheReport) {
  brisole_ui::Ajustes ajustes;
  ajustes.perf = true;
  ajustes.perf_every = 1000;  // no report during the test
  Banco banco({0.0, 0.0}, ajustes);
  // An over-layer box and an over painter that takes 3 ms on the scripted clock.
  bool over = true;
  // The painter advances the scripted clock by 3 ms, which appears as over-paint time.
  prueba::mandos.vista = [&over](const prueba::Model&) {
    std::vector<View> rows;
    rows.push_back(View::new_().width(100).height(40).background(prueba::kCaja));
    if (over) {
      rows.push_back(View::new_().width(50).height(20).background(prueba::kMenu).overlay(true));
      rows.push_back(View::new_().width(10).height(10).paint_over(
          [](scene::Scene&, brisole_text::Typesetter&, brisole_compositor::NodeRect) {
            prueba::mandos.clock->advance(3ms);
          }));
    }
    return View::column().children(std::move(rows));
  };
  std::vector<perf::FrameSample> samples;
  banco.pasos.push_back([&] {
    samples.push_back(banco.state().medicion.sample);
    banco.post(tick());
  });
  banco.pasos.push_back([&] {
    samples.push_back(banco.state().medicion.sample);
    // Drops the over-layers for the third frame.
    over = false;
    banco.post(tick());
  });
  banco.pasos.push_back([&] { samples.push_back(banco.state().medicion.sample); });
  banco.correr();
  ASSERT_EQ(samples.size(), 3u);
  // The first frame rasterizes the scratch; the second, unchanged, reuses it.
  EXPECT_EQ(samples[0].over_paint_us, 3000.0);
  EXPECT_EQ(samples[0].over_cache_hit, 0);
  EXPECT_GT(samples[0].over_raster_us, 0.0);
  EXPECT_EQ(samples[1].over_paint_us, 3000.0);
  EXPECT_EQ(samples[1].over_cache_hit, 1);
  EXPECT_EQ(samples[1].over_raster_us, 0.0);
  EXPECT_EQ(banco.gpu->over_rasters, 1);
  // Without over-layers the three times and the hit are 0.
  EXPECT_EQ(samples[2].over_paint_us, 0.0);
  EXPECT_EQ(samples[2].over_tex_us, 0.0);
  EXPECT_EQ(samples[2].over_raster_us, 0.0);
  EXPECT_EQ(samples[2].over_cache_hit, 0);
  // Only the first two samples go into the report; one of them is a hit, so "over-cache 1/2".
  const std::string linea = perf::linea_reporte(std::span(samples).first(2), perf::Contexto{});
  EXPECT_THAT(linea, testing::ContainsRegex(" \\| over-paint 3000 over-tex [0-9]+ over-raster [0-9]+ over-cache 1/2 "
                                            "submit [0-9]+ "));
}

// A synthetic sample whose stage times grow with `base`. For base 1 and 2: view 100 and 300, mount
// 50 and 70, total 1000 and 2000, which gives the mean/p95 pairs in the golden line.
perf::FrameSample muestra(double base, double entre, double eventos, std::uint64_t nodos, std::uint64_t hits,
                          std::uint64_t miss) {
  perf::FrameSample s;
  s.total_us = 1000 * base;
  s.view_us = 100 * base + (base > 1 ? 100 : 0);
  s.mount_us = 50 + 20 * (base - 1);
  s.layout_us = 200 * base;
  s.paint_us = 300 + 200 * (base - 1);
  s.raster_us = 400 + 200 * (base - 1);
  s.gpu_us = 10 + 20 * (base - 1);
  s.present_us = 20 + 20 * (base - 1);
  s.acquire_us = 30 + 20 * (base - 1);
  s.entre_us = entre;
  s.eventos_us = eventos;
  s.nodos = nodos;
  s.boundary_hits = hits;
  s.boundary_miss = miss;
  return s;
}

TEST(Reporte, GoldenLineFromFixedSamples) {
  // Wall time is entre mean 8000 + acquire mean 40 + total mean 1500 = 9540 µs, so 1e6 / 9540 ≈
  // 104.8 fps. Idle is 8000 − 500 events = 7500, and boundary is 9 − 5 hits and 2 − 1 misses.
  std::vector<perf::FrameSample> samples{muestra(1, 0, 0, 10, 5, 1), muestra(2, 16000, 1000, 12, 9, 2)};
  samples[1].layout_reuso = 1;
  samples[1].mount_reciclo = 1;
  perf::Contexto c;
  c.censo = {100, 25};
  c.tam_view = 992;
  c.retenidos = 10;
  EXPECT_EQ(perf::linea_reporte(samples, c),
            "[brisole-perf] n=2 nodes=12 View=992B rare=25/100(25%) | total 1500/2000 | view 200/300 mount 60/70 "
            "layout 300/400 paint 400/500 raster 500/600 gpu 20/30 present 30/40 µs (media/p95) | pared 9540 = entre "
            "8000/16000 (eventos 500 + ocio 7500) + acquire 40/50 + total 1500 ⇒ 104.8 fps | layout-reuso 1/2 "
            "mount-reciclo 1/2 layout-reciclo 0/2 | salteados 0/2 retenidos 10 tapados 0 | boundary 4 hits / 1 miss "
            "| alloc n/a (configurar con -DBRISOLE_CONTADOR_ALLOC=ON para contarlas)");

  // Without skipped frames, boundary changes or census the sections go; the over-layer section
  // comes with any submit time; counted allocations replace the n/a form.
  samples[0].boundary_hits = samples[1].boundary_hits;
  samples[0].boundary_miss = samples[1].boundary_miss;
  samples[1].submit_us = 4;
  samples[1].over_cache_hit = 1;
  for (auto& s : samples) {
    s.alloc_n = {100, 10, 20, 30, 20};
    s.alloc_bytes = {10240, 1024, 2048, 1024, 1024};
  }
  // Allocations: mean (100 + 300) / 2 = 200 and max 300. "resto" is what the named stages leave
  // over: 200 − 80 = 120 allocations and 10240 − 5120 bytes.
  samples[1].alloc_n[0] = 300;
  perf::Contexto d;
  d.tam_view = 992;
  d.alloc_instalado = true;
  EXPECT_EQ(perf::linea_reporte(samples, d),
            "[brisole-perf] n=2 nodes=12 View=992B | total 1500/2000 | view 200/300 mount 60/70 layout 300/400 paint "
            "400/500 raster 500/600 gpu 20/30 present 30/40 µs (media/p95) | pared 9540 = entre 8000/16000 (eventos "
            "500 + ocio 7500) + acquire 40/50 + total 1500 ⇒ 104.8 fps | layout-reuso 1/2 mount-reciclo 1/2 "
            "layout-reciclo 0/2 | over-paint 0 over-tex 0 over-raster 0 over-cache 1/2 submit 2 | alloc 200/300 (10 KB) "
            "[view 10·1K mount 20·2K layout 30·1K paint 20·1K resto 120·5K]");
}

TEST(Reporte, NinetyFifthPercentileIndexAndZeroWall) {
  struct Caso {
    std::size_t n;
    int p95;
  };
  // The expected p95 values fit index floor(0.95·n) capped at n − 1: n = 60 gives 57, n = 20 gives
  // 19, n = 1 gives 0.
  for (const Caso& c : {Caso{1, 0}, Caso{2, 1}, Caso{19, 18}, Caso{20, 19}, Caso{60, 57}}) {
    SCOPED_TRACE(c.n);
    std::vector<perf::FrameSample> samples(c.n);
    // Values 0..n−1 are stored in reverse, so the report has to sort them; their mean is (n − 1) /
    // 2.
    for (std::size_t i = 0; i < c.n; ++i) samples[c.n - 1 - i].view_us = static_cast<double>(i);
    std::string line = perf::linea_reporte(samples, {});
    EXPECT_THAT(line, testing::HasSubstr(" view " + std::string(brisole_ui::texto::fijo((c.n - 1) / 2.0, 0)) + "/" +
                                         std::to_string(c.p95) + " "));
    // All-zero samples give zero wall time, which is reported as 0.0 fps.
    EXPECT_THAT(line, testing::HasSubstr("⇒ 0.0 fps"));
  }
}

TEST(Reporte, BoundaryHintsPrintEveryNthCallWhenThereIsSomethingToSay) {
  // A fresh thread: the call counter is per thread.
  std::thread([] {
    brisole_compositor::sugerencia::SugerenciaBoundary s;
    s.start = 4;
    s.count = 20;
    s.frames = 30;
    std::vector<brisole_compositor::sugerencia::SugerenciaBoundary> one{s}, none;
    std::vector<int> printed;
    for (int call = 1; call <= 360; ++call) {
      // Call 240 falls on the period but has nothing to report, so it prints nothing; 120 and 360
      // do print.
      auto& list = call == 240 ? none : one;
      if (perf::reportar_boundaries_con(list, 120)) printed.push_back(call);
    }
    EXPECT_EQ(printed, (std::vector<int>{120, 360}));
    // A period of 1 prints on this call, and shows the full text of one quiet subtree.
    EXPECT_EQ(*perf::reportar_boundaries_con(one, 1),
              "[brisole] 1 subárbol(es) quieto(s), 20 nodos que se repintan de gusto — poneles "
              ".repaint_boundary(clave):\n  nodo 4 · 20 nodos · (0,0 0×0) · 30 cuadros quieto\n");
  }).join();
}

}  // namespace
