/*
 * Tests the window library's event loop, first against the scripted fake backend (ordering of
 * posted events across threads, control-flow waits, key and text pairing, redraw merging, window
 * visibility, the one-loop rule, suspend and resume), then pure helpers (session-bus detection
 * from the environment, cursor fallback), then the SDL backend under a real X server driven by
 * xdotool, xclip and raw Xlib messages. Handler turns each callback into a replaceable lambda.
 * fake_loop keeps a pointer to the fake backend for scripting after the loop owns it.
 * run_sdl_script pairs a helper thread with the loop through a posted event and a round trip to
 * the server. X tests skip without a display.
 */
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "window/fake.h"
#include "window/sdl.h"
#include "window/window.h"
#include "window_testing/screen.h"
#include "window_testing/x_cerrar.h"

// The X libraries and SDL keep process-lifetime allocations of their own.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer reads this as one "leak:<pattern>" rule per line; any leak whose stack passes
  // through one of these libraries is not reported.
  return "leak:libX11\nleak:libSDL2\nleak:libdbus\nleak:libxkbcommon\nleak:libXi\nleak:libXcursor\n";
}

namespace {

using namespace std::chrono_literals;
using window::ActiveEventLoop;
using window::WindowEvent;
using window::WindowId;

// A handler whose callbacks are lambdas, so each test states only what it needs.
template <class UserEvent>
struct Handler : window::ApplicationHandler<UserEvent> {
  // Every callback defaults to a no-op, so a test that sets only one still gives the loop a
  // handler it can call for all the others.
  std::function<void(ActiveEventLoop&)> on_resumed = [](ActiveEventLoop&) {};
  std::function<void(ActiveEventLoop&)> on_suspended = [](ActiveEventLoop&) {};
  std::function<void(ActiveEventLoop&, WindowId, const WindowEvent&)> on_window =
      [](ActiveEventLoop&, WindowId, const WindowEvent&) {};
  std::function<void(ActiveEventLoop&, UserEvent)> on_user = [](ActiveEventLoop&, UserEvent) {};
  std::function<void(ActiveEventLoop&)> on_about_to_wait = [](ActiveEventLoop&) {};

  void resumed(ActiveEventLoop& loop) override { on_resumed(loop); }
  void suspended(ActiveEventLoop& loop) override { on_suspended(loop); }
  void window_event(ActiveEventLoop& loop, WindowId id, const WindowEvent& event) override {
    on_window(loop, id, event);
  }
  // The event is moved on into the lambda, so a move-only UserEvent still passes through.
  void user_event(ActiveEventLoop& loop, UserEvent event) override { on_user(loop, std::move(event)); }
  void about_to_wait(ActiveEventLoop& loop) override { on_about_to_wait(loop); }
};

// `fake` points into the backend that `loop` owns; it stays valid only while `loop` lives, which
// the structured bindings in each test guarantee.
struct FakeLoop {
  window::FakeBackend* fake;
  window::EventLoop<int> loop;
};

FakeLoop fake_loop() {
  auto backend = std::make_unique<window::FakeBackend>();
  // Taken before the backend is moved into the loop, so the test can still push raw input and read
  // the recorded waits afterwards.
  auto* fake = backend.get();
  auto loop = window::EventLoop<int>::create(std::move(backend));
  if (!loop) ADD_FAILURE() << loop.error().text;
  return FakeLoop{fake, std::move(*loop)};
}

TEST(FakeLoop, UserEventsKeepPostingOrderAcrossThreads) {
  auto [fake, loop] = fake_loop();
  auto proxy = loop.create_proxy();
  // Thread t posts t*500 to t*500+499, so event / 500 recovers the thread that posted a value.
  constexpr int kPerThread = 500;
  std::vector<int> seen;
  Handler<int> handler;
  std::vector<std::thread> threads;
  handler.on_resumed = [&](ActiveEventLoop&) {
    // Posted before either thread starts, so -1 must be the first event delivered.
    ASSERT_TRUE(proxy.send_event(-1).has_value());
    for (int t = 0; t < 2; ++t) {
      // Each thread holds its own copy of the proxy.
      threads.emplace_back([proxy, t] {
        for (int i = 0; i < kPerThread; ++i) ASSERT_TRUE(proxy.send_event(t * kPerThread + i).has_value());
      });
    }
  };
  handler.on_user = [&](ActiveEventLoop& active, int event) {
    seen.push_back(event);
    if (event == -1) {
      ASSERT_TRUE(proxy.send_event(-2).has_value());  // posted from inside the loop
    }
    // Exit only when all 2 × 500 thread events plus -1 and -2, that is 1002, have arrived, so the
    // end of the loop drops none of them.
    if (seen.size() == 2 * kPerThread + 2) active.exit();
  };
  ASSERT_TRUE(loop.run_app(handler).has_value());
  // Joined after run_app returns; both threads have already finished posting, since all their
  // events were seen.
  for (auto& t : threads) t.join();
  ASSERT_EQ(seen.size(), 2u * kPerThread + 2);
  EXPECT_EQ(seen[0], -1);
  // Each thread's events arrive in the order that thread posted them.
  int next[2] = {0, kPerThread};
  for (int event : seen) {
    // -1 and -2 are skipped: -2's place among the thread events is not fixed, only its presence is
    // checked below.
    if (event < 0) continue;
    // For example 734 / 500 = 1, so 734 must equal next[1], which starts at 500 and counts up by
    // one per event.
    int t = event / kPerThread;
    EXPECT_EQ(event, next[t]++);
  }
  EXPECT_NE(std::find(seen.begin(), seen.end(), -2), seen.end());
}

TEST(FakeLoop, PostAfterTheLoopEndedFailsAndHandsTheEventBack) {
  auto [fake, loop] = fake_loop();
  auto proxy = loop.create_proxy();
  // A copy of the proxy, used only after the loop ended, shows that copies are refused as well.
  auto copy = proxy;
  Handler<int> handler;
  int delivered = 0;
  handler.on_resumed = [&](ActiveEventLoop& active) {
    ASSERT_TRUE(proxy.send_event(1).has_value());
    ASSERT_TRUE(proxy.send_event(2).has_value());
    (void)active;
  };
  handler.on_user = [&](ActiveEventLoop& active, int) {
    ++delivered;
    // Exit asked on the first delivery: the loop ends without handing over what is still queued.
    active.exit();  // the second event is still queued: it is dropped with the loop
  };
  ASSERT_TRUE(loop.run_app(handler).has_value());
  EXPECT_EQ(delivered, 1);
  auto refused = copy.send_event(42);
  ASSERT_FALSE(refused.has_value());
  // The refusal carries the event back, so the caller still has the value it tried to post.
  EXPECT_EQ(refused.error().event, 42);
  EXPECT_FALSE(loop.run_app(handler).has_value());  // a loop runs once
}

TEST(FakeLoop, WaitUntilDeadlineIsHonouredAndPollNeverWaits) {
  auto [fake, loop] = fake_loop();
  Handler<int> handler;
  // The fake backend's clock moves only through its waits, so times can be compared exactly rather
  // than within a tolerance.
  window::Instant start, deadline, woke;
  std::vector<window::Instant> event_times;
  int passes = 0;
  handler.on_resumed = [&](ActiveEventLoop& active) {
    start = active.now();
    deadline = start + 50ms;
    // Scheduled at +80 ms, after the 50 ms deadline, so the first wait ends on its deadline with
    // nothing delivered.
    fake->push(1, window::Focused{true}, start + 80ms);
  };
  handler.on_window = [&](ActiveEventLoop& active, WindowId, const WindowEvent&) {
    event_times.push_back(active.now());
  };
  handler.on_about_to_wait = [&](ActiveEventLoop& active) {
    ++passes;
    // Pass 1 asks for a wait until +50 ms; pass 2 runs right after it; passes 3 and 4 poll; pass 5
    // asks for a plain wait, which the event at +80 ms ends; pass 6 exits.
    if (passes == 1) {
      active.set_control_flow(window::ControlFlow::wait_until(deadline));
    } else if (passes == 2) {
      woke = active.now();
      active.set_control_flow(window::ControlFlow::poll());
    } else if (passes < 5) {
      // Polling passes: the clock does not move, no wait is asked for.
      EXPECT_EQ(active.now(), woke);
    } else if (passes == 5) {
      active.set_control_flow(window::ControlFlow::wait());
    } else {
      active.exit();
    }
  };
  ASSERT_TRUE(loop.run_app(handler).has_value());
  EXPECT_EQ(woke, deadline);  // neither early nor late
  ASSERT_EQ(event_times.size(), 1u);
  EXPECT_EQ(event_times[0], start + 80ms);  // the scripted event waited for its time
  // Two waits only: polling passes never call the backend's wait, so the list holds the deadline
  // wait and then the plain one.
  auto waits = fake->waits();
  ASSERT_EQ(waits.size(), 2u);
  EXPECT_EQ(waits[0], std::optional<window::Instant>(deadline));
  EXPECT_EQ(waits[1], std::nullopt);  // plain wait: until the event at +80 ms
}

TEST(FakeLoop, KeyAndTextEventsArePairedIntoOneKeyEvent) {
  using window::Character;
  using window::Named;
  using window::NamedKey;
  using window::RawKeyDown;
  using window::RawKeyUp;
  using window::RawText;
  struct Case {
    const char* name;
    // RawKeyDown reads as window, key code and logical key; RawText as window and text.
    std::vector<window::RawInput> raw;
    std::vector<window::KeyboardInput> expected;
  };
  // Builds an expected press on device 0 at the standard location; `synthetic` marks input that no
  // physical key produced.
  auto press = [](window::Key key, std::uint32_t code, std::optional<std::string> text,
                  bool repeat = false, bool synthetic = false) {
    return window::KeyboardInput{0,
                                 window::KeyEvent{std::move(key), code, std::move(text),
                                                  window::KeyLocation::Standard,
                                                  window::ElementState::Pressed, repeat},
                                 synthetic};
  };
  // Releases never carry text.
  auto release = [](window::Key key, std::uint32_t code) {
    return window::KeyboardInput{0,
                                 window::KeyEvent{std::move(key), code, std::nullopt,
                                                  window::KeyLocation::Standard,
                                                  window::ElementState::Released, false},
                                 false};
  };
  // When text for the same window follows a key down, the press takes the text, and a character
  // key takes the text as its logical key, as the "A" and "€" cases show; a key down followed by
  // another key down gets no text, as "c" does in the chord; text with no key down before it
  // becomes its own synthetic press with key code 0.
  std::vector<Case> cases = {
      {"shifted character takes the typed text as its key",
       {RawKeyDown{1, 4, Character{"a"}}, RawText{1, "A"}, RawKeyUp{1, 4, Character{"a"}}},
       {press(Character{"A"}, 4, "A"), release(Character{"A"}, 4)}},
      {"named key without text",
       {RawKeyDown{1, 40, Named{NamedKey::Enter}}, RawKeyUp{1, 40, Named{NamedKey::Enter}}},
       {press(Named{NamedKey::Enter}, 40, std::nullopt), release(Named{NamedKey::Enter}, 40)}},
      {"space stays named and carries its text",
       {RawKeyDown{1, 44, Named{NamedKey::Space}}, RawText{1, " "}},
       {press(Named{NamedKey::Space}, 44, " ")}},
      {"control chord has no text",
       {RawKeyDown{1, 6, Character{"c"}}, RawKeyDown{1, 7, Character{"d"}}, RawText{1, "d"}},
       {press(Character{"c"}, 6, std::nullopt), press(Character{"d"}, 7, "d")}},
      {"repeat keeps its text",
       {RawKeyDown{1, 4, Character{"a"}, window::KeyLocation::Standard, true}, RawText{1, "a"}},
       {press(Character{"a"}, 4, "a", true)}},
      {"text for another window is not paired",
       {RawKeyDown{1, 4, Character{"a"}}, RawText{2, "x"}},
       {press(Character{"a"}, 4, std::nullopt), press(Character{"x"}, 0, "x", false, true)}},
      {"input-method text alone is a synthetic press",
       {RawText{1, "日本"}},
       {press(Character{"日本"}, 0, "日本", false, true)}},
      {"AltGr character",
       {RawKeyDown{1, 8, Character{"e"}}, RawText{1, "€"}, RawKeyUp{1, 8, Character{"e"}}},
       {press(Character{"€"}, 8, "€"), release(Character{"€"}, 8)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh loop for each case, so input queued by one case cannot reach the next.
    auto [fake, loop] = fake_loop();
    // All raw input is queued before the loop runs, so the first pass delivers it all together.
    for (const auto& raw : c.raw) fake->push(raw);
    Handler<int> handler;
    std::vector<window::KeyboardInput> got;
    handler.on_window = [&](ActiveEventLoop&, WindowId, const WindowEvent& event) {
      if (auto* key = std::get_if<window::KeyboardInput>(&event)) got.push_back(*key);
    };
    // Exit on the first about_to_wait: the whole scripted input has been delivered by then.
    handler.on_about_to_wait = [](ActiveEventLoop& active) { active.exit(); };
    ASSERT_TRUE(loop.run_app(handler).has_value());
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      // Only the key event and the synthetic flag are compared, not the device field.
      EXPECT_EQ(got[i].event, c.expected[i].event) << "event " << i;
      EXPECT_EQ(got[i].synthetic, c.expected[i].synthetic) << "event " << i;
    }
  }
}

TEST(FakeLoop, RedrawRequestsMergeUntilTheNextFrame) {
  auto [fake, loop] = fake_loop();
  Handler<int> handler;
  std::shared_ptr<window::Window> win;
  int redraws = 0;
  int passes = 0;
  handler.on_resumed = [&](ActiveEventLoop& active) {
    // Three requests before any frame merge into a single RedrawRequested.
    win = *active.create_window({});
    win->request_redraw();
    win->request_redraw();
    win->request_redraw();
  };
  handler.on_window = [&](ActiveEventLoop&, WindowId, const WindowEvent& event) {
    if (!std::holds_alternative<window::RedrawRequested>(event)) return;
    ++redraws;
    // A request made while drawing is not merged into the frame in progress; it gives exactly one
    // more, so two in all.
    if (redraws == 1) win->request_redraw();  // asked while drawing: one more frame
  };
  handler.on_about_to_wait = [&](ActiveEventLoop& active) {
    active.set_control_flow(window::ControlFlow::poll());
    // Three polling passes give room for the second frame and show that no third one comes.
    if (++passes == 3) active.exit();
  };
  ASSERT_TRUE(loop.run_app(handler).has_value());
  EXPECT_EQ(redraws, 2);
}

TEST(FakeLoop, WindowsAreCreatedHiddenAndShownWhenTheCallbackReturns) {
  auto [fake, loop] = fake_loop();
  Handler<int> handler;
  std::shared_ptr<window::Window> shown, hidden;
  handler.on_resumed = [&](ActiveEventLoop& active) {
    window::WindowAttributes attributes;
    attributes.title = "capas · ñandú";
    attributes.inner_size = window::LogicalSize{1180, 720};
    shown = *active.create_window(attributes);
    // Still hidden inside the callback even though visibility was left at its default; the window
    // is shown once resumed returns.
    EXPECT_FALSE(shown->is_visible());
    attributes.visible = false;
    hidden = *active.create_window(attributes);
    // Only the next creation fails, with the given text passed through as the error.
    fake->fail_next_window("no more windows");
    auto refused = active.create_window(attributes);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().text, "no more windows");
  };
  handler.on_about_to_wait = [&](ActiveEventLoop& active) {
    EXPECT_TRUE(shown->is_visible());
    EXPECT_FALSE(hidden->is_visible());
    active.exit();
  };
  ASSERT_TRUE(loop.run_app(handler).has_value());
  EXPECT_EQ(shown->title(), "capas · ñandú");
  auto fake_window = fake->window(shown->id());
  // At scale 1.5 the logical 1180 × 720 becomes physical 1770 × 1080 (1180 × 1.5, 720 × 1.5),
  // while the logical size stays as requested.
  fake_window->set_scale_factor(1.5);
  EXPECT_EQ(shown->inner_size(), (window::PhysicalSize{1770, 1080}));
  EXPECT_EQ(shown->logical_inner_size(), (window::LogicalSize{1180, 720}));
  // Shown once only, by the loop after resumed returned.
  EXPECT_EQ(fake_window->times_shown(), 1);
}

TEST(FakeLoop, OneLoopAtATimeAndTheClipboardFollowsIt) {
  // Without a loop there is no clipboard.
  EXPECT_EQ(window::system_clipboard(), nullptr);
  {
    auto [fake, loop] = fake_loop();
    // Refused while the first loop lives; the backend handed to it is discarded.
    auto second = window::EventLoop<int>::create(std::make_unique<window::FakeBackend>());
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error().text, "an event loop already exists in this process");
    auto clipboard = window::system_clipboard();
    ASSERT_NE(clipboard, nullptr);
    // The fake clipboard starts with no text at all (nullopt), which differs from a set empty
    // string, read back as "".
    EXPECT_EQ(clipboard->text(), std::nullopt);
    EXPECT_TRUE(clipboard->set_text(""));
    EXPECT_EQ(clipboard->text(), std::optional<std::string>(""));
  }
  // The loop was destroyed with its scope: the clipboard is gone and a new loop can be created.
  EXPECT_EQ(window::system_clipboard(), nullptr);
  auto again = window::EventLoop<int>::create(std::make_unique<window::FakeBackend>());
  EXPECT_TRUE(again.has_value());
}

TEST(FakeLoop, SuspendAndResumeAreDeliveredOnce) {
  auto [fake, loop] = fake_loop();
  Handler<int> handler;
  std::string log;
  handler.on_resumed = [&](ActiveEventLoop&) { log += 'R'; };
  handler.on_suspended = [&](ActiveEventLoop&) { log += 'S'; };
  // Repeated suspends and resumes collapse: the initial resume gives R, the first suspend S, the
  // second is dropped, the first resume gives R and the second is dropped, so the log reads "RSR".
  fake->push(window::RawSuspend{});
  fake->push(window::RawSuspend{});
  fake->push(window::RawResume{});
  fake->push(window::RawResume{});
  handler.on_about_to_wait = [](ActiveEventLoop& active) { active.exit(); };
  ASSERT_TRUE(loop.run_app(handler).has_value());
  EXPECT_EQ(log, "RSR");
}

// The session bus as the environment announces it, and the address that stands for none once the
// process was told so (no launcher is forked for a bus nobody else could reach).
TEST(SessionBus, ReadFromTheEnvironment) {
  using window::sdl::SessionBus;
  // XDG_RUNTIME_DIR is pointed at a temporary directory, so the check for the socket at
  // <runtime>/bus is under the test's control; the old value is put back at the end.
  const std::string runtime = testing::TempDir() + "/bus_runtime";
  std::filesystem::create_directories(runtime);
  const std::string socket_path = runtime + "/bus";
  // Removes a socket left over from an earlier run, so that an unset address first reads as None.
  std::filesystem::remove(socket_path);
  const char* was = std::getenv("XDG_RUNTIME_DIR");
  // Copied before setenv, since the string getenv returned may not survive a change to the
  // environment.
  const std::optional<std::string> runtime_before = was ? std::optional<std::string>(was) : std::nullopt;
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  struct Case {
    const char* address;  // nullptr: unset
    SessionBus expected;
  };
  // Unset, empty and "disabled:" mean no bus; a unix address is Announced; autolaunch counts even
  // as the second entry of a ;-separated list.
  const Case cases[] = {
      {nullptr, SessionBus::None},
      {"", SessionBus::None},
      {"disabled:", SessionBus::None},
      {"unix:path=/run/user/1000/bus", SessionBus::Announced},
      {"unix:abstract=/tmp/dbus-x,guid=1", SessionBus::Announced},
      {"autolaunch:", SessionBus::Autolaunch},
      {"unix:path=/nowhere;autolaunch:", SessionBus::Autolaunch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address ? c.address : "(unset)");
    if (c.address) {
      setenv("DBUS_SESSION_BUS_ADDRESS", c.address, 1);
    } else {
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    EXPECT_EQ(window::sdl::session_bus(), c.expected);
  }

  // Unset, but the user's bus socket is there: the bus library finds it without a launcher.
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  // Binding an AF_UNIX socket creates the file at <runtime>/bus, which is what session_bus looks
  // for when no address is set.
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // snprintf bounds the copy by sun_path's size and always ends it with a terminator.
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(window::sdl::session_bus(), SessionBus::Announced);
  close(fd);
  std::filesystem::remove(socket_path);
  // With the socket file removed and no address set, there is no bus again.
  EXPECT_EQ(window::sdl::session_bus(), SessionBus::None);

  // Told once: nothing announced becomes the address no bus answers, and stays so.
  EXPECT_EQ(window::sdl::prepare_session_bus(), SessionBus::None);
  ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
  EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "disabled:");
  // A second call finds "disabled:" already set and still gives None.
  EXPECT_EQ(window::sdl::prepare_session_bus(), SessionBus::None);
  // Puts back XDG_RUNTIME_DIR as it was before the test; DBUS_SESSION_BUS_ADDRESS is left as
  // "disabled:".
  if (runtime_before) {
    setenv("XDG_RUNTIME_DIR", runtime_before->c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
}

TEST(Cursor, ShapesWithoutASystemCursorTakeTheNearest) {
  using window::CursorShape;
  using window::SystemCursor;
  struct Case {
    CursorShape shape;
    SystemCursor cursor;
  };
  // Each pair maps a shape with no matching system cursor to the closest one.
  for (const Case& c : std::vector<Case>{{CursorShape::Default, SystemCursor::Arrow},
                                          {CursorShape::Text, SystemCursor::IBeam},
                                          {CursorShape::Grab, SystemCursor::Hand},
                                          {CursorShape::Grabbing, SystemCursor::SizeAll},
                                          {CursorShape::ColResize, SystemCursor::SizeWe},
                                          {CursorShape::NwseResize, SystemCursor::SizeNwse},
                                          {CursorShape::ZoomOut, SystemCursor::Crosshair},
                                          {CursorShape::Progress, SystemCursor::WaitArrow}}) {
    // The trace shows the shape's numeric value, since the enum has no printer.
    SCOPED_TRACE(static_cast<int>(c.shape));
    EXPECT_EQ(window::nearest_system_cursor(c.shape), c.cursor);
  }
}

// ---- SDL under X ----

using window_testing::run;

bool have_display() {
  // Gives the library a runtime directory when the environment lacks one; with overwrite 0, setenv
  // never replaces an existing value.
  if (!std::getenv("XDG_RUNTIME_DIR")) setenv("XDG_RUNTIME_DIR", "/tmp", 0);
  return window_testing::have_display();
}

struct Done {};

// The events of the test's own window in arrival order, and the script's standard output.
struct SdlRun {
  std::vector<WindowEvent> events;
  std::string title_seen;
};

// Opens a window, runs `script` (shell commands given the X window id) on a
// helper thread, and collects the window's events until every one the script
// caused has been through the loop: once the script has ended, a round trip to
// the server brings them all into the connection's queue, and the next pass
// collects them with what `inside` pushed.
void run_sdl_script(const std::string& title, const std::function<std::string(std::uint64_t)>& script,
                    const std::function<void(ActiveEventLoop&, WindowId)>& inside, SdlRun& result) {
  auto backend = window::sdl::create_backend();
  ASSERT_TRUE(backend.has_value()) << backend.error().text;
  auto loop = window::EventLoop<int>::create(std::move(*backend));
  ASSERT_TRUE(loop.has_value()) << loop.error().text;
  auto proxy = loop->create_proxy();
  Handler<int> handler;
  std::shared_ptr<window::Window> win;
  std::thread helper;
  // Empty until the helper's event arrives; after that it counts about_to_wait passes since the
  // round trip to the server.
  std::optional<int> passes_since_sync;
  window::Instant give_up;
  handler.on_resumed = [&](ActiveEventLoop& active) {
    window::WindowAttributes attributes;
    attributes.title = title;
    attributes.inner_size = window::LogicalSize{320, 200};
    auto created = active.create_window(attributes);
    ASSERT_TRUE(created.has_value()) << created.error().text;
    win = *created;
    auto handles = win->native_handles();
    ASSERT_EQ(handles.kind, window::NativeHandles::Kind::X11);
    // The single time limit for the whole script, measured from window creation.
    give_up = active.now() + window_testing::kPlazo;
    std::string commands = script(handles.window);
    // The helper holds its own copies of the proxy and the commands; its write to
    // result.title_seen is ordered before the test reads it by the join after run_app.
    helper = std::thread([proxy, commands, &result] {
      result.title_seen = run(commands);
      (void)proxy.send_event(1);
    });
  };
  handler.on_window = [&](ActiveEventLoop&, WindowId id, const WindowEvent& event) {
    if (win && id == win->id()) result.events.push_back(event);
  };
  handler.on_user = [&](ActiveEventLoop& active, int) {
    // Runs on the loop's thread once the script has ended; then the round trip brings every server
    // event into the connection's queue.
    inside(active, win->id());
    window_testing::sincronizar(win->native_handles().display);
    passes_since_sync = 0;
  };
  handler.on_about_to_wait = [&](ActiveEventLoop& active) {
    // The first pass after the sync finds 0, raises it to 1 and carries on; the second finds 1 and
    // exits, so one full pass collects what the sync and `inside` queued.
    if (passes_since_sync && (*passes_since_sync)++ > 0) {
      active.exit();
      return;
    }
    if (active.now() >= give_up) {
      ADD_FAILURE() << "the script did not end within " << window_testing::kPlazo.count() << " s";
      active.exit();
      return;
    }
    // Until the helper is done the loop sleeps until give_up, and the helper's event can wake it
    // sooner; after the sync it polls, so the extra pass needs no wait.
    active.set_control_flow(passes_since_sync ? window::ControlFlow::poll() : window::ControlFlow::wait_until(give_up));
  };
  auto ran = loop->run_app(handler);
  // Joined even when the loop timed out, since destroying a joinable std::thread terminates the
  // process.
  if (helper.joinable()) helper.join();
  ASSERT_TRUE(ran.has_value());
  // Empty here means the loop ended on the timeout, not on the helper's event.
  ASSERT_TRUE(passes_since_sync.has_value()) << "the helper never finished";
}

template <class T>
std::vector<T> only(const std::vector<WindowEvent>& events) {
  // Copies out, in order, each event that holds alternative T.
  std::vector<T> out;
  for (const auto& e : events) {
    if (auto* t = std::get_if<T>(&e)) out.push_back(*t);
  }
  return out;
}

TEST(SdlWindow, Utf8TitleAndTranslatedInputUnderX) {
  if (!have_display()) GTEST_SKIP() << "DISPLAY is not set: needs an X server (xvfb-run)";
  const std::string title = "capas · ñandú — 画像";
  SdlRun result;
  run_sdl_script(
      title,
      [](std::uint64_t wid) {
        std::string id = std::to_string(wid);
        // Focuses the window, prints its title, types a, shift+b, Return, ctrl+c and F5, then
        // moves to (40, 30) inside the window and clicks left, wheel up (4), wheel down (5) and
        // right (3).
        return "xdotool windowfocus --sync " + id + " && xdotool getwindowname " + id +
               " && xdotool key --delay 20 a shift+b Return ctrl+c F5 && "
               "xdotool mousemove --sync --window " + id + " 40 30 click 1 click 4 click 5 click 3";
      },
      [](ActiveEventLoop&, WindowId) {}, result);

  // getwindowname prints the title with a trailing newline, so this checks that a UTF-8 title
  // survives the round trip through the server.
  EXPECT_EQ(result.title_seen, title + "\n");
  std::vector<window::KeyEvent> presses;
  for (const auto& k : only<window::KeyboardInput>(result.events)) {
    if (k.event.state == window::ElementState::Pressed) presses.push_back(k.event);
  }
  using window::Character;
  using window::Named;
  using window::NamedKey;
  struct Expected {
    window::Key key;
    std::optional<std::string> text;
  };
  // Modifiers come as presses of their own; shift+b gives the character and text "B", while ctrl+c
  // gives "c" with no text.
  std::vector<Expected> expected = {{Character{"a"}, "a"},
                                    {Named{NamedKey::Shift}, std::nullopt},
                                    {Character{"B"}, "B"},
                                    {Named{NamedKey::Enter}, std::nullopt},
                                    {Named{NamedKey::Control}, std::nullopt},
                                    {Character{"c"}, std::nullopt},
                                    {Named{NamedKey::F5}, std::nullopt}};
  ASSERT_EQ(presses.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(presses[i].logical_key, expected[i].key);
    EXPECT_EQ(presses[i].text, expected[i].text);
  }
  // Shift, then Control, were reported as modifiers while held.
  auto mods = only<window::ModifiersChanged>(result.events);
  bool saw_shift = false, saw_control = false;
  for (const auto& m : mods) {
    // Shift is held alone while b is pressed and Control alone while c is pressed; each must show
    // up in some modifier state without the other.
    saw_shift |= m.modifiers.shift && !m.modifiers.control;
    saw_control |= m.modifiers.control && !m.modifiers.shift;
  }
  EXPECT_TRUE(saw_shift);
  EXPECT_TRUE(saw_control);
  ASSERT_FALSE(mods.empty());
  // The last modifier state is empty: every modifier was released by the end.
  EXPECT_EQ(mods.back().modifiers, window::Modifiers{});

  auto moves = only<window::CursorMoved>(result.events);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back().position, (window::PhysicalPosition{40, 30}));
  auto buttons = only<window::MouseInput>(result.events);
  // Four button events: left press and release, then right press and release; wheel buttons 4 and
  // 5 come only as MouseWheel events.
  ASSERT_EQ(buttons.size(), 4u);
  EXPECT_EQ(buttons[0].button, window::MouseButton::Left);
  EXPECT_EQ(buttons[0].state, window::ElementState::Pressed);
  EXPECT_EQ(buttons[1].state, window::ElementState::Released);
  EXPECT_EQ(buttons[2].button, window::MouseButton::Right);
  auto wheels = only<window::MouseWheel>(result.events);
  ASSERT_EQ(wheels.size(), 2u);
  // Button 4 gives one line upward (+1) and button 5 one line downward (-1).
  EXPECT_EQ(std::get<window::LineDelta>(wheels[0].delta), (window::LineDelta{0, 1}));
  EXPECT_EQ(std::get<window::LineDelta>(wheels[1].delta), (window::LineDelta{0, -1}));
}

// Drops and touches cannot be produced with xdotool; SDL's own events stand in for them.
TEST(SdlWindow, DroppedFilesAndTouchesArriveTranslated) {
  if (!have_display()) GTEST_SKIP() << "DISPLAY is not set: needs an X server (xvfb-run)";
  SdlRun result;
  run_sdl_script(
      "drop", [](std::uint64_t) { return std::string("true"); },
      [](ActiveEventLoop&, WindowId window) {
        // The window's id is passed as the SDL window id of the event.
        auto id = static_cast<Uint32>(window);
        SDL_Event drop{};
        drop.type = SDL_DROPFILE;
        drop.drop.windowID = id;
        // An SDL drop event carries a string allocated with SDL's allocator, which is why
        // SDL_strdup is used here.
        drop.drop.file = SDL_strdup("/tmp/capa ñ.png");
        SDL_PushEvent(&drop);
        SDL_Event finger{};
        finger.type = SDL_FINGERDOWN;
        finger.tfinger.windowID = id;
        finger.tfinger.touchId = 3;
        finger.tfinger.fingerId = 9;
        finger.tfinger.x = 0.5f;
        finger.tfinger.y = 0.25f;
        SDL_PushEvent(&finger);
        // The same finger data is reused for the up event.
        finger.type = SDL_FINGERUP;
        SDL_PushEvent(&finger);
      },
      result);
  auto drops = only<window::DroppedFile>(result.events);
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].path, "/tmp/capa ñ.png");
  auto touches = only<window::Touch>(result.events);
  ASSERT_EQ(touches.size(), 2u);
  EXPECT_EQ(touches[0].phase, window::TouchPhase::Started);
  EXPECT_EQ(touches[0].id, 9u);
  // Normalized (0.5, 0.25) over the 320 × 200 window gives (160, 50).
  EXPECT_EQ(touches[0].location, (window::PhysicalPosition{160, 50}));
  EXPECT_EQ(touches[1].phase, window::TouchPhase::Ended);
}

TEST(SdlWindow, ClipboardRoundTripWithXclip) {
  if (!have_display()) GTEST_SKIP() << "DISPLAY is not set: needs an X server (xvfb-run)";
  const std::string ours = "varnel ✓ portapapeles";
  const std::string theirs = "desde xclip · ñ";
  SdlRun result;
  std::optional<std::string> read_back;
  // First another program owns the clipboard and we read it; then we own it
  // (which ends that xclip) and xclip reads ours while the loop keeps serving
  // the selection.
  const std::string xclip = window_testing::xclip_posee(theirs);
  bool set_ok = false;
  auto backend = window::sdl::create_backend();
  ASSERT_TRUE(backend.has_value()) << backend.error().text;
  auto loop = window::EventLoop<int>::create(std::move(*backend));
  ASSERT_TRUE(loop.has_value());
  auto proxy = loop->create_proxy();
  Handler<int> handler;
  std::thread helper;
  std::string xclip_out;
  std::shared_ptr<window::Window> win;
  handler.on_resumed = [&](ActiveEventLoop& active) {
    win = *active.create_window({});
    auto clipboard = window::system_clipboard();
    ASSERT_NE(clipboard, nullptr);
    read_back = clipboard->text();
    set_ok = clipboard->set_text(ours);
    // The helper captures by reference; xclip_out is read only after the join.
    helper = std::thread([&, proxy] {
      // xclip asks the server for the selection, which only this loop can answer; timeout caps the
      // read at 10 s if it gets no answer.
      xclip_out = run("timeout 10 xclip -selection clipboard -o");
      (void)proxy.send_event(1);
    });
  };
  handler.on_window = [](ActiveEventLoop&, WindowId, const WindowEvent&) {};
  handler.on_user = [](ActiveEventLoop& active, int) { active.exit(); };
  // Wakes every 50 ms, so the loop keeps serving the selection while xclip reads it.
  handler.on_about_to_wait = [](ActiveEventLoop& active) {
    active.set_control_flow(window::ControlFlow::wait_until(active.now() + 50ms));
  };
  ASSERT_TRUE(loop->run_app(handler).has_value());
  helper.join();
  EXPECT_EQ(read_back, std::optional<std::string>(theirs));
  EXPECT_TRUE(set_ok);
  EXPECT_EQ(xclip_out, ours);
  if (!xclip.empty()) run("kill " + xclip + " 2>/dev/null");  // already gone when we took the clipboard
}

// The system call the main thread is in; -1 when it runs.
long main_thread_syscall() {
  // The main thread's task id equals the process id; the file's first field is the system call
  // number, or a word when the thread is running, which fails to parse and gives -1.
  std::ifstream in("/proc/self/task/" + std::to_string(getpid()) + "/syscall");
  long number = -1;
  return in >> number ? number : -1;
}

// Whether the main thread is asleep in poll(), as the backend's wait is while nothing is queued.
bool main_thread_polls() {
  const long number = main_thread_syscall();
  // Both numbers are accepted, since either call may be used for the wait.
  return number == SYS_poll || number == SYS_ppoll;
}

// A close request that arrives while the backend sleeps comes out of the collect right after the
// wait it ended: the loop must not spend a pass with nothing to do and sleep again first.
TEST(SdlWindow, TheEventThatEndsAWaitIsCollectedRightAfterIt) {
  if (!have_display()) GTEST_SKIP() << "DISPLAY is not set: needs an X server (xvfb-run)";
  // Drives the backend without an EventLoop, so the test decides each wait and each collect.
  auto backend = window::sdl::create_backend();
  ASSERT_TRUE(backend.has_value()) << backend.error().text;
  // Hidden: no other client and no window manager has a reason to send it anything.
  auto created = (*backend)->create_window({});
  ASSERT_TRUE(created.has_value()) << created.error().text;
  const std::uint64_t xid = (*created)->native_handles().window;
  std::vector<window::RawInput> raw;
  (*backend)->collect(raw);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::thread closer([xid] {
      // The close is sent only once the main thread sleeps in poll(), so it is what ends the wait.
      window_testing::esperar_que(main_thread_polls, window_testing::kPlazo, 1ms);
      EXPECT_TRUE(window_testing::pedir_cierre_x11(xid));
    });
    (*backend)->wait(std::nullopt);
    closer.join();
    raw.clear();
    (*backend)->collect(raw);
    // The close request must be among what this one collect right after the wait returned.
    const bool closed = std::any_of(raw.begin(), raw.end(), [](const window::RawInput& r) {
      const auto* e = std::get_if<window::RawWindowEvent>(&r);
      return e && std::holds_alternative<window::CloseRequested>(e->event);
    });
    EXPECT_TRUE(closed) << raw.size() << " inputs collected after the wait, none a close request";
    if (!closed) {
      // Pick it up a pass late, so that the next round starts from an empty queue.
      (*backend)->wait(window::Instant::clock::now() + 2s);
      (*backend)->collect(raw);
    }
  }
}

// SDL wakes a waiting loop with a message to one of its windows, sent from the waking thread, so
// the message may reach the server after the loop's thread destroyed that window, and the server's
// BadWindow answer may be read at once or only when SDL closes its connections. Neither may end the
// process, as Xlib's default handler would.
TEST(SdlWindow, AMessageToAWindowThatIsGoneDoesNotEndTheProcess) {
  if (!have_display()) GTEST_SKIP() << "DISPLAY is not set: needs an X server (xvfb-run)";
  // Both ways the server's answer to the message can be read: at once, or later.
  for (const bool esperar : {true, false}) {
    SCOPED_TRACE(esperar ? "answer read at once" : "answer read when the connection closes");
    auto backend = window::sdl::create_backend();
    ASSERT_TRUE(backend.has_value()) << backend.error().text;
    auto created = (*backend)->create_window({});
    ASSERT_TRUE(created.has_value()) << created.error().text;
    const window::NativeHandles handles = (*created)->native_handles();
    ASSERT_NE(handles.display, nullptr);
    // Drops this handle to the window before its X id is messaged.
    created->reset();
    window_testing::mensaje_por_conexion(handles.display, handles.window, esperar);
    // Still here; and the connection still serves a window made after the message.
    auto again = (*backend)->create_window({});
    ASSERT_TRUE(again.has_value()) << again.error().text;
    // A nonzero X id shows that the connection still creates windows after the error.
    EXPECT_NE((*again)->native_handles().window, 0u);
  }
}

TEST(SdlWindow, ProxyWakesTheLoopAndDeadlinesAreNotMissed) {
  if (!have_display()) GTEST_SKIP() << "DISPLAY is not set: needs an X server (xvfb-run)";
  auto backend = window::sdl::create_backend();
  ASSERT_TRUE(backend.has_value()) << backend.error().text;
  auto loop = window::EventLoop<int>::create(std::move(*backend));
  ASSERT_TRUE(loop.has_value());
  auto proxy = loop->create_proxy();
  // Creating a second backend succeeds; only EventLoop::create refuses a second loop.
  auto second_backend = window::sdl::create_backend();
  ASSERT_TRUE(second_backend.has_value());
  auto second = window::EventLoop<int>::create(std::move(*second_backend));
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().text, "an event loop already exists in this process");
  Handler<int> handler;
  window::Instant deadline{};
  bool deadline_met = false;
  int passes = 0;
  std::thread poster;
  std::vector<int> got;
  // The deadline is set 30 ms after resume.
  handler.on_resumed = [&](ActiveEventLoop& active) { deadline = active.now() + 30ms; };
  handler.on_about_to_wait = [&](ActiveEventLoop& active) {
    ++passes;
    if (passes == 1) {
      active.set_control_flow(window::ControlFlow::wait_until(deadline));
    } else if (!deadline_met && active.now() >= deadline) {
      deadline_met = true;
      active.set_control_flow(window::ControlFlow::wait());  // only a post can wake it now
      // The posts go once the loop is asleep in its wait: in poll(), or, with no window shown for
      // the server to wake it, between the library's polls of its queue.
      poster = std::thread([proxy] {
        window_testing::esperar_que(
            [] {
              // Sleep calls count as well, since without a shown window the library may wait by
              // sleeping between checks of its queue.
              const long number = main_thread_syscall();
              return number == SYS_poll || number == SYS_ppoll || number == SYS_nanosleep ||
                     number == SYS_clock_nanosleep;
            },
            window_testing::kPlazo, 1ms);
        // Three posts from one thread, which must arrive as 0, 1, 2.
        for (int i = 0; i < 3; ++i) (void)proxy.send_event(i);
      });
    }
  };
  handler.on_user = [&](ActiveEventLoop& active, int event) {
    got.push_back(event);
    if (got.size() == 3) active.exit();
  };
  ASSERT_TRUE(loop->run_app(handler).has_value());
  poster.join();
  EXPECT_TRUE(deadline_met);
  EXPECT_EQ(got, (std::vector<int>{0, 1, 2}));
  // The loop is over, so any further post is refused.
  EXPECT_FALSE(proxy.send_event(9).has_value());
}

}  // namespace
