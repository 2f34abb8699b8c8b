#include "brisole_widget_text_editor_core/find.h"

#include <algorithm>

#include "base/utf8.h"
#include "brisole_widget_text_editor_core/edit.h"
#include "brisole_widget_text_editor_core/unicode.h"

namespace brisole_widget_text_editor_core::find {

namespace {

using buffer::Buffer;
using buffer::Position;

std::size_t char_bytes(std::string_view s, std::size_t i) { return base::decode_utf8(s, i).size; }

// The query as the buffer would store it: a malformed byte in it could otherwise match the tail of
// a well-formed char of the text.
std::string well_formed(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : base::decode_utf8_all(s)) base::append_utf8(out, c);
  return out;
}

// The text searched and, for each of its bytes, the index of the char of the buffer's own text
// it came from. Lowercasing may lengthen a char (U+0130 gains a combining dot) or shorten one
// (the Kelvin sign becomes 'k'), so byte positions of the two texts can drift apart; the table
// maps every match back to the buffer's own chars. Only final sigma depends on context, and its
// two forms have the same length, so the per-char lengths add up to the whole-text lowercase.
struct Searched {
  std::string text;
  std::vector<std::uint64_t> owner;  // empty: byte i lies in char count(text[0..i)) of both
};

Searched lowercased(const std::string& own) {
  Searched s;
  s.text = unicode::to_lowercase(own);
  if (std::all_of(own.begin(), own.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return s;
  std::vector<std::uint64_t> owner;
  owner.reserve(s.text.size());
  std::uint64_t index = 0;
  for (std::size_t i = 0; i < own.size(); ++index) {
    const std::size_t n = char_bytes(own, i);
    const auto c = static_cast<unsigned char>(own[i]);
    const std::size_t lowered = c < 0x80 ? 1 : unicode::to_lowercase(std::string_view(own).substr(i, n)).size();
    owner.insert(owner.end(), lowered, index);
    i += n;
  }
  // Should the per-char lengths ever disagree with the whole-text lowercase, search the
  // per-char form, which the table describes exactly.
  if (owner.size() != s.text.size()) {
    std::string per_char;
    per_char.reserve(owner.size());
    for (std::size_t i = 0; i < own.size();) {
      const std::size_t n = char_bytes(own, i);
      per_char += unicode::to_lowercase(std::string_view(own).substr(i, n));
      i += n;
    }
    s.text = std::move(per_char);
  }
  s.owner = std::move(owner);
  return s;
}

std::optional<std::pair<Position, Position>> as_positions(const Buffer& buf, const Match& m) {
  return std::pair{buf.offset_to_pos(m.first), buf.offset_to_pos(m.second)};
}

}  // namespace

std::vector<Match> all_matches(const Buffer& buf, const FindQuery& query) {
  std::vector<Match> out;
  if (query.text.empty()) return out;
  const std::string own = buf.text();
  const std::uint64_t len = buf.len_chars();
  const std::string query_text = well_formed(query.text);
  const std::uint64_t query_chars = ops::char_count(query_text);
  Searched searched;
  std::string needle;
  if (query.case_sensitive) {
    searched.text = own;
    needle = query_text;
  } else {
    searched = lowercased(own);
    needle = unicode::to_lowercase(query_text);
  }
  if (needle.empty()) return out;
  // Chars before a byte, counted incrementally: matches come in ascending byte order.
  std::size_t counted_to = 0;
  std::uint64_t chars_before = 0;
  for (std::size_t pos = searched.text.find(needle); pos != std::string::npos;
       pos = searched.text.find(needle, pos + needle.size())) {
    std::uint64_t start;
    if (!searched.owner.empty()) {
      start = searched.owner[pos];
    } else {
      chars_before += base::utf8_char_count(std::string_view(searched.text).substr(counted_to, pos - counted_to));
      counted_to = pos;
      start = chars_before;
    }
    // A match inside one expanded char maps to that char again; keep the list non-overlapping.
    if (!out.empty() && start < out.back().second) continue;
    out.emplace_back(start, std::min(start + query_chars, len));
  }
  return out;
}

std::optional<std::pair<Position, Position>> find_next(const Buffer& buf, const FindQuery& query,
                                                       const cursor::Cursor& cursor) {
  const auto matches = all_matches(buf, query);
  if (matches.empty()) return std::nullopt;
  const std::uint64_t p = buf.pos_to_offset(cursor.caret);
  const auto it = std::find_if(matches.begin(), matches.end(), [&](const Match& m) { return m.first >= p; });
  return as_positions(buf, it != matches.end() ? *it : matches.front());
}

std::optional<std::pair<Position, Position>> find_prev(const Buffer& buf, const FindQuery& query,
                                                       const cursor::Cursor& cursor) {
  const auto matches = all_matches(buf, query);
  if (matches.empty()) return std::nullopt;
  const std::uint64_t p = buf.pos_to_offset(cursor.caret);
  const auto it = std::find_if(matches.rbegin(), matches.rend(), [&](const Match& m) { return m.second < p; });
  return as_positions(buf, it != matches.rend() ? *it : matches.back());
}

std::optional<ops::EditDelta> replace_next(Buffer& buf, const FindQuery& query, cursor::Cursor& cursor,
                                           std::string_view replacement) {
  const auto m = find_next(buf, query, cursor);
  if (!m) return std::nullopt;
  cursor.anchor = m->first;
  cursor.caret = m->second;
  return ops::replace_selection(buf, cursor, replacement);
}

std::optional<std::pair<ops::EditDelta, std::uint64_t>> replace_all(Buffer& buf, const FindQuery& query,
                                                                     cursor::Cursor& cursor,
                                                                     std::string_view replacement) {
  const auto matches = all_matches(buf, query);
  if (matches.empty()) return std::nullopt;
  const std::uint64_t start = matches.front().first;
  const std::uint64_t end = matches.back().second;
  std::string fresh;
  std::uint64_t prev = start;
  for (const auto& m : matches) {
    fresh += buf.slice(prev, m.first);
    fresh += replacement;
    prev = m.second;
  }
  ops::EditDelta d;
  d.cursor_before = cursor;
  d.removed = buf.slice(start, end);
  buf.delete_range(start, end);
  if (!fresh.empty()) buf.insert(std::min(start, buf.len_chars()), fresh);
  cursor.caret = buf.offset_to_pos(start + ops::char_count(fresh));
  cursor.preferred_col = cursor.caret.column;
  cursor.anchor.reset();
  d.cursor_after = cursor;
  d.inserted = std::move(fresh);
  d.at = start;
  return std::pair{std::move(d), static_cast<std::uint64_t>(matches.size())};
}

}  // namespace brisole_widget_text_editor_core::find
