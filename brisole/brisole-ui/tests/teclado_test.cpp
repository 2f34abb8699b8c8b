// Keys, the wheel, text selection and releases over scripted events: held keys and repeats,
// focus moves with Tab, wheel deltas and zoom, copying selected letters, release handlers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "banco.h"
#include "brisole_text/typesetter.h"
#include "brisole_ui/input.h"
#include "brisole_widget_rag_sidebar/unified.h"
#include "prueba_app.h"
#include "window/fake.h"

namespace {

using brisole_compositor::View;
using prueba::Msg;
using namespace std::chrono_literals;

using prueba::note;
using Banco = prueba::BancoEntrada;
using prueba::dos_cajas;

// Builds a key event for Banco. Text is kept only on a press; a release always carries nullopt.
// repeat marks a repeat generated by the platform.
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

// Each key is pressed at t and released at t + 700 ms. The model counts key messages. Arrows and
// Shift+A repeat to 3 with 40 ms between the first two. Control+A yields none. After a platform
// repeat, only that repeat counts. Releasing another key does not stop the held one.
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
    // keys_to_quit is raised well above any count here.
    prueba::mandos.keys_to_quit = 1000;
    banco.pasos.push_back([&] {
      // Every event is stamped from the backend's clock, so the 100 ms and 700 ms offsets below
      // are exact.
      const window::Instant t = banco.backend->now();
      banco.push(window::ModifiersChanged{c.mods}, t);
      if (c.os_repeat_first) banco.push(window::KeyboardInput{0, tecla(window::Character{"x"}, "x", true, true)}, t);
      banco.push(window::KeyboardInput{0, tecla(c.key, c.text, true)}, t);
      if (c.release_other) banco.push(window::KeyboardInput{0, tecla(window::Character{"b"}, {}, false)}, t + 100ms);
      banco.push(window::KeyboardInput{0, tecla(c.key, {}, false)}, t + 700ms);
    });
    // An extra empty step gives correr one more round after the scripted events before the model
    // is read.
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

// Tab goes to node 1, Shift+Tab from 1 wraps to 3, and Tab from 3 wraps back to 1. The Tab presses
// are consumed, so the application sees only the three releases.
TEST(Teclas, TabMovesTheFocusAndTheApplicationSeesOnlyTheRelease) {
  Banco banco([](const prueba::Model&) {
    return View::column().children(View::new_().width(10).height(10).focusable(1),
                                   View::new_().width(10).height(10).focusable(2),
                                   View::new_().width(10).height(10).focusable(3));
  });
  std::vector<std::optional<std::uint64_t>> focus;
  // Modifiers are set before each press because Shift decides the direction.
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

// With no focusable node, the Tab press is not consumed and reaches the application.
TEST(Teclas, TabWithoutFocusableNodesReachesTheApplication) {
  Banco banco([](const prueba::Model&) { return View::new_(); });
  banco.pasos.push_back([&] { banco.push(window::KeyboardInput{0, tecla(kTab, "\t", true)}); });
  banco.correr();
  EXPECT_EQ(banco.notes(), std::vector<std::string>{"tecla #3"});
}

// F13, Super, AltGraph, dead keys and unidentified keys all map to Other, while Meta keeps its own
// name. key_is_char matches "C" against 'c' regardless of case and never matches an empty
// character. depurar_tecla prints the timestamp passed as 5.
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

// Each case sets the global wheel policy first. Without flags, lines (1, 2) give (1, -2). With the
// mouse flag they give (-1, 2). Pixel deltas come out at a twentieth, so (40, 20) has magnitudes 2
// and 1, with signs set by the flags.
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
  // Resets the wheel policy, which is global, so it does not leak into later tests.
  brisole_entrada::fijar_politica_rueda(false, false);
}

// Ids match exactly and only in lower case: a capital, a leading space, an empty id or an unknown
// word gives nullopt. The session rule matches a whole colon-separated entry, ignoring case and
// surrounding spaces. An entry that only begins with the name does not match, and an absent or
// empty session does not either.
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

// With Control held, a wheel line over the pinch node becomes a zoom. One line up gives scale 1.1,
// and one line down gives 1/1.1 = 0.9090909. The application gets no wheel message, so
// model->wheels stays empty.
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
  // Two selectable words. The second has a colour run over its 4 letters and so cannot be
  // selected.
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
  // x0 and x3 are the cursor positions before the first and fourth letters, so dragging from x0 to
  // x3 selects "abc".
  const double x3 = layout.cursor_x(text::Cursor{3});
  const double x0 = layout.cursor_x(text::Cursor{0});
  // The centred line's top row in its 50 px box: the paint centres it down, and so does the highlight.
  const auto fila = static_cast<std::size_t>((50.0 - layout.height()) * 0.5) + 1;
  // Reads the system clipboard, or "<nada>" when it holds no text.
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
  // Sets the clipboard to "x", so a later read shows whether the next key copied anything.
  auto vaciar = [&] { paso([&] { (void)window::system_clipboard()->set_text("x"); }); };
  paso([&] { (void)window::system_clipboard()->set_text("antes"); });
  // One pixel left of the first letter, so the press starts a selection at cursor 0.
  paso([&] { banco.move(x0 - 1, 10); });
  paso([&] { banco.press(); });
  // Press and release with no move leave a collapsed selection. Control+C then copies nothing and
  // reaches the application as "tecla c".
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
  // The Alt+C key reaches the application, as the second "tecla c".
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
  // With the selection cleared, this Control+C is the third "tecla c" and copies nothing.
  paso([&] { c("c"); });
  // The highlight was painted over the selected letters (the top row of the line holds no glyph).
  std::vector<std::array<int, 4>> pixeles;
  auto pixel = [&] {
    const auto& log = *banco.gpu;
    // Byte offset of the pixel in row fila, two pixels right of cursor 0, in the last RGBA upload.
    const std::size_t at = (fila * log.last_size.width + static_cast<std::size_t>(x0 + 2)) * 4;
    pixeles.push_back({log.last_upload[at], log.last_upload[at + 1], log.last_upload[at + 2], log.last_upload[at + 3]});
  };
  // This insertion runs before the one at the front, so 11 counts the original steps. It lands
  // right after the Control+C that copied "abc".
  banco.pasos.insert(banco.pasos.begin() + 11, pixel);  // after "abc" was selected and copied
  banco.pasos.insert(banco.pasos.begin(), pixel);       // before any selection
  banco.correr();
  ASSERT_EQ(pixeles.size(), 2u);
  EXPECT_EQ(pixeles[0], (std::array<int, 4>{0, 0, 0, 255}));
  // 86 × 80/255 ≈ 27, 148 × 80/255 ≈ 46 and 246 × 80/255 ≈ 77, with alpha staying 255.
  EXPECT_EQ(pixeles[1], (std::array<int, 4>{27, 46, 77, 255}));  // RGB 86, 148, 246 at 80/255 over black
  EXPECT_EQ(copias, (std::vector<std::string>{"antes", "abc", "x", "abc", "abc"}));
  EXPECT_EQ(banco.notes(), (std::vector<std::string>{"tecla c", "tecla c", "tecla c"}));
  EXPECT_FALSE(banco.state().selection.has_value());
}

// Cursors are byte offsets, and the order of the ends does not matter: (3, 0) gives "añ". A
// collapsed selection gives "". An end at byte 2, inside ñ, or at byte 9, past the end of the
// 4-byte string, gives nullopt.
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

// The handler notes its name, the local point and the node size, all truncated to int.
brisole_compositor::PointHandler anota(std::string name) {
  return [name](float x, float y, float w, float h) -> OptMsg {
    return note(name + " " + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)) + " " +
                std::to_string(static_cast<int>(w)) + "x" + std::to_string(static_cast<int>(h)));
  };
}

// A click at (30, 20) in A notes A's release before "clic A". A drag from B (y 50..100) released
// at (40, 20) goes to A, the topmost release node, rather than the column, and comes before the
// drag end. A click at (500, 500) is outside the 300 × 300 column and notes nothing.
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

// The press's message is applied before the release, yet the release still reaches the same node
// with the same local point.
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
  // Two teeth with ids 3 and 8, each with an empty icon, in a rail cut to 300 px high.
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
