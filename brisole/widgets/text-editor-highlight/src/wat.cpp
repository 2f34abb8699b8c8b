/*
 * Highlights the WebAssembly text format one line at a time, with no state carried between lines.
 * wat decodes each line from iterate_lines to code points and hands it to wat_line, which scans
 * tokens left to right and classifies bare words through word_kind.
 */
#include <string_view>

#include "base/utf8.h"
#include "brisole_widget_text_editor_core/unicode.h"
#include "brisole_widget_text_editor_highlight/highlighter.h"

namespace brisole_widget_text_editor_core::highlight {

namespace {

bool is_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }

bool is_ws(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  return unicode::is_white_space(c);
}

// The characters of identifiers and keywords in the WebAssembly text format.
bool is_idchar(char32_t c) {
  return is_letter(c) || is_digit(c) || std::u32string_view(U"!#$%&'*+-./:<=>?@^_|~\\`").find(c) != std::u32string_view::npos;
}

// Hex letters and 'x' are accepted, so "0xFF" and "1e9" each stay one constant.
bool is_number_char(char32_t c) {
  return is_digit(c) || c == '.' || c == 'x' || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Checks keywords first, then value types; any other word containing a dot, such as "i32.add", is
// marked Function.
TokenKind word_kind(std::u32string_view w) {
  static constexpr std::u32string_view kKeywords[] = {
      U"module", U"func",  U"param", U"result", U"local", U"export", U"import",  U"memory",        U"data",
      U"table",  U"elem",  U"start", U"block",  U"loop",  U"then",   U"else",    U"end",           U"if",
      U"br",     U"br_if", U"br_table", U"call", U"call_indirect", U"global", U"type", U"return"};
  static constexpr std::u32string_view kTypes[] = {U"i32",     U"i64",     U"f32",      U"f64",
                                                   U"v128",    U"funcref", U"externref", U"anyref"};
  for (const auto k : kKeywords)
    if (w == k) return TokenKind::Keyword;
  for (const auto t : kTypes)
    if (w == t) return TokenKind::Type;
  if (w.find(U'.') != std::u32string_view::npos) return TokenKind::Function;
  return TokenKind::Identifier;
}

std::vector<Span> wat_line(std::u32string_view ch) {
  std::vector<Span> spans;
  const std::size_t n = ch.size();
  std::size_t i = 0;
  while (i < n) {
    const char32_t c = ch[i];
    // Each token starts at i and defaults to a one-character Operator; the branches below extend j
    // and change the kind.
    std::size_t j = i + 1;
    TokenKind kind = TokenKind::Operator;
    if (is_ws(c)) {
      while (j < n && is_ws(ch[j])) ++j;
      kind = TokenKind::Plain;
    } else if (c == '"') {
      while (j < n && ch[j] != '"') j += ch[j] == '\\' && j + 1 < n ? 2 : 1;
      if (j < n) ++j;  // the closing quote
      // A backslash skips the character after it; with no closing quote the string runs to the
      // line end.
      kind = TokenKind::String;
    } else if (c == '$') {
      while (j < n && is_idchar(ch[j])) ++j;
      kind = TokenKind::Identifier;
    } else if (c == '(' || c == ')') {
      kind = TokenKind::Punctuation;
    } else if (is_digit(c) || (c == '-' && j < n && is_digit(ch[j]))) {
      while (j < n && is_number_char(ch[j])) ++j;
      // A minus sign counts as part of a number only when a digit follows it.
      kind = TokenKind::Constant;
    } else if (c == ';' && j < n && ch[j] == ';') {
      // ";;" turns the rest of the line into one comment span.
      j = n;
      kind = TokenKind::Comment;
    } else if (is_letter(c) || c == '_') {
      while (j < n && is_idchar(ch[j])) ++j;
      kind = word_kind(ch.substr(i, j - i));
    }
    spans.push_back({i, j, kind});
    i = j;
  }
  return fill_gaps(std::move(spans), n);
}

}  // namespace

Lines wat(std::string_view text) {
  Lines out;
  for (const std::string_view line : iterate_lines(text)) out.push_back(wat_line(base::decode_utf8_all(line)));
  return out;
}

}  // namespace brisole_widget_text_editor_core::highlight
