/*
 * Exercises RagSidebarState::update, which folds each message into the open and last tooth ids,
 * the hover and options flags, the query and the drawer width. `with` builds a state from open and
 * last only. Each test applies one or a few messages, then checks both the fields that change and
 * the ones that must stay.
 */
#include "brisole_widget_rag_sidebar/state.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace brisole_widget_rag_sidebar::state;
using std::nullopt;

RagSidebarState with(std::optional<std::size_t> open, std::optional<std::size_t> last) {
  RagSidebarState s;
  s.open = open;
  s.last = last;
  return s;
}

// In the default one-step mode, a Select on the tooth that is open closes it and forgets it. Any
// other Select opens the tooth and remembers it, even one that was remembered but closed, and
// every Select marks the pointer as inside.
TEST(RagSidebarState, SelectInOneStepMode) {
  struct Case {
    const char* name;
    RagSidebarState before;
    std::size_t id;
    std::optional<std::size_t> open, last;
  };
  const std::vector<Case> cases = {
      {"closed opens", with(nullopt, nullopt), 3, 3, 3},
      {"another open switches", with(2, 2), 3, 3, 3},
      {"same id closes and forgets", with(3, 3), 3, nullopt, nullopt},
      {"remembered but closed opens", with(nullopt, 3), 3, 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RagSidebarState s = c.before;
    s.update(msg::Select{c.id});
    EXPECT_EQ(s.open, c.open);
    EXPECT_EQ(s.last, c.last);
    EXPECT_TRUE(s.hovering);
  }
}

// With two_step, a Select on a tooth that isn't remembered only remembers it, unless another tooth
// is open, in which case it switches at once. A Select on the remembered, closed tooth opens it,
// and a Select on the open tooth closes it but keeps it in last.
TEST(RagSidebarState, SelectInTwoStepMode) {
  struct Case {
    const char* name;
    std::optional<std::size_t> open_before, last_before;
    std::size_t id;
    std::optional<std::size_t> open, last;
  };
  const std::vector<Case> cases = {
      {"first click only remembers", nullopt, nullopt, 3, nullopt, 3},
      {"second click opens", nullopt, 3, 3, 3, 3},
      {"click on the open tooth closes and keeps it", 3, 3, 3, nullopt, 3},
      {"another tooth open switches at once", 2, 2, 3, 3, 3},
      {"other remembered tooth: remember the new one", nullopt, 2, 3, nullopt, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RagSidebarState s = with(c.open_before, c.last_before);
    s.two_step = true;
    s.update(msg::Select{c.id});
    EXPECT_EQ(s.open, c.open);
    EXPECT_EQ(s.last, c.last);
  }
  // The full cycle from a closed drawer.
  RagSidebarState s;
  s.two_step = true;
  s.update(msg::Select{3});
  EXPECT_EQ(s.open, nullopt);
  s.update(msg::Select{3});
  EXPECT_EQ(s.open, 3u);
  s.update(msg::Select{3});
  EXPECT_EQ(s.open, nullopt);
  EXPECT_EQ(s.last, 3u);
}

// Each case starts with last 4 and, when start_open is set, tooth 1 open. Hover in reopens the
// remembered tooth only when the space is fixed and autohide is on. Hover out and Leave close the
// drawer unless it is pinned or the space is fixed without autohide.
TEST(RagSidebarState, HoverAndLeaveFollowSpaceAutohideAndPin) {
  struct Case {
    const char* name;
    bool space_fixed, autohide, pinned;
    RagSidebarMsg message;
    std::optional<std::size_t> open;  // from open 1, last 4 (or open absent for Hover true)
    bool start_open;
  };
  const std::vector<Case> cases = {
      {"hover in, fixed and autohide, reopens last", true, true, false, msg::Hover{true}, 4, false},
      {"hover in, floating, stays closed", false, true, false, msg::Hover{true}, nullopt, false},
      {"hover in, fixed never hides, stays closed", true, false, false, msg::Hover{true}, nullopt, false},
      {"hover in keeps an open tooth", true, true, false, msg::Hover{true}, 1, true},
      {"hover out, floating, closes", false, false, false, msg::Hover{false}, nullopt, true},
      {"hover out, fixed autohide, closes", true, true, false, msg::Hover{false}, nullopt, true},
      {"hover out, fixed never hides, stays", true, false, false, msg::Hover{false}, 1, true},
      {"hover out, pinned, stays", false, false, true, msg::Hover{false}, 1, true},
      {"leave, floating, closes", false, false, false, msg::Leave{}, nullopt, true},
      {"leave, fixed never hides, stays", true, false, false, msg::Leave{}, 1, true},
      {"leave, fixed autohide, closes", true, true, false, msg::Leave{}, nullopt, true},
      {"leave, pinned, stays", false, true, true, msg::Leave{}, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RagSidebarState s = with(c.start_open ? std::optional<std::size_t>(1) : nullopt, 4);
    s.space_fixed = c.space_fixed;
    s.autohide = c.autohide;
    s.pinned = c.pinned;
    s.options_open = true;
    // hovering starts opposite to where the message should leave it: false before Hover{true} and
    // true before any other message, so the check below sees it change.
    s.hovering = !std::holds_alternative<msg::Hover>(c.message) || !std::get<msg::Hover>(c.message).on;
    s.update(c.message);
    EXPECT_EQ(s.open, c.open);
    EXPECT_EQ(s.last, 4u);
    const bool in = std::holds_alternative<msg::Hover>(c.message) && std::get<msg::Hover>(c.message).on;
    EXPECT_EQ(s.hovering, in);
    // Only Leave closes the options.
    EXPECT_EQ(s.options_open, !std::holds_alternative<msg::Leave>(c.message));
  }
}

// None of the setters or toggles closes tooth 2. SetQuery stores the text, ToggleSpace turns off
// the space_fixed set just before, and the second ToggleOptions closes the options again.
TEST(RagSidebarState, FlagsQueryAndWidth) {
  RagSidebarState s = with(2, 2);
  s.hovering = true;
  const RagSidebarState start = s;

  s.update(msg::SetRailOutside{true});
  s.update(msg::SetSpaceFixed{true});
  s.update(msg::SetTwoStep{true});
  s.update(msg::SetGlass{true});
  s.update(msg::SetPinned{true});
  s.update(msg::ToggleOptions{});
  s.update(msg::SetQuery{"ab"});
  EXPECT_TRUE(s.rail_outside && s.space_fixed && s.two_step && s.glass && s.pinned && s.options_open);
  EXPECT_EQ(s.query, "ab");
  EXPECT_EQ(s.open, 2u);
  s.update(msg::ToggleSpace{});
  s.update(msg::ToggleOptions{});
  EXPECT_FALSE(s.space_fixed);
  EXPECT_FALSE(s.options_open);
  s.update(msg::SetPinned{false});
  EXPECT_EQ(s.query, "ab");  // unpinning leaves the query

  // Autohide on closes (even a pinned drawer) and drops the hover; off marks the pointer inside.
  s.pinned = true;
  s.update(msg::SetAutohide{true});
  EXPECT_TRUE(s.autohide);
  EXPECT_EQ(s.open, nullopt);
  EXPECT_FALSE(s.hovering);
  s.update(msg::SetAutohide{false});
  EXPECT_FALSE(s.autohide);
  EXPECT_TRUE(s.hovering);

  struct Case {
    float width, dx, expect;
  };
  // Resize adds dx to the width and clamps the sum to 150..680: 460 − 1000 gives 150, 460 + 1000
  // gives 680, and 460 + 20.5 gives 480.5. A NaN or infinite dx leaves the width at 460 instead of
  // clamping it to a limit.
  const std::vector<Case> cases = {
      {460, -1000, 150}, {460, 1000, 680}, {460, 20.5f, 480.5f}, {150, -1, 150},
      {460, std::numeric_limits<float>::quiet_NaN(), 460}, {460, std::numeric_limits<float>::infinity(), 460},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dx);
    RagSidebarState r = start;
    r.width = c.width;
    r.update(msg::Resize{c.dx});
    EXPECT_EQ(r.width, c.expect);
  }
}

}  // namespace
