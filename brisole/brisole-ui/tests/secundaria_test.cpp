// Secondary windows over the scripted window backend and the fake GPU: opening by key and focusing
// an open one, closing, the empty view's black frame, presses, drags, drops, the wheel, keys, and
// suspension. The test application's secondary view (key 1, 320 × 240): a click box at y 10..50, a
// draggable box with payload 17 at y 58..98, a drop target at y 106..146 and a scroll area at
// y 154..214, all from x 10.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "banco.h"
#include "brisole_ui/runtime.h"
#include "prueba_app.h"
#include "window/fake.h"

namespace {

using brisole_compositor::OptMsg;
using brisole_compositor::View;
using prueba::Msg;
using testing::ElementsAre;

using prueba::note;

// The test application, the watchdog silent; input goes to secondary window i.
struct Banco : prueba::Banco {
  // Opens or refocuses the secondary window for key through the runtime handle. An empty title
  // becomes "secundaria <key>". The 320 × 240 default is the size the test application's secondary
  // view is laid out for. A second call with the same key neither retitles nor resizes; it only
  // adds a focus request.
  void abrir(std::uint64_t key, std::string title = "", std::uint32_t w = 320, std::uint32_t h = 240) {
    rt->handle().open_window(title.empty() ? "secundaria " + std::to_string(key) : title, w, h, key);
  }
  // Keys come in the runtime's own order of secondary windows, so tests can check that order after
  // closes.
  std::vector<std::uint64_t> keys() const {
    std::vector<std::uint64_t> out;
    for (const auto& w : rt->secundarias()) out.push_back(w->key);
    return out;
  }
  // The index is a position in the runtime's list, not a key, and it shifts after a close. at()
  // throws std::out_of_range when fewer than i + 1 windows are open.
  window::WindowId id(std::size_t i) const { return rt->secundarias().at(i)->window->id(); }
  // Input for secondary window i.
  void push(std::size_t i, window::WindowEvent event) { backend->push(id(i), std::move(event)); }
  // Moves the pointer on device 0 to (x, y) in the window's coordinates. Presses that follow land
  // at this point.
  void move(std::size_t i, double x, double y) { push(i, window::CursorMoved{0, {x, y}}); }
  // Sends a press or release on device 0, with the left button unless another is given.
  void button(std::size_t i, bool pressed, window::MouseButton b = window::MouseButton::Left) {
    push(i, window::MouseInput{0, pressed ? window::ElementState::Pressed : window::ElementState::Released, b});
  }
};

// Reopening key 4 with another title and size keeps "primera" and 300 × 200 and counts one focus
// request. Closing key 99, which is not open, leaves the list as it was.
TEST(Secundaria, OpeningAnOpenKeyOnlyFocusesItAndAnUnknownCloseChangesNothing) {
  Banco banco;
  std::vector<std::uint64_t> after_open, after_unknown, after_close;
  int focus = -1, windows = 0;
  std::string title;
  window::LogicalSize size;
  // Each step runs in its own turn of correr, so what one step asks for can be observed in the
  // next.
  banco.pasos.push_back([&] { banco.abrir(4, "primera", 300, 200); });
  banco.pasos.push_back([&] { banco.abrir(4, "otra", 500, 500); });
  banco.pasos.push_back([&] {
    after_open = banco.keys();
    windows = static_cast<int>(banco.backend->window_ids().size());
    auto w = banco.backend->window(banco.id(0));
    focus = w->focus_requests();
    title = w->title();
    size = w->logical_inner_size();
    // The close for the unknown key is sent after the state is read, and its effect is checked
    // only in the next step.
    banco.rt->handle().close_window(99);
  });
  banco.pasos.push_back([&] {
    after_unknown = banco.keys();
    banco.rt->handle().close_window(4);
  });
  banco.pasos.push_back([&] { after_close = banco.keys(); });
  banco.correr();
  EXPECT_EQ(after_open, std::vector<std::uint64_t>{4});
  EXPECT_EQ(windows, 2);  // the primary and one secondary
  EXPECT_EQ(focus, 1);
  EXPECT_EQ(title, "primera");
  EXPECT_EQ(size, (window::LogicalSize{300, 200}));
  EXPECT_EQ(after_unknown, std::vector<std::uint64_t>{4});
  EXPECT_TRUE(after_close.empty());
}

// Key 2 opens a window whose view is empty in the test application. Its single present must be a
// 320 × 240 RGBA frame where every pixel is 0, 0, 0, 255.
TEST(Secundaria, AnEmptyViewPresentsOpaqueBlackAndTheViewIsDrawnOnItsOwnSurface) {
  Banco banco;
  std::vector<std::uint8_t> upload;
  brisole_ui::gpu::FrameSize tam;
  int presents = 0;
  banco.pasos.push_back([&] { banco.abrir(2); });
  banco.pasos.push_back([&] {
    upload = banco.gpu->upload_de[banco.id(0)];
    tam = banco.gpu->tam_de[banco.id(0)];
    presents = banco.gpu->presents_de[banco.id(0)];
  });
  banco.correr();
  // One surface for the primary window and one for the secondary: each window draws on its own.
  EXPECT_EQ(banco.gpu->surfaces, 2);
  EXPECT_EQ(tam, (brisole_ui::gpu::FrameSize{320, 240}));
  EXPECT_EQ(presents, 1);
  // 320 × 240 pixels at 4 bytes each is 307200 bytes. The loop below reads them as RGBA
  // quadruples.
  ASSERT_EQ(upload.size(), 320u * 240u * 4u);
  std::size_t not_black = 0;
  for (std::size_t i = 0; i < upload.size(); i += 4)
    if (upload[i] != 0 || upload[i + 1] != 0 || upload[i + 2] != 0 || upload[i + 3] != 255) ++not_black;
  EXPECT_EQ(not_black, 0u);
}

TEST(Secundaria, ClosingOneOfThreeKeepsTheOthersInOrderAndSuspensionClosesAll) {
  Banco banco;
  std::vector<std::uint64_t> after_close;
  std::vector<window::WindowId> ids;
  bool closed_gone = false, all_gone = false;
  // Starts at 9, not 0, so the expectation of 0 only holds if the last step really ran.
  std::size_t after_resume = 9;
  banco.pasos.push_back([&] {
    banco.abrir(1);
    banco.abrir(2);
    banco.abrir(3);
  });
  banco.pasos.push_back([&] {
    for (std::size_t i = 0; i < 3; ++i) ids.push_back(banco.id(i));
    // Closes the middle window of keys 1, 2 and 3.
    banco.rt->handle().close_window(2);
  });
  banco.pasos.push_back([&] {
    after_close = banco.keys();
    closed_gone = banco.backend->window(ids[1]) == nullptr;
    EXPECT_EQ(banco.id(0), ids[0]);
    EXPECT_EQ(banco.id(1), ids[2]);  // later windows shift down by one
    // The window manager's close button on the last one closes it alone.
    banco.push(1, window::CloseRequested{});
  });
  banco.pasos.push_back([&] {
    EXPECT_EQ(banco.keys(), std::vector<std::uint64_t>{1});
    banco.abrir(5);
  });
  // Suspension is pushed to the backend as a whole, not to one window.
  banco.pasos.push_back([&] { banco.backend->push(window::RawSuspend{}); });
  banco.pasos.push_back([&] {
    // ids[0] was key 1's window. The runtime's list must be empty and the backend must have
    // destroyed the window.
    all_gone = banco.rt->secundarias().empty() && banco.backend->window(ids[0]) == nullptr;
    banco.backend->push(window::RawResume{});
  });
  banco.pasos.push_back([&] { after_resume = banco.rt->secundarias().size(); });
  banco.correr();
  EXPECT_EQ(after_close, (std::vector<std::uint64_t>{1, 3}));
  EXPECT_TRUE(closed_gone);
  EXPECT_TRUE(all_gone);
  EXPECT_EQ(after_resume, 0u);  // not reopened
}

// With the primary window gone after suspension, the open request creates nothing. The surface
// count stays at the one surface the primary made before.
TEST(Secundaria, RequestsWithoutThePrimaryWindowOpenNothing) {
  Banco banco;
  std::size_t open = 9;
  banco.pasos.push_back([&] { banco.backend->push(window::RawSuspend{}); });
  banco.pasos.push_back([&] { banco.abrir(1); });
  banco.pasos.push_back([&] { open = banco.rt->secundarias().size(); });
  banco.correr();
  EXPECT_EQ(open, 0u);
  EXPECT_EQ(banco.gpu->surfaces, 1);
}

// (30, 20) lies in the click box (x from 10, y 10..50). Right and middle presses add no note. The
// left press notes "sec 1 clic" before the release, and the release adds nothing.
TEST(Secundaria, AClickFiresOnThePressAndOtherButtonsDoNothing) {
  Banco banco;
  std::vector<std::string> on_press;
  banco.pasos.push_back([&] { banco.abrir(1); });
  banco.pasos.push_back([&] {
    banco.move(0, 30, 20);
    banco.button(0, true, window::MouseButton::Right);
    banco.button(0, true, window::MouseButton::Middle);
    banco.button(0, true);
  });
  banco.pasos.push_back([&] {
    on_press = banco.notes();
    banco.button(0, false);
  });
  banco.correr();
  EXPECT_THAT(on_press, ElementsAre("sec 1 clic"));
  EXPECT_THAT(banco.notes(), ElementsAre("sec 1 clic"));
}

// The press at (20, 60) starts on the draggable box (y 58..98). The release at (30, 120) is over
// the drop target (y 106..146). Payload 17 reaches the target as "soltado 17" before the drag's
// end note.
TEST(Secundaria, ADragWithAPayloadDropsBeforeItsEndAndAZeroMoveCallsNothing) {
  Banco banco;
  int redraws_before = 0, redraws_after = 0;
  banco.pasos.push_back([&] { banco.abrir(1); });
  banco.pasos.push_back([&] {
    banco.move(0, 20, 60);
    banco.button(0, true);
    banco.move(0, 25, 80);
  });
  banco.pasos.push_back([&] {
    redraws_before = banco.gpu->presents_de[banco.id(0)];
    // A move to the point the pointer already has calls no handler but still costs one present, as
    // checked against redraws_before below.
    banco.move(0, 25, 80);  // no motion: no call, still a redraw
  });
  banco.pasos.push_back([&] {
    redraws_after = banco.gpu->presents_de[banco.id(0)];
    banco.move(0, 30, 120);
    banco.button(0, false);
  });
  banco.correr();
  EXPECT_THAT(banco.notes(),
              ElementsAre("sec 1 arrastre 5,20", "sec 1 arrastre 5,40", "sec 1 soltado 17", "sec 1 arrastre fin 10,2"));
  EXPECT_EQ(redraws_after, redraws_before + 1);
}

// Each case's view fills the first 100 × 100 cell of a row, and the second cell is a drop target.
// (15, 25) is in the first cell and (150, 25) in the second. No case carries a payload, so
// "soltado" never appears.
TEST(Secundaria, PressRulesAndNoDropWithoutAPayload) {
  struct Caso {
    const char* name;
    std::function<View()> make;
    std::vector<std::string> expected;
  };
  auto drag_at = [](const char* what) {
    // Notes the phase and the handler's last two floats, truncated to int. The point drag gets the
    // press point 15,25 in them.
    return [what](brisole_compositor::DragPhase phase, float, float, float a, float b) -> OptMsg {
      return note(std::string(what) + (phase == brisole_compositor::DragPhase::Ended ? " fin " : " mueve ") +
                  std::to_string(static_cast<int>(a)) + "," + std::to_string(static_cast<int>(b)));
    };
  };
  // Notes only the point, truncated. The width and height are ignored.
  auto click_at = [](float x, float y, float, float) -> OptMsg {
    return note("clic en " + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
  };
  // Notes the first float per move. (15 → 25) gives 10, then (25 → 150) gives 125, so it is the
  // change since the last move, not since the press.
  auto plain = [](brisole_compositor::DragPhase p, float dx, float) -> OptMsg {
    return note(p == brisole_compositor::DragPhase::Ended ? "plano fin" : "plano " + std::to_string(int(dx)));
  };
  // Press at (15, 25), moves to (25, 25) and onto the drop target at (150, 25), release there.
  const std::vector<Caso> casos{
      {"a fling drag wins over the click",
       [&] { return View::new_().on_click(note("clic")).draggable_fling(drag_at("fling")); },
       {"fling mueve 0,0", "fling mueve 0,0", "fling fin 0,0"}},
      {"a point drag calls the click-point handler at the press",
       [&] { return View::new_().on_click_at(click_at).draggable_at(drag_at("punto")); },
       {"clic en 15,25", "punto mueve 15,25", "punto mueve 15,25", "punto fin 15,25"}},
      {"a plain drag sends no click",
       [&] { return View::new_().on_click(note("clic")).draggable(plain); },
       {"plano 10", "plano 125", "plano fin"}},
      {"a click-point handler alone", [&] { return View::new_().on_click_at(click_at); }, {"clic en 15,25"}},
  };
  // Each case gets a fresh Banco, and the secondary view is replaced through prueba::mandos before
  // the window opens.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.name);
    Banco banco;
    // The view ignores both the model and the key, so whichever key is opened shows the case's
    // row.
    prueba::mandos.ventana = [&c](const prueba::Model&, std::uint64_t) {
      return View::row().children(
          c.make().width(100).height(100),
          View::new_().width(100).height(100).on_drop([](std::uint64_t) -> OptMsg { return note("soltado"); }));
    };
    banco.pasos.push_back([&] { banco.abrir(1); });
    banco.pasos.push_back([&] {
      banco.move(0, 15, 25);
      banco.button(0, true);
      banco.move(0, 25, 25);
      banco.move(0, 150, 25);
      banco.button(0, false);
    });
    banco.correr();
    EXPECT_EQ(banco.notes(), c.expected);
  }
}

// The window's first acquire is occluded, so nothing is hit-tested until a redraw. The wheel at
// (50, 180), in the scroll area (y 154..214), notes nothing before RedrawRequested. After it, a
// line delta of 2 notes "sec 1 rueda -2", and the key reaches the application as "tecla x".
TEST(Secundaria, TheWheelNeedsADrawnWindowAndKeysReachTheApplication) {
  Banco banco;
  std::vector<std::string> before_drawn;
  banco.pasos.push_back([&] {
    // The first frame is occluded: the window has no hit table yet.
    banco.gpu->acquire_errors.push_back(brisole_hal::SurfaceError{brisole_hal::SurfaceError::Kind::Occluded, {}});
    banco.abrir(1);
  });
  banco.pasos.push_back([&] {
    banco.move(0, 50, 180);
    banco.push(0, window::MouseWheel{0, window::LineDelta{0, 2}, window::TouchPhase::Moved});
  });
  banco.pasos.push_back([&] {
    before_drawn = banco.notes();
    banco.push(0, window::RedrawRequested{});
  });
  banco.pasos.push_back([&] {
    banco.push(0, window::MouseWheel{0, window::LineDelta{0, 2}, window::TouchPhase::Moved});
    window::KeyEvent key;
    key.logical_key = window::Character{"x"};
    key.text = "x";
    banco.push(0, window::KeyboardInput{0, key, false});
  });
  banco.correr();
  EXPECT_TRUE(before_drawn.empty());
  EXPECT_THAT(banco.notes(), ElementsAre("sec 1 rueda -2", "tecla x"));
}

// A DeviceLost on the secondary's first acquire rebuilds the whole stack: a second device and,
// counting the failed surface, three more surfaces.
TEST(Secundaria, ALostDeviceSeenByASecondaryWindowRebuildsTheStackAndGivesItANewSurface) {
  Banco banco;
  int surfaces_before = 0, presents_before = 0;
  banco.pasos.push_back([&] {
    surfaces_before = banco.gpu->surfaces;
    // The secondary window's first acquire finds the device lost.
    banco.gpu->acquire_errors.push_back(brisole_hal::SurfaceError{brisole_hal::SurfaceError::Kind::DeviceLost, {}});
    banco.abrir(1);
  });
  banco.pasos.push_back([&] { presents_before = banco.gpu->presents_de[banco.id(0)]; });
  // Stderr is captured around correr so that the rebuild's log line can be matched exactly.
  testing::internal::CaptureStderr();
  banco.correr();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, testing::HasSubstr("brisole-ui: stack GPU reconstruido tras DeviceLost "
                                      "(device+surface+renderer+compositores+1 secundaria/s).\n"));
  EXPECT_EQ(banco.gpu->devices, 2);
  // The secondary window's own surface, then new ones for the primary and the secondary window.
  EXPECT_EQ(banco.gpu->surfaces, surfaces_before + 3);
  EXPECT_GE(presents_before, 1);  // drawn again on its new surface
}

// The box sits at (10, 20) inside the padded column. The pointer at (15, 25) reaches the handler
// as the local point 5,5 along with the box size 100x50.
TEST(Secundaria, PointerMovesReachTheHandlerWithLocalPointsAndHoverRedraws) {
  Banco banco;
  prueba::mandos.ventana = [](const prueba::Model&, std::uint64_t) {
    return View::column().padding(10, 0, 20, 0).children(
        View::new_().width(100).height(50).hover_background(brisole_compositor::Color{1, 0, 0, 1}).on_pointer_move(
            [](float x, float y, float w, float h) -> OptMsg {
              return note(std::to_string(int(x)) + "," + std::to_string(int(y)) + " " + std::to_string(int(w)) + "x" +
                          std::to_string(int(h)));
            }));
  };
  int presents_a = 0, presents_b = 0;
  banco.pasos.push_back([&] { banco.abrir(1); });
  banco.pasos.push_back([&] {
    presents_a = banco.gpu->presents_de[banco.id(0)];
    // (200, 200) is outside the 100 × 50 box. With no hover change, the present count must not
    // move.
    banco.move(0, 200, 200);  // nothing under it, no hover: no redraw
  });
  banco.pasos.push_back([&] {
    presents_b = banco.gpu->presents_de[banco.id(0)];
    banco.move(0, 15, 25);
  });
  banco.correr();
  EXPECT_EQ(presents_b, presents_a);
  EXPECT_THAT(banco.notes(), ElementsAre("5,5 100x50"));
  EXPECT_EQ(banco.rt->secundarias().at(0)->hovered, std::optional<std::size_t>(1));
}

}  // namespace
