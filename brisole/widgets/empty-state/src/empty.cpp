/*
 * Builds the empty state as one full-size column, centred on both axes, that stacks a 72 × 72 icon
 * box, a heading row and, only when a body is given, a body block. Each child goes through
 * `no_shrink`, and the column carries the Status role with the title as its accessible label, so
 * the title is both shown and announced.
 */
#include "brisole_widget_empty/empty.h"

#include <string>
#include <utility>
#include <vector>

#include "brisole_text/types.h"
#include "brisole_widget_support/estilo.h"

namespace brisole_widget_empty {

namespace bc = brisole_compositor;

using brisole_widget_support::no_shrink;

bc::View empty_view(brisole_icons::Icon icon, std::string_view title, std::optional<std::string_view> body,
                    const EmptyPalette& palette) {
  std::vector<bc::View> kids;
  // The box is pushed even when the icon is none, so the heading keeps its place and the column
  // always starts with the box; only its children depend on the icon.
  bc::View box = no_shrink(bc::View::new_().width(72).height(72));
  if (!icon.is_none()) box = std::move(box).children(brisole_icons::icon_view(icon, palette.icon, 1.4f));
  kids.push_back(std::move(box));

  bc::View heading = no_shrink(bc::View::new_()
                                   .width(bc::percent(1.0f))
                                   .height(28)
                                   .text_aligned(std::string(title), 15.5f, palette.title,
                                                 brisole_text::Alignment::Centre)
                                   .role(bc::semantics::Role::Heading));
  // `text_aligned` just gave the heading its text, so `text()` is set here; the 1.2 line height
  // fits 15.5 px text in the 28 px row.
  heading.text()->line_height = 1.2f;
  kids.push_back(std::move(heading));

  // Without a body the column has exactly two children, box and heading.
  if (body) {
    bc::View b = no_shrink(bc::View::new_().width(360).height(40).text_aligned(
        std::string(*body), 12.0f, palette.body, brisole_text::Alignment::Centre));
    b.text()->line_height = 1.2f;
    kids.push_back(std::move(b));
  }

  // `gap(0, 14)` puts 14 px between the stacked children; growth is off and shrink is turned on
  // just below.
  bc::View root = bc::View::column()
                      .width(bc::percent(1.0f))
                      .height(bc::percent(1.0f))
                      .gap(0, 14)
                      .flex_grow(0.0f)
                      .role(bc::semantics::Role::Status)
                      .aria_label(title)
                      .children(std::move(kids));
  root.style().flex_shrink = 1.0f;
  // In a column `align_items` centres across and `justify_content` centres along, which puts the
  // block in the panel's middle.
  root.style().align_items = bc::AlignItems::Center;
  root.style().justify_content = bc::AlignContent::Center;
  return root;
}

}  // namespace brisole_widget_empty
