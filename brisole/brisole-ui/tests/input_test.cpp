// Pointer input over scripted events: hover and cursor shapes, clicks on release, cancellations,
// double clicks with deferral, long presses, precedence of screen and right clicks, gestures,
// drags, input before the first frame, the click trace.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <optional>

#include "banco.h"
#include "brisole_compositor/hit.h"
#include "brisole_ui/input.h"
#include "brisole_text/typesetter.h"
#include "brisole_ui/runtime.h"
#include "brisole_widget_rag_sidebar/unified.h"
#include "prueba_app.h"
#include "window/fake.h"

namespace {

using brisole_compositor::View;
using prueba::Msg;
using namespace std::chrono_literals;

using prueba::note;

// The test application showing `vista`, the watchdog silent; input goes to the main window (id 1).
struct Banco : prueba::Banco {
  explicit Banco(std::function<View(const prueba::Model&)> vista) { prueba::mandos.vista = std::move(vista); }
  void push(window::WindowEvent event, std::optional<window::Instant> at = std::nullopt) {
    backend->push(1, std::move(event), at);
  }
  void move(double x, double y, std::optional<window::Instant> at = std::nullopt) {
    push(window::CursorMoved{0, {x, y}}, at);
  }
  void press(window::MouseButton b = window::MouseButton::Left, std::optional<window::Instant> at = std::nullopt) {
    push(window::MouseInput{0, window::ElementState::Pressed, b}, at);
  }
  void release(std::optional<window::Instant> at = std::nullopt) {
    push(window::MouseInput{0, window::ElementState::Released, window::MouseButton::Left}, at);
  }
  void click_at(double x, double y) {
    move(x, y);
    press();
    release();
  }
};

// A 100 × 50 box at (0, 0) and another at (0, 60), on a 1180 × 720 root.
View dos_cajas(View a, View b) {
  return View::column().width(brisole_compositor::percent(1.0f)).height(brisole_compositor::percent(1.0f))
      .gap(0, 10).children(std::move(a).width(100).height(50), std::move(b).width(100).height(50));
}

TEST(Hover, EnterAndLeaveInOrderWithTheCursorShape) {
  const brisole_compositor::Color c{0.5f, 0.5f, 0.5f, 1};
  Banco banco([c](const prueba::Model&) {
    return dos_cajas(View::new_().hover_background(c).on_hover_enter(note("enter A")).on_hover_leave(note("leave A"))
                         .cursor(brisole_compositor::CursorKind::Pointer),
                     View::new_().hover_background(c).on_hover_enter(note("enter B")).on_hover_leave(note("leave B"))
                         .cursor(brisole_compositor::CursorKind::Text));
  });
  std::vector<std::pair<std::vector<std::string>, window::CursorShape>> seen;
  auto look = [&] {
    seen.emplace_back(banco.notes(), banco.backend->window(1)->cursor());
  };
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

TEST(Clic, FiresOnReleaseAndAMoveOfSevenPixelsLosesIt) {
  Banco banco([](const prueba::Model&) { return dos_cajas(View::new_().on_click(note("clic")), View::new_()); });
  std::vector<std::string> after_press;
  banco.pasos.push_back([&] {
    banco.move(20, 20);
    banco.press();
  });
  banco.pasos.push_back([&] {
    after_press = banco.notes();
    banco.release();
  });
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
      if (c.dx != 0 || c.dy != 0) banco.move(40 + c.dx, 20 + c.dy);
      if (c.release_early) banco.release();
    });
    window::Instant t0{};
    banco.pasos.push_back([&] { t0 = banco.backend->now(); });
    banco.correr();
    const auto& notes = banco.notes();
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "larga"), c.fires ? 1 : 0);
  }
}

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
      return dos_cajas(
          View::new_().width(200).on_click(note("clic")).on_double_click(note("doble")).defer_single_click(),
          View::new_());
    });
    banco.pasos.push_back([&] {
      const window::Instant t = banco.backend->now();
      banco.move(20, 20, t);
      banco.press(window::MouseButton::Left, t);
      banco.release(t + 10ms);
      banco.move(20 + c.dx, 20, t + c.gap);
      banco.press(window::MouseButton::Left, t + c.gap);
      banco.release(t + c.gap + 10ms);
    });
    banco.pasos.push_back([] {});
    banco.correr();
    EXPECT_EQ(banco.notes(), c.expected);
  }
}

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

TEST(Clic, ScreenClickAndRightClickPrecedence) {
  Banco banco([](const prueba::Model&) {
    return dos_cajas(View::new_()
                         .on_click(note("clic"))
                         .focusable(5)
                         .on_click_screen([](brisole_compositor::NodeRect r) -> std::optional<Msg> {
                           return note("pantalla " + std::to_string(int(r.x)) + "," + std::to_string(int(r.width)));
                         }),
                     View::new_().on_right_click(note("derecho")).on_right_click_screen(
                         [](float x, float y, float w, float) -> std::optional<Msg> {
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

TEST(Gestos, PinchScaleAndRotationAngle) {
  auto show = [](const char* what) {
    return [what](brisole_compositor::GesturePhase phase, float v, float x, float y) -> std::optional<Msg> {
      char buf[96];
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

TEST(Arrastre, FlingVelocityFromTheLastHundredMilliseconds) {
  using brisole_ui::MuestraArrastre;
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
  EXPECT_FLOAT_EQ(v.first, 80.0f / 0.08f);
  // Only motions at or after the cutoff count; the span starts at the first one kept.
  v = velocidad({{0, 50}, {100, 10}, {150, 10}}, 200);
  EXPECT_FLOAT_EQ(v.first, 20.0f / 0.1f);
}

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
    const window::Instant t1 = banco.backend->now() + 1s;
    banco.move(20, 20, t1);
    banco.press(window::MouseButton::Left, t1);
    banco.move(60, 20, t1 + 10ms);
    banco.push(window::Focused{false}, t1 + 20ms);
  });
  banco.correr();
  EXPECT_EQ(banco.notes(), (std::vector<std::string>{"fin 800 0", "fin 0 0"}));
}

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
    banco.pasos.push_back([&] { banco.redraw(); });
    banco.pasos.push_back([&] {
      ASSERT_TRUE(banco.state().render_cache);
      pressed = banco.state().render_cache->pressed;
      color = prueba::pixel(*banco.gpu, 20, 80);
    });
    banco.correr();
    EXPECT_EQ(pressed.has_value(), c.payload.has_value());
    EXPECT_EQ(color, prueba::rgba(c.payload ? rojo : gris));
  }
}

TEST(ArchivoSoltado, ADroppedFileBecomesTheApplicationsMessage) {
  Banco banco([](const prueba::Model&) { return dos_cajas(View::new_(), View::new_()); });
  banco.pasos.push_back([&] { banco.push(window::DroppedFile{"/tmp/capa ñ.png"}); });
  banco.pasos.push_back([&] { (void)banco.loop->create_proxy().send_event(brisole_ui::UserEvent<Msg>(brisole_ui::evento::FileDrop{"/tmp/otra.png"})); });
  banco.correr();
  EXPECT_EQ(banco.state().model->drops, (std::vector<std::string>{"/tmp/capa ñ.png", "/tmp/otra.png"}));
}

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
  brisole_ui::eventloop::input::HitTree hit{mounted.nodes, &*layout, false};
  EXPECT_EQ(brisole_ui::eventloop::input::lineas_click_diag(hit, 10.4, 20.6, false),
            (std::vector<std::string>{
                "[click-diag] handle_left_press cursor=(10,21) cache=frío→reconstruido",
                "[click-diag] cursor=(10,21) GANA idx=1 rect=(0,0,100,50) on_click=true on_click_screen=false "
                "over_layer=false"}));
  auto lines = brisole_ui::eventloop::input::lineas_click_diag(hit, 5, 55, true);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "[click-diag] handle_left_press cursor=(5,55) cache=vigente");
  EXPECT_EQ(lines[1], "[click-diag] cursor=(5,55) sin hit");
  EXPECT_EQ(lines[2], "[click-diag]   over idx=2 subtree_end=3 rect=(0,50,40,20) → contiene el cursor");
}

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

namespace {

window::KeyEvent tecla(window::Key key, std::optional<std::string> text, bool pressed, bool repeat = false) {
  window::KeyEvent e;
  e.logical_key = std::move(key);
  e.text = pressed ? std::move(text) : std::nullopt;
  e.state = pressed ? window::ElementState::Pressed : window::ElementState::Released;
  e.repeat = repeat;
  return e;
}
const window::Key kIzquierda = window::Named{window::NamedKey::ArrowLeft};
const window::Key kTab = window::Named{window::NamedKey::Tab};

TEST(Teclas, HeldKeysRepeatOnlyWhenTheyMay) {
  struct Caso {
    const char* nombre;
    window::Key key;
    std::optional<std::string> text;
    window::Modifiers mods;
    bool os_repeat_first;
    bool release_other;
    int repeats;
  };
  const std::vector<Caso> casos = {
      {"left arrow", kIzquierda, std::nullopt, {}, false, false, 3},
      {"shift+a", window::Character{"A"}, "A", {true, false, false, false}, false, false, 3},
      {"control+a", window::Character{"a"}, "a", {false, true, false, false}, false, false, 0},
      // The one repeat counted is the platform's own.
      {"after an OS repeat", kIzquierda, std::nullopt, {}, true, false, 1},
      {"another key released", kIzquierda, std::nullopt, {}, false, true, 3},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Banco banco([](const prueba::Model&) { return View::new_(); });
    prueba::mandos.keys_to_quit = 1000;
    banco.pasos.push_back([&] {
      const window::Instant t = banco.backend->now();
      banco.push(window::ModifiersChanged{c.mods}, t);
      if (c.os_repeat_first) banco.push(window::KeyboardInput{0, tecla(window::Character{"x"}, "x", true, true)}, t);
      banco.push(window::KeyboardInput{0, tecla(c.key, c.text, true)}, t);
      if (c.release_other) banco.push(window::KeyboardInput{0, tecla(window::Character{"b"}, {}, false)}, t + 100ms);
      banco.push(window::KeyboardInput{0, tecla(c.key, {}, false)}, t + 700ms);
    });
    banco.pasos.push_back([] {});
    banco.correr();
    EXPECT_EQ(banco.state().model->keys, c.repeats);
    if (c.repeats > 1) {
      const auto& times = banco.state().model->key_times;
      ASSERT_EQ(times.size(), 3u);
      EXPECT_EQ(times[1] - times[0], 40ms);
    }
  }
}

TEST(Teclas, TabMovesTheFocusAndTheApplicationSeesOnlyTheRelease) {
  Banco banco([](const prueba::Model&) {
    return View::column().children(View::new_().width(10).height(10).focusable(1),
                                   View::new_().width(10).height(10).focusable(2),
                                   View::new_().width(10).height(10).focusable(3));
  });
  std::vector<std::optional<std::uint64_t>> focus;
  auto tab = [&](bool shift) {
    banco.push(window::ModifiersChanged{{shift, false, false, false}});
    banco.push(window::KeyboardInput{0, tecla(kTab, "\t", true)});
    banco.push(window::KeyboardInput{0, tecla(kTab, {}, false)});
  };
  banco.pasos.push_back([&] { tab(false); });
  banco.pasos.push_back([&] {
    focus.push_back(banco.state().focused);
    tab(true);
  });
  banco.pasos.push_back([&] {
    focus.push_back(banco.state().focused);
    tab(false);
  });
  banco.pasos.push_back([&] { focus.push_back(banco.state().focused); });
  banco.correr();
  EXPECT_EQ(focus, (std::vector<std::optional<std::uint64_t>>{1, 3, 1}));
  EXPECT_EQ(banco.notes(), std::vector<std::string>(3, "tecla #3 suelta"));
}

TEST(Teclas, TabWithoutFocusableNodesReachesTheApplication) {
  Banco banco([](const prueba::Model&) { return View::new_(); });
  banco.pasos.push_back([&] { banco.push(window::KeyboardInput{0, tecla(kTab, "\t", true)}); });
  banco.correr();
  EXPECT_EQ(banco.notes(), std::vector<std::string>{"tecla #3"});
}

TEST(Teclas, WindowKeysConvertAndTheDebugLine) {
  using N = brisole_entrada::NamedKey;
  struct Caso {
    window::Key key;
    brisole_entrada::Key expected;
  };
  const std::vector<Caso> casos = {
      {window::Character{"ñ"}, brisole_entrada::Key::character("ñ")},
      {window::Named{window::NamedKey::F1}, brisole_entrada::Key::named_key(N::F1)},
      {window::Named{window::NamedKey::F12}, brisole_entrada::Key::named_key(N::F12)},
      {window::Named{window::NamedKey::F13}, brisole_entrada::Key::named_key(N::Other)},
      {window::Named{window::NamedKey::Super}, brisole_entrada::Key::named_key(N::Other)},
      {window::Named{window::NamedKey::AltGraph}, brisole_entrada::Key::named_key(N::Other)},
      {window::Named{window::NamedKey::Meta}, brisole_entrada::Key::named_key(N::Meta)},
      {window::Dead{"´"}, brisole_entrada::Key::named_key(N::Other)},
      {window::Unidentified{77}, brisole_entrada::Key::named_key(N::Other)},
  };
  for (const Caso& c : casos) EXPECT_EQ(brisole_ui::tecla_de_ventana(tecla(c.key, {}, true)), c.expected);
  EXPECT_TRUE(brisole_ui::eventloop::helpers::key_is_char(brisole_entrada::Key::character("C"), 'c'));
  EXPECT_FALSE(brisole_ui::eventloop::helpers::key_is_char(brisole_entrada::Key::character(""), 'c'));
  EXPECT_EQ(brisole_ui::eventloop::helpers::depurar_tecla(tecla(window::Character{"a"}, "a", true),
                                                          brisole_entrada::Modifiers{false, true, false, false}, 5),
            "brisole-key: t=5 state=Pressed repeat=false logical=Character(\"a\") text=Some(\"a\") text_all_mods=None "
            "mods=Some(Modifiers { shift: false, ctrl: true, alt: false, meta: false })");
}

}  // namespace

#include "brisole_ui/rueda.h"

namespace {

TEST(Rueda, NormalisedDeltasFollowTheFlags) {
  struct Caso {
    bool raton, touchpad, pixels;
    double x, y;
    std::pair<float, float> expected;
  };
  const std::vector<Caso> casos = {
      {false, false, false, 1, 2, {1, -2}},     {true, false, false, 1, 2, {-1, 2}},
      {true, false, true, 40, 20, {2, -1}},     {false, true, true, 40, 20, {-2, 1}},
      {false, true, false, 0, 3, {0, -3}},
  };
  for (const Caso& c : casos) {
    brisole_entrada::fijar_politica_rueda(c.raton, c.touchpad);
    EXPECT_EQ(brisole_ui::rueda::normalizar(c.pixels, c.x, c.y), c.expected);
  }
  brisole_entrada::fijar_politica_rueda(false, false);
}

TEST(Rueda, DirectionIdsAndTheDesktopRule) {
  using brisole_entrada::SentidoRueda;
  for (const char* id : {"natural", "reverso", "invertido", "invertida"})
    EXPECT_EQ(brisole_entrada::sentido_desde_id(id), SentidoRueda::Natural) << id;
  for (const char* id : {"clasico", "clásico", "directo", "no-reverso", "no_reverso"})
    EXPECT_EQ(brisole_entrada::sentido_desde_id(id), SentidoRueda::Clasico) << id;
  for (const char* id : {"Natural", " natural", "", "inverso"})
    EXPECT_EQ(brisole_entrada::sentido_desde_id(id), std::nullopt) << id;

  using brisole_ui::rueda::la_sesion_ya_aplica_la_rueda;
  EXPECT_FALSE(la_sesion_ya_aplica_la_rueda(std::nullopt));
  EXPECT_TRUE(la_sesion_ya_aplica_la_rueda("ostrel"));
  EXPECT_TRUE(la_sesion_ya_aplica_la_rueda("GNOME: OSTREL "));
  EXPECT_FALSE(la_sesion_ya_aplica_la_rueda("ostrelx:KDE"));
  EXPECT_FALSE(la_sesion_ya_aplica_la_rueda(""));
}

TEST(Rueda, ControlWheelZoomsThePinchNode) {
  Banco banco([](const prueba::Model&) {
    return View::column().children(View::new_().width(100).height(100).on_pinch(
        [](brisole_compositor::GesturePhase, float scale, float, float) -> std::optional<Msg> {
          char buf[32];
          std::snprintf(buf, sizeof buf, "zoom %.7f", scale);
          return note(buf);
        }));
  });
  banco.pasos.push_back([&] {
    banco.move(50, 50);
    banco.push(window::ModifiersChanged{{false, true, false, false}});
    banco.push(window::MouseWheel{0, window::LineDelta{0, 1}});
  });
  banco.pasos.push_back([&] { banco.push(window::MouseWheel{0, window::LineDelta{0, -1}}); });
  banco.correr();
  EXPECT_EQ(banco.notes(), (std::vector<std::string>{"zoom 1.1000000", "zoom 0.9090909"}));
  EXPECT_TRUE(banco.state().model->wheels.empty());
}

}  // namespace

namespace {

// Pointer selection over a selectable four-letter word, then the copy keys.
TEST(Seleccion, SelectedLettersAreCopiedOnlyWithControlOrSuperAndC) {
  const brisole_compositor::Color negro{0, 0, 0, 1};
  Banco banco([negro](const prueba::Model&) {
    View coloreado = View::new_().text("efgh", 20, negro).selectable(6);
    coloreado.text()->runs = std::vector<brisole_compositor::ColorRun>{{0, 4}};
    return dos_cajas(View::new_().text("abcd", 20, negro).selectable(5), std::move(coloreado));
  });
  // Where the cursor between the third and fourth letters sits, laid out as the runtime does.
  brisole_text::Typesetter typesetter;
  View palabra = View::new_().text("abcd", 20, negro);
  const brisole_compositor::TextSpec texto_palabra = *palabra.text();
  const text::Layout layout =
      brisole_ui::eventloop::helpers::build_selectable_layout(typesetter, brisole_ui::SelectableText{texto_palabra}, 100);
  const double x3 = layout.cursor_x(text::Cursor{3});
  const double x0 = layout.cursor_x(text::Cursor{0});
  // The centred line's top row in its 50 px box: the paint centres it down, and so does the highlight.
  const auto fila = static_cast<std::size_t>((50.0 - layout.height()) * 0.5) + 1;
  auto clipboard = [] { return window::system_clipboard()->text().value_or("<nada>"); };
  auto modificadores = [&](bool control, bool shift, bool alt, bool super) {
    window::Modifiers m;
    m.control = control;
    m.shift = shift;
    m.alt = alt;
    m.super = super;
    banco.push(window::ModifiersChanged{m});
  };
  auto c = [&](const char* letter) {
    banco.push(window::KeyboardInput{0, tecla(window::Character{letter}, letter, true)});
  };
  std::vector<std::string> copias;
  // One event per step, so that a frame (and its render cache) comes between them as it would live.
  auto paso = [&](std::function<void()> f) { banco.pasos.push_back(std::move(f)); };
  auto copia = [&] { paso([&] { copias.push_back(clipboard()); }); };
  auto vaciar = [&] { paso([&] { (void)window::system_clipboard()->set_text("x"); }); };
  paso([&] { (void)window::system_clipboard()->set_text("antes"); });
  paso([&] { banco.move(x0 - 1, 10); });
  paso([&] { banco.press(); });
  paso([&] { banco.release(); });  // a collapsed selection: the key reaches the application
  paso([&] { modificadores(true, false, false, false); });
  paso([&] { c("c"); });
  copia();
  paso([&] { banco.press(); });
  paso([&] { banco.move(x3, 12); });
  paso([&] { banco.release(); });
  paso([&] { c("c"); });  // copies "abc"; no key for the application
  copia();
  vaciar();
  paso([&] { modificadores(false, false, true, false); });
  paso([&] { c("c"); });  // Alt+C does not copy
  copia();
  paso([&] { modificadores(true, true, false, false); });
  paso([&] { c("C"); });  // Control+Shift+C does
  copia();
  vaciar();
  paso([&] { modificadores(false, false, false, true); });
  paso([&] { c("c"); });  // Super+C does
  copia();
  // Coloured runs are never selectable: pressing there clears the selection, and Control+C goes on.
  paso([&] { banco.move(20, 80); });
  paso([&] { banco.press(); });
  paso([&] { banco.release(); });
  paso([&] { modificadores(true, false, false, false); });
  paso([&] { c("c"); });
  // The highlight was painted over the selected letters (the top row of the line holds no glyph).
  std::vector<std::array<int, 4>> pixeles;
  auto pixel = [&] {
    const auto& log = *banco.gpu;
    const std::size_t at = (fila * log.last_size.width + static_cast<std::size_t>(x0 + 2)) * 4;
    pixeles.push_back({log.last_upload[at], log.last_upload[at + 1], log.last_upload[at + 2], log.last_upload[at + 3]});
  };
  banco.pasos.insert(banco.pasos.begin() + 11, pixel);  // after "abc" was selected and copied
  banco.pasos.insert(banco.pasos.begin(), pixel);       // before any selection
  banco.correr();
  ASSERT_EQ(pixeles.size(), 2u);
  EXPECT_EQ(pixeles[0], (std::array<int, 4>{0, 0, 0, 255}));
  EXPECT_EQ(pixeles[1], (std::array<int, 4>{27, 46, 77, 255}));  // RGB 86, 148, 246 at 80/255 over black
  EXPECT_EQ(copias, (std::vector<std::string>{"antes", "abc", "x", "abc", "abc"}));
  EXPECT_EQ(banco.notes(), (std::vector<std::string>{"tecla c", "tecla c", "tecla c"}));
  EXPECT_FALSE(banco.state().selection.has_value());
}

TEST(Seleccion, TheSelectedTextNeedsARangeOnCharacterBoundaries) {
  using brisole_ui::eventloop::helpers::selection_text;
  const std::string texto = "añb";  // ñ takes bytes 1 and 2
  EXPECT_EQ(selection_text(text::Selection(text::Cursor{3}, text::Cursor{0}), texto), "añ");
  EXPECT_EQ(selection_text(text::Selection(text::Cursor{1}), texto), "");
  EXPECT_EQ(selection_text(text::Selection(text::Cursor{0}, text::Cursor{2}), texto), std::nullopt);
  EXPECT_EQ(selection_text(text::Selection(text::Cursor{0}, text::Cursor{9}), texto), std::nullopt);
}

}  // namespace

// Left releases reach the views that take them.
namespace {

using brisole_compositor::OptMsg;

brisole_compositor::PointHandler anota(std::string name) {
  return [name](float x, float y, float w, float h) -> OptMsg {
    return note(name + " " + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)) + " " +
                std::to_string(static_cast<int>(w)) + "x" + std::to_string(static_cast<int>(h)));
  };
}

TEST(Soltar, TheTopmostReleaseNodeGetsItsLocalPointBeforeTheClickAndTheDragEnd) {
  Banco banco([](const prueba::Model&) {
    // A: a click box inside a release column; B: a draggable box; the column's other part takes releases only.
    return View::column().width(300).height(300).on_release_at(anota("columna")).children(
        View::new_().width(100).height(50).on_click(note("clic A")).on_release_at(anota("A")),
        View::new_().width(100).height(50).draggable([](brisole_compositor::DragPhase phase, float, float) -> OptMsg {
          return note(phase == brisole_compositor::DragPhase::Ended ? "fin B" : "mueve B");
        }));
  });
  std::vector<std::vector<std::string>> seen;
  banco.pasos.push_back([&] { banco.click_at(30, 20); });
  banco.pasos.push_back([&] {
    seen.push_back(banco.notes());
    banco.notes().clear();
    banco.move(10, 60);
    banco.press();
    banco.move(40, 20);
    banco.release();
  });
  banco.pasos.push_back([&] {
    seen.push_back(banco.notes());
    banco.notes().clear();
    banco.click_at(500, 500);  // outside every node
  });
  banco.pasos.push_back([&] { seen.push_back(banco.notes()); });
  banco.correr();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], (std::vector<std::string>{"A 30,20 100x50", "clic A"}));
  // A drag from B released over A: A takes the release (the topmost node, not the column) before the end.
  EXPECT_EQ(seen[1], (std::vector<std::string>{"mueve B", "A 40,20 100x50", "fin B"}));
  EXPECT_TRUE(seen[2].empty());
}

TEST(Soltar, AReleaseAfterAMessageDroppedTheTreeStillArrives) {
  // The press applies a message at once (a click-at handler), which drops the render cache.
  Banco banco([](const prueba::Model&) {
    return View::new_().width(200).height(100).on_click_at(anota("pulsa")).on_release_at(anota("suelta"));
  });
  banco.pasos.push_back([&] { banco.click_at(12, 34); });
  banco.correr();
  EXPECT_EQ(banco.notes(), (std::vector<std::string>{"pulsa 12,34 200x100", "suelta 12,34 200x100"}));
}

// The sidebar rail's release callbacks, through the runtime: a tooth gets the point and its id, the
// rail below the teeth gets the point.
TEST(Soltar, TheSidebarRailHandsReleasesToItsCallbacks) {
  namespace rag = brisole_widget_rag_sidebar;
  Banco banco([](const prueba::Model&) {
    std::vector<rag::unified::RagTooth> teeth;
    for (std::size_t id : {3u, 8u})
      teeth.push_back(rag::unified::RagTooth::new_(id, "diente", [](float, brisole_compositor::Color) { return View::new_(); }));
    const rag::unified::MsgFn on_msg = [](const rag::unified::RagSidebarMsg&) { return brisole_compositor::Msg(note("rail")); };
    const rag::unified::RailReleaseFn on_rail = [](float x, float y) -> OptMsg {
      return note("riel " + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
    };
    const rag::unified::ToothReleaseFn on_tooth = [](float x, float y, std::size_t id) -> OptMsg {
      return note("diente " + std::to_string(id) + " " + std::to_string(static_cast<int>(x)) + "," +
                  std::to_string(static_cast<int>(y)));
    };
    View rail = rag::unified::build_rail({}, teeth, 44, false, rag::unified::RagSidebarStyle{}, on_msg, on_rail, on_tooth,
                                         std::nullopt);
    return View::row().width(brisole_compositor::percent(1.0f)).height(400).children(
        View::column().height(400).children(std::move(rail).height(300)));
  });
  // Rows are 42 px high: tooth 8 spans y 42..84.
  banco.pasos.push_back([&] { banco.click_at(20, 50); });
  banco.pasos.push_back([&] { banco.click_at(10, 200); });
  banco.correr();
  // The tooth's release comes before its click (the row's Select, kept until the release because
  // the row carries a drag key); the rail below the teeth has no click.
  EXPECT_THAT(banco.notes(), testing::ElementsAre("diente 8 20,8", "rail", "riel 10,200"));
}

}  // namespace
