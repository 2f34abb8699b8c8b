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

std::string leer(const std::string& ruta) {
  std::ifstream in(ruta, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The editor started in the background; its standard error and exit code land in files.
struct Editor {
  std::string dir, err, rc;
  explicit Editor(const std::string& args) {
    char plantilla[] = "/tmp/varnel-ventana-XXXXXX";
    dir = mkdtemp(plantilla);
    err = dir + "/err";
    rc = dir + "/rc";
    correr("(cd '" + dir + "' && env LSAN_OPTIONS=print_suppressions=0 BRISOLE_GPU_SOFTWARE=1 BRISOLE_TIMING=1 '" +
           std::string(VARNEL_EXE) + "' " + args + " 2>'" + err + "'; echo $? >'" + rc + ".tmp'; mv '" + rc +
           ".tmp' '" + rc + "') >/dev/null 2>&1 &");
  }
  ~Editor() { correr("rm -rf '" + dir + "'"); }
  std::optional<int> esperar_salida(std::chrono::seconds limite) const {
    const auto fin = std::chrono::steady_clock::now() + limite;
    while (std::chrono::steady_clock::now() < fin) {
      const std::string r = leer(rc);
      if (!r.empty()) return std::atoi(r.c_str());
      std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
  }
  bool esperar_err(const std::string& texto, std::chrono::seconds limite) const {
    const auto fin = std::chrono::steady_clock::now() + limite;
    while (std::chrono::steady_clock::now() < fin) {
      if (leer(err).find(texto) != std::string::npos) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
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
  const std::string id_texto =
      correr("timeout 30 xdotool search --sync --onlyvisible --name '^varnel' 2>/dev/null | head -1");
  ASSERT_FALSE(id_texto.empty()) << leer(editor.err);
  const unsigned long id = std::strtoul(id_texto.c_str(), nullptr, 10);
  EXPECT_EQ(correr("xdotool getwindowname " + std::to_string(id)), "varnel · editor de imágenes por capas\n");
  EXPECT_THAT(correr("xdotool getwindowgeometry " + std::to_string(id)), testing::HasSubstr("Geometry: 1180x720"));
  ASSERT_TRUE(editor.esperar_err("primer-present", 30s)) << leer(editor.err);
  // The picture's green disc is on screen, scaled up to fit the canvas.
  std::size_t verdes = 0;
  for (int intento = 0; intento < 30 && verdes < 1000; ++intento) {
    verdes = contar_color(id, 0, 128, 0);
    if (verdes < 1000) std::this_thread::sleep_for(100ms);
  }
  EXPECT_GE(verdes, 1000u);
  // Still running until the window is closed.
  EXPECT_EQ(editor.esperar_salida(1s), std::nullopt);
  ASSERT_TRUE(pedir_cierre_x11(id));
  EXPECT_EQ(editor.esperar_salida(30s), std::optional<int>(0)) << leer(editor.err);
}

}  // namespace
