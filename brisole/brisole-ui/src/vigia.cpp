/*
 * Times UI-thread update and view calls and writes a warning when one crosses its threshold. A
 * per-site record keeps the crossing count and the worst time, so after the first warning a site
 * is reported again only when it beats its own worst. Records and the first-view flag are per
 * thread. Thresholds come from the platform layer unless an override is installed.
 */
#include "brisole_ui/vigia.h"

#include <algorithm>
#include <atomic>
#include "brisole_ui/texto.h"

#include "brisole_hal/aviso.h"
#include "brisole_hal/switches.h"

namespace brisole_ui {

// Returns a clock that reads the steady clock on every call.
Reloj reloj_sistema() {
  return [] { return std::chrono::steady_clock::now(); };
}

namespace eventloop::vigia {

namespace {

// Per-site records of this thread; records persist for the thread's life.
thread_local Vigia VIGIA;
// True until the first view of this thread is taken.
thread_local bool PRIMER_VIEW = true;

// Plain atomics: read by the UI thread, written by tests before the loop runs.
std::atomic<bool> sustituidos{false};
// Valid only while `sustituidos` is true.
std::atomic<double> umbral_update_sustituido{0.0};
std::atomic<double> umbral_view_sustituido{0.0};

}  // namespace

// Finds the record for `key` or creates a zeroed one. Lookup builds a `std::string` from the key.
RegistroSitio* Vigia::entrada(std::string_view key) {
  auto it = sitios_.find(std::string(key));
  if (it == sitios_.end()) it = sitios_.emplace(std::string(key), RegistroSitio{}).first;
  return &it->second;
}

// Null for a site that never crossed its threshold.
const RegistroSitio* Vigia::sitio(std::string_view key) const {
  auto it = sitios_.find(std::string(key));
  return it == sitios_.end() ? nullptr : &it->second;
}

// A threshold of zero or less turns warnings off, and times below it are neither counted nor
// stored. With a 50 ms threshold, times of 60, 55 and 80 give a warning, then silence, then "peor
// de 3 veces".
std::optional<std::string> Vigia::registrar(std::string_view key, double ms, double umbral) {
  if (umbral <= 0 || ms < umbral) return std::nullopt;
  RegistroSitio& r = *entrada(key);
  r.veces += 1;
  if (r.veces == 1) {
    r.peor_ms = ms;
    return texto::format(
        "brisole: update bloqueó el hilo de UI {:.0f} ms ({}) — el trabajo pesado va a un worker (ver "
        "COMPUTO-FUERA-DEL-HILO-UI.md)",
        ms, key);
  }
  if (ms <= r.peor_ms) return std::nullopt;
  r.peor_ms = ms;
  return texto::format("brisole: update bloqueó el hilo de UI {:.0f} ms ({}) — peor de {} veces en este sitio", ms,
                     key, r.veces);
}

std::optional<std::string> Vigia::registrar_vista(std::string_view key, double ms, double umbral) {
  if (umbral <= 0 || ms < umbral) return std::nullopt;
  RegistroSitio& r = *entrada(key);
  r.veces += 1;
  // The fps ceiling is 1000 / ms, with the divisor kept above zero; 25 ms gives 40 fps.
  const double fps = 1000.0 / std::max(ms, 1e-9);
  if (r.veces == 1) {
    r.peor_ms = ms;
    return texto::format(
        "brisole: {} tardó {:.1f} ms y corre en CADA cuadro — si la ventana repinta en continuo, eso es un "
        "techo de {:.0f} fps; el trabajo pesado se precomputa en `update` o va a un worker (ver "
        "COMPUTO-FUERA-DEL-HILO-UI.md)",
        key, ms, fps);
  }
  if (ms <= r.peor_ms) return std::nullopt;
  r.peor_ms = ms;
  return texto::format("brisole: {} tardó {:.1f} ms (techo {:.0f} fps) — peor de {} cuadros", key, ms, fps, r.veces);
}

// Keeps what follows the last "brisole-ui/": "x/brisole-ui/src/a.cpp" becomes "src/a.cpp". A path
// without it is returned whole.
std::string_view nombre_corto(std::string_view path) {
  constexpr std::string_view marca = "brisole-ui/";
  std::size_t at = path.rfind(marca);
  if (at == std::string_view::npos) return path;
  return path.substr(at + marca.size());
}

// The acquire load pairs with the release store in `sustituir_umbrales`, so the override values
// stored before the flag are visible here.
double umbral_ms() {
  if (sustituidos.load(std::memory_order_acquire)) return umbral_update_sustituido.load(std::memory_order_relaxed);
  return brisole_hal::vigia::umbral_ms();
}

double umbral_view_ms() {
  if (sustituidos.load(std::memory_order_acquire)) return umbral_view_sustituido.load(std::memory_order_relaxed);
  return brisole_hal::vigia::umbral_view_ms();
}

// An empty argument drops the override. Otherwise both values are stored before the flag is
// raised.
void sustituir_umbrales(std::optional<std::pair<double, double>> update_y_view) {
  if (!update_y_view) {
    sustituidos.store(false, std::memory_order_release);
    return;
  }
  umbral_update_sustituido.store(update_y_view->first, std::memory_order_relaxed);
  umbral_view_sustituido.store(update_y_view->second, std::memory_order_relaxed);
  sustituidos.store(true, std::memory_order_release);
}

// Writes only the text `registrar` chose to produce.
void avisar(std::string_view sitio, double ms, double umbral) {
  std::optional<std::string> texto = VIGIA.registrar(sitio, ms, umbral);
  if (texto) brisole_hal::aviso::escribir(*texto);
}

void avisar_vista(std::string_view nombre, double ms, double umbral) {
  std::optional<std::string> texto = VIGIA.registrar_vista(nombre, ms, umbral);
  if (texto) brisole_hal::aviso::escribir(*texto);
}

// Always writes, with no threshold and no per-site record.
void avisar_vista_primera(std::string_view nombre, double ms) {
  brisole_hal::aviso::escribir(texto::format(
      "brisole: el primer {} tardó {:.1f} ms — incluye cachés frías (fuentes), así que todavía no dice nada sobre "
      "el régimen. Si se repite, se avisa de nuevo",
      nombre, ms));
}

// True once per thread, then false.
bool tomar_primer_view() { return std::exchange(PRIMER_VIEW, false); }

// Same split into seconds and remainder as `micros`, scaled to milliseconds.
double milisegundos(std::chrono::nanoseconds elapsed) {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const auto ns = elapsed - s;
  return (static_cast<double>(s.count()) + static_cast<double>(ns.count()) / 1e9) * 1000.0;
}

}  // namespace eventloop::vigia
}  // namespace brisole_ui
