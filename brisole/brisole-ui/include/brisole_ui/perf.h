// The performance report: with BRISOLE_PERF set, every fully built frame is measured into one
// `FrameSample`, and each window of N samples is summarised in one line on standard error. Also
// the counters the frame pipeline and the event handlers fill for it, the boundary-hint printer,
// and the counts of the optional counting allocator.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "window/event.h"

namespace brisole_compositor::sugerencia {
struct SugerenciaBoundary;
}

namespace brisole_ui::eventloop::perf {

struct FrameSample {
  double view_us = 0, mount_us = 0, layout_us = 0, paint_us = 0, raster_us = 0, gpu_us = 0;
  double over_paint_us = 0, over_tex_us = 0, over_raster_us = 0;
  double submit_us = 0;
  double present_us = 0, acquire_us = 0;
  double entre_us = 0;
  double eventos_us = 0;
  double total_us = 0;
  std::uint64_t nodos = 0;
  std::uint64_t boundary_hits = 0, boundary_miss = 0;
  std::array<std::uint64_t, 5> alloc_n{};
  std::array<std::uint64_t, 5> alloc_bytes{};
  std::uint8_t over_cache_hit = 0, salteado = 0, layout_reuso = 0, mount_reciclo = 0, layout_reciclo = 0;
};

// Frames shown through the fast re-present path, frames skipped while occluded.
extern std::atomic<std::uint64_t> RETENIDOS;
extern std::atomic<std::uint64_t> OCLUIDOS;

// The counting allocator's process-wide counters (0 while it is not installed).
namespace alloc {
extern std::atomic<std::uint64_t> ASIGNACIONES;
extern std::atomic<std::uint64_t> LIBERACIONES;
extern std::atomic<std::uint64_t> BYTES;
bool instalado();
}  // namespace alloc

struct AllocSnapshot {
  std::uint64_t n = 0, bytes = 0;
};
AllocSnapshot snapshot();

std::optional<std::uint64_t> interval();
std::optional<std::uint64_t> boundary_hint();

void set_censo(std::size_t total, std::size_t rare);
void set_tam_view(std::size_t bytes);
// Whether the census is still to be taken (true once per process).
bool tomar_censo();

// Per-thread accumulator of event-handling microseconds and the end of the previous frame.
double& otros();
std::optional<window::Instant>& fin_previo();

// Adds the scope's duration to `otros()` when the report is on.
class CronometroOtros {
 public:
  explicit CronometroOtros(window::Instant start, bool on) : start_(start), on_(on) {}
  void terminar(window::Instant end);

 private:
  window::Instant start_;
  bool on_;
};

// Records one sample, reporting every `every` samples (the report's switch by default).
void submit(const FrameSample& sample);
void submit_con(const FrameSample& sample, std::optional<std::uint64_t> every);

// What the report prints; the counters' previous values are exchanged as a real report does.
struct Contexto {
  std::pair<std::size_t, std::size_t> censo{0, 0};
  std::size_t tam_view = 0;
  std::uint64_t retenidos = 0, tapados = 0;  // since the previous report
  bool alloc_instalado = false;
};
std::string linea_reporte(std::span<const FrameSample> samples, const Contexto& contexto);
// Builds the context from the process-wide counters and writes the line; none for no samples.
void report(std::span<const FrameSample> samples);

// Prints the suggestions on standard output every `every`-th call (the switch by default).
void reportar_boundaries(std::span<const brisole_compositor::sugerencia::SugerenciaBoundary> suggestions);
// The printed text of one call, or none (not this call's turn, or nothing to say).
std::optional<std::string> reportar_boundaries_con(
    std::span<const brisole_compositor::sugerencia::SugerenciaBoundary> suggestions, std::optional<std::uint64_t> every);

// One frame's instants, from which the sample is filled.
struct Medicion {
  std::optional<window::Instant> t0, t_view, t_mount, t_layout, t_anim, t_paint, t_raster, t_over, t_over_painted,
      t_submit, t_present;
  AllocSnapshot a_view, a_mount, a_layout, a_anim, a_paint, a_end;
  double entre_us = 0, acquire_us = 0;
  FrameSample sample;
};

// (later − earlier) in microseconds; 0 when either is missing.
double micros(const std::optional<window::Instant>& earlier, const std::optional<window::Instant>& later);
double micros(std::chrono::nanoseconds duration);

}  // namespace brisole_ui::eventloop::perf
