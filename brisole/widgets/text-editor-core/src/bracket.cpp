/*
 * Finds the bracket that pairs with the one at the caret or just before it, for the pairs (), []
 * and {}. The char at the caret is tried first; if it is not a bracket or has no partner, the char
 * before the caret is tried. `partner` walks char by char and counts only brackets of the same
 * pair, so brackets of another kind in between never affect the match.
 */
#include "brisole_widget_text_editor_core/bracket.h"

#include <cstdint>

namespace brisole_widget_text_editor_core::bracket {

namespace {

using buffer::Buffer;
using buffer::Position;

// The pair a bracket belongs to, and whether it is the opening side.
struct Kind {
  char32_t open;
  char32_t close;
  bool opening;
};

// Empty for an absent char, for example one read past the end of the text, and for every char that
// is not one of the six brackets.
std::optional<Kind> kind_of(std::optional<char32_t> c) {
  if (!c) return std::nullopt;
  switch (*c) {
    case U'(': return Kind{U'(', U')', true};
    case U')': return Kind{U'(', U')', false};
    case U'[': return Kind{U'[', U']', true};
    case U']': return Kind{U'[', U']', false};
    case U'{': return Kind{U'{', U'}', true};
    case U'}': return Kind{U'{', U'}', false};
    default: return std::nullopt;
  }
}

// Forwards from `from` for an opening bracket, backwards from `from` down to 0 for a closing
// one; the depth starts at 1 for the bracket being matched.
std::optional<std::uint64_t> partner(const Buffer& buf, Kind k, std::uint64_t from) {
  // A bracket like the one being matched opens a deeper level and its counterpart closes one.
  // Matching '(' at 0 in "(a(b))": '(' at 2 raises depth to 2, ')' at 4 lowers it to 1, and ')' at
  // 5 is the partner.
  const char32_t same = k.opening ? k.open : k.close;
  const char32_t other = k.opening ? k.close : k.open;
  std::uint64_t depth = 1;
  const auto step = [&](std::uint64_t i) -> bool {
    const auto c = buf.char_at(i);
    if (c == same) {
      ++depth;
    } else if (c == other) {
      if (depth == 1) return true;
      --depth;
    }
    return false;
  };
  if (k.opening) {
    for (std::uint64_t i = from, n = buf.len_chars(); i < n; ++i)
      if (step(i)) return i;
  } else {
    // The decrement comes before the body, so `from` is the first offset visited and 0 the last,
    // with no unsigned wrap.
    for (std::uint64_t i = from + 1; i-- > 0;)
      if (step(i)) return i;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::pair<Position, Position>> find_bracket_pair(const Buffer& buf, const cursor::Cursor& cursor) {
  const std::uint64_t p = buf.pos_to_offset(cursor.caret);
  if (p < buf.len_chars()) {
    if (const auto k = kind_of(buf.char_at(p))) {
      // A closing bracket at offset 0 has nothing before it, and p - 1 would wrap.
      if (!k->opening && p == 0) return std::nullopt;
      // The search starts one char past the bracket so that the bracket is not counted against
      // itself.
      if (const auto q = partner(buf, *k, k->opening ? p + 1 : p - 1))
        return std::pair{buf.offset_to_pos(p), buf.offset_to_pos(*q)};
    }
  }
  // Fallback to the bracket just before the caret. For "(x)" with the caret at 3, the ')' at 2
  // pairs with the '(' at 0.
  if (p == 0) return std::nullopt;
  const auto k = kind_of(buf.char_at(p - 1));
  if (!k) return std::nullopt;
  std::optional<std::uint64_t> q;
  if (k->opening) {
    q = partner(buf, *k, p);
  } else if (p >= 2) {
    q = partner(buf, *k, p - 2);
  }
  if (!q) return std::nullopt;
  // The first position is the bracket itself and the second is its partner.
  return std::pair{buf.offset_to_pos(p - 1), buf.offset_to_pos(*q)};
}

}  // namespace brisole_widget_text_editor_core::bracket
