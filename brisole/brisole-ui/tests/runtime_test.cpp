// The runtime over the scripted window backend and the fake GPU: start-up, suspension, messages
// from workers, timers and control flow, the frame pipeline and its fast path.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <regex>
#include <thread>

#include "banco.h"
#include "brisole_compositor/capas.h"
#include "brisole_hal/switches.h"
#include "brisole_ui/eventloop.h"
#include "brisole_ui/input.h"
#include "brisole_ui/runtime.h"
#include "brisole_ui/trabajadores.h"
#include "prueba_app.h"
#include "window/fake.h"

namespace {

using prueba::Msg;
using namespace std::chrono_literals;

// The watchdog at 100 ms an update and a 60 Hz frame a view, as a program runs it.
struct Banco : prueba::Banco {
  // The second threshold is 1000/60, about 16.67 ms, one frame at 60 Hz; the settings pass
  // straight through to the shared bench.
  explicit Banco(brisole_ui::Ajustes ajustes = {}) : prueba::Banco({100.0, 1000.0 / 60.0}, ajustes) {}
};

// Shorthand for an Add message, whose `n` the model appends to its log.
Msg add(int n) { return Msg{Msg::Kind::Add, n, {}}; }

TEST(Arranque, OpensTheWindowBringsUpTheGpuAndInitsOnce) {
  Banco banco;
  std::string title;
  window::LogicalSize size;
  banco.pasos.push_back([&] {
    // Looks up the fake backend's window by the id the runtime holds, while the loop is still
    // running.
    auto window = banco.backend->window(banco.state().window->id());
    title = window->title();
    size = window->logical_inner_size();
  });
  banco.correr();
  EXPECT_EQ(title, prueba::App::title());
  // The logical size the window opens with when the settings are left at their defaults.
  EXPECT_EQ(size, (window::LogicalSize{1180, 720}));
  // One device and one surface: start-up brings the GPU up a single time.
  EXPECT_EQ(banco.gpu->devices, 1);
  EXPECT_EQ(banco.gpu->surfaces, 1);
  EXPECT_EQ(prueba::mandos.inits, 1);
  EXPECT_EQ(banco.gpu->presents, 1);  // the first frame, requested before init
}

TEST(Arranque, InitIsTimedAgainstTheUpdateThreshold) {
  struct Caso {
    std::chrono::milliseconds cost;
    double umbral;
    bool notice;
  };
  // The cases pin the comparison: a cost equal to the threshold gives the notice, one below it
  // does not, and a zero or negative threshold gives none even at 500 ms.
  for (const Caso& c : {Caso{100ms, 100, true}, Caso{99ms, 100, false}, Caso{500ms, 0, false}, Caso{500ms, -5, false}}) {
    SCOPED_TRACE(c.cost.count());
    Banco banco;
    // Replaces the update and view thresholds for this run; the view one, 16 ms, plays no part in
    // the init notice.
    brisole_ui::eventloop::vigia::sustituir_umbrales(std::pair{c.umbral, 16.0});
    prueba::mandos.init_cost = c.cost;
    testing::internal::CaptureStderr();
    banco.correr();
    std::string err = testing::internal::GetCapturedStderr();
    // For the first case the line begins "brisole: init tardó 100 ms"; the whole line, newline
    // included, must appear.
    const std::string expected = "brisole: init tardó " + std::to_string(c.cost.count()) +
                                 " ms antes del primer cuadro — corre DENTRO de `resumed`, con la ventana ya creada, "
                                 "así que eso es la ventana congelada (ver COMPUTO-FUERA-DEL-HILO-UI.md)\n";
    if (c.notice)
      EXPECT_THAT(err, testing::HasSubstr(expected));
    else
      EXPECT_THAT(err, testing::Not(testing::HasSubstr("init tardó")));
  }
}

TEST(ArranqueDeathTest, AFailedStepEndsTheProcessWithOneLine) {
  // Gtest's threadsafe style runs each death statement in a freshly started copy of the test
  // binary, which suits a process that already has worker threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Caso {
    const char* paso;
    std::function<void(Banco&)> romper;
  };
  // Each case breaks one start-up step; the message pattern needs the step's name in parentheses
  // and the start of the failure text, and all three failures begin with "no ".
  const Caso casos[] = {
      {"create window", [](Banco& b) { b.backend->fail_next_window("no display"); }},
      {"hal", [](Banco& b) { b.gpu->fail_device = "no adapter"; }},
      {"surface", [](Banco& b) { b.gpu->fail_surface = "no surface"; }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.paso);
    // The whole start-up runs inside the death statement, so only the child exits, and it must
    // exit with the start-up code.
    EXPECT_EXIT(
        {
          Banco banco;
          c.romper(banco);
          banco.correr();
        },
        testing::ExitedWithCode(brisole_ui::kExitArranque),
        std::string("brisole-ui · no pude arrancar \\(") + c.paso + "\\): no ");
  }
}

TEST(InterruptoresDeathTest, AValueThatIsNotUtf8CountsAsUnset) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Caso {
    const char* variable;
    bool (*leer)();
  };
  const Caso casos[] = {
      {"BRISOLE_DEBUG_OVER", brisole_compositor::render::capas::debug_over_enabled},
      {"BRISOLE_DEBUG_OVER", brisole_hal::handle_redraw::over_debug},
      {"BRISOLE_DEBUG_KEY", brisole_ui::eventloop::helpers::debug_key_enabled},
      {"TELSO_CLICK_DIAG", brisole_ui::eventloop::input::click_diag_enabled},
      {"BRISOLE_TIMING", brisole_ui::eventloop::timing_activo},
  };
  // Each switch is read in a fresh process, whose cell the value fills; the exit code is the switch.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.variable);
    // Set to "1" the switch must read as on; set to bytes that are not UTF-8 it must read as off,
    // as if unset.
    EXPECT_EXIT(
        {
          setenv(c.variable, "1", 1);
          std::_Exit(c.leer() ? 1 : 0);
        },
        testing::ExitedWithCode(1), "");
    // _Exit leaves without running atexit handlers or static destructors, so nothing but the
    // switch decides the exit code.
    EXPECT_EXIT(
        {
          setenv(c.variable, "\xff\xfe", 1);
          std::_Exit(c.leer() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
  }
}

TEST(Suspension, KeepsTheModelAndRebuildsTheRest) {
  Banco banco;
  window::WindowId first = 0, second = 0;
  bool parked = false;
  banco.pasos.push_back([&] {
    first = banco.state().window->id();
    // One message before the suspension, so the parked model has exactly one log entry to carry
    // over.
    banco.post(add(5));
  });
  banco.pasos.push_back([&] { banco.backend->push(window::RawSuspend{}); });
  banco.pasos.push_back([&] {
    // Checked while suspended: no state exists, yet the model is parked with the entry from
    // add(5).
    parked = banco.rt->state() == nullptr && banco.rt->parked_model() && banco.rt->parked_model()->log.size() == 1;
    banco.post(add(6));  // no window: dropped
  });
  banco.pasos.push_back([&] { banco.backend->push(window::RawResume{}); });
  banco.pasos.push_back([&] { second = banco.state().window->id(); });
  banco.correr();
  EXPECT_TRUE(parked);
  EXPECT_NE(first, second);
  EXPECT_EQ(banco.model().log, std::vector<int>{5});
  // The resume built a new window and a second device, but `init` ran only once: the parked model
  // was reused and then released.
  EXPECT_EQ(prueba::mandos.inits, 1);
  EXPECT_EQ(banco.gpu->devices, 2);
  EXPECT_FALSE(banco.rt->parked_model().has_value());
}

TEST(Suspension, ACloseRequestWhileSuspendedIsDropped) {
  Banco banco;
  window::WindowId id = 0;
  banco.pasos.push_back([&] {
    id = banco.state().window->id();
    banco.backend->push(window::RawSuspend{});
  });
  // The request names the window from before the suspension; it must not end the loop.
  banco.pasos.push_back([&] { banco.backend->push(id, window::CloseRequested{}); });
  banco.pasos.push_back([&] { banco.backend->push(window::RawResume{}); });
  banco.pasos.push_back([&] { banco.post(add(3)); });
  // An empty step so the run lasts past the message posted after the resume.
  banco.pasos.push_back([&] {});
  banco.correr();
  // The loop went on past the close request: every step ran, the message after the resume too.
  EXPECT_EQ(banco.paso, banco.pasos.size());
  ASSERT_NE(banco.rt->state(), nullptr);
  EXPECT_EQ(banco.model().log, std::vector<int>{3});
}

TEST(Mensajes, TenPostsFromAWorkerArriveInOrderWithOneRedraw) {
  Banco banco;
  int presents_before = 0, views_before = 0;
  banco.pasos.push_back([&] {
    presents_before = banco.gpu->presents;
    views_before = prueba::mandos.views;
    // A copy of the handle goes into a worker thread; the join means all ten posts are queued
    // before the loop runs again.
    brisole_ui::Handle<Msg> handle = banco.rt->handle();
    std::thread worker([handle] {
      for (int i = 0; i < 10; ++i) handle.despachar(add(i));
    });
    worker.join();
  });
  banco.correr();
  EXPECT_EQ(banco.model().log, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(banco.model().updates, 10);
  // Ten updates but one view and one present: all the queued messages are handled before the next
  // frame.
  EXPECT_EQ(banco.gpu->presents - presents_before, 1);
  EXPECT_EQ(prueba::mandos.views - views_before, 1);
}

TEST(Mensajes, SpawnedJobsReturnTheirMessageAndLateOnesAreDropped) {
  Banco banco;
  banco.pasos.push_back([&] { banco.post(Msg{Msg::Kind::Spawn, 42, {}}); });
  // The run goes on until the spawned job's Add 42 is in the log exactly once.
  banco.hasta([&] { return std::ranges::count(banco.model().log, 42) == 1; });
  // A job that outlives the loop: its post fails quietly.
  brisole_ui::Handle<Msg> late = banco.rt->handle();
  banco.pasos.push_back([&] {});
  banco.correr();
  // The spawned job's message went through update after the spawn.
  EXPECT_THAT(banco.model().log, testing::Contains(42));
  // With the runtime destroyed, `late` has nowhere to post, and despachar must return without
  // effect.
  banco.rt.reset();
  late.despachar(add(1));
  // The job's message carries a token; once the token is gone, the post was tried and dropped.
  auto token = std::make_shared<const brisole_widget_text_input::TextInputEvent>();
  // Observes the token without owning it; after the move below, only the job holds it.
  std::weak_ptr<const brisole_widget_text_input::TextInputEvent> seen = token;
  late.spawn([token = std::move(token)] {
    Msg msg = add(2);
    msg.campo = token;
    return msg;
  });
  // The wait has a deadline, so a job that never ran or never let go of its message fails the
  // check instead of hanging.
  EXPECT_TRUE(window_testing::esperar_que([&] { return seen.expired(); }));
}

TEST(Handle, DetachedDropsAndLiftedConvertsOnTheCallingThread) {
  auto detached = brisole_ui::Handle<int>::detached();
  detached.despachar(3);  // nothing to see, nothing breaks
  EXPECT_TRUE(detached.is_detached());

  struct Hijo {
    int v;
  };
  std::mutex m;
  std::vector<std::pair<int, std::thread::id>> got;
  // The base is detached, so values are recorded and then dropped; the lock is needed because
  // spawned work records from another thread.
  auto recorder = brisole_ui::Handle<int>::lift<int>(brisole_ui::Handle<int>::detached(), [&](int v) {
    std::lock_guard lock(m);
    got.emplace_back(v, std::this_thread::get_id());
    return v;
  });
  // A second lift: a Hijo converts to v * 10 and then goes through `recorder`, so Hijo{4} records
  // 40.
  auto child = brisole_ui::Handle<Hijo>::lift<int>(recorder, [](Hijo h) { return h.v * 10; });
  EXPECT_TRUE(child.is_lifted());
  child.despachar(Hijo{4});
  {
    std::lock_guard lock(m);
    ASSERT_EQ(got.size(), 1u);
    // Posting converts right away on the calling thread, so the test thread's id is recorded.
    EXPECT_EQ(got[0], std::pair(40, std::this_thread::get_id()));
  }
  // A spawned job's result converts on the worker that ran it: 50, with a thread id other than the
  // test's.
  child.spawn([] { return Hijo{5}; });
  window_testing::esperar_que([&] {
    std::lock_guard lock(m);
    return got.size() == 2;
  });
  std::lock_guard lock(m);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].first, 50);
  EXPECT_NE(got[1].second, std::this_thread::get_id());
}

// Counts arrivals of jobs and lets a test wait for a count, with a deadline instead of a hang.
struct Llegadas {
  std::mutex m;
  std::condition_variable cambio;
  int n = 0;
  std::vector<std::thread::id> hilos;
  // Records the arriving thread and wakes every waiter, under the same lock that `esperar` checks
  // with.
  void llegar() {
    std::lock_guard lock(m);
    n += 1;
    hilos.push_back(std::this_thread::get_id());
    cambio.notify_all();
  }
  // Returns false when `kPlazo` passes before `cuantas` arrivals; the predicate covers spurious
  // wakeups.
  bool esperar(int cuantas) {
    std::unique_lock lock(m);
    return cambio.wait_for(lock, window_testing::kPlazo, [&] { return n >= cuantas; });
  }
};

TEST(Trabajadores, NoJobWaitsBehindABusyOneAndNoneRunsOnTheCaller) {
  // Each job waits until all three have started: a pool that queued one behind another would
  // leave them waiting until the deadline.
  auto llegadas = std::make_shared<Llegadas>();
  for (int i = 0; i < 3; ++i) {
    // Detached handles, so each job's result 0 is discarded.
    brisole_ui::Handle<int>::detached().spawn([llegadas] {
      llegadas->llegar();
      llegadas->esperar(3);
      return 0;
    });
  }
  ASSERT_TRUE(llegadas->esperar(3));
  // Read under the lock, since jobs may still be returning.
  std::lock_guard lock(llegadas->m);
  for (std::thread::id id : llegadas->hilos) EXPECT_NE(id, std::this_thread::get_id());
}

TEST(Trabajadores, AWorkerThatFinishedTakesTheNextJob) {
  auto llegadas = std::make_shared<Llegadas>();
  brisole_ui::trabajadores::lanzar([llegadas] { llegadas->llegar(); });
  ASSERT_TRUE(llegadas->esperar(1));
  // Waits for the first worker to come back idle before taking counts, so the second job finds it
  // free.
  window_testing::esperar_que([] { return brisole_ui::trabajadores::cifras().ociosos > 0; });
  const brisole_ui::trabajadores::Cifras antes = brisole_ui::trabajadores::cifras();
  ASSERT_GE(antes.ociosos, 1u);
  brisole_ui::trabajadores::lanzar([llegadas] { llegadas->llegar(); });
  ASSERT_TRUE(llegadas->esperar(2));
  // No thread was created for the second job: an idle one took it.
  EXPECT_EQ(brisole_ui::trabajadores::cifras().creados, antes.creados);
}

TEST(Temporizadores, IdleLoopWaitsWithoutADeadline) {
  Banco banco;
  banco.pasos.push_back([&] {});
  banco.pasos.push_back([&] {});
  banco.correr();
  // Every sleep of the loop was an unbounded wait: nothing polled while nothing was pending.
  for (const auto& wait : banco.backend->waits()) EXPECT_FALSE(wait.has_value());
  // At least three waits happened, and only the first frame was presented.
  EXPECT_GE(banco.backend->waits().size(), 3u);
  EXPECT_EQ(banco.gpu->presents, 1);
}

TEST(Temporizadores, WaitsUntilTheEarliestDeadlineAndFiresOnce) {
  Banco banco;
  window::Instant t{};
  banco.pasos.push_back([&] {
    t = banco.backend->now() + 1s;
    auto& s = banco.state();
    // A long press due at t and a released click due 100 ms earlier, both set straight into the
    // runtime's state.
    s.pending_long_press = brisole_ui::PendingLongPress{brisole_compositor::Msg(add(1)), {}, {}, t, 0, 0};
    s.pending_click = brisole_ui::PendingClick{brisole_compositor::Msg(add(2)), t - 100ms, 0, 0, true};
  });
  banco.correr();
  std::vector<std::optional<window::Instant>> deadlines;
  for (const auto& w : banco.backend->waits())
    if (w) deadlines.push_back(w);
  ASSERT_GE(deadlines.size(), 2u);
  EXPECT_EQ(*deadlines[0], t - 100ms);  // the click comes first
  EXPECT_EQ(*deadlines[1], t);
  // Each fired once, in deadline order: the click's Add 2, then the long press's Add 1, and both
  // were then cleared.
  EXPECT_EQ(banco.model().log, (std::vector<int>{2, 1}));
  EXPECT_FALSE(banco.state().pending_click);
  EXPECT_FALSE(banco.state().pending_long_press);
}

TEST(Temporizadores, AnUnreleasedClickDoesNotBoundTheSleep) {
  Banco banco;
  banco.pasos.push_back([&] {
    // The last field is false: the click is not released, so it sets no deadline and never posts
    // its Add 2.
    banco.state().pending_click =
        brisole_ui::PendingClick{brisole_compositor::Msg(add(2)), banco.backend->now() + 10ms, 0, 0, false};
  });
  banco.correr();
  for (const auto& w : banco.backend->waits()) EXPECT_FALSE(w.has_value());
  EXPECT_TRUE(banco.model().log.empty());
}

TEST(Temporizadores, KeyRepeatStartsAfter600msThenEvery40ms) {
  Banco banco;
  window::Instant pressed{};
  banco.pasos.push_back([&] {
    pressed = banco.backend->now();
    window::KeyEvent key;
    key.logical_key = window::Character{"a"};
    // A repeat due 600 ms after the press; the application quits at its fourth Key message, which
    // ends the run.
    banco.state().key_repeat = brisole_ui::KeyRepeat{pressed + 600ms, key, false};
  });
  banco.correr();  // the application quits after its fourth repeat
  const auto& times = banco.model().key_times;
  ASSERT_EQ(times.size(), 4u);
  EXPECT_EQ(times[0] - pressed, 600ms);
  // The first repeat lands exactly 600 ms after the press, each later one 40 ms after the
  // previous, on the scripted clock.
  for (std::size_t i = 1; i < times.size(); ++i) EXPECT_EQ(times[i] - times[i - 1], 40ms);
}

TEST(Temporizadores, OperatingSystemRepeatsSilenceTheSyntheticOnes) {
  Banco banco;
  banco.pasos.push_back([&] {
    window::KeyEvent key;
    banco.state().key_repeat = brisole_ui::KeyRepeat{banco.backend->now() + 600ms, key, false};
    // With the system's own repeats marked active, the synthetic repeat never fires and bounds no
    // wait.
    banco.state().os_repeat = true;
  });
  banco.correr();
  EXPECT_EQ(banco.model().keys, 0);
  for (const auto& w : banco.backend->waits()) EXPECT_FALSE(w.has_value());
}

}  // namespace
