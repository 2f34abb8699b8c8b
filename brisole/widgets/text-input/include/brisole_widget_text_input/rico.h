// Pieces a richer field view can use: the caret's blink rule, one step of an eased caret that
// chases its new position, and a diagnostic log of unstable measured widths.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <tuple>

namespace brisole_widget_text_input::rico {

struct CaretEstilo {
  std::uint64_t retardo_ms = 500;        // idle time before blinking starts
  std::uint64_t medio_periodo_ms = 500;  // each visible and hidden phase (0 counts as 1)
  float tau_lejos = 90.0f;               // chase time constant for long moves
  float distancia_ref = 120.0f;          // px at which the long-move constant applies fully
  float tau_cerca = 30.0f;               // chase time constant for very short moves
  bool parpadeo = true;
  bool persecucion = true;

  bool visible_en(std::uint64_t now_ms, std::uint64_t activity_ms) const;
};

// The position to draw after one step of dt towards the target, and whether the chase goes on.
std::tuple<double, double, bool> perseguir(double target_x, double target_y, double current_x, double current_y,
                                           bool running, float dt, const CaretEstilo& estilo, bool jump);

// Width changes reported so far in this process.
inline std::atomic<std::uint64_t> VECES{0};
inline constexpr const char* kRutaBitacora = "/tmp/brisole-input-jitter.log";

// Appends one line to the log when a measured width (above 1 px) changes by 1 px or more; at most
// 200 lines per process. The file is opened without following a symbolic link and created 0600;
// any failure is ignored.
void avisar_ancho_inestable(float previo, float nuevo);
// The same, writing to `ruta` (for tests).
void avisar_ancho_inestable_en(const std::string& ruta, float previo, float nuevo);

}  // namespace brisole_widget_text_input::rico
