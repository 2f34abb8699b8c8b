// Pointer input over scripted events: hover and cursor shapes, clicks on release, cancellations,
// double clicks with deferral, long presses, precedence of screen and right clicks, gestures,
// drags, input before the first frame, the click trace.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <optional>

#include "banco.h"
#include "brisole_compositor/hit.h"
#include "brisole_ui/input.h"
#include "brisole_ui/runtime.h"
#include "prueba_app.h"
#include "window/fake.h"

namespace {

using brisole_compositor::View;
using prueba::Msg;
using namespace std::chrono_literals;

using prueba::note;

using Banco = prueba::BancoEntrada;
using prueba::dos_cajas;

// The expectations show the second box below the first, so (10,70) is over B and (500,500) is
// outside both boxes. Moving to another node sends leave before enter. With no node under the
// cursor, the cursor shape goes back to Default.
TEST(Hover, EnterAndLeaveInOrderWithTheCursorShape) {
  const brisole_compositor::Color c{0.5f, 0.5f, 0.5f, 1};
  Banco banco([c](const prueba::Model&) {
    return dos_cajas(View::new_().hover_background(c).on_hover_enter(note("enter A")).on_hover_leave(note("leave A"))
                         .cursor(brisole_compositor::CursorKind::Pointer),
                     View::new_().hover_background(c).on_hover_enter(note("enter B")).on_hover_leave(note("leave B"))
                         .cursor(brisole_compositor::CursorKind::Text));
  });
  // Each entry pairs a snapshot of all notes so far with the cursor shape of window 1 at that
  // moment.
  std::vector<std::pair<std::vector<std::string>, window::CursorShape>> seen;
  auto look = [&] {
    seen.emplace_back(banco.notes(), banco.backend->window(1)->cursor());
  };
  // The steps run in order under correr, and each look records the effect of the move queued in
  // the step before it, so four moves yield four snapshots.
  banco.pasos.push_back([&] { banco.move(10, 10); });
  banco.pasos.push_back([&] { look(); banco.move(20, 20); });
  banco.pasos.push_back([&] { look(); banco.move(10, 70); });
  banco.pasos.push_back([&] { look(); banco.move(500, 500); });
  banco.pasos.push_back(look);
  banco.correr();
  using S = window::CursorShape;
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], std::pair(std::vector<std::string>{"enter A"}, S::Pointer));
  EXPECT_EQ(seen[1], seen[0]);  // the same node: nothing
  EXPECT_EQ(seen[2], std::pair(std::vector<std::string>{"enter A", "leave A", "enter B"}, S::Text));
  EXPECT_EQ(seen[3], std::pair(std::vector<std::string>{"enter A", "leave A", "enter B", "leave B"}, S::Default));
}

// The message is sent on release, never on press. A press that drifts seven pixels before release
// (30 to 37) sends nothing.
TEST(Clic, FiresOnReleaseAndAMoveOfSevenPixelsLosesIt) {
  Banco banco([](const prueba::Model&) { return dos_cajas(View::new_().on_click(note("clic")), View::new_()); });
  std::vector<std::string> after_press;
  banco.pasos.push_back([&] {
    banco.move(20, 20);
    banco.press();
  });
  banco.pasos.push_back([&] {
    // This is read after the press step has run but before the release, so it must still be empty.
    after_press = banco.notes();
    banco.release();
  });
  // This is the second attempt, which moves 7 px between press and release, so the total stays at
  // one "clic".
  banco.pasos.push_back([&] {
    banco.move(30, 20);
    banco.press();
    banco.move(37, 20);
    banco.release();
  });
  banco.correr();
  EXPECT_TRUE(after_press.empty());
  EXPECT_EQ(banco.notes(), std::vector<std::string>{"clic"});
}

// The distances from the press point are the hypotenuses: sqrt(5²+6²) ≈ 7.81 stays within the
// eight pixel limit, while sqrt(6²+6²) ≈ 8.49 exceeds it. A release before the long press time
// also stops it.
TEST(Clic, LongPressFiresWhileHeldWithinEightPixels) {
  struct Caso {
    const char* nombre;
    double dx, dy;
    bool release_early;
    bool fires;
  };
  for (const Caso& c : {Caso{"held", 0, 0, false, true}, Caso{"7.81 px", 5, 6, false, true},
                        Caso{"8.49 px", 6, 6, false, false}, Caso{"released", 0, 0, true, false}}) {
    SCOPED_TRACE(c.nombre);
    Banco banco([](const prueba::Model&) {
      return dos_cajas(View::new_().on_long_press(note("larga")).on_click(note("clic")), View::new_());
    });
    banco.pasos.push_back([&] {
      banco.move(40, 20);
      banco.press();
      // The box is 100 px wide, as the screen-click test shows, so (40,20) and the moved points
      // all stay inside it.
      if (c.dx != 0 || c.dy != 0) banco.move(40 + c.dx, 20 + c.dy);
      if (c.release_early) banco.release();
    });
    window::Instant t0{};
    banco.pasos.push_back([&] { t0 = banco.backend->now(); });
    banco.correr();
    const auto& notes = banco.notes();
    // Counting instead of matching the whole list allows other notes but proves the long press
    // fires at most once per hold.
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "larga"), c.fires ? 1 : 0);
  }
}

// Two clicks qualify as a double click within 400 ms and 16 px, both limits inclusive, matching
// DoubleTapRule below. With defer_single_click, a qualifying pair sends only "doble" and neither
// single click.
TEST(Clic, DoubleClickWithDeferralAndItsLimits) {
  struct Caso {
    const char* nombre;
    std::chrono::milliseconds gap;
    double dx;
    std::vector<std::string> expected;
  };
  const std::vector<Caso> casos = {
      {"300 ms, 10 px", 300ms, 10, {"doble"}},
      {"400 ms, 16 px", 400ms, 16, {"doble"}},
      {"401 ms", 401ms, 0, {"clic", "clic"}},
      // The move of 17 px also drops the first deferred click: no double click, one single.
      {"17 px", 100ms, 17, {"clic"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Banco banco([](const prueba::Model&) {
      // The width of 200 keeps the moved second click (up to x=37) inside the box, so only time
      // and distance decide each case.
      return dos_cajas(
          View::new_().width(200).on_click(note("clic")).on_double_click(note("doble")).defer_single_click(),
          View::new_());
    });
    // Every event carries an explicit timestamp from one base instant, so the gap comes from the
    // timestamps, not from how long the step takes to run.
    banco.pasos.push_back([&] {
      const window::Instant t = banco.backend->now();
      banco.move(20, 20, t);
      banco.press(window::MouseButton::Left, t);
      banco.release(t + 10ms);
      banco.move(20 + c.dx, 20, t + c.gap);
      banco.press(window::MouseButton::Left, t + c.gap);
      banco.release(t + c.gap + 10ms);
    });
    // This empty step keeps the run going one more step after the events are queued.
    banco.pasos.push_back([] {});
    banco.correr();
    EXPECT_EQ(banco.notes(), c.expected);
  }
}

// With no second click, the deferred single click is still sent, but only after the double click
// window has passed. This is shown by at least 400 ms on the backend clock since the press.
TEST(Clic, ADeferredSingleClickWaitsForItsDeadline) {
  Banco banco([](const prueba::Model&) {
    return dos_cajas(View::new_().on_click(note("clic")).on_double_click(note("doble")).defer_single_click(),
                     View::new_());
  });
  window::Instant pressed{};
  std::vector<std::string> right_after;
  banco.pasos.push_back([&] {
    pressed = banco.backend->now();
    banco.click_at(20, 20);
  });
  banco.correr();
  EXPECT_EQ(banco.notes(), std::vector<std::string>{"clic"});
  EXPECT_GE(banco.backend->now() - pressed, 400ms);
}

// On the first box, on_click_screen wins over on_click, and the click does not take focus even
// though the box is focusable. On the second box, on_right_click_screen wins over on_right_click.
// It is sent on the right press alone, with no release queued.
TEST(Clic, ScreenClickAndRightClickPrecedence) {
  Banco banco([](const prueba::Model&) {
    return dos_cajas(View::new_()
                         .on_click(note("clic"))
                         .focusable(5)
                         .on_click_screen([](brisole_compositor::NodeRect r) -> std::optional<Msg> {
                           // The handler gets the node's rectangle. The first box's rectangle
                           // starts at x=0 and is 100 wide.
                           return note("pantalla " + std::to_string(int(r.x)) + "," + std::to_string(int(r.width)));
                         }),
                     View::new_().on_right_click(note("derecho")).on_right_click_screen(
                         [](float x, float y, float w, float) -> std::optional<Msg> {
                           // The handler gets the cursor position (30,80) and the node width
                           // (100); the fourth argument is ignored here.
                           return note("derecho pantalla " + std::to_string(int(x)) + "," + std::to_string(int(y)) +
                                       " " + std::to_string(int(w)));
                         }));
  });
  banco.pasos.push_back([&] { banco.click_at(20, 20); });
  banco.pasos.push_back([&] {
    banco.move(30, 80);
    banco.press(window::MouseButton::Right);
  });
  banco.correr();
  EXPECT_EQ(banco.notes(), (std::vector<std::string>{"pantalla 0,100", "derecho pantalla 30,80 100"}));
  EXPECT_FALSE(banco.state().focused.has_value());
}

// The handlers receive the scale as 1 plus the gesture delta (0.05 gives 1.05). A NaN delta and a
// Started phase both report 1.0. Rotation degrees arrive as radians, so 90 becomes the float
// nearest π/2. The cursor position (30,20) and the phase as an int (Started 0, Moved 1) are passed
// along.
TEST(Gestos, PinchScaleAndRotationAngle) {
  auto show = [](const char* what) {
    return [what](brisole_compositor::GesturePhase phase, float v, float x, float y) -> std::optional<Msg> {
      char buf[96];
      // %.7f prints the float value exactly enough to expose its rounding, for example 1.5707964
      // for π/2.
      std::snprintf(buf, sizeof buf, "%s %d %.7f %.0f %.0f", what, static_cast<int>(phase), v, x, y);
      return note(buf);
    };
  };
  Banco banco([&](const prueba::Model&) {
    return dos_cajas(View::new_().on_pinch(show("pinza")).on_rotate(show("giro")), View::new_());
  });
  banco.pasos.push_back([&] {
    banco.move(30, 20);
    banco.push(window::PinchGesture{0, 0.05, window::TouchPhase::Moved});
  });
  banco.pasos.push_back([&] { banco.push(window::PinchGesture{0, std::nan(""), window::TouchPhase::Moved}); });
  banco.pasos.push_back([&] { banco.push(window::PinchGesture{0, 0.3, window::TouchPhase::Started}); });
  banco.pasos.push_back([&] { banco.push(window::RotationGesture{0, 90.0f, window::TouchPhase::Moved}); });
  banco.correr();
  EXPECT_EQ(banco.notes(), (std::vector<std::string>{"pinza 1 1.0500000 30 20", "pinza 1 1.0000000 30 20",
                                                      "pinza 0 1.0000000 30 20", "giro 1 1.5707964 30 20"}));
}

// A drag on a clickable box sends deltas from the press point, here (30,25)-(20,20) gives 10,5. A
// release sends Ended with 0,0 and no click message. Focus loss during a held press also ends the
// drag; regaining focus sends nothing.
TEST(Arrastre, DeltasThenEndedAndNoClickMessage) {
  Banco banco([](const prueba::Model&) {
    return dos_cajas(View::new_().on_click(note("clic")).draggable(
                         [](brisole_compositor::DragPhase phase, float dx, float dy) -> std::optional<Msg> {
                           return note((phase == brisole_compositor::DragPhase::Moved ? "mueve " : "fin ") +
                                       std::to_string(int(dx)) + "," + std::to_string(int(dy)));
                         }),
                     View::new_());
  });
  banco.pasos.push_back([&] {
    banco.move(20, 20);
    banco.press();
  });
  banco.pasos.push_back([&] { banco.move(30, 25); });
  banco.pasos.push_back([&] { banco.release(); });
  banco.pasos.push_back([&] {
    banco.move(20, 20);
    banco.press();
  });
  banco.pasos.push_back([&] { banco.push(window::Focused{false}); });
  banco.pasos.push_back([&] { banco.push(window::Focused{true}); });
  banco.correr();
  EXPECT_EQ(banco.notes(), (std::vector<std::string>{"mueve 10,5", "fin 0,0", "fin 0,0"}));
}

// The velocity is the sum of kept deltas divided by the time from the first kept sample to now.
// Four 10 px motions from 0 to 48 ms, read at 50 ms, give 40 / 0.05 = 800 px/s. The y delta is
// -dx/2, which gives -400. With nothing kept, or a span under 1 ms, the result is zero.
TEST(Arrastre, FlingVelocityFromTheLastHundredMilliseconds) {
  using brisole_ui::MuestraArrastre;
  // Starting an hour past the clock's zero keeps the 100 ms cutoff subtraction after that zero
  // point.
  const window::Instant t0 = window::Instant{} + std::chrono::hours(1);
  auto velocidad = [&](std::vector<std::pair<int, double>> motions, int now_ms) {
    brisole_ui::AnilloArrastre ring;
    for (auto [ms, dx] : motions) ring.push(MuestraArrastre{t0 + std::chrono::milliseconds(ms), dx, -dx / 2});
    return brisole_ui::compute_drag_velocity(ring, t0 + std::chrono::milliseconds(now_ms));
  };
  EXPECT_EQ(velocidad({}, 50), std::pair(0.0f, 0.0f));
  auto v = velocidad({{0, 10}, {16, 10}, {32, 10}, {48, 10}}, 50);
  EXPECT_FLOAT_EQ(v.first, 800.0f);
  EXPECT_FLOAT_EQ(v.second, -400.0f);
  EXPECT_EQ(velocidad({{0, 10}, {16, 10}}, 166), std::pair(0.0f, 0.0f));  // the last motion 150 ms ago
  EXPECT_EQ(velocidad({{40, 10}}, 40), std::pair(0.0f, 0.0f));            // a span under 1 ms
  // Nine motions within 100 ms: the first (100 px) falls out of the ring of eight.
  v = velocidad({{0, 100}, {10, 10}, {20, 10}, {30, 10}, {40, 10}, {50, 10}, {60, 10}, {70, 10}, {80, 10}}, 90);
  // The ring keeps the eight motions from 10 to 80 ms: 80 px over 90−10 = 80 ms.
  EXPECT_FLOAT_EQ(v.first, 80.0f / 0.08f);
  // Only motions at or after the cutoff count; the span starts at the first one kept.
  v = velocidad({{0, 50}, {100, 10}, {150, 10}}, 200);
  // The cutoff is 200−100 = 100 ms. That leaves the motions at 100 and 150, which give 20 px over
  // 200−100 = 100 ms.
  EXPECT_FLOAT_EQ(v.first, 20.0f / 0.1f);
}

// The four moves of 10 px at 0, 16, 32 and 48 ms, released at 50 ms, give the same 800 px/s as the
// ring test. The Ended phase carries dx 0. A drag ended by focus loss reports velocity 0 despite
// its 40 px move.
TEST(Arrastre, FlingEndsWithItsVelocityAndFocusLossWithNone) {
  Banco banco([](const prueba::Model&) {
    return dos_cajas(View::new_().draggable_fling([](brisole_compositor::DragPhase phase, float dx, float, float vx,
                                                     float) -> std::optional<Msg> {
      if (phase == brisole_compositor::DragPhase::Moved) return std::nullopt;
      return note("fin " + std::to_string(int(std::lround(vx))) + " " + std::to_string(int(dx)));
    }),
                     View::new_());
  });
  window::Instant t0{};
  banco.pasos.push_back([&] {
    t0 = banco.backend->now();
    banco.move(20, 20, t0);
    banco.press(window::MouseButton::Left, t0);
    for (int i = 0; i < 4; ++i) banco.move(30 + 10 * i, 20, t0 + std::chrono::milliseconds(16 * i));
    banco.release(t0 + 50ms);
  });
  banco.pasos.push_back([&] {
    // One second past now keeps the second gesture's timestamps well after the first one's
    // samples.
    const window::Instant t1 = banco.backend->now() + 1s;
    banco.move(20, 20, t1);
    banco.press(window::MouseButton::Left, t1);
    banco.move(60, 20, t1 + 10ms);
    banco.push(window::Focused{false}, t1 + 20ms);
  });
  banco.correr();
  EXPECT_EQ(banco.notes(), (std::vector<std::string>{"fin 800 0", "fin 0 0"}));
}

// drop_target is set only while the payload-carrying drag is over the on_drop box, and cleared
// when it moves back. A release over the target sends the drop before the drag's Ended. Focus loss
// over the target sends only Ended.
TEST(Arrastre, APayloadIsTrackedOverDropTargetsAndDroppedBeforeTheEnd) {
  Banco banco([](const prueba::Model&) {
    auto fin = [](brisole_compositor::DragPhase phase, float, float) -> std::optional<Msg> {
      return phase == brisole_compositor::DragPhase::Ended ? std::optional(note("fin")) : std::nullopt;
    };
    return dos_cajas(View::new_().drag_payload(7).draggable(fin),
                     View::new_().on_drop([](std::uint64_t payload) -> std::optional<Msg> {
                       return note("suelta " + std::to_string(payload));
                     }));
  });
  std::vector<bool> sobre_destino;
  // Reads the render cache's drop_target at this step, after the preceding move.
  auto anotar = [&] { sobre_destino.push_back(banco.state().render_cache->drop_target.has_value()); };
  banco.pasos.push_back([&] {
    banco.move(20, 20);
    banco.press();
    banco.move(20, 80);  // over the drop target
  });
  banco.pasos.push_back(anotar);
  banco.pasos.push_back([&] { banco.move(20, 30); });  // back over the dragged box
  banco.pasos.push_back(anotar);
  banco.pasos.push_back([&] {
    banco.move(20, 85);
    banco.release();
  });
  // Focus lost over the target: the drag ends without a drop.
  banco.pasos.push_back([&] {
    banco.move(20, 20);
    banco.press();
    banco.move(20, 80);
    banco.push(window::Focused{false});
  });
  banco.correr();
  EXPECT_EQ(sobre_destino, (std::vector<bool>{true, false}));
  EXPECT_EQ(banco.notes(), (std::vector<std::string>{"suelta 7", "fin", "fin"}));
}

// Only with a payload do the drop target's pressed index and pressed_background appear while a
// drag hovers it. Without a payload, the target keeps its plain background.
TEST(Arrastre, OnlyADragCarryingAPayloadShowsTheDropTargetPressed) {
  const brisole_compositor::Color gris{0.5f, 0.5f, 0.5f, 1}, rojo{1, 0, 0, 1};
  struct Caso {
    const char* nombre;
    std::optional<std::uint64_t> payload;
  };
  for (const Caso& c : {Caso{"with a payload", 7}, Caso{"without one", std::nullopt}}) {
    SCOPED_TRACE(c.nombre);
    Banco banco([&](const prueba::Model&) {
      View arrastrable = View::new_().draggable(
          [](brisole_compositor::DragPhase, float, float) -> std::optional<Msg> { return std::nullopt; });
      if (c.payload) arrastrable = std::move(arrastrable).drag_payload(*c.payload);
      return dos_cajas(std::move(arrastrable), View::new_().background(gris).pressed_background(rojo).on_drop(
                                                   [](std::uint64_t) -> std::optional<Msg> { return std::nullopt; }));
    });
    std::optional<std::size_t> pressed;
    std::array<int, 4> color{};
    banco.pasos.push_back([&] {
      banco.move(20, 20);
      banco.press();
      banco.move(20, 80);  // over the drop target, the drag still held
    });
    // A redraw is requested in its own step so the pixel read in the next step reflects the
    // hovered state.
    banco.pasos.push_back([&] { banco.redraw(); });
    banco.pasos.push_back([&] {
      ASSERT_TRUE(banco.state().render_cache);
      pressed = banco.state().render_cache->pressed;
      // (20,80) lies inside the drop target, so the sampled color is its background.
      color = prueba::pixel(*banco.gpu, 20, 80);
    });
    banco.correr();
    EXPECT_EQ(pressed.has_value(), c.payload.has_value());
    EXPECT_EQ(color, prueba::rgba(c.payload ? rojo : gris));
  }
}

// A file dropped on the window and a FileDrop event sent through the loop proxy both reach the
// model's drops, in arrival order. The path with a space and ñ is kept byte for byte.
TEST(ArchivoSoltado, ADroppedFileBecomesTheApplicationsMessage) {
  Banco banco([](const prueba::Model&) { return dos_cajas(View::new_(), View::new_()); });
  banco.pasos.push_back([&] { banco.push(window::DroppedFile{"/tmp/capa ñ.png"}); });
  banco.pasos.push_back([&] { (void)banco.loop->create_proxy().send_event(brisole_ui::UserEvent<Msg>(brisole_ui::evento::FileDrop{"/tmp/otra.png"})); });
  banco.correr();
  EXPECT_EQ(banco.state().model->drops, (std::vector<std::string>{"/tmp/capa ñ.png", "/tmp/otra.png"}));
}

// The events are queued before correr, so the press arrives with no frame drawn yet. It must still
// produce the click, leave the RETENIDOS counter unchanged, and result in at least one presented
// frame.
TEST(CacheDeEntrada, APressBeforeTheFirstFrameBuildsItAndTheFrameIsFull) {
  Banco banco([](const prueba::Model&) { return dos_cajas(View::new_().on_click(note("clic")), View::new_()); });
  const std::uint64_t retenidos = brisole_ui::eventloop::perf::RETENIDOS.load();
  banco.move(20, 20);
  banco.press();
  banco.release();
  banco.correr();
  EXPECT_EQ(banco.notes(), std::vector<std::string>{"clic"});
  EXPECT_EQ(brisole_ui::eventloop::perf::RETENIDOS.load(), retenidos);
  EXPECT_GE(banco.gpu->presents, 1);
}

TEST(CacheDeEntrada, ClickTraceLines) {
  brisole_layout::LayoutTree tree;
  auto mounted = brisole_compositor::render::montaje::mount(
      tree, View::column().children(View::new_().width(100).height(50).on_click(note("x")),
                                    View::new_().width(40).height(20).overlay(true)));
  auto layout = tree.compute(mounted.root, 300, 200);
  ASSERT_TRUE(layout);
  // The false argument is passed along with the mounted nodes and computed layout to build the hit
  // tree that the trace reads.
  brisole_ui::eventloop::input::HitTree hit{mounted.nodes, &*layout, false};
  // The cursor is printed rounded, so 10.4,20.6 shows as (10,21). The last argument picks the
  // cache wording: false gives "frío→reconstruido" and true gives "vigente". The winning node is
  // index 1, the first child, with its 100×50 rectangle at the origin.
  EXPECT_EQ(brisole_ui::eventloop::input::lineas_click_diag(hit, 10.4, 20.6, false),
            (std::vector<std::string>{
                "[click-diag] handle_left_press cursor=(10,21) cache=frío→reconstruido",
                "[click-diag] cursor=(10,21) GANA idx=1 rect=(0,0,100,50) on_click=true on_click_screen=false "
                "over_layer=false"}));
  // The point (5,55) lies only in the second child, the overlay at (0,50,40,20), which has no
  // click handler. The trace therefore reports no hit and lists the overlay containing the cursor.
  auto lines = brisole_ui::eventloop::input::lineas_click_diag(hit, 5, 55, true);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "[click-diag] handle_left_press cursor=(5,55) cache=vigente");
  EXPECT_EQ(lines[1], "[click-diag] cursor=(5,55) sin hit");
  EXPECT_EQ(lines[2], "[click-diag]   over idx=2 subtree_end=3 rect=(0,50,40,20) → contiene el cursor");
}

// Both limits are inclusive: 400 ms and 16 px qualify, while 401 ms or 17 px do not. A press time
// before the last tap counts as 0 ms elapsed. No previous tap never qualifies.
TEST(CacheDeEntrada, DoubleTapRule) {
  const window::Instant t = window::Instant{} + 1h;
  const std::optional<brisole_ui::LastTap> last = brisole_ui::LastTap{t, 0, 0};
  EXPECT_TRUE(brisole_ui::double_tap_qualifies(last, t + 400ms, 16, 0));
  EXPECT_FALSE(brisole_ui::double_tap_qualifies(last, t + 401ms, 0, 0));
  EXPECT_FALSE(brisole_ui::double_tap_qualifies(last, t + 1ms, 17, 0));
  EXPECT_TRUE(brisole_ui::double_tap_qualifies(last, t - 5ms, 0, 0));  // a clock before the tap: 0 ms
  EXPECT_FALSE(brisole_ui::double_tap_qualifies(std::nullopt, t, 0, 0));
}

}  // namespace
