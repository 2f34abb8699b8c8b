/*
 * Checks the key and input-method event types: NamedKey's fixed numeric codes, how character keys,
 * named keys and whole key events compare, and that the ImeEvent constructors set their kind and
 * cursor.
 */
#include "brisole_ui_events/entrada.h"

#include <gtest/gtest.h>

namespace {

using namespace brisole_entrada;

// The codes are part of the contract with the window library's conversion table.
TEST(NamedKey, CodesFollowTheTable) {
  struct Case {
    NamedKey key;
    int code;
  };
  // A sample across the groups, including both ends of the modifier-to-function-key span and
  // Other.
  const Case cases[] = {{NamedKey::Enter, 0},     {NamedKey::Delete, 5},   {NamedKey::ArrowRight, 14},
                        {NamedKey::Shift, 15},    {NamedKey::Meta, 18},    {NamedKey::CapsLock, 19},
                        {NamedKey::F1, 20},       {NamedKey::F12, 31},     {NamedKey::Other, 32}};
  for (const auto& c : cases) EXPECT_EQ(static_cast<int>(c.key), c.code);
}

TEST(Key, CharacterAndNamedKeysDiffer) {
  EXPECT_TRUE(Key::character("a").is_character());
  // A character key never matches is(), not even Other, because is() checks the kind first.
  EXPECT_FALSE(Key::character("a").is(NamedKey::Other));
  EXPECT_TRUE(Key::named_key(NamedKey::Tab).is(NamedKey::Tab));
  EXPECT_NE(Key::character("a"), Key::character("A"));
  KeyEvent e{Key::character("z"), "z", Modifiers{.ctrl = true}, false, false};
  KeyEvent copy = e;
  EXPECT_EQ(copy, e);
  // Changing any one field breaks the defaulted equality.
  copy.released = true;
  EXPECT_NE(copy, e);
}

TEST(ImeEvent, ConstructorsSetTheirKind) {
  EXPECT_EQ(ImeEvent::preedit("ab", std::pair<std::size_t, std::size_t>{1, 2}).cursor->second, 2u);
  EXPECT_EQ(ImeEvent::commit("x").kind, ImeEvent::Kind::Commit);
  EXPECT_EQ(ImeEvent::disabled().kind, ImeEvent::Kind::Disabled);
}

}  // namespace
