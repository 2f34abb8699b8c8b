// The small application the runtime's tests drive: a counter list, a slow update on request, a
// menu overlay, worker jobs, a memo panel and a scrollable strip. Its knobs are process-wide so
// that a test can make `init` or `update` take a given time on the scripted clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "brisole_clipboard/clipboard.h"
#include "brisole_compositor/view.h"
#include "brisole_ui/app.h"
#include "brisole_ui/eventloop.h"
#include "brisole_ui_events/entrada.h"
#include "brisole_widget_text_input/view.h"
#include "window/fake.h"

namespace prueba {

using brisole_compositor::Color;
using brisole_compositor::View;

// One message type serves every kind: `n` and `text` are read according to `kind`, so Add uses
// only `n`, Note only `text`, and Abrir uses `n` as the window key and `text` as an optional
// title.
struct Msg {
  enum class Kind { Add, Slow, Overlay, Spawn, Tick, Drop, Wheel, Scroll, Stamp, Key, Note, Abrir, Cerrar, Campo };
  Kind kind = Kind::Tick;
  int n = 0;
  std::string text;
  // Held through a shared pointer to const, so every copy of a Campo message points at the one
  // event instead of holding its own.
  std::shared_ptr<const brisole_widget_text_input::TextInputEvent> campo = nullptr;  // Campo: the field's event
};

// Passed to `update` by value and returned, so each message copies every field here; only what
// `campo` points to is shared between copies.
struct Model {
  std::vector<int> log;
  int updates = 0;
  bool overlay = false;
  // Starts at 1 and only a Stamp message raises it; the memo row in `view` is given it as its
  // stamp, beside the fixed key 7.
  std::uint64_t memo_stamp = 1;
  float memo_width = 200.0f;
  std::vector<std::string> drops;
  std::vector<std::string> notes;
  std::vector<std::pair<float, float>> wheels;
  int scrolls = 0;
  int keys = 0;
  // Filled only while `Mandos::clock` is set, with the scripted clock's time at each Key message,
  // so a test can measure the gaps between key repeats.
  std::vector<window::Instant> key_times;
  int frames = 0;
  // The text field shown with `Mandos::campo`; focused by a press on it.
  std::shared_ptr<brisole_widget_text_input::TextInputState> campo =
      std::make_shared<brisole_widget_text_input::TextInputState>();
  // Set by a PointerDown that reaches the field and cleared nowhere in `update`; while it is true
  // and `Mandos::campo` is on, `on_key` routes keys to the field.
  bool campo_foco = false;
};

// Knobs and counters shared with the tests.
struct Mandos {
  // When null, `init`, Slow messages and `view` cost no time and Key messages record no times;
  // when set, those costs move this fake clock forward.
  window::FakeBackend* clock = nullptr;  // advanced by `init` and slow updates
  std::chrono::milliseconds init_cost{0};
  int inits = 0;
  int views = 0;
  int memo_builds = 0;
  bool scroll_strip = false;
  // Compared for equality with the running key count, which is first compared at 1, so by default
  // the quit is asked exactly at the fourth Key message; zero or below never matches.
  int keys_to_quit = 4;
  bool over_layer = false;
  bool animar = false;  // a box that fades in over 200 ms
  bool traza = false;   // every update prints its message on standard output
  std::chrono::milliseconds view_cost{0};
  // `view` still counts the call and applies `view_cost` before handing over to this function.
  std::function<View(const Model&)> vista;  // replaces the view when set
  // Takes the window key as well; when set, both key 2's empty view and the default layout are
  // bypassed.
  std::function<View(const Model&, std::uint64_t)> ventana;  // replaces the secondary windows' view when set
  bool campo = false;  // a text field below the other rows, on the system clipboard
};
// An inline variable, so every file that includes this header shares this one object.
inline Mandos mandos;

inline const Color kFondo = Color::rgba8(0x20, 0x30, 0x40);
inline const Color kCaja = Color::rgba8(0xe0, 0x40, 0x20);
inline const Color kMenu = Color::rgba8(0x10, 0xa0, 0x50);

struct App {
  using Msg = prueba::Msg;
  using Model = prueba::Model;

  // Arranque compares the created window's title with this exact string, non-ASCII letters
  // included.
  static std::string title() { return "prueba · ventana con ñ y acentos: áéí"; }

  static Model init() {
    mandos.inits += 1;
    // The cost is added to the scripted clock before the model exists, so the runtime's timing of
    // `init` sees it: 100 ms against a 100 ms threshold gives the notice, 99 ms does not.
    if (mandos.clock && mandos.init_cost.count() > 0) mandos.clock->advance(mandos.init_cost);
    return Model{};
  }

  static Model update(Model model, Msg msg, brisole_ui::Handle<Msg>& handle) {
    // Counted for every message, Tick included, before the switch.
    model.updates += 1;
    if (mandos.traza) {
      // The kind prints as its enumerator's position, for instance Add as 0 and Key as 9; flushing
      // at once writes each line before the next message is handled.
      std::printf("update %d %d %s\n", static_cast<int>(msg.kind), msg.n, msg.text.c_str());
      std::fflush(stdout);
    }
    switch (msg.kind) {
      case Msg::Kind::Add: model.log.push_back(msg.n); break;
      case Msg::Kind::Slow:
        // The update itself appears to last `n` ms on the scripted clock, which is how a test
        // makes one update slow.
        if (mandos.clock) mandos.clock->advance(std::chrono::milliseconds(msg.n));
        break;
      case Msg::Kind::Overlay: model.overlay = msg.n != 0; break;
      case Msg::Kind::Spawn: {
        const int n = msg.n;
        // `n` is copied into the job because `msg` is gone once `update` returns; the job's Add
        // message comes back through `update` later, as Mensajes checks with 42.
        handle.spawn([n] { return Msg{Msg::Kind::Add, n, {}}; });
        break;
      }
      case Msg::Kind::Tick: break;
      case Msg::Kind::Drop: model.drops.push_back(msg.text); break;
      case Msg::Kind::Note: model.notes.push_back(msg.text); break;
      case Msg::Kind::Wheel: model.wheels.emplace_back(static_cast<float>(msg.n), 0.0f); break;
      case Msg::Kind::Scroll: model.scrolls += 1; break;
      case Msg::Kind::Stamp: model.memo_stamp += 1; break;
      case Msg::Kind::Abrir:
        // With no text the title is built from the key: Control+2 gives Abrir with n 2, a 320 by
        // 240 window titled "secundaria 2" and keyed 2.
        handle.open_window(msg.text.empty() ? "secundaria " + std::to_string(msg.n) : msg.text, 320, 240,
                           static_cast<std::uint64_t>(msg.n));
        break;
      case Msg::Kind::Cerrar: handle.close_window(static_cast<std::uint64_t>(msg.n)); break;
      case Msg::Kind::Campo: {
        // A Campo message without an event is ignored.
        if (!msg.campo) break;
        // A press focuses the field before the field itself handles that press.
        if (std::holds_alternative<brisole_widget_text_input::PointerDown>(msg.campo->evento)) model.campo_foco = true;
        brisole_clipboard::SystemClipboard clipboard;
        // The model is a copy, but its `campo` pointer is shared with earlier copies, so this
        // edits the one field state that every copy sees.
        model.campo->handle(*msg.campo, clipboard);
        if (mandos.traza) {
          std::printf("campo: %s\n", model.campo->text().c_str());
          std::fflush(stdout);
        }
        break;
      }
      case Msg::Kind::Key:
        model.keys += 1;
        if (mandos.clock) model.key_times.push_back(mandos.clock->now());
        if (model.keys == mandos.keys_to_quit) handle.quit();
        break;
    }
    return model;
  }

  static View view(const Model& model) {
    mandos.views += 1;
    if (mandos.clock && mandos.view_cost.count() > 0) mandos.clock->advance(mandos.view_cost);
    if (mandos.vista) return mandos.vista(model);
    std::vector<View> rows;
    // A click on this first row posts Add 1, which appends 1 to the log.
    rows.push_back(View::new_().width(300).height(40).background(kCaja).hover_background(kMenu).on_click(
        Msg{Msg::Kind::Add, 1, {}}));
    rows.push_back(View::new_().text("capas · " + std::to_string(model.log.size()), 14, Color{1, 1, 1, 1}).selectable(1));
    // Its width follows `memo_width` and its builder counts each run in `memo_builds`, so a test
    // can see when the memo, keyed 7 and stamped with `memo_stamp`, is built.
    rows.push_back(View::new_().width(model.memo_width).height(60).memo(7, model.memo_stamp, [] {
      mandos.memo_builds += 1;
      return View::row().children(View::new_().width(20).height(20).background(kMenu),
                                  View::new_().width(30).height(20).background(kCaja));
    }));
    // Each move notes the drag offset truncated toward zero, so dx 12.7 and dy -3.2 give "arrastre
    // 12,-3"; the end of the drag notes "arrastre fin" instead.
    rows.push_back(View::new_().width(200).height(30).background(kMenu).draggable(
        [](brisole_compositor::DragPhase phase, float dx, float dy) -> std::optional<Msg> {
          if (phase == brisole_compositor::DragPhase::Ended) return Msg{Msg::Kind::Note, 0, "arrastre fin"};
          return Msg{Msg::Kind::Note, 0, "arrastre " + std::to_string(static_cast<int>(dx)) + "," +
                                             std::to_string(static_cast<int>(dy))};
        }));
    if (mandos.scroll_strip) {
      // The wheel's vertical amount is truncated into `n`, but `update` only counts Scroll
      // messages.
      rows.push_back(View::new_().width(400).height(100).background(kMenu).on_scroll(
          [](float, float dy) -> std::optional<Msg> { return Msg{Msg::Kind::Scroll, static_cast<int>(dy), {}}; }));
    }
    if (mandos.animar)
      rows.push_back(View::new_().width(40).height(40).background(kCaja).animated_enter(99, std::chrono::milliseconds(200)));
    if (mandos.over_layer) rows.push_back(View::new_().width(50).height(20).background(kMenu).overlay(true));
    if (mandos.campo) {
      // Wraps each event of the field into a Campo message, the event moved into shared storage.
      brisole_widget_text_input::TextInputCallback mapa = [](brisole_widget_text_input::TextInputEvent e) {
        return brisole_compositor::Msg(
            Msg{Msg::Kind::Campo, 0, {}, std::make_shared<const brisole_widget_text_input::TextInputEvent>(std::move(e))});
      };
      // Built from the same shared state that `update` edits, with focus taken from the model.
      rows.push_back(View::new_().width(400).height(34).children(brisole_widget_text_input::build_input(
          *model.campo, "escribe aquí", model.campo_foco, {}, brisole_widget_text_input::TextInputHandler{std::move(mapa)})));
    }
    return View::column().width(brisole_compositor::percent(1.0f)).height(brisole_compositor::percent(1.0f))
        .background(kFondo).padding(10, 10, 10, 10).gap(0, 8).children(std::move(rows));
  }

  static std::optional<View> view_overlay(const Model& model) {
    // No overlay unless an Overlay message with a nonzero `n` turned it on.
    if (!model.overlay) return std::nullopt;
    return View::new_().width(200).height(100).margin(500, 0, 300, 0).background(kMenu).hover_background(kCaja);
  }

  // Secondary windows: key 2 shows nothing (the default); every other key a click box, a draggable
  // box carrying a payload, a drop target and a scroll area, each noting what reaches it.
  static View view_window(const Model& model, std::uint64_t key) {
    if (mandos.ventana) return mandos.ventana(model, key);
    if (key == 2) return View::new_();
    const std::string k = std::to_string(key);
    auto entero = [](float v) { return std::to_string(static_cast<int>(v)); };
    return View::column().width(brisole_compositor::percent(1.0f)).height(brisole_compositor::percent(1.0f))
        .background(kFondo).padding(10, 10, 10, 10).gap(0, 8).children(
            View::new_().width(120).height(40).background(kCaja).on_click(Msg{Msg::Kind::Note, 0, "sec " + k + " clic"}),
            View::new_().width(120).height(40).background(kMenu).drag_payload(key * 10 + 7).draggable_at(
                [k, entero](brisole_compositor::DragPhase phase, float dx, float dy, float px, float py) -> std::optional<Msg> {
                  // Only the end of a drag reports the pointer position, as `px,py`; each move
                  // reports the offset instead.
                  if (phase == brisole_compositor::DragPhase::Ended)
                    return Msg{Msg::Kind::Note, 0, "sec " + k + " arrastre fin " + entero(px) + "," + entero(py)};
                  return Msg{Msg::Kind::Note, 0, "sec " + k + " arrastre " + entero(dx) + "," + entero(dy)};
                }),
            View::new_().width(120).height(40).background(kCaja).hover_background(kMenu).on_drop(
                [k](std::uint64_t payload) -> std::optional<Msg> {
                  return Msg{Msg::Kind::Note, 0, "sec " + k + " soltado " + std::to_string(payload)};
                }),
            View::new_().width(200).height(60).background(kMenu).on_scroll(
                [k, entero](float, float dy) -> std::optional<Msg> {
                  return Msg{Msg::Kind::Note, 0, "sec " + k + " rueda " + entero(dy)};
                }));
  }

  static std::optional<Msg> on_wheel(const Model&, float, float dy, float, float) {
    // Only the vertical amount is kept, truncated; `update` stores it paired with zero.
    return Msg{Msg::Kind::Wheel, static_cast<int>(dy), {}};
  }

  static Msg on_file_drop(std::string path) { return Msg{Msg::Kind::Drop, 0, std::move(path)}; }

  static std::optional<Msg> on_key(const Model& model, const brisole_entrada::KeyEvent& event) {
    // Every repeat, whatever the key, becomes a bare Key message before any other mapping, which
    // is what the key-repeat tests count.
    if (event.repeat) return Msg{Msg::Kind::Key, 0, {}};
    // Control+1..3 opens the secondary window of that key, Control+4..6 closes key 1..3, Control+9
    // closes key 99, which no window has.
    if (!event.released && event.modifiers.ctrl && event.key.is_character() && event.key.text.size() == 1) {
      const char c = event.key.text[0];
      if (c >= '1' && c <= '3') return Msg{Msg::Kind::Abrir, c - '0', {}};
      if (c >= '4' && c <= '6') return Msg{Msg::Kind::Cerrar, c - '3', {}};
      if (c == '9') return Msg{Msg::Kind::Cerrar, 99, {}};
    }
    // The focused field takes every other key.
    if (mandos.campo && model.campo_foco)
      return Msg{Msg::Kind::Campo, 0, {}, std::make_shared<const brisole_widget_text_input::TextInputEvent>(
                                              brisole_widget_text_input::TextInputEvent{event})};
    // Control+V shows what the system clipboard holds.
    if (!event.released && event.modifiers.ctrl && event.key.is_character() && event.key.text == "v")
      return Msg{Msg::Kind::Note, 0, "pegado " + brisole_clipboard::SystemClipboard().get().value_or("")};
    // Named keys have no text, so they print as '#' followed by their enumerator's number.
    std::string name = event.key.is_character() ? event.key.text : "#" + std::to_string(int(event.key.named));
    // A release appends " suelta", so pressing and releasing a gives "tecla a" then "tecla a
    // suelta".
    return Msg{Msg::Kind::Note, 0, "tecla " + name + (event.released ? " suelta" : "")};
  }

  // After every present when BRISOLE_VSYNC_FRAMES is set. Traced on standard error, after the
  // runtime's own diagnostics of the input that led to the frame.
  static void on_frame(Model& model) {
    model.frames += 1;
    // `frames` is counted before the trace, so the first present prints "cuadro 1".
    if (mandos.traza) brisole_ui::eventloop::aviso_error("cuadro " + std::to_string(model.frames));
  }
};

// Checked at compile time, so a hook with the wrong signature fails the build here.
static_assert(brisole_ui::App<App>);

}  // namespace prueba
