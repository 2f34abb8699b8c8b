// A program a screen test starts in the background: what it writes and how it ends land in files of
// a folder of its own, its windows are found by its process id (never by a title another test's
// window may share), and it is killed when the test is done with it, so that no window of it stays
// on an X server other tests use.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "window_testing/screen.h"

namespace window_testing {

class Programa {
 public:
  // `orden` is a shell command line (environment assignments, the program, its arguments); it runs
  // in the program's own folder.
  explicit Programa(const std::string& orden) {
    char plantilla[] = "/tmp/window-testing-XXXXXX";
    dir_ = mkdtemp(plantilla);
    std::ofstream(dir_ + "/orden.sh") << "echo $$ >'" << dir_ << "/pid'\nexec " << orden << "\n";
    run("(cd '" + dir_ + "' && sh ./orden.sh >'" + dir_ + "/out' 2>'" + dir_ + "/err'; echo $? >'" + dir_ +
        "/rc.tmp'; mv '" + dir_ + "/rc.tmp' '" + dir_ + "/rc') >/dev/null 2>&1 &");
  }
  Programa(const Programa&) = delete;
  Programa& operator=(const Programa&) = delete;
  ~Programa() {
    if (!leer("rc").empty()) {
      run("rm -rf '" + dir_ + "'");
      return;
    }
    if (const std::string p = pid(); !p.empty()) run("kill -9 " + p + " 2>/dev/null");
    (void)esperar_salida(std::chrono::seconds(10));
    run("rm -rf '" + dir_ + "'");
  }

  const std::string& dir() const { return dir_; }
  std::string out() const { return leer("out"); }
  std::string err() const { return leer("err"); }

  // The exit code, once the program has ended within `limite`.
  std::optional<int> esperar_salida(std::chrono::seconds limite) const {
    std::string rc;
    if (!esperar_que([&] { return !(rc = leer("rc")).empty(); }, limite)) return std::nullopt;
    return std::atoi(rc.c_str());
  }
  bool esperar_out(const std::string& texto, std::chrono::seconds limite) const { return esperar("out", texto, limite); }
  bool esperar_err(const std::string& texto, std::chrono::seconds limite) const { return esperar("err", texto, limite); }

  // The program's process id as text; empty before it has started or after its folder is gone.
  std::string pid() const {
    std::string p = leer("pid");
    while (!p.empty() && (p.back() == '\n' || p.back() == ' ')) p.pop_back();
    return p;
  }

  // The program's visible windows whose name matches the regular expression `nombre`.
  std::vector<unsigned long> ventanas(const std::string& nombre = ".") const {
    std::vector<unsigned long> ids;
    const std::string p = pid();
    if (p.empty()) return ids;
    std::istringstream in(run("xdotool search --all --onlyvisible --pid " + p + " --name '" + nombre + "' 2>/dev/null"));
    for (unsigned long id = 0; in >> id;) ids.push_back(id);
    return ids;
  }
  // Its first visible window, waited for up to `limite`.
  std::optional<unsigned long> ventana(std::chrono::seconds limite, const std::string& nombre = ".") const {
    std::optional<unsigned long> id;
    esperar_que(
        [&] {
          if (auto ids = ventanas(nombre); !ids.empty()) id = ids.front();
          return id.has_value() || !leer("rc").empty();
        },
        limite, std::chrono::milliseconds(100));
    return id;
  }

 private:
  std::string leer(const std::string& nombre) const {
    std::ifstream in(dir_ + "/" + nombre, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool esperar(const std::string& archivo, const std::string& texto, std::chrono::seconds limite) const {
    return esperar_que([&] { return leer(archivo).find(texto) != std::string::npos; }, limite);
  }

  std::string dir_;
};

}  // namespace window_testing
