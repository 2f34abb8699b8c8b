/*
 * Tests the rope against fixed cases and against a plain model that holds the text as a u32string
 * of scalar values and works out line starts directly, with a CR directly followed by LF counted
 * as one break. expect_same compares each query of the rope with what the model gives: lengths,
 * line and char offsets, single chars, slices, LF counts by byte, and reading the text piece by
 * piece. The random test applies the same inserts and removals to both, and finally checks that
 * editing a copy leaves the original's text as it was.
 */
#include "rope/rope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Plain model: the text as scalar values, with the line rules written out directly.
struct Model {
  std::u32string chars;

  // Expects well-formed input: the lead byte gives the length, and each continuation adds six
  // bits. For example, "\xC3\xB1" gives n = 2 and c = 0x03, then (0x03 << 6) | 0x31 = 0xF1.
  static std::u32string decode(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
      const auto b = static_cast<unsigned char>(s[i]);
      int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
      for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
      out.push_back(c);
      i += n;
    }
    return out;
  }
  // For example, U+20AC gives 0xE0 | 0x2 = 0xE2, then 0x80 | 0x02 = 0x82, then 0x80 | 0x2C = 0xAC,
  // the bytes the first test inserts.
  static std::string encode(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
      if (c < 0x80) {
        out.push_back(static_cast<char>(c));
      } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      }
    }
    return out;
  }
  // Char offsets where lines start after the first.
  std::vector<std::uint64_t> line_starts() const {
    // Starting with 0 makes the size equal the line count, so empty text has one line.
    std::vector<std::uint64_t> out{0};
    for (std::size_t i = 0; i < chars.size(); ++i) {
      const char32_t c = chars[i];
      // The LF of a pair records the break, so the line starts after the LF and not between CR and
      // LF.
      if (c == U'\r' && i + 1 < chars.size() && chars[i + 1] == U'\n') continue;
      if (rope::is_line_break(c)) out.push_back(i + 1);
    }
    return out;
  }
};

TEST(Rope, EmptyAndBasicCounts) {
  rope::Rope r;
  EXPECT_EQ(r.len_chars(), 0u);
  EXPECT_EQ(r.len_lines(), 1u);
  EXPECT_EQ(r.line_to_char(1), 0u);
  EXPECT_EQ(r.char_to_line(0), 0u);
  EXPECT_EQ(r.text(), "");
  r.insert(0, "a\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80");  // a, ñ, €, one 4-byte emoji
  EXPECT_EQ(r.len_chars(), 4u);
  EXPECT_EQ(r.len_bytes(), 10u);
  // 1 + 2 + 3 bytes precede the emoji.
  EXPECT_EQ(r.char_to_byte(3), 6u);
  EXPECT_EQ(r.char_at(3), U'\U0001F600');
  r.remove(0, 4);
  EXPECT_EQ(r.text(), "");
  EXPECT_TRUE(r.check());
}

TEST(Rope, LineBreakSet) {
  struct Case {
    const char* text;
    std::uint64_t lines;
  };
  // "\r\r\n\n" has a lone CR, a pair and an LF, so 3 breaks make 4 lines. E2 80 AA is not one of
  // the two break sequences.
  const std::vector<Case> cases = {
      {"a\nb", 2},           {"a\rb", 2},           {"a\r\nb", 2},          {"a\n\rb", 3},
      {"a\x0B" "b\x0C" "c", 3}, {"a\xC2\x85" "b", 2}, {"a\xE2\x80\xA8" "b\xE2\x80\xA9", 3},
      {"a\xE2\x80\xAA", 1},  {"\r\r\n\n", 4},       {"", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(rope::Rope(c.text).len_lines(), c.lines);
  }
}

TEST(Rope, IllFormedInputBecomesReplacementChars) {
  // The trailing lone 0xC3 has no continuation, so it also becomes one replacement char.
  rope::Rope r(std::string("a\xFF" "b\xC3", 4));
  EXPECT_EQ(r.text(), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  EXPECT_EQ(r.len_chars(), 4u);
  // The length rises by one, so the three bytes become a single replacement char.
  r.insert(1, "\xED\xA0\x80");  // an encoded surrogate
  EXPECT_EQ(r.len_chars(), 5u);
  EXPECT_TRUE(r.check());
}

// A CR LF pair split by an edit counts as two breaks, and joined by one as one, also when the
// pair falls on a chunk seam of a large text.
TEST(Rope, CrLfAcrossEditsAndSeams) {
  // Pads near the 1024-byte chunk size put the CR close to a chunk cut, so the joined pair has to
  // be handled across the seam.
  for (std::size_t pad : {0u, 1023u, 1024u, 5000u}) {
    SCOPED_TRACE(pad);
    std::string base(pad, 'x');
    rope::Rope r(base + "\r");
    EXPECT_EQ(r.len_lines(), 2u);
    r.insert(r.len_chars(), "\ny");
    EXPECT_EQ(r.len_lines(), 2u);
    // Offset pad + 1 is after the CR and before the LF.
    EXPECT_EQ(r.char_to_line(pad + 1), 0u);  // between CR and LF
    EXPECT_EQ(r.line_to_char(1), pad + 2);
    // Putting z between CR and LF splits the pair into two breaks; removing it joins them again.
    r.insert(pad + 1, "z");
    EXPECT_EQ(r.len_lines(), 3u);
    r.remove(pad + 1, pad + 2);
    EXPECT_EQ(r.len_lines(), 2u);
    EXPECT_TRUE(r.check());
  }
}

void expect_same(const rope::Rope& r, const Model& m, std::mt19937_64& rng) {
  ASSERT_TRUE(r.check());
  const std::string text = Model::encode(m.chars);
  ASSERT_EQ(r.text(), text);
  ASSERT_EQ(r.len_chars(), m.chars.size());
  ASSERT_EQ(r.len_bytes(), text.size());
  const auto starts = m.line_starts();
  ASSERT_EQ(r.len_lines(), starts.size());
  for (int k = 0; k < 8; ++k) {
    // line == starts.size() is past the last line and must clamp to the char count.
    const std::uint64_t line = rng() % (starts.size() + 1);
    const std::uint64_t want = line < starts.size() ? starts[line] : m.chars.size();
    ASSERT_EQ(r.line_to_char(line), want) << line;
    ASSERT_EQ(r.line_to_byte(line), Model::encode(m.chars.substr(0, want)).size());
    const std::uint64_t c = rng() % (m.chars.size() + 1);
    std::uint64_t want_line = 0;
    while (want_line + 1 < starts.size() && starts[want_line + 1] <= c) ++want_line;
    // An offset between CR and LF belongs to the pair's line, which the starts already say.
    ASSERT_EQ(r.char_to_line(c), want_line) << c;
    ASSERT_EQ(r.char_to_byte(c), Model::encode(m.chars.substr(0, c)).size());
    if (c < m.chars.size()) {
      ASSERT_EQ(r.char_at(c), m.chars[c]);
    }
    // e is drawn from [c, len], so empty slices and slices reaching the end are both tried.
    const std::uint64_t e = c + rng() % (m.chars.size() - c + 1);
    ASSERT_EQ(r.slice(c, e), Model::encode(m.chars.substr(c, e - c)));
    // Rows at LF alone, by byte: any byte offset, also inside a char and past the end.
    const std::uint64_t b = rng() % (text.size() + 2);
    const std::string_view head = std::string_view(text).substr(0, std::min<std::size_t>(b, text.size()));
    ASSERT_EQ(r.line_feeds_before(b), static_cast<std::uint64_t>(std::count(head.begin(), head.end(), '\n'))) << b;
    const std::uint64_t feeds = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
    // n can be feeds + 1. The loop then sets after to text.size() + 1, and min clamps it as
    // byte_after_line_feed does.
    const std::uint64_t n = rng() % (feeds + 2);
    std::size_t after = 0;
    for (std::uint64_t k = 0; k < n && after < text.size() + 1; ++k) {
      const std::size_t lf = text.find('\n', after);
      after = lf == std::string::npos ? text.size() + 1 : lf + 1;
    }
    ASSERT_EQ(r.byte_after_line_feed(n), std::min(after, text.size())) << n;
  }
  // Reading piece by piece from any offset gives the text back.
  std::string read;
  // The start can fall inside a multi-byte char. Each piece must contain at, and an empty piece
  // starting at the text's size ends the read.
  const std::uint64_t from = text.empty() ? 0 : rng() % text.size();
  for (std::uint64_t at = from;;) {
    const rope::Rope::Piece p = r.chunk_at_byte(at);
    if (p.bytes.empty()) {
      ASSERT_EQ(p.start, text.size());
      break;
    }
    ASSERT_LE(p.start, at);
    ASSERT_LT(at - p.start, p.bytes.size());
    read.append(p.bytes.substr(at - p.start));
    at = p.start + p.bytes.size();
  }
  ASSERT_EQ(read, text.substr(from));
}

TEST(Rope, AgreesWithPlainModelOverRandomEdits) {
  // CR and LF each appear alone as well as in pairs, so edits can both form pairs and split them.
  const std::u32string alphabet = U"abc \r\n\r\n\x0B\x85\u2028\u00F1\u20AC\U0001F600xyz";
  std::mt19937_64 rng(20261214);
  auto random_text = [&](std::size_t max) {
    std::u32string s;
    const std::size_t n = rng() % (max + 1);
    for (std::size_t i = 0; i < n; ++i) s.push_back(alphabet[rng() % alphabet.size()]);
    return s;
  };
  for (int round = 0; round < 3; ++round) {
    Model m;
    m.chars = random_text(round == 0 ? 0 : 3000);
    rope::Rope r(Model::encode(m.chars));
    expect_same(r, m, rng);
    for (int step = 0; step < 1500; ++step) {
      const std::uint64_t len = m.chars.size();
      // Three steps in five insert, and every step inserts while the text is empty. One insert in
      // forty may bring up to 2500 chars, enough for several chunks.
      if (rng() % 5 < 3 || len == 0) {
        const std::uint64_t at = rng() % (len + 1);
        const auto add = random_text(rng() % 40 == 0 ? 2500 : 6);
        m.chars.insert(at, add);
        r.insert(at, Model::encode(add));
      } else {
        const std::uint64_t a = rng() % (len + 1);
        // Most removals span up to 8 chars, one in forty up to the whole length; the next line
        // clamps the end to len.
        const std::uint64_t b = a + rng() % ((rng() % 40 == 0 ? len : 8) + 1);
        const std::uint64_t e = b < len ? b : len;
        m.chars.erase(a, e - a);
        r.remove(a, e);
      }
      // Full checks are costly, so they run every 50 steps or while the text is short; the other
      // steps only compare the length.
      if (step % 50 == 0 || m.chars.size() < 64) {
        expect_same(r, m, rng);
      } else {
        ASSERT_EQ(r.len_chars(), m.chars.size());
      }
    }
    expect_same(r, m, rng);
    // The original's text must stay the same after the copy is edited, which shows the copy shares
    // no nodes with it.
    rope::Rope copy = r;
    copy.insert(0, "q");
    EXPECT_EQ(r.text(), Model::encode(m.chars));
  }
}

}  // namespace
