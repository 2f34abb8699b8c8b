/*
 * Checks search and bracket matching. all_matches returns non-overlapping char-offset spans, and
 * find_next and find_prev search from the caret, wrapping around the buffer. replace_next and
 * replace_all edit the buffer and return undoable deltas, and find_bracket_pair pairs a bracket
 * beside the caret with its partner.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brisole_widget_text_editor_core/bracket.h"
#include "brisole_widget_text_editor_core/buffer.h"
#include "brisole_widget_text_editor_core/cursor.h"
#include "brisole_widget_text_editor_core/find.h"
#include "brisole_widget_text_editor_core/undo.h"

namespace {

using brisole_widget_text_editor_core::buffer::Buffer;
using brisole_widget_text_editor_core::buffer::Position;
using brisole_widget_text_editor_core::cursor::Cursor;
using brisole_widget_text_editor_core::find::FindQuery;
using brisole_widget_text_editor_core::find::Match;
namespace find = brisole_widget_text_editor_core::find;
namespace bracket = brisole_widget_text_editor_core::bracket;

using Span = std::pair<Position, Position>;

// Only the caret is set; anchor and preferred column keep their defaults.
Cursor caret_at(std::uint64_t line, std::uint64_t column) {
  Cursor c;
  c.caret = {line, column};
  return c;
}

TEST(Find, AllMatches) {
  struct Case {
    const char* name;
    std::string text;
    FindQuery query;
    std::vector<Match> want;
  };
  // Matches do not overlap: aaaa holds two aa matches, aaa only one. Offsets count chars, so in
  // "ñé foo" foo spans 3 to 6.
  const std::vector<Case> cases = {
      {"empty query", "abc", {"", true}, {}},
      {"two in a run of four", "aaaa", {"aa", true}, {{0, 2}, {2, 4}}},
      {"one in a run of three", "aaa", {"aa", true}, {{0, 2}}},
      {"case matters", "Foo foo FOO", {"foo", true}, {{4, 7}}},
      {"case ignored", "Foo foo fOo", {"FOO", false}, {{0, 3}, {4, 7}, {8, 11}}},
      {"multibyte before match", "ñé foo", {"FOO", false}, {{3, 6}}},
      // U+0130 lowercases to two chars (three bytes): later offsets stay those of the own text.
      {"dotted capital I before match", "\xC4\xB0x ab", {"AB", false}, {{3, 5}}},
      // The Kelvin sign lowercases to one byte 'k'.
      {"Kelvin sign matched and passed", "\xE2\x84\xAA ab k", {"K", false}, {{0, 1}, {5, 6}}},
      {"final sigma", "ΟΔΟΣ", {"οδος", false}, {{0, 4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(find::all_matches(Buffer::from_str(c.text), c.query), c.want);
  }
}

TEST(Find, NextAndPrevWrap) {
  // ab matches at (0,0), (0,5) and (1,0); a caret on a match's start finds that match, one on its
  // end finds the next.
  const Buffer buf = Buffer::from_str("ab x ab\nab");
  const Buffer trailing = Buffer::from_str("ab x ab\nab.");
  const FindQuery q{"ab", true};
  struct Case {
    const char* name;
    bool next;
    Cursor cursor;
    std::optional<Span> want;
  };
  const std::vector<Case> cases = {
      {"next from match start", true, caret_at(0, 5), Span{{0, 5}, {0, 7}}},
      {"next from match end", true, caret_at(0, 2), Span{{0, 5}, {0, 7}}},
      {"next wraps", true, caret_at(1, 1), Span{{0, 0}, {0, 2}}},
      {"prev from match end skips it", false, caret_at(0, 7), Span{{0, 0}, {0, 2}}},
      {"prev wraps at first end", false, caret_at(0, 2), Span{{1, 0}, {1, 2}}},
      {"prev from a stale column clamped to the last end", false, caret_at(1, 9), Span{{0, 5}, {0, 7}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.next ? find::find_next(buf, q, c.cursor) : find::find_prev(buf, q, c.cursor), c.want);
  }
  EXPECT_EQ(find::find_prev(trailing, q, caret_at(1, 3)), (Span{{1, 0}, {1, 2}}));
  EXPECT_FALSE(find::find_next(buf, {"", true}, caret_at(0, 0)).has_value());
  EXPECT_FALSE(find::find_prev(buf, {"zz", true}, caret_at(0, 0)).has_value());
}

TEST(Find, ReplaceNextWalksAndWraps) {
  Buffer buf = Buffer::from_str("a1 a2 a3");
  Cursor cur = caret_at(0, 3);
  const FindQuery q{"a", true};
  // From column 3 the next a is at 3, then at 7 in the edited line, then the search wraps to 0;
  // the caret ends at (0,2), after the last XX.
  const std::vector<std::string> steps = {"a1 XX2 a3", "a1 XX2 XX3", "XX1 XX2 XX3"};
  for (const auto& want : steps) {
    SCOPED_TRACE(want);
    const auto d = find::replace_next(buf, q, cur, "XX");
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(buf.text(), want);
    EXPECT_TRUE(d->cursor_before.has_selection());
    EXPECT_FALSE(cur.anchor.has_value());
  }
  EXPECT_EQ(cur.caret, (Position{0, 2}));
  EXPECT_FALSE(find::replace_next(buf, {"", false}, cur, "x").has_value());
  EXPECT_EQ(buf.text(), "XX1 XX2 XX3");
}

TEST(Find, ReplaceAllIsOneUndoStep) {
  Buffer buf = Buffer::from_str("x Cat cat\nCAT y");
  Cursor cur = caret_at(1, 5);
  brisole_widget_text_editor_core::undo::UndoStack undo;
  const auto r = find::replace_all(buf, {"cat", false}, cur, "dog");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->second, 3u);
  EXPECT_EQ(r->first.removed, "Cat cat\nCAT");
  EXPECT_EQ(r->first.inserted, "dog dog\ndog");
  EXPECT_EQ(r->first.at, 2u);
  EXPECT_EQ(buf.text(), "x dog dog\ndog y");
  // All three matches fold into one delta from offset 2 through the last CAT, and the caret goes
  // to the inserted span's end, (1,3), not its old column 5.
  EXPECT_EQ(cur.caret, (Position{1, 3}));
  undo.push(r->first);
  ASSERT_TRUE(undo.undo(buf, cur));
  EXPECT_EQ(buf.text(), "x Cat cat\nCAT y");
  EXPECT_FALSE(find::replace_all(buf, {"", false}, cur, "dog").has_value());
  EXPECT_FALSE(find::replace_all(buf, {"zebra", false}, cur, "dog").has_value());
}

TEST(Bracket, PairNextToCaret) {
  struct Case {
    const char* name;
    std::string text;
    Cursor cursor;
    std::optional<Span> want;
  };
  // Each span is the bracket next to the caret, then its partner, trying the bracket after the
  // caret first: in "()(" at column 2 the opening bracket after it is unmatched, so the closing
  // one at column 1 pairs with column 0.
  const std::vector<Case> cases = {
      {"between close and open takes the one after", "(a)(b)", caret_at(0, 3), Span{{0, 3}, {0, 5}}},
      {"closing after caret", "(a)", caret_at(0, 2), Span{{0, 2}, {0, 0}}},
      {"closing before caret", "(a)x", caret_at(0, 3), Span{{0, 2}, {0, 0}}},
      {"opening before caret", "x{a}", caret_at(0, 2), Span{{0, 1}, {0, 3}}},
      {"nested same kind", "((a)\n)", caret_at(0, 0), Span{{0, 0}, {1, 0}}},
      {"unmatched opening at end", "ab(", caret_at(0, 3), std::nullopt},
      {"closing at offset 0", ")(", caret_at(0, 0), std::nullopt},
      {"other kinds ignored in mismatched nesting", "([)]", caret_at(0, 0), Span{{0, 0}, {0, 2}}},
      {"brackets in strings count", "f(\")\")", caret_at(0, 1), Span{{0, 1}, {0, 3}}},
      {"no bracket", "abc", caret_at(0, 1), std::nullopt},
      {"partner missing after, found before", "(]", caret_at(0, 1), std::nullopt},
      {"after fails, before succeeds", "()(", caret_at(0, 2), Span{{0, 1}, {0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bracket::find_bracket_pair(Buffer::from_str(c.text), c.cursor), c.want);
  }
}

}  // namespace
