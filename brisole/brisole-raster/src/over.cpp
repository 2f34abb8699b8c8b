/*
 * Draws the over-layer: rasterizes a scene on the CPU into a cached RGBA scratch texture sized to
 * a tile-aligned crop of the frame, then composites that texture into the frame's target. componer
 * keeps the scratch across frames while its size holds, and skips the raster when the scene's
 * fingerprint matches the one last drawn. EstadoOver carries the texture, its size, that
 * fingerprint and, for debug output, the last per-section hashes and path coordinates; soltar_gpu
 * drops every GPU object it holds and is called when the device is replaced.
 */
#include "brisole_raster/over.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/numeric.h"
#include "brisole_hal/aviso.h"
#include "brisole_hal/switches.h"
#include "brisole_raster/huella.h"

namespace brisole_raster::over {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::array<std::string_view, 6> kTramos = {"path_tags", "path_data", "draw_tags",
                                                     "draw_data", "transforms", "resources"};

}  // namespace

// An empty box on either side yields the other; two empty boxes give empty.
std::optional<Caja> unir(const std::optional<Caja>& a, const std::optional<Caja>& b) {
  if (!a) return b;
  if (!b) return a;
  // fmin and fmax take the other operand when one is NaN.
  return Caja{std::fmin(a->x0, b->x0), std::fmin(a->y0, b->y0), std::fmax(a->x1, b->x1), std::fmax(a->y1, b->y1)};
}

std::optional<Recorte> recorte(const std::optional<Caja>& caja, std::uint32_t width, std::uint32_t height,
                               bool fullframe) {
  if (fullframe || !caja) return std::nullopt;
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  // Snaps the box outward to a 32-pixel grid and clamps to the frame; e.g. x0=45, x1=70 on a
  // 100-wide frame gives floor(1.41)*32=32 and min(ceil(2.19)*32, 100)=96, a 64-wide crop at 32.
  const float x0 = std::fmax(std::floor(caja->x0 * 0.03125f) * 32.0f, 0.0f);
  const float y0 = std::fmax(std::floor(caja->y0 * 0.03125f) * 32.0f, 0.0f);
  const float x1 = std::fmin(std::ceil(caja->x1 * 0.03125f) * 32.0f, w);
  const float y1 = std::fmin(std::ceil(caja->y1 * 0.03125f) * 32.0f, h);
  // The negated comparisons also reject NaN edges and a box wholly outside the frame; no crop
  // means the whole frame to tamano_scratch and to the composite rect in componer.
  if (!(x1 > x0) || !(y1 > y0)) return std::nullopt;
  return Recorte{x0, y0, x1 - x0, y1 - y0};
}

std::string f32_texto(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The shortest digits that read back to the value, written out without an exponent.
  char buf[64];
  // Scientific with no precision gives the shortest round-trip digits, e.g. 0.0125f → "1.25e-02":
  // digits "125", exponent -2, point -1, so "0." + "0" + "125" = "0.0125".
  auto done = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view text(buf, static_cast<std::size_t>(done.ptr - buf));
  std::string out;
  if (text.front() == '-') {
    out = "-";
    text.remove_prefix(1);
  }
  const std::size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  const int exponent = std::stoi(std::string(text.substr(e + 1)));
  const int point = exponent + 1;  // digits before the decimal point
  if (point <= 0) {
    out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    // Whole numbers pad with zeros, e.g. 3200 → "3.2e+03": digits "32", point 4, giving "3200".
    out += digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

std::string aviso_recorte(const Recorte& r, std::uint32_t width, std::uint32_t height) {
  const float percent = r.width * r.height / (static_cast<float>(width) * static_cast<float>(height)) * 100.0f;
  char share[64];
  std::snprintf(share, sizeof share, "%.1f", static_cast<double>(percent));
  return "[over] recorte " + f32_texto(r.width) + "x" + f32_texto(r.height) + " en (" + f32_texto(r.x0) + "," +
         f32_texto(r.y0) + ") — " + share + "% del frame " + std::to_string(width) + "x" + std::to_string(height);
}

std::array<std::uint32_t, 2> tamano_scratch(const std::optional<Recorte>& r, std::uint32_t width,
                                            std::uint32_t height) {
  const float sw = r ? r->width : static_cast<float>(width);
  const float sh = r ? r->height : static_cast<float>(height);
  // A crop or frame below one pixel still gets a 1×1 scratch.
  return {base::saturate_cast<std::uint32_t>(std::fmax(sw, 1.0f)),
          base::saturate_cast<std::uint32_t>(std::fmax(sh, 1.0f))};
}

std::string tramos_cambiados(const std::array<std::uint64_t, 6>& antes, const std::array<std::uint64_t, 6>& ahora) {
  std::string out;
  for (std::size_t i = 0; i < 6; ++i) {
    if (antes[i] == ahora[i]) continue;
    if (!out.empty()) out += ",";
    out += kTramos[i];
  }
  // "nada" when every section hash equals the previous one.
  return out.empty() ? "nada" : out;
}

std::string coords_cambiadas(const std::vector<float>& antes, const std::vector<float>& ahora) {
  std::string out;
  int n = 0;
  const std::size_t len = std::min(antes.size(), ahora.size());
  // Lists at most six differing indices, and only within the shorter vector, so appended or
  // removed coordinates are not reported.
  for (std::size_t i = 0; i < len && n < 6; ++i) {
    // NaN differs from everything, itself included.
    if (antes[i] == ahora[i]) continue;
    if (n++ > 0) out += " ";
    // '[' as a char: with a string GCC 12 at -O2 wrongly sees operator+ copy up to PTRDIFF_MAX bytes (-Wrestrict).
    out += '[' + std::to_string(i) + "] " + f32_texto(antes[i]) + "→" + f32_texto(ahora[i]);
  }
  return out;
}

void EstadoOver::soltar_gpu() {
  over_scratch.reset();
  over_scratch_size = {0, 0};
  last_over_fingerprint.reset();
}

Interruptores interruptores() {
  return {brisole_hal::handle_redraw::over_nocache(), brisole_hal::handle_redraw::over_debug()};
}

ResultadoOver componer(EstadoOver& estado, const scene::Scene& escena, const std::optional<Recorte>& r,
                       std::uint32_t width, std::uint32_t height, const brisole_hal::Hal& hal, Renderer& renderer,
                       brisole_hal::OverlayCompositor& compositor, gpu::CommandEncoder& encoder,
                       const gpu::Texture& target, const Interruptores& sw) {
  ResultadoOver out;
  const auto tex_start = Clock::now();
  const auto [w, h] = tamano_scratch(r, width, height);
  std::optional<std::uint64_t> fp;
  // With nocache fp stays empty, so acierto is never set and every frame is redrawn.
  if (!sw.nocache) fp = huella::huella_escena(escena);

  bool reusa = false;
  // Reuse needs only a matching size; a hit also needs both fingerprints present and equal.
  if (estado.over_scratch && estado.over_scratch_size == std::array<std::uint32_t, 2>{w, h}) {
    reusa = true;
    out.acierto = fp && estado.last_over_fingerprint && *fp == *estado.last_over_fingerprint;
  } else {
    // A new size drops the old texture and fingerprint first, so an old fingerprint cannot claim a
    // hit on the fresh, unpainted texture.
    estado.soltar_gpu();
    using U = gpu::TextureUsage;
    // Copy-destination on top of the drawing usages: the raster arrives by a queue write.
    auto texture = hal.device.create_texture({std::string(kScratchLabel), w, h, gpu::Format::Rgba8Unorm,
                                              U::Sampled | U::Storage | U::RenderAttachment | U::CopyDst});
    if (!texture) {
      brisole_hal::reportar_error_no_capturado(texture.error());
      // The state now holds no scratch and out keeps its defaults; the next call tries to create
      // the texture again.
      return out;
    }
    estado.over_scratch = Scratch{std::move(*texture), w, h};
    estado.over_scratch_size = {w, h};
  }

  if (sw.debug) {
    std::array<std::uint64_t, 6> tramos{};
    const auto por_tramo = huella::huella_por_tramo(escena);
    // Compared with the hashes and coordinates of the previous debug call, since they are only
    // updated while debug is on.
    for (std::size_t i = 0; i < 6; ++i) tramos[i] = por_tramo[i].second;
    const std::string cambio = tramos_cambiados(estado.tramos, tramos);
    estado.tramos = tramos;
    std::vector<float> coords = huella::coords_de_paths(escena);
    const std::string diferencias = coords_cambiadas(estado.coords, coords);
    estado.coords = std::move(coords);
    brisole_hal::aviso::escribir(std::string("[over] ") + (out.acierto ? "ACIERTO" : "falla  ") + " scratch " +
                                 std::to_string(w) + "x" + std::to_string(h) + " reusa=" + (reusa ? "true" : "false") +
                                 " cambió: " + cambio + " | " + diferencias);
  }

  const auto raster_start = Clock::now();
  out.over_tex = raster_start - tex_start;
  const Scratch& scratch = *estado.over_scratch;
  if (!out.acierto) {
    // Drawn over a fully transparent base, w×h from the texture's corner.
    auto drawn = renderer.render_to_view(hal, escena, scratch.texture, w, h, scene::Color{0, 0, 0, 0});
    if (drawn) {
      estado.last_over_fingerprint = fp;
    } else {
      brisole_hal::aviso::escribir("render over-layer error: " + drawn.error().display());
      // Forgetting the fingerprint forces a redraw next frame rather than a hit on a texture of
      // unknown content.
      estado.last_over_fingerprint.reset();
    }
  }
  out.over_raster = Clock::now() - raster_start;

  const brisole_hal::RectF rect = r ? brisole_hal::RectF{r->x0, r->y0, r->width, r->height}
                                    : brisole_hal::RectF{0, 0, static_cast<float>(width), static_cast<float>(height)};
  // Runs on a hit and after a failed raster too, using whatever the scratch holds.
  out.grabado = compositor.composite_rect(hal.device, hal.queue, encoder, target, scratch.texture, rect, width, height);
  return out;
}

}  // namespace brisole_raster::over
