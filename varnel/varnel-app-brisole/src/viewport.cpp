/*
 * Maps between view coordinates and image pixels. transform_lienzo scales the image by zoom times
 * the fit factor, centres it and shifts it by the pan. The other functions invert that mapping to
 * find the image point under a position, to turn a drag into a pixel selection, to pick a colour,
 * or to work out the pan that keeps the cursor's image point fixed across a zoom. Conversions back
 * to integers saturate, and NaN becomes zero. A single mutex guards two static slots, the last
 * canvas rectangle and the window size, for their setters and getters.
 */
#include "varnel/viewport.h"

#include <cmath>
#include <limits>
#include <mutex>

namespace varnel::viewport {

namespace {

// fit = min(vw / iw, vh / ih), vw / iw when the comparison cannot be decided.
double ajuste(double vw, double vh, double iw, double ih) {
  // Example: an 800×600 view and a 400×400 image give a = 2 and b = 1.5. The smaller one, 1.5,
  // wins, so the whole image fits inside the view.
  const double a = vw / iw;
  const double b = vh / ih;
  if (std::isnan(a) || std::isnan(b)) return a;
  return b < a ? b : a;
}

// Saturating conversion to u32; NaN gives 0.
std::uint32_t a_u32(double v) {
  // One negated test catches zero, negatives and NaN alike, because every comparison with NaN is
  // false.
  if (!(v > 0)) return 0;
  // Values at or above the u32 maximum are clamped first, because casting an out-of-range double
  // to an integer is undefined behaviour.
  if (v >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(v);
}

// Saturating conversion to i64; NaN gives 0.
std::int64_t a_i64(double v) {
  if (std::isnan(v)) return 0;
  // Both bounds are ±2^63 as doubles. Clamping before the cast keeps huge or infinite coordinates
  // away from undefined behaviour.
  if (v <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  if (v >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(v);
}

}  // namespace

std::optional<Transform> transform_lienzo(std::uint32_t iw, std::uint32_t ih, float vw, float vh, float zoom,
                                          float pan_x, float pan_y) {
  // An empty image, or a view size that is zero, negative or NaN, has no transform. A zero or
  // negative zoom still yields one, with escala ≤ 0, which each caller below rejects.
  if (iw == 0 || ih == 0 || !(vw > 0) || !(vh > 0)) return std::nullopt;
  const double escala = double{zoom} * ajuste(vw, vh, iw, ih);
  // Centring: in an 800-wide view, a 400-wide image at escala 1.5 is 600 wide, so its left edge
  // sits at (800 − 600) / 2 = 100, plus pan_x.
  return Transform{escala, (double{vw} - iw * escala) * 0.5 + pan_x, (double{vh} - ih * escala) * 0.5 + pan_y};
}

std::optional<std::pair<double, double>> local_a_imagen(float px, float py, float vw, float vh, std::uint32_t iw,
                                                        std::uint32_t ih, float zoom, float pan_x, float pan_y) {
  const auto t = transform_lienzo(iw, ih, vw, vh, zoom, pan_x, pan_y);
  // A non-positive or NaN scale is rejected here, because dividing by it would produce infinities
  // or NaN.
  if (!t || !(t->escala > 0)) return std::nullopt;
  // The result is a fractional image coordinate. It is not bounds-checked and can lie outside the
  // image.
  return std::pair{(px - t->ox) / t->escala, (py - t->oy) / t->escala};
}

std::pair<float, float> pan_para_zoom_a_cursor(std::uint32_t iw, std::uint32_t ih, const Rect& rect, float cx,
                                               float cy, float zoom_old, float zoom_new,
                                               std::pair<float, float> pan) {
  // With no image or no usable rectangle there is nothing to anchor to, so the current pan is
  // returned unchanged.
  if (iw == 0 || ih == 0 || !(rect.w > 0) || !(rect.h > 0)) return pan;
  const double fit = ajuste(rect.w, rect.h, iw, ih);
  const double s_old = double{zoom_old} * fit;
  // s_old is the divisor below, so it must be positive. zoom_new is not checked, and a zero
  // zoom_new simply collapses the image at the cursor.
  if (!(s_old > 0)) return pan;
  const double s_new = double{zoom_new} * fit;
  // Unlike transform_lienzo, the rectangle's own x and y are added here, so the cursor position
  // cx, cy is taken in the same space as the rectangle's position.
  const double ox = rect.x + (rect.w - iw * s_old) * 0.5 + pan.first;
  const double oy = rect.y + (rect.h - ih * s_old) * 0.5 + pan.second;
  // qx and qy are the image coordinates currently under the cursor.
  const double qx = (cx - ox) / s_old;
  const double qy = (cy - oy) / s_old;
  // This solves for the pan that puts image point q back under the cursor at the new scale.
  // Example: a rectangle at (0,0) sized 800×800 with a 400×400 image gives fit 2. At zoom 1 the
  // origin is 0, so a cursor at x 200 gives qx 100. At zoom 2, nx = 200 − 400 − 0 − (800 − 1600)/2
  // = 200. The new origin is then −400 + 200 = −200, and −200 + 100×4 = 200 is the cursor again.
  const double nx = cx - qx * s_new - rect.x - (rect.w - iw * s_new) * 0.5;
  const double ny = cy - qy * s_new - rect.y - (rect.h - ih * s_new) * 0.5;
  // The pan is stored as float, so the double result is narrowed here.
  return {static_cast<float>(nx), static_cast<float>(ny)};
}

std::optional<model::RectSeleccion> rect_imagen_desde_drag(const model::MarcoArrastre& drag, std::uint32_t iw,
                                                           std::uint32_t ih, float zoom, float pan_x,
                                                           float pan_y) {
  const auto t = transform_lienzo(iw, ih, drag.vw, drag.vh, zoom, pan_x, pan_y);
  if (!t || !(t->escala > 0)) return std::nullopt;
  // u and v are the pointer's current position in image pixels. drag.inicio_x and drag.inicio_y
  // are compared with them, so the drag's start must already be in image pixels.
  const double u = (drag.x - t->ox) / t->escala;
  const double v = (drag.y - t->oy) / t->escala;
  // The start stays put while the moving end rounds outward: up with ceil when moving forward,
  // down with floor when moving back. That way the pixel under the pointer is included. Example: a
  // start of 2 and a current value of 5.3 give [2, 6]; a start of 2 and a current value of 0.4
  // give [0, 2]. Both ends are then clamped to [0, limite], and a_u32 truncates any fractional
  // start.
  auto tramo = [](double inicio, double actual, double limite) {
    double a, b;
    if (actual >= inicio) {
      a = inicio;
      b = std::ceil(actual);
    } else {
      a = std::floor(actual);
      b = inicio;
    }
    a = std::min(std::max(a, 0.0), limite);
    b = std::min(std::max(b, 0.0), limite);
    return std::pair{a_u32(a), a_u32(b)};
  };
  const auto [x0, x1] = tramo(drag.inicio_x, u, iw);
  const auto [y0, y1] = tramo(drag.inicio_y, v, ih);
  // An empty span on either axis yields no selection. That happens when the pointer has not moved,
  // or when the clamp squeezes both ends to 0 or to the image edge.
  if (!(x0 < x1 && y0 < y1)) return std::nullopt;
  return model::RectSeleccion{x0, y0, x1, y1};
}

std::optional<std::array<std::uint8_t, 4>> recoger_color_en(std::span<const std::uint8_t> pixeles,
                                                            std::uint32_t iw, std::uint32_t ih, float px,
                                                            float py, float vw, float vh, float zoom,
                                                            float pan_x, float pan_y) {
  const auto t = transform_lienzo(iw, ih, vw, vh, zoom, pan_x, pan_y);
  if (!t || !(t->escala > 0)) return std::nullopt;
  // floor, unlike truncation, sends −0.5 to −1 instead of 0, so points just left of or above the
  // image fall outside rather than onto the first pixel.
  const std::int64_t ix = a_i64(std::floor((px - t->ox) / t->escala));
  const std::int64_t iy = a_i64(std::floor((py - t->oy) / t->escala));
  if (ix < 0 || iy < 0 || ix >= std::int64_t{iw} || iy >= std::int64_t{ih}) return std::nullopt;
  // Pixels are RGBA, row-major, four bytes each. Example: width 10, ix 3, iy 2 give (3 + 20) × 4 =
  // 92. The arithmetic is 64-bit so iy × iw cannot wrap for large images.
  const std::uint64_t offset = (static_cast<std::uint64_t>(ix) + static_cast<std::uint64_t>(iy) * iw) * 4;
  // A buffer shorter than the image size claims yields nullopt instead of a read past its end.
  if (pixeles.size() < offset + 4) return std::nullopt;
  return std::array<std::uint8_t, 4>{pixeles[offset], pixeles[offset + 1], pixeles[offset + 2],
                                     pixeles[offset + 3]};
}

namespace {
// A function-local static is built on first use, so the mutex exists before any caller locks it,
// whatever the order in which translation units initialize.
std::mutex& cerrojo() {
  static std::mutex m;
  return m;
}
// The slot stays empty until the first lienzo_rect_set, which lets lienzo_rect_get report that no
// rectangle has been recorded yet.
std::optional<Rect>& ranura() {
  static std::optional<Rect> r;
  return r;
}
}  // namespace

void lienzo_rect_set(const Rect& rect) {
  std::lock_guard lock(cerrojo());
  ranura() = rect;
}

std::optional<Rect> lienzo_rect_get() {
  std::lock_guard lock(cerrojo());
  return ranura();
}

namespace {
Tamano& ranura_ventana() {
  // The window size starts at kVentanaInicial and changes only through ventana_set.
  static Tamano t = kVentanaInicial;
  return t;
}
}  // namespace

void ventana_set(Tamano tamano) {
  // Sizes that are infinite, NaN, zero or negative are dropped before locking, so the slot keeps
  // its last accepted size.
  if (!(std::isfinite(tamano.ancho) && std::isfinite(tamano.alto) && tamano.ancho > 0 && tamano.alto > 0)) return;
  // This lock is the same mutex that guards the canvas rectangle, so one lock serialises both
  // slots.
  std::lock_guard lock(cerrojo());
  ranura_ventana() = tamano;
}

Tamano ventana_get() {
  std::lock_guard lock(cerrojo());
  return ranura_ventana();
}

}  // namespace varnel::viewport
