#include <gtest/gtest.h>
#include "text/builder.h"
#include "text/embedded.h"
TEST(Text, Builds) {
  text::FontContext fonts;
  auto ids = fonts.collection.register_font(text::embedded::inter_regular());
  ASSERT_EQ(ids.size(), 1u);
  text::LayoutContext ctx;
  auto b = ctx.ranged_builder(fonts, "Hola mundo");
  auto layout = b.build();
  layout.break_all_lines(std::nullopt);
  EXPECT_GT(layout.width(), 0);
}
