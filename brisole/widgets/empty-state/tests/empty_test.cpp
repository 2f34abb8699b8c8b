/*
 * Checks the tree `empty_view` returns: the root's role, label and column style, the order and
 * sizes of its children, and the icon's drawing as recorded by the testkit painter. A second case
 * checks that the body row drops out and the icon box stays empty when both are left out.
 */
#include "brisole_widget_empty/empty.h"

#include <gtest/gtest.h>

#include "brisole_compositor/testkit.h"

namespace bc = brisole_compositor;
namespace tk = brisole_compositor::testkit;
using namespace brisole_widget_empty;

namespace {
// All three colours are white and differ only in alpha (96, 255 and 140 out of 255), so each
// colour check can only match the part it is meant for.
const EmptyPalette kPalette{bc::Color{1, 1, 1, 96 / 255.0f}, bc::Color{1, 1, 1, 1}, bc::Color{1, 1, 1, 140 / 255.0f}};
}

TEST(Empty, TitleBodyAndIcon) {
  bc::View v = empty_view(brisole_icons::Icon::image, "Sin composición",
                          "Abrí una imagen (Ctrl+P) o agrega una capa para empezar a pintar.", kPalette);
  EXPECT_EQ(v.semantics()->role, bc::semantics::Role::Status);
  EXPECT_EQ(tk::label_of(v), "Sin composición");
  EXPECT_EQ(v.style().flex_direction, bc::FlexDirection::Column);
  EXPECT_EQ(v.style().gap.height, bc::LengthPercent(14.0f));
  EXPECT_EQ(v.style().align_items, bc::AlignItems::Center);
  EXPECT_EQ(v.style().justify_content, bc::AlignContent::Center);
  EXPECT_FALSE(v.on_click().has_value());
  // Three children in order: icon box, heading, body.
  ASSERT_EQ(v.children().size(), 3u);
  EXPECT_EQ(v.children()[0].style().size.width, bc::Length(72.0f));
  // The icon comes from the icon set: its painter strokes the image outline in the icon colour.
  const bc::View& icon = v.children()[0].children().at(0);
  // Replays the icon's painter over the full 72 × 72 box; every recorded operation must be a
  // stroke in the icon colour.
  const auto drawn = tk::record_painter(icon, {0, 0, 72, 72});
  ASSERT_FALSE(drawn.empty());
  for (const auto& d : drawn) {
    EXPECT_EQ(d.kind, tk::Recorded::Kind::Stroke);
    EXPECT_EQ(d.color, kPalette.icon);
  }
  // 1.4 in the 24-unit design box, scaled to 72 px.
  EXPECT_NEAR(drawn[0].width * drawn[0].transform.a, 1.4 * 3.0, 1e-4);
  const bc::View& title = v.children()[1];
  EXPECT_EQ(title.text()->size, 15.5f);
  EXPECT_EQ(title.text()->color, kPalette.title);
  EXPECT_EQ(title.semantics()->role, bc::semantics::Role::Heading);
  const bc::View& body = v.children()[2];
  EXPECT_EQ(body.style().size.width, bc::Length(360.0f));
  EXPECT_EQ(body.text()->size, 12.0f);
  EXPECT_EQ(body.text()->color, kPalette.body);
  // Only the heading carries a role; the body row has no semantics at all.
  EXPECT_FALSE(body.semantics().has_value());
}

TEST(Empty, WithoutBodyOrIcon) {
  // With `Icon::none()` and no body, the box is still the first child but holds nothing, and the
  // title still labels the root.
  bc::View v = empty_view(brisole_icons::Icon::none(), "Nada", std::nullopt, kPalette);
  ASSERT_EQ(v.children().size(), 2u);
  EXPECT_TRUE(v.children()[0].children().empty());
  EXPECT_EQ(tk::label_of(v), "Nada");
}
