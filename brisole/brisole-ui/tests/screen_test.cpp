// The test application as a real program under an X server: its window, its start-up milestones,
// what it shows, and how the process ends. Skips without DISPLAY.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "brisole_text/typesetter.h"
#include "brisole_ui/runtime.h"
#include "prueba_app.h"
#include "window/fake.h"
#include "window_testing/programa.h"
#include "window_testing/x_cerrar.h"

using window_testing::esperar_que;
using window_testing::kPlazo;
using window_testing::pedir_cierre_x11;

namespace {

using namespace std::chrono_literals;

bool have_display() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// What the demo says on standard error, with the default environment below: every left press and
// every key event the runtime handles, and every frame it presents.
constexpr std::string_view kPress = "[click-diag] handle_left_press ";
constexpr std::string_view kKey = "brisole-key: ";
constexpr std::string_view kFrame = "\ncuadro ";

// The demo started in the background; its output, standard error and exit code land in files.
struct Demo : window_testing::Programa {
  explicit Demo(const std::string& args,
                const std::string& env = "BRISOLE_TIMING=1 BRISOLE_VSYNC_FRAMES=1 TELSO_CLICK_DIAG=1 BRISOLE_DEBUG_KEY=1")
      : Programa("env LSAN_OPTIONS=print_suppressions=0 BRISOLE_GPU_SOFTWARE=1 " + env + " '" +
                 std::string(BRISOLE_UI_DEMO) + "' " + args) {}
  std::optional<int> wait_exit(std::chrono::seconds limit = kPlazo) const { return esperar_salida(limit); }
  bool wait_err(const std::string& text, std::chrono::seconds limit = kPlazo) const { return esperar_err(text, limit); }
  bool wait_out(const std::string& text, std::chrono::seconds limit = kPlazo) const { return esperar_out(text, limit); }
  // Its primary window, once visible.
  std::optional<unsigned long> find_window() const { return ventana(kPlazo, "^prueba"); }

  // How many inputs of a kind (kPress, kKey) the runtime has handled.
  std::size_t handled(std::string_view kind) const {
    const std::string e = err();
    std::size_t n = 0;
    for (std::size_t at = e.find(kind); at != std::string::npos; at = e.find(kind, at + 1)) ++n;
    return n;
  }
  // Waits until the runtime has handled its `n`-th input of a kind and presented a frame after it:
  // from then on, what it hit-tests or copies is a tree that took that input in.
  bool wait_frame_after(std::string_view kind, std::size_t n) const {
    return esperar_que([&] {
      const std::string e = err();
      std::size_t at = std::string::npos;
      for (std::size_t i = 0; i < n; ++i) {
        at = e.find(kind, at == std::string::npos ? 0 : at + 1);
        if (at == std::string::npos) return false;
      }
      return e.find(kFrame, at) != std::string::npos;
    });
  }
};

// The window's pixels as packed RGB.
std::optional<std::string> grab(unsigned long id, std::uint32_t& w, std::uint32_t& h) {
  std::string ppm = run("import -window " + std::to_string(id) + " -depth 8 ppm:- 2>/dev/null");
  std::istringstream in(ppm);
  std::string magic;
  int maxval = 0;
  in >> magic >> w >> h >> maxval;
  if (magic != "P6" || maxval != 255) return std::nullopt;
  in.get();
  std::string rgb = ppm.substr(static_cast<std::size_t>(in.tellg()));
  if (rgb.size() < std::size_t{w} * h * 3) return std::nullopt;
  return rgb;
}

// The test application's first frame with the knobs as they stand, drawn by the same pipeline on a
// fake window and GPU: the upload is the last one in `log`, the laid-out nodes in `estado`.
struct PrimerCuadro {
  std::shared_ptr<brisole_ui::gpu::FakeLog> log = std::make_shared<brisole_ui::gpu::FakeLog>();
  std::unique_ptr<brisole_ui::gpu::Factory> factory = brisole_ui::gpu::fake_factory(log);
  std::optional<brisole_ui::EstadoBase> estado;

  PrimerCuadro() {
    auto window = std::make_shared<window::FakeWindow>(1, brisole_ui::eventloop::atributos_ventana("x"));
    auto device = factory->device();
    auto surface = (*device)->surface(window);
    estado.emplace(window, std::move(*device), std::move(*surface), *brisole_raster::Renderer::create(),
                   brisole_ui::reloj_sistema(), brisole_ui::Ajustes{});
    EXPECT_EQ(estado->adquirir(), brisole_ui::Adquisicion::Lista);
    estado->cuadro_completo(prueba::App::view(prueba::Model{}), std::nullopt, std::chrono::steady_clock::now());
  }
  const auto& nodes() const { return estado->render_cache->main.nodes; }
  std::optional<brisole_layout::Rect> rect(const auto& node) const {
    return estado->render_cache->layout.get(node.layout_node);
  }
};

// The CPU raster of the test application's first frame, and where its draggable strip lies.
std::vector<std::uint8_t> expected_raster(std::optional<brisole_layout::Rect>* strip = nullptr,
                                          std::optional<brisole_layout::Rect>* selectable = nullptr) {
  prueba::mandos = {};
  PrimerCuadro cuadro;
  if (strip) {
    for (const auto& n : cuadro.nodes())
      if (n.draggable) *strip = cuadro.rect(n);
  }
  if (selectable) {
    for (const auto& n : cuadro.nodes())
      if (n.selectable) *selectable = cuadro.rect(n);
  }
  return cuadro.log->last_upload;
}

TEST(Pantalla, OpensTheWindowShowsItsSceneAndClosesWithCodeZero) {
  if (!have_display()) GTEST_SKIP() << "DISPLAY is not set: needs an X server (xvfb-run)";
  Demo demo("");
  auto id = demo.find_window();
  ASSERT_TRUE(id.has_value()) << demo.err();
  EXPECT_EQ(run("xdotool getwindowname " + std::to_string(*id)), prueba::App::title() + "\n");
  EXPECT_THAT(run("xdotool getwindowgeometry " + std::to_string(*id)), testing::HasSubstr("Geometry: 1180x720"));
  ASSERT_TRUE(demo.wait_err("primer-present")) << demo.err();

  std::optional<brisole_layout::Rect> strip;
  const std::vector<std::uint8_t> cpu = expected_raster(&strip);
  std::uint32_t w = 0, h = 0;
  std::size_t differing = 0;
  // The first present may still be on its way to the screen: look until it is there.
  esperar_que([&] {
    std::optional<std::string> rgb = grab(*id, w, h);
    if (!rgb || w != 1180 || h != 720) return false;
    differing = 0;
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i) {
      for (int c = 0; c < 3; ++c)
        if (static_cast<std::uint8_t>((*rgb)[i * 3 + c]) != cpu[i * 4 + c]) {
          ++differing;
          break;
        }
    }
    return differing == 0;
  });
  EXPECT_EQ(w, 1180u);
  EXPECT_EQ(h, 720u);
  EXPECT_EQ(differing, 0u);

  // A click on the 300 × 40 box at (10, 10) and a drag on the strip below the memo panel.
  const std::string win = std::to_string(*id);
  run("xdotool mousemove --sync --window " + win + " 100 30 click 1");
  EXPECT_TRUE(demo.wait_out("update 0 1 \n")) << demo.out();
  ASSERT_TRUE(strip.has_value());
  const int sx = static_cast<int>(strip->x + 20), sy = static_cast<int>(strip->y + 15);
  run("xdotool mousemove --sync --window " + win + " " + std::to_string(sx) + " " + std::to_string(sy) +
      " mousedown 1 mousemove --sync --window " + win + " " + std::to_string(sx + 40) + " " + std::to_string(sy) +
      " mouseup 1");
  EXPECT_TRUE(demo.wait_out("arrastre fin")) << demo.out();
  EXPECT_THAT(demo.out(), testing::ContainsRegex("update 10 0 arrastre [1-9][0-9]*,0"));
  ASSERT_TRUE(pedir_cierre_x11(*id));
  EXPECT_EQ(demo.wait_exit(), std::optional<int>(0)) << demo.err();
  const std::string err = demo.err();
  std::size_t at = 0;
  for (const char* milestone : {"run:entrada", "resumed:entrada", "resumed:antes-de-Hal", "resumed:Hal-listo",
                                "resumed:renderer-listo", "primer-present"}) {
    SCOPED_TRACE(milestone);
    std::size_t found = err.find(std::string("[brisole-timing] ") + milestone + " epoch_ms=", at);
    ASSERT_NE(found, std::string::npos) << err;
    at = found;
  }
  EXPECT_EQ(err.find("primer-present", at + 40), std::string::npos);  // once
}

// Text selected with the pointer and copied with Control+C is what another program reads from the
// clipboard; text another program put there is what the application pastes.
TEST(Pantalla, CopiedTextReachesOtherProgramsAndTheirsIsPasted) {
  if (!have_display()) GTEST_SKIP() << "DISPLAY is not set: needs an X server (xvfb-run)";
  Demo demo("");
  auto id = demo.find_window();
  ASSERT_TRUE(id.has_value()) << demo.err();
  ASSERT_TRUE(demo.wait_err("primer-present")) << demo.err();
  std::optional<brisole_layout::Rect> texto;
  (void)expected_raster(nullptr, &texto);
  ASSERT_TRUE(texto.has_value());
  const std::string win = std::to_string(*id);
  const int y = static_cast<int>(texto->y + texto->height / 2);
  // A window manager would have given the window focus.
  run("xdotool windowfocus --sync " + win);
  // The selection follows the pointer, and Control+C copies it, only over the tree of a frame. The
  // press starts the selection and drops the tree until the next frame, and so does the
  // application's answer to Control alone: the pointer moves, and C is pressed, once the frame
  // after them is presented.
  const std::size_t presses = demo.handled(kPress);
  run("xdotool mousemove --sync --window " + win + " " + std::to_string(static_cast<int>(texto->x) + 1) + " " +
      std::to_string(y) + " mousedown 1");
  const bool press_drawn = demo.wait_frame_after(kPress, presses + 1);
  run("xdotool mousemove --sync --window " + win + " " + std::to_string(static_cast<int>(texto->x + texto->width) - 1) +
      " " + std::to_string(y) + " mouseup 1");  // never left held for the tests that follow on this server
  ASSERT_TRUE(press_drawn) << demo.err();
  const std::size_t keys = demo.handled(kKey);
  run("xdotool keydown ctrl");
  const bool control_drawn = demo.wait_frame_after(kKey, keys + 1);
  if (control_drawn) run("xdotool key c");
  run("xdotool keyup ctrl");  // never left held for the tests that follow on this server
  ASSERT_TRUE(control_drawn) << demo.err();
  std::string copiado;
  esperar_que([&] { return (copiado = window_testing::clipboard_text()) == "capas · 0"; });
  EXPECT_EQ(copiado, "capas · 0") << demo.err();
  EXPECT_EQ(demo.out().find("tecla c\n"), std::string::npos) << demo.out();  // the copy took the press

  const std::string pid = window_testing::xclip_posee("hola ñ");
  run("xdotool key --window " + win + " ctrl+v");
  EXPECT_TRUE(demo.wait_out("pegado hola ñ")) << demo.out();
  if (!pid.empty()) run("kill " + pid + " 2>/dev/null");
  ASSERT_TRUE(pedir_cierre_x11(*id));
  EXPECT_EQ(demo.wait_exit(), std::optional<int>(0)) << demo.err();
}

// Waits until exactly `n` visible windows of the demo match `pattern`.
bool wait_windows(const Demo& demo, const std::string& pattern, std::size_t n) {
  return esperar_que([&] { return demo.ventanas(pattern).size() == n; }, kPlazo, 100ms);
}

// The name of the topmost top-level window of the application (the X server's stacking order).
std::string topmost_name() {
  std::istringstream in(run("xwininfo -root -children 2>/dev/null"));
  for (std::string line; std::getline(in, line);) {
    const std::size_t open = line.find('"');
    if (open == std::string::npos || line.find("brisole_ui_demo") == std::string::npos) continue;
    return line.substr(open + 1, line.find('"', open + 1) - open - 1);
  }
  return {};
}

// Secondary windows of the test application: Control+1..3 on the primary window opens keys 1..3,
// Control+4..6 closes them, Control+9 closes key 99. Key 2's view is empty; the others hold a click
// box at y 10..50, a draggable box (payload key × 10 + 7) at y 58..98, a drop target at y 106..146
// and a scroll area at y 154..214, from x 10.
TEST(Pantalla, SecondaryWindowsOpenByKeyDrawTakeInputAndClose) {
  if (!have_display()) GTEST_SKIP() << "DISPLAY is not set: needs an X server (xvfb-run)";
  Demo demo("");
  auto id = demo.find_window();
  ASSERT_TRUE(id.has_value()) << demo.err();
  ASSERT_TRUE(demo.wait_err("primer-present")) << demo.err();
  const std::string win = std::to_string(*id);
  // One at a time, so that they open in order.
  for (const char* key : {"1", "2", "3"}) {
    run(std::string("xdotool key --window ") + win + " ctrl+" + key);
    ASSERT_TRUE(wait_windows(demo, std::string("^secundaria ") + key + "$", 1)) << demo.out() << demo.err();
  }
  ASSERT_TRUE(wait_windows(demo, "^secundaria [123]$", 3)) << demo.out() << demo.err();
  EXPECT_EQ(topmost_name(), "secundaria 3");

  // Opening key 1 again opens nothing and brings its window to the front.
  run("xdotool key --window " + win + " ctrl+1");
  std::string top;
  esperar_que([&] { return (top = topmost_name()) == "secundaria 1"; }, kPlazo, 100ms);
  EXPECT_EQ(top, "secundaria 1");
  EXPECT_EQ(demo.ventanas("^secundaria 1$").size(), 1u);
  // Closing a key no window has changes nothing.
  run("xdotool key --window " + win + " ctrl+9");
  EXPECT_TRUE(demo.wait_out("update 12 99 \n")) << demo.out();
  EXPECT_EQ(demo.ventanas("^secundaria [123]$").size(), 3u);

  // The windows open on top of each other; set apart, as a window manager would place them, the
  // pointer crosses from one to the other as it does on a desktop.
  for (const auto& [name, x] : {std::pair{"1", 0}, std::pair{"2", 340}, std::pair{"3", 680}}) {
    const auto ids = demo.ventanas(std::string("^secundaria ") + name + "$");
    ASSERT_EQ(ids.size(), 1u);
    run("xdotool windowmove --sync " + std::to_string(ids[0]) + " " + std::to_string(x) + " 0");
  }
  run("xdotool windowmove --sync " + win + " 0 300");

  // Key 2's empty view: an opaque black frame.
  const auto empty = demo.ventanas("^secundaria 2$");
  ASSERT_EQ(empty.size(), 1u);
  std::uint32_t w = 0, h = 0;
  std::size_t not_black = 0;
  esperar_que([&] {
    auto rgb = grab(empty[0], w, h);
    if (!rgb || w != 320 || h != 240) return false;
    not_black = 0;
    for (unsigned char c : *rgb) not_black += c != 0;
    return not_black == 0;
  });
  EXPECT_EQ(w, 320u);
  EXPECT_EQ(h, 240u);
  EXPECT_EQ(not_black, 0u);

  // A window's input is hit-tested against the view it last drew: the others take input once their
  // first frame (the background inside the padding) is on the screen.
  auto drawn = [](unsigned long window) {
    return esperar_que([&] {
      std::uint32_t ww = 0, wh = 0;
      auto rgb = grab(window, ww, wh);
      return rgb && ww == 320 && wh == 240 && static_cast<unsigned char>((*rgb)[0]) == 0x20 &&
             static_cast<unsigned char>((*rgb)[1]) == 0x30 && static_cast<unsigned char>((*rgb)[2]) == 0x40;
    });
  };

  // Key 1: a click on the press, a drag with its payload dropped before the drag's end, the wheel.
  const auto one = demo.ventanas("^secundaria 1$");
  ASSERT_EQ(one.size(), 1u);
  ASSERT_TRUE(drawn(one[0]));
  const std::string s1 = std::to_string(one[0]);
  // Without a window manager nothing gives a clicked window the keyboard focus, and the window
  // library drops the pointer input of a window without it: give it as a window manager would.
  run("xdotool windowfocus --sync " + s1);
  run("xdotool mousemove --sync --window " + s1 + " 30 20 click 1");
  EXPECT_TRUE(demo.wait_out("sec 1 clic\n")) << demo.out();
  run("xdotool mousemove --sync --window " + s1 + " 20 60 mousedown 1 mousemove --sync --window " + s1 +
      " 25 80 mousemove --sync --window " + s1 + " 30 120 mouseup 1");
  EXPECT_TRUE(demo.wait_out("sec 1 arrastre fin 10,2\n")) << demo.out();
  const std::string out = demo.out();
  EXPECT_THAT(out, testing::ContainsRegex("sec 1 arrastre [0-9]+,[1-9][0-9]*\n"));
  const std::size_t dropped = out.find("sec 1 soltado 17\n");
  ASSERT_NE(dropped, std::string::npos) << out;
  EXPECT_LT(dropped, out.find("sec 1 arrastre fin 10,2\n"));
  run("xdotool mousemove --sync --window " + s1 + " 50 180 click 4");
  EXPECT_TRUE(demo.wait_out("sec 1 rueda ")) << demo.out();

  // Closing key 2 keeps the others, and window 3, now second in the list, still gets its input.
  run("xdotool key --window " + win + " ctrl+5");
  EXPECT_TRUE(wait_windows(demo, "^secundaria [123]$", 2));
  EXPECT_EQ(demo.ventanas("^secundaria 2$").size(), 0u);
  const auto three = demo.ventanas("^secundaria 3$");
  ASSERT_EQ(three.size(), 1u);
  ASSERT_TRUE(drawn(three[0]));
  run("xdotool windowfocus --sync " + std::to_string(three[0]));
  run("xdotool mousemove --sync --window " + std::to_string(three[0]) + " 30 20 click 1");
  EXPECT_TRUE(demo.wait_out("sec 3 clic\n")) << demo.out();
  // The window manager's close on a secondary window closes it alone.
  ASSERT_TRUE(pedir_cierre_x11(three[0]));
  EXPECT_TRUE(wait_windows(demo, "^secundaria [123]$", 1));
  EXPECT_EQ(demo.ventanas("^prueba").size(), 1u);

  ASSERT_TRUE(pedir_cierre_x11(*id));
  EXPECT_EQ(demo.wait_exit(), std::optional<int>(0)) << demo.err();
}

// Where the test application's text field (`--campo`) lies in its first frame.
std::optional<brisole_layout::Rect> campo_rect() {
  prueba::mandos = {};
  prueba::mandos.campo = true;
  PrimerCuadro cuadro;
  prueba::mandos = {};
  for (const auto& n : cuadro.nodes())
    if (n.semantics && n.semantics->role == brisole_compositor::semantics::Role::TextInput) return cuadro.rect(n);
  return std::nullopt;
}

// Pixels of the field as bright as its text colour.
std::size_t bright_in(unsigned long id, const brisole_layout::Rect& r) {
  std::uint32_t w = 0, h = 0;
  auto rgb = grab(id, w, h);
  if (!rgb) return 0;
  std::size_t n = 0;
  for (std::uint32_t y = static_cast<std::uint32_t>(r.y); y < static_cast<std::uint32_t>(r.y + r.height) && y < h; ++y)
    for (std::uint32_t x = static_cast<std::uint32_t>(r.x); x < static_cast<std::uint32_t>(r.x + r.width) && x < w; ++x) {
      const std::size_t at = (std::size_t{y} * w + x) * 3;
      if (static_cast<unsigned char>((*rgb)[at]) > 0xa0 && static_cast<unsigned char>((*rgb)[at + 1]) > 0xa0 &&
          static_cast<unsigned char>((*rgb)[at + 2]) > 0xa0)
        ++n;
    }
  return n;
}

// A text field takes typed text, a selection made by dragging, Control+C into the system clipboard
// (read by another program) and Control+V from it (written by another program), and shows the text.
TEST(Pantalla, ATextFieldTakesTypedTextSelectionCopyAndPaste) {
  if (!have_display()) GTEST_SKIP() << "DISPLAY is not set: needs an X server (xvfb-run)";
  const auto campo = campo_rect();
  ASSERT_TRUE(campo.has_value());
  Demo demo("--campo");
  auto id = demo.find_window();
  ASSERT_TRUE(id.has_value()) << demo.err();
  ASSERT_TRUE(demo.wait_err("primer-present")) << demo.err();
  const std::string win = std::to_string(*id);
  run("xdotool windowfocus --sync " + win);  // as a window manager would on a click
  const int cy = static_cast<int>(campo->y + campo->height / 2);
  const int left = static_cast<int>(campo->x) + 12, right = static_cast<int>(campo->x + campo->width) - 12;
  const std::size_t empty = bright_in(*id, *campo);

  run("xdotool mousemove --sync --window " + win + " " + std::to_string(left + 50) + " " + std::to_string(cy) +
      " click 1");
  ASSERT_TRUE(demo.wait_out("campo: \n")) << demo.out();
  run("xdotool type --delay 40 'hola mundo'");
  ASSERT_TRUE(demo.wait_out("campo: hola mundo\n")) << demo.out();
  std::size_t typed = 0;
  esperar_que([&] { return (typed = bright_in(*id, *campo)) > empty + 60; }, kPlazo, 100ms);
  EXPECT_GT(typed, empty + 60) << "the typed text does not show";

  // Drag across the whole field, then copy: another program reads the text. The field's drag is
  // the runtime's own, which follows the pointer whatever frame is on the screen.
  run("xdotool mousemove --sync --window " + win + " " + std::to_string(left) + " " + std::to_string(cy) +
      " mousedown 1 mousemove --sync --window " + win + " " + std::to_string(right) + " " + std::to_string(cy) +
      " mouseup 1 key ctrl+c");
  std::string copiado;
  esperar_que([&] { return (copiado = window_testing::clipboard_text()) == "hola mundo"; });
  EXPECT_EQ(copiado, "hola mundo");

  // Another program's text is pasted at the caret, placed at the end by a click. The pointer moves
  // for it: `--sync` waits for a motion, and the drag left the pointer at `right`.
  const std::string pid = window_testing::xclip_posee(" ñandú");
  run("xdotool mousemove --sync --window " + win + " " + std::to_string(right - 2) + " " + std::to_string(cy) +
      " click 1 key ctrl+v");
  EXPECT_TRUE(demo.wait_out("campo: hola mundo ñandú\n")) << demo.out();
  if (!pid.empty()) run("kill " + pid + " >/dev/null 2>&1");
  ASSERT_TRUE(pedir_cierre_x11(*id));
  EXPECT_EQ(demo.wait_exit(), std::optional<int>(0)) << demo.err();
}

TEST(Pantalla, ASecondEventLoopEndsTheProcessWithCodeThree) {
  if (!have_display()) GTEST_SKIP() << "DISPLAY is not set: needs an X server (xvfb-run)";
  Demo demo("--segundo-loop", "");
  EXPECT_EQ(demo.wait_exit(), std::optional<int>(3));
  EXPECT_EQ(demo.err(),
            "brisole-ui · no pude crear el event loop (an event loop already exists in this process): no hay "
            "compositor/display accesible. Salgo sin panichear.\n");
}

}  // namespace
