// The editor as a real program under an X server: "varnel some.psd" opens its
// 1180 × 720 window, shows the picture, and exits 0 once the window is closed.
// Skips without DISPLAY.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "window_testing/programa.h"
#include "window_testing/x_cerrar.h"

using window_testing::pedir_cierre_x11;

namespace {

using namespace std::chrono_literals;

bool hay_pantalla() {
  const char* d = std::getenv("DISPLAY");
  return d != nullptr && *d != '\0';
}

std::string correr(const std::string& comando) {
  std::string out;
  if (FILE* pipe = popen(comando.c_str(), "r")) {
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    pclose(pipe);
  }
  return out;
}

// The editor started in the background, in a folder of its own.
struct Editor : window_testing::Programa {
  explicit Editor(const std::string& args)
      : Programa("env LSAN_OPTIONS=print_suppressions=0 BRISOLE_GPU_SOFTWARE=1 BRISOLE_TIMING=1 '" +
                 std::string(VARNEL_EXE) + "' " + args) {}
};

// How many window pixels are within 8 levels of the colour.
std::size_t contar_color(unsigned long id, int r, int g, int b) {
  const std::string ppm = correr("import -window " + std::to_string(id) + " -depth 8 ppm:- 2>/dev/null");
  std::istringstream in(ppm);
  std::string magia;
  std::size_t w = 0, h = 0;
  int maximo = 0;
  in >> magia >> w >> h >> maximo;
  if (magia != "P6") return 0;
  in.get();
  const std::string rgb = ppm.substr(static_cast<std::size_t>(in.tellg()));
  std::size_t n = 0;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    const int pr = static_cast<unsigned char>(rgb[i]), pg = static_cast<unsigned char>(rgb[i + 1]),
              pb = static_cast<unsigned char>(rgb[i + 2]);
    if (std::abs(pr - r) <= 8 && std::abs(pg - g) <= 8 && std::abs(pb - b) <= 8) ++n;
  }
  return n;
}

TEST(Ventana, OpensAPsdShowsItAndExitsZeroWhenClosed) {
  if (!hay_pantalla()) GTEST_SKIP() << "DISPLAY is not set: needs an X server (xvfb-run)";
  Editor editor(std::string("'") + VARNEL_TEST_DATA + "/dos-capas.psd'");
  const std::optional<unsigned long> ventana = editor.ventana(window_testing::kPlazo, "^varnel");
  ASSERT_TRUE(ventana.has_value()) << editor.err();
  const unsigned long id = *ventana;
  EXPECT_EQ(correr("xdotool getwindowname " + std::to_string(id)), "varnel · editor de imágenes por capas\n");
  EXPECT_THAT(correr("xdotool getwindowgeometry " + std::to_string(id)), testing::HasSubstr("Geometry: 1180x720"));
  ASSERT_TRUE(editor.esperar_err("primer-present", window_testing::kPlazo)) << editor.err();
  // The picture's green disc is on screen, scaled up to fit the canvas.
  std::size_t verdes = 0;
  window_testing::esperar_que([&] { return (verdes = contar_color(id, 0, 128, 0)) >= 1000; }, window_testing::kPlazo,
                              100ms);
  EXPECT_GE(verdes, 1000u);
  // Still running until the window is closed.
  EXPECT_EQ(editor.esperar_salida(1s), std::nullopt);
  ASSERT_TRUE(pedir_cierre_x11(id));
  EXPECT_EQ(editor.esperar_salida(window_testing::kPlazo), std::optional<int>(0)) << editor.err();
}

}  // namespace
