// Painting an icon into a rectangle of the vector scene, and the view node that does it.

#include <algorithm>
#include <cmath>

#include "brisole_icons/icons.h"
#include "geometry/stroke.h"

namespace brisole_icons {

void paint_icon(scene::Scene& scene, const brisole_layout::Rect& rect, Icon icon, const scene::Color& color,
                float stroke_width) {
  const double width = rect.width, height = rect.height;
  const double side = std::min(width, height);
  // `!(side > 0)` also refuses NaN; an infinite box has no square to centre.
  if (!(side > 0) || !std::isfinite(side) || icon.is_none()) return;
  const double s = side / kDesignSize;
  // (x, y) -> (left + (width − side) / 2 + s·x, top + (height − side) / 2 + s·y)
  const geometry::Affine transform{s, 0, 0, s, rect.x + (width - side) / 2, rect.y + (height - side) / 2};

  geometry::Stroke style;
  style.width = stroke_width;
  style.join = geometry::Join::Round;
  style.miter_limit = 4.0;
  style.start_cap = geometry::Cap::Round;
  style.end_cap = geometry::Cap::Round;

  const geometry::BezPath outline = icon.path();
  scene.stroke(style, transform, color, std::nullopt, outline);
}

brisole_compositor::View icon_view(Icon icon, const scene::Color& color, float stroke_width) {
  return brisole_compositor::View::new_()
      .width(brisole_compositor::percent(1.0f))
      .height(brisole_compositor::percent(1.0f))
      .paint_with([icon, color, stroke_width](scene::Scene& scene, brisole_text::Typesetter&,
                                              brisole_compositor::NodeRect r) {
        paint_icon(scene, brisole_layout::Rect{r.x, r.y, r.width, r.height}, icon, color, stroke_width);
      });
}

}  // namespace brisole_icons
