// Where the picture sits in the canvas view: the one placement the canvas
// painter, the pointer arms, the eyedropper, the marquee and the wheel zoom
// share. At zoom 1 and no pan the image fits the view, centred.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "varnel/model.h"

namespace varnel::viewport {

// x, y, w, h in window coordinates.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};

struct Transform {
  double escala = 0;  // screen pixels per image pixel
  double ox = 0, oy = 0;  // view-local position of the image's top-left corner
  bool operator==(const Transform&) const = default;
};

// The image point under the view-local point, unfloored; none for a degenerate size or scale.
std::optional<std::pair<double, double>> local_a_imagen(float px, float py, float vw, float vh, std::uint32_t iw,
                                                        std::uint32_t ih, float zoom, float pan_x, float pan_y);
// The placement itself; a non-positive zoom is not refused here.
std::optional<Transform> transform_lienzo(std::uint32_t iw, std::uint32_t ih, float vw, float vh, float zoom,
                                          float pan_x, float pan_y);
// The pan that keeps the image point under the window point (cx, cy) fixed when the zoom changes.
std::pair<float, float> pan_para_zoom_a_cursor(std::uint32_t iw, std::uint32_t ih, const Rect& rect, float cx,
                                               float cy, float zoom_old, float zoom_new,
                                               std::pair<float, float> pan);
// The image rectangle (x0, y0, x1, y1; right and bottom exclusive) a marquee drag selects.
std::optional<model::RectSeleccion> rect_imagen_desde_drag(const model::MarcoArrastre& drag, std::uint32_t iw,
                                                           std::uint32_t ih, float zoom, float pan_x,
                                                           float pan_y);
// The RGBA of the composite pixel under the view-local point.
std::optional<std::array<std::uint8_t, 4>> recoger_color_en(std::span<const std::uint8_t> pixeles,
                                                            std::uint32_t iw, std::uint32_t ih, float px,
                                                            float py, float vw, float vh, float zoom,
                                                            float pan_x, float pan_y);

// The process-wide record of where the canvas was last painted, in window coordinates.
void lienzo_rect_set(const Rect& rect);
// None before the canvas was first painted.
std::optional<Rect> lienzo_rect_get();

// A window size in logical pixels.
struct Tamano {
  float ancho = 0, alto = 0;
  bool operator==(const Tamano&) const = default;
};
// The size the main window opens with.
inline constexpr Tamano kVentanaInicial{1180.0f, 720.0f};

// The process-wide record of the main window's size, kept by the root view each time it is painted;
// menus and toasts are placed against it. A size that is not finite and positive is ignored.
void ventana_set(Tamano tamano);
// The opening size until the first frame was painted.
Tamano ventana_get();

}  // namespace varnel::viewport
