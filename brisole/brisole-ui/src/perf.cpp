/*
 * Collects per-frame timing samples on the UI thread and, every `interval()` samples, writes one
 * summary line through `aviso`. The line holds the mean and p95 per phase, an estimated frame
 * rate, reuse counts, boundary hit deltas and an optional allocation breakdown. The process-wide
 * counters `RETENIDOS` and `OCLUIDOS` only grow; `report` turns them into deltas since the
 * previous report by swapping in the current values. The census and View size, when set
 * beforehand, are read at report time. Boundary suggestions use their own frame counter and
 * interval and go to stdout.
 */
#include "brisole_ui/perf.h"

#include <algorithm>
#include <cstdio>
#include "brisole_ui/texto.h"
#include <mutex>

#include "brisole_compositor/sugerencia.h"
#include "brisole_hal/aviso.h"
#include "brisole_hal/switches.h"

namespace brisole_ui::eventloop::perf {

// Cumulative counts; each report shows only the increase since the previous report.
std::atomic<std::uint64_t> RETENIDOS{0};
std::atomic<std::uint64_t> OCLUIDOS{0};

namespace alloc {
// Read together by `snapshot`; `report` treats a zero allocation count as counting being off.
std::atomic<std::uint64_t> ASIGNACIONES{0};
std::atomic<std::uint64_t> LIBERACIONES{0};
std::atomic<std::uint64_t> BYTES{0};
}  // namespace alloc

namespace {

// Census totals and the View size, set by callers and read when a report is written.
std::atomic<std::size_t> censo_total{0}, censo_rare{0};
std::atomic<bool> censo_hecho{false};
std::atomic<std::size_t> tam_view{0};
// Counter values seen by the previous report, used to compute deltas.
std::atomic<std::uint64_t> previo_retenidos{0}, previo_ocluidos{0};

// Per-thread cells of the UI thread. Plain values: nothing here has a destructor to run.
thread_local double OTROS = 0.0;
// End of the previous frame; empty until one is recorded.
thread_local std::optional<window::Instant> FIN_PREVIO;
// Frames counted since the last boundary-hint report.
thread_local std::uint64_t CUADROS_HINT = 0;

// The window's samples. Only the UI thread submits; a vector needs a destructor, so it lives in a
// process-wide cell that is never destroyed.
std::vector<FrameSample>& buf() {
  static auto* samples = new std::vector<FrameSample>();
  return *samples;
}

// Mean and 95th percentile of one field over a window.
struct Stat {
  double mean = 0, p95 = 0;
};

// Sorts a copy of the field values. The p95 index is min(n-1, floor(0.95·n)): n = 10 gives 9, n =
// 20 gives 19, and n = 100 gives 95. Callers pass a non-empty span; `report` returns early on
// empty.
template <class F>
Stat stat(std::span<const FrameSample> s, F field) {
  std::vector<double> values;
  values.reserve(s.size());
  double sum = 0;
  for (const FrameSample& x : s) {
    values.push_back(field(x));
    sum += values.back();
  }
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const std::size_t index = std::min(n - 1, static_cast<std::size_t>(0.95 * static_cast<double>(n)));
  return {sum / static_cast<double>(n), values[index]};
}

}  // namespace

#ifndef BRISOLE_CONTADOR_ALLOC
// Without the build flag, allocation counting is reported as not installed.
bool alloc::instalado() { return false; }
#endif

AllocSnapshot snapshot() {
  return {alloc::ASIGNACIONES.load(std::memory_order_relaxed), alloc::BYTES.load(std::memory_order_relaxed)};
}

// Either value being empty turns off the matching report.
std::optional<std::uint64_t> interval() { return brisole_hal::perf::interval(); }
std::optional<std::uint64_t> boundary_hint() { return brisole_hal::perf::boundary_hint(); }

void set_censo(std::size_t total, std::size_t rare) {
  censo_total.store(total);
  censo_rare.store(rare);
}
void set_tam_view(std::size_t bytes) { tam_view.store(bytes); }
// True only for the first caller; every later call gets false.
bool tomar_censo() { return !censo_hecho.exchange(true); }

double& otros() { return OTROS; }
std::optional<window::Instant>& fin_previo() { return FIN_PREVIO; }

void CronometroOtros::terminar(window::Instant end) {
  // Adds the elapsed microseconds to the thread's running total only when the timer is on.
  if (on_) OTROS += std::chrono::duration<double, std::micro>(end - start_).count();
}

// Zero when either instant is missing.
double micros(const std::optional<window::Instant>& earlier, const std::optional<window::Instant>& later) {
  if (!earlier || !later) return 0.0;
  return micros(std::chrono::duration_cast<std::chrono::nanoseconds>(*later - *earlier));
}

// Splits the duration into whole seconds and remainder before converting, so large durations keep
// their nanoseconds; 1.5 s gives (1 + 0.5) · 1e6 = 1 500 000 µs.
double micros(std::chrono::nanoseconds d) {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(d);
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d - s);
  return (static_cast<double>(s.count()) + static_cast<double>(ns.count()) / 1e9) * 1e6;
}

void submit(const FrameSample& sample) { submit_con(sample, interval()); }

// With no interval the sample is dropped and nothing accumulates. Otherwise, once the buffer
// reaches `every` samples (e.g. 60), one report is written and the window starts empty.
void submit_con(const FrameSample& sample, std::optional<std::uint64_t> every) {
  if (!every) return;
  std::vector<FrameSample>& samples = buf();
  samples.push_back(sample);
  if (samples.size() >= *every) {
    report(samples);
    samples.clear();
  }
}

std::string linea_reporte(std::span<const FrameSample> s, const Contexto& c) {
  const std::size_t n = s.size();
  std::uint64_t nodes = 0;
  // Node count is the largest seen in the window, not a mean.
  for (const FrameSample& x : s) nodes = std::max(nodes, x.nodos);
  const Stat total = stat(s, [](const FrameSample& x) { return x.total_us; });
  const Stat view = stat(s, [](const FrameSample& x) { return x.view_us; });
  const Stat mount = stat(s, [](const FrameSample& x) { return x.mount_us; });
  const Stat layout = stat(s, [](const FrameSample& x) { return x.layout_us; });
  const Stat paint = stat(s, [](const FrameSample& x) { return x.paint_us; });
  const Stat raster = stat(s, [](const FrameSample& x) { return x.raster_us; });
  const Stat gpu = stat(s, [](const FrameSample& x) { return x.gpu_us; });
  const Stat present = stat(s, [](const FrameSample& x) { return x.present_us; });
  const Stat acquire = stat(s, [](const FrameSample& x) { return x.acquire_us; });
  const Stat entre = stat(s, [](const FrameSample& x) { return x.entre_us; });
  const double eventos = stat(s, [](const FrameSample& x) { return x.eventos_us; }).mean;
  const double over_paint = stat(s, [](const FrameSample& x) { return x.over_paint_us; }).mean;
  const double over_tex = stat(s, [](const FrameSample& x) { return x.over_tex_us; }).mean;
  const double over_raster = stat(s, [](const FrameSample& x) { return x.over_raster_us; }).mean;
  const double submit_mean = stat(s, [](const FrameSample& x) { return x.submit_us; }).mean;

  // Idle time is the gap between frames not spent in events, clamped at zero.
  const double ocio = std::max(entre.mean - eventos, 0.0);
  // Wall time per frame is gap + acquire + work. For example, 10 000 + 1 000 + 5 667 µs gives 16
  // 667 µs, or 60.0 fps; a zero sum reports 0 fps.
  const double pared = entre.mean + acquire.mean + total.mean;
  const double fps = pared > 0 ? 1000000.0 / pared : 0.0;

  // Number of samples in which the given flag is set.
  auto count = [&](auto field) {
    std::size_t k = 0;
    for (const FrameSample& x : s) k += field(x) ? 1 : 0;
    return k;
  };
  const std::size_t layout_reuso = count([](const FrameSample& x) { return x.layout_reuso; });
  const std::size_t mount_reciclo = count([](const FrameSample& x) { return x.mount_reciclo; });
  const std::size_t layout_reciclo = count([](const FrameSample& x) { return x.layout_reciclo; });
  const std::size_t over_hits = count([](const FrameSample& x) { return x.over_cache_hit; });
  const std::size_t salteados = count([](const FrameSample& x) { return x.salteado; });

  std::string rare;
  // The rare percentage appears only with a non-zero census total, so it never divides by zero.
  if (c.censo.first != 0) {
    rare = texto::format(" rare={}/{}({:.0f}%)", c.censo.second, c.censo.first,
                       static_cast<double>(c.censo.second) * 100.0 / static_cast<double>(c.censo.first));
  }
  std::string skipped;
  // The skipped section appears only when something was skipped, retained or covered.
  if (salteados > 0 || c.retenidos > 0 || c.tapados > 0)
    skipped = texto::format(" | salteados {}/{} retenidos {} tapados {}", salteados, n, c.retenidos, c.tapados);
  std::string boundary;
  {
    // Delta of a cumulative counter between the first and last sample. If the counter is lower at
    // the end, the min makes the result 0 instead of wrapping.
    const std::uint64_t hits = s.back().boundary_hits - std::min(s.back().boundary_hits, s.front().boundary_hits);
    const std::uint64_t miss = s.back().boundary_miss - std::min(s.back().boundary_miss, s.front().boundary_miss);
    if (hits + miss != 0) boundary = texto::format(" | boundary {} hits / {} miss", hits, miss);
  }
  std::string over;
  // The over-layer section appears only when some of its mean times are positive.
  if (over_paint + over_tex + over_raster + submit_mean > 0) {
    over = texto::format(" | over-paint {:.0f} over-tex {:.0f} over-raster {:.0f} over-cache {}/{} submit {:.0f}",
                       over_paint, over_tex, over_raster, over_hits, n, submit_mean);
  }
  std::string alloc_text;
  if (!c.alloc_instalado) {
    alloc_text = " | alloc n/a (configurar con -DBRISOLE_CONTADOR_ALLOC=ON para contarlas)";
  } else {
    // Slot 0 is the whole frame and slots 1–4 are view, mount, layout and paint. "resto" is what
    // those four leave, clamped at zero.
    const Stat all = stat(s, [](const FrameSample& x) { return static_cast<double>(x.alloc_n[0]); });
    auto mean_n = [&](std::size_t k) {
      return stat(s, [k](const FrameSample& x) { return static_cast<double>(x.alloc_n[k]); }).mean;
    };
    auto mean_kb = [&](std::size_t k) {
      return stat(s, [k](const FrameSample& x) { return static_cast<double>(x.alloc_bytes[k]); }).mean / 1024.0;
    };
    const double resto_n = std::max(all.mean - mean_n(1) - mean_n(2) - mean_n(3) - mean_n(4), 0.0);
    const double resto_kb = std::max(mean_kb(0) - mean_kb(1) - mean_kb(2) - mean_kb(3) - mean_kb(4), 0.0);
    alloc_text = texto::format(
        " | alloc {:.0f}/{:.0f} ({:.0f} KB) [view {:.0f}·{:.0f}K mount {:.0f}·{:.0f}K layout {:.0f}·{:.0f}K paint "
        "{:.0f}·{:.0f}K resto {:.0f}·{:.0f}K]",
        all.mean, all.p95, mean_kb(0), mean_n(1), mean_kb(1), mean_n(2), mean_kb(2), mean_n(3), mean_kb(3), mean_n(4),
        mean_kb(4), resto_n, resto_kb);
  }

  // Each phase prints as mean/p95 in µs, and flag counts print as k/n over the window.
  return texto::format(
      "[brisole-perf] n={} nodes={} View={}B{} | total {:.0f}/{:.0f} | view {:.0f}/{:.0f} mount {:.0f}/{:.0f} layout "
      "{:.0f}/{:.0f} paint {:.0f}/{:.0f} raster {:.0f}/{:.0f} gpu {:.0f}/{:.0f} present {:.0f}/{:.0f} µs (media/p95) "
      "| pared {:.0f} = entre {:.0f}/{:.0f} (eventos {:.0f} + ocio {:.0f}) + acquire {:.0f}/{:.0f} + total {:.0f} ⇒ "
      "{:.1f} fps | layout-reuso {}/{} mount-reciclo {}/{} layout-reciclo {}/{}{}{}{}{}",
      n, nodes, c.tam_view, rare, total.mean, total.p95, view.mean, view.p95, mount.mean, mount.p95, layout.mean,
      layout.p95, paint.mean, paint.p95, raster.mean, raster.p95, gpu.mean, gpu.p95, present.mean, present.p95, pared,
      entre.mean, entre.p95, eventos, ocio, acquire.mean, acquire.p95, total.mean, fps, layout_reuso, n, mount_reciclo,
      n, layout_reciclo, n, skipped, boundary, over, alloc_text);
}

// An empty window writes nothing and leaves the previous counter values untouched.
void report(std::span<const FrameSample> samples) {
  if (samples.empty()) return;
  Contexto c;
  c.censo = {censo_total.load(), censo_rare.load()};
  c.tam_view = tam_view.load();
  const std::uint64_t retenidos = RETENIDOS.load();
  const std::uint64_t ocluidos = OCLUIDOS.load();
  // `exchange` stores the current total and returns the one from the last report; a counter that
  // went down yields 0.
  const std::uint64_t prev_r = previo_retenidos.exchange(retenidos);
  const std::uint64_t prev_o = previo_ocluidos.exchange(ocluidos);
  c.retenidos = retenidos > prev_r ? retenidos - prev_r : 0;
  c.tapados = ocluidos > prev_o ? ocluidos - prev_o : 0;
  // Allocations count as measured only when the counter is built in and has recorded at least one.
  c.alloc_instalado = alloc::instalado() && alloc::ASIGNACIONES.load() != 0;
  brisole_hal::aviso::escribir(linea_reporte(samples, c));
}

// Counts calls and reports only on the call where the count reaches `every`, then restarts. With
// every = 3, calls 1 and 2 return nothing and call 3 reports; every of 0 or 1 reports on each
// call. An empty suggestion list still resets the count but produces no text.
std::optional<std::string> reportar_boundaries_con(
    std::span<const brisole_compositor::sugerencia::SugerenciaBoundary> suggestions,
    std::optional<std::uint64_t> every) {
  if (!every) return std::nullopt;
  const std::uint64_t c = CUADROS_HINT + 1;
  if (c < *every) {
    CUADROS_HINT = c;
    return std::nullopt;
  }
  CUADROS_HINT = 0;
  if (suggestions.empty()) return std::nullopt;
  std::size_t nodes = 0;
  // Total nodes across all suggested subtrees.
  for (const auto& s : suggestions) nodes += s.count;
  std::string text = texto::format(
      "[brisole] {} subárbol(es) quieto(s), {} nodos que se repintan de gusto — poneles .repaint_boundary(clave):\n",
      suggestions.size(), nodes);
  for (const auto& s : suggestions) text += brisole_compositor::sugerencia::describir(s) + "\n";
  return text;
}

// Printed to stdout and flushed at once, outside the `aviso` channel used by `report`.
void reportar_boundaries(std::span<const brisole_compositor::sugerencia::SugerenciaBoundary> suggestions) {
  if (auto text = reportar_boundaries_con(suggestions, boundary_hint())) {
    std::fwrite(text->data(), 1, text->size(), stdout);
    std::fflush(stdout);
  }
}

}  // namespace brisole_ui::eventloop::perf
