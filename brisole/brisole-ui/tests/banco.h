// The bench the runtime's tests stand on: a runtime over the scripted window backend and the fake
// GPU, with steps that run one per idle turn of the loop, and the same over the test application
// with its knobs reset and the watchdog's thresholds chosen by the test.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "brisole_ui/runtime.h"
#include "prueba_app.h"
#include "window/fake.h"
#include "window_testing/screen.h"

namespace prueba {

// A runtime of `A` over a fake backend and a fake GPU. `pasos` run one per idle moment of the loop;
// when they run out the loop is asked to quit. The idle callback holds `this`: the bench stays put.
template <brisole_ui::App A>
struct BancoDe {
  using Runtime = brisole_ui::Runtime<A>;
  using Loop = window::EventLoop<brisole_ui::UserEvent<typename A::Msg>>;

  std::shared_ptr<brisole_ui::gpu::FakeLog> gpu = std::make_shared<brisole_ui::gpu::FakeLog>();
  window::FakeBackend* backend = nullptr;
  std::optional<Loop> loop;
  std::unique_ptr<Runtime> rt;
  std::vector<std::function<void()>> pasos;
  std::size_t paso = 0;

  explicit BancoDe(brisole_ui::Ajustes ajustes = {}) {
    auto fake = std::make_unique<window::FakeBackend>();
    backend = fake.get();
    auto created = Loop::create(std::move(fake));
    EXPECT_TRUE(created.has_value());
    loop.emplace(std::move(*created));
    window::FakeBackend* clock = backend;
    rt = std::make_unique<Runtime>(brisole_ui::Handle<typename A::Msg>::proxy(loop->create_proxy()),
                                   [clock] { return clock->now(); }, brisole_ui::gpu::fake_factory(gpu), ajustes);
    backend->on_idle([this] {
      if (paso < pasos.size())
        pasos[paso++]();
      else
        rt->handle().quit();
      backend->wake();
    });
  }
  BancoDe(const BancoDe&) = delete;
  BancoDe& operator=(const BancoDe&) = delete;

  // A step that holds the loop at its idle turns until `hecho` answers true, while what other
  // threads post keeps arriving; the test fails if that takes longer than a working runtime ever
  // could.
  void hasta(std::function<bool()> hecho) {
    pasos.push_back([this, hecho = std::move(hecho), fin = std::optional<std::chrono::steady_clock::time_point>()]() mutable {
      if (hecho()) return;
      const auto ahora = std::chrono::steady_clock::now();
      if (!fin) fin = ahora + window_testing::kPlazo;
      if (ahora >= *fin) {
        ADD_FAILURE() << "the loop waited " << window_testing::kPlazo.count() << " s for a step's condition";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      --paso;  // this step again at the next idle turn
    });
  }

  void correr() { EXPECT_TRUE(loop->run_app(*rt).has_value()); }
  brisole_ui::RuntimeState<A>& state() { return *rt->state(); }
  void redraw() { state().window->request_redraw(); }
};

// The bench over the test application: `mandos` reset with the scripted clock as its clock, and the
// watchdog's (update, view) thresholds in ms set for the run (0 silences it); both put back when
// the bench goes.
struct Banco : BancoDe<App> {
  explicit Banco(std::pair<double, double> umbrales = {0.0, 0.0}, brisole_ui::Ajustes ajustes = {})
      : BancoDe(ajustes) {
    mandos = {};
    mandos.clock = backend;
    brisole_ui::eventloop::vigia::sustituir_umbrales(umbrales);
  }
  ~Banco() {
    brisole_ui::eventloop::vigia::sustituir_umbrales(std::nullopt);
    mandos = {};
  }

  Model& model() { return *state().model; }
  std::vector<std::string>& notes() { return model().notes; }
  void post(Msg msg) { rt->handle().despachar(std::move(msg)); }
  void push(window::WindowEvent event) { backend->push(state().window->id(), std::move(event)); }
};

// The test application showing `vista`, the watchdog silent; input goes to the main window (id 1).
struct BancoEntrada : Banco {
  explicit BancoEntrada(std::function<brisole_compositor::View(const Model&)> vista) {
    mandos.vista = std::move(vista);
  }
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
inline brisole_compositor::View dos_cajas(brisole_compositor::View a, brisole_compositor::View b) {
  using brisole_compositor::percent;
  return brisole_compositor::View::column().width(percent(1.0f)).height(percent(1.0f))
      .gap(0, 10).children(std::move(a).width(100).height(50), std::move(b).width(100).height(50));
}

inline Msg note(std::string text) { return Msg{Msg::Kind::Note, 0, std::move(text)}; }

// The premultiplied RGBA8 pixel of the last upload.
inline std::array<int, 4> pixel(const brisole_ui::gpu::FakeLog& log, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (std::size_t{y} * log.last_size.width + x) * 4;
  return {log.last_upload[at], log.last_upload[at + 1], log.last_upload[at + 2], log.last_upload[at + 3]};
}
inline std::array<int, 4> rgba(const scene::Color& c) {
  auto b = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

}  // namespace prueba

// The runtime and its bench over the test application are built once, in banco.cpp, not in every test.
extern template class brisole_ui::Runtime<prueba::App>;
extern template struct prueba::BancoDe<prueba::App>;
