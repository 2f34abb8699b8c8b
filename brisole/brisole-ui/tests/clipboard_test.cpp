// The system clipboard over the live loop's clipboard (the scripted backend's here).
#include <gtest/gtest.h>

#include "brisole_clipboard/clipboard.h"
#include "window/fake.h"

namespace {

TEST(SystemClipboard, ReadsAndWritesTheLoopsClipboardWhileOneExists) {
  {
    brisole_clipboard::SystemClipboard none;
    EXPECT_FALSE(none.has_handle());
    none.set("x");
    EXPECT_EQ(none.get(), std::nullopt);
  }
  auto loop = window::EventLoop<int>::create(std::make_unique<window::FakeBackend>());
  ASSERT_TRUE(loop.has_value());
  brisole_clipboard::SystemClipboard a;
  EXPECT_EQ(a.get(), std::nullopt);  // nothing copied yet
  a.set("capa ñ");
  {
    brisole_clipboard::SystemClipboard b = a;  // a copy talks to the same clipboard
    EXPECT_EQ(b.get(), std::optional<std::string>("capa ñ"));
    b.set("");
  }
  // The empty text was passed on; a handle going away takes nothing with it.
  brisole_clipboard::SystemClipboard c;
  EXPECT_EQ(c.get(), a.get());
  EXPECT_NE(c.get(), std::optional<std::string>("capa ñ"));
}

}  // namespace
