// A rope: UTF-8 text kept as a balanced tree of chunks, each node carrying the byte, char and
// line-break totals of its subtree, so totals are constant time and conversions between chars,
// bytes and lines, inserts and removals are logarithmic in the text size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rope {

// Totals of a piece of text. Line breaks are the mandatory breaks LF, VT, FF, CR, NEL, LS and PS,
// with CR LF counted once; line feeds count the LF bytes alone, the rows of a parser that divides
// at LF only.
struct Summary {
  std::uint64_t bytes = 0;
  std::uint64_t chars = 0;
  std::uint64_t breaks = 0;
  std::uint64_t line_feeds = 0;
  friend constexpr bool operator==(const Summary&, const Summary&) = default;
};

// True for the code points that end a line.
constexpr bool is_line_break(char32_t c) {
  return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Counts `text`, which must be well-formed UTF-8.
Summary summarize(std::string_view text);

// Returns `text` with every ill-formed UTF-8 sequence replaced by U+FFFD, so that every offset
// of a rope names a whole scalar value.
std::string well_formed(std::string_view text);

// The rope. Indices are unchecked here beyond what keeps memory safe: callers pass char offsets
// <= len_chars() and line indices <= len_lines() (the wrapper that clamps lives above).
class Rope {
 public:
  Rope();
  explicit Rope(std::string_view text);
  Rope(const Rope& other);
  Rope& operator=(const Rope& other);
  Rope(Rope&&) noexcept;
  Rope& operator=(Rope&&) noexcept;
  ~Rope();

  // Root totals, constant time.
  Summary summary() const;
  std::uint64_t len_bytes() const { return summary().bytes; }
  std::uint64_t len_chars() const { return summary().chars; }
  // Breaks + 1: an empty text has one line, and a text ending with a break an empty last line.
  std::uint64_t len_lines() const { return summary().breaks + 1; }

  // char_idx <= len_chars().
  std::uint64_t char_to_byte(std::uint64_t char_idx) const;
  // The line holding the char at char_idx; an offset between the CR and LF of a pair belongs to
  // the pair's line. char_idx <= len_chars().
  std::uint64_t char_to_line(std::uint64_t char_idx) const;
  // Where a line starts; len_lines() gives the total. line <= len_lines().
  std::uint64_t line_to_char(std::uint64_t line) const;
  std::uint64_t line_to_byte(std::uint64_t line) const;
  // char_idx < len_chars().
  char32_t char_at(std::uint64_t char_idx) const;

  // Rows divided at LF alone, addressed in bytes. LF bytes before `byte` (any byte offset; past
  // the end, all of them).
  std::uint64_t line_feeds_before(std::uint64_t byte) const;
  // The byte just after the n-th LF (counting from 1); 0 for n = 0, len_bytes() past the last.
  std::uint64_t byte_after_line_feed(std::uint64_t n) const;

  // The stored bytes around an offset, for readers that take text piece by piece without a copy.
  struct Piece {
    std::string_view bytes;  // valid until the rope next changes
    std::uint64_t start = 0;  // offset of bytes[0] in the text
  };
  // The chunk holding byte `byte`; an empty piece starting at len_bytes() from the end on.
  Piece chunk_at_byte(std::uint64_t byte) const;

  // Chars [start, end) as owned text; start <= end <= len_chars().
  std::string slice(std::uint64_t start, std::uint64_t end) const;
  std::string text() const;
  // Inserts at char_idx <= len_chars(); ill-formed UTF-8 in `text` becomes U+FFFD.
  void insert(std::uint64_t char_idx, std::string_view text);
  // Removes chars [start, end); start <= end <= len_chars().
  void remove(std::uint64_t start, std::uint64_t end);

  // Checks the tree's invariants (totals, heap order, chunk bounds, CR LF never split across a
  // chunk seam); false when one is broken. For tests.
  bool check() const;
  std::size_t chunk_count() const;

  struct Node;

 private:
  std::unique_ptr<Node> root_;
  std::uint64_t seed_ = 0x9E3779B97F4A7C15ull;
};

}  // namespace rope
