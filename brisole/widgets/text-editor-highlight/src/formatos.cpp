// Hand-written tokenizers of data and markup formats. Strings never continue past their line
// here; the only state carried between lines is named per tokenizer.
#include <unicode/uchar.h>

#include <array>
#include <string>
#include <utility>

#include "brisole_widget_text_editor_core/unicode.h"
#include "brisole_widget_text_editor_highlight/sintaxis.h"

namespace brisole_widget_text_editor_core::sintaxis {

using highlight::Span;
using highlight::TokenKind;
using Spans = std::vector<Span>;

namespace {

// Turns text in data and markup formats (JSON, RON, TOML/INI, YAML, Markdown, tag markup, CSS and
// unified diffs) into one list of column spans per line, each span tagged with a TokenKind. JSON
// and RON go through the shared table-driven tokenizar and then mark_keys, which re-tags keys. The
// other formats decode each line to UTF-32, scan it with small column helpers, and hand the spans
// and the line length to fill_gaps. Markdown's fence flag, the markup comment and tag flags, and
// the CSS comment and block flags are the only state carried from one line to the next.
bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_hex(char32_t c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// ASCII is handled directly; anything else uses ICU's Alphabetic property.
bool is_letter(char32_t c) {
  if (c < 0x80) return is_ascii_letter(c);
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

// Beyond letters, this accepts ICU decimal, letter and other numbers, so a superscript two counts
// as alphanumeric.
bool is_alnum(char32_t c) {
  if (c < 0x80) return is_ascii_letter(c) || is_digit(c);
  return is_letter(c) || (U_GET_GC_MASK(static_cast<UChar32>(c)) &
                          (U_GC_ND_MASK | U_GC_NL_MASK | U_GC_NO_MASK)) != 0;
}

bool is_ws(char32_t c) {
  // ASCII 9 to 13 covers tab, line feed, vertical tab, form feed and carriage return.
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  return unicode::is_white_space(c);
}

bool one_of(char32_t c, std::u32string_view set) {
  return set.find(c) != std::u32string_view::npos;
}

// Column just past a quoted string opened at o; a backslash skips the character after it.
std::size_t quoted_end(const std::u32string& ch, std::size_t o) {
  // q is whichever quote opened the string, so a single quote never closes a double-quoted string.
  // An unterminated string returns ch.size(). Example: at o=0 on "a\"b" the scan passes 'a', skips
  // the escaped quote at 2..3, passes 'b' and stops after the quote at 5, returning 6.
  const char32_t q = ch[o];
  std::size_t i = o + 1;
  while (i < ch.size()) {
    // A backslash in the last column has nothing to escape, so it is read as an ordinary
    // character.
    if (ch[i] == '\\' && i + 1 < ch.size()) {
      i += 2;
      continue;
    }
    if (ch[i++] == q) break;
  }
  return i;
}

template <typename Pred>
std::size_t run(const std::u32string& ch, std::size_t from, Pred pred) {
  // Returns the first column at or after from that fails pred, or ch.size(); returns from
  // unchanged if from is already past the end.
  std::size_t e = from;
  while (e < ch.size() && pred(ch[e])) ++e;
  return e;
}

std::size_t skip_ws(const std::u32string& ch, std::size_t from) { return run(ch, from, is_ws); }

// First column >= from holding c, or npos.
std::size_t find_char(const std::u32string& ch, std::size_t from, char32_t c) {
  return from >= ch.size() ? std::u32string::npos : ch.find(c, from);
}

bool next_after_spaces_is(const std::u32string& ch, std::size_t from, char32_t c) {
  // Only plain spaces are skipped here; a tab before the colon stops the match.
  const std::size_t a = run(ch, from, [](char32_t x) { return x == ' '; });
  return a < ch.size() && ch[a] == c;
}

// Re-marks as Function the spans of kind `from` that are followed, after spaces, by ":".
Lines mark_keys(std::string_view text, Lines lines, TokenKind from) {
  // Lines and source texts are walked in step, stopping at the shorter of the two. Each line is
  // decoded again, so span columns are compared in the same UTF-32 units. Example: for "name" : 1
  // the String span [0,6) is followed by a space and then ':', so it becomes Function.
  const auto texts = highlight::iterate_lines(text);
  for (std::size_t l = 0; l < lines.size() && l < texts.size(); ++l) {
    const std::u32string ch = decode(texts[l]);
    for (Span& s : lines[l]) {
      // The s.end bound keeps next_after_spaces_is inside the decoded line.
      if (s.kind == from && s.end <= ch.size() && next_after_spaces_is(ch, s.end, ':')) {
        s.kind = TokenKind::Function;
      }
    }
  }
  return lines;
}

constexpr std::string_view kJsonConstantes[] = {"true", "false", "null"};
constexpr std::string_view kRonConstantes[] = {"true", "false", "None", "Some"};
constexpr std::string_view kBarras[] = {"//"};

}  // namespace

namespace json {
// JSON keys are quoted, so mark_keys re-tags String spans.
const Sintaxis JSON = {"/*", "*/", {},  {},    kJsonConstantes, kBarras, U"\"",
                       U"",  U"",  U"", false, false,           false,   false};
Lines json(std::string_view text) {
  return mark_keys(text, tokenizar(text, JSON), TokenKind::String);
}
}  // namespace json

namespace ron {
// RON keys are bare names, so Identifier spans are re-tagged instead; both quote characters open
// strings.
const Sintaxis RON = {"/*", "*/", {},  {},    kRonConstantes, kBarras, U"\"'",
                      U"",  U"",  U"", false, false,          true,    false};
Lines ron(std::string_view text) {
  return mark_keys(text, tokenizar(text, RON), TokenKind::Identifier);
}
}  // namespace ron

void valor_toml(std::span<const char32_t> line, std::size_t a, Spans& spans) {
  // The span is copied into a string so that the string-based helpers can be reused; columns stay
  // relative to the whole line.
  const std::u32string ch(line.begin(), line.end());
  const std::size_t n = ch.size();
  std::size_t p = a;
  while (p < n) {
    const char32_t c = ch[p];
    if (c == '"' || c == '\'') {
      const std::size_t e = quoted_end(ch, p);
      spans.push_back({p, e, TokenKind::String});
      p = e;
    } else if (c == '#') {
      spans.push_back({p, n, TokenKind::Comment});
      return;
    } else if (is_digit(c)) {
      const std::size_t e = run(ch, p, [](char32_t x) {
        return is_digit(x) || is_ascii_letter(x) || one_of(x, U"+-.:");
      });
      spans.push_back({p, e, TokenKind::Constant});
      p = e;
    } else if (is_letter(c)) {
      const std::size_t e =
          run(ch, p, [](char32_t x) { return is_alnum(x) || x == '_' || x == '-'; });
      const std::u32string_view word = std::u32string_view(ch).substr(p, e - p);
      spans.push_back(
          {p, e,
           word == U"true" || word == U"false" ? TokenKind::Constant : TokenKind::Identifier});
      p = e;
    } else if (one_of(c, U"[]{},")) {
      spans.push_back({p, p + 1, TokenKind::Punctuation});
      ++p;
    } else {
      ++p;
    }
  }
}

// ini adds ';' as a line-comment starter. Checks run in order: comment, then [header], then key =
// value, then a bare value. Example: in name = "x" the key is Function [0,5), '=' is Operator
// [5,6) and the value scan from 6 gives String [7,10).
Lines toml(std::string_view text, bool ini) {
  Lines out;
  for (const std::string_view line : highlight::iterate_lines(text)) {
    const std::u32string ch = decode(line);
    const std::size_t n = ch.size();
    Spans spans;
    // Lines with only whitespace get no spans at all.
    const std::size_t i = skip_ws(ch, 0);
    if (i < n) {
      if (ch[i] == '#' || (ini && ch[i] == ';')) {
        spans.push_back({i, n, TokenKind::Comment});
      } else if (ch[i] == '[') {
        const std::size_t close = find_char(ch, i, ']');
        // A header with no ']' takes the Type span to the end of the line.
        const std::size_t end = close == std::u32string::npos ? n : close + 1;
        spans.push_back({i, end, TokenKind::Type});
        valor_toml(ch, end, spans);
      } else if (const std::size_t j = find_char(ch, 0, '='); j != std::u32string::npos) {
        // The key span starts at column 0, so leading indentation and the spaces before '=' are
        // part of it.
        spans.push_back({0, j, TokenKind::Function});
        spans.push_back({j, j + 1, TokenKind::Operator});
        valor_toml(ch, j + 1, spans);
      } else {
        valor_toml(ch, 0, spans);
      }
    }
    out.push_back(highlight::fill_gaps(std::move(spans), n));
  }
  return out;
}

// Works one line at a time with no state between lines, so block scalars and multi-line strings
// are scanned as ordinary lines.
Lines yaml(std::string_view text) {
  Lines out;
  for (const std::string_view line : highlight::iterate_lines(text)) {
    const std::u32string ch = decode(line);
    const std::size_t n = ch.size();
    Spans spans;
    const std::size_t i = skip_ws(ch, 0);
    // This captures spans by reference and moves them out. Each path calls it exactly once before
    // moving on, so every input line yields one output entry.
    const auto finish = [&] { out.push_back(highlight::fill_gaps(std::move(spans), n)); };
    if (i == n) {
      finish();
      continue;
    }
    if (ch[i] == '#') {
      spans.push_back({i, n, TokenKind::Comment});
      finish();
      continue;
    }
    std::size_t v = i;
    bool ended = false;
    // A dash counts as a sequence marker only when a space or the line end follows, so "-5" stays
    // a number. Example: "- - a" yields two Punctuation dashes and scanning resumes at the 'a'.
    while (v < n && ch[v] == '-' && (v + 1 == n || ch[v + 1] == ' ')) {
      spans.push_back({v, v + 1, TokenKind::Punctuation});
      v = run(ch, v + 1, [](char32_t x) { return x == ' '; });
      if (v == n) {
        ended = true;
        break;
      }
    }
    if (ended) {
      finish();
      continue;
    }
    // Reached only with v < n. A line whose text starts with "---" or "..." is taken as a document
    // marker. Note that "---" never enters the dash loop above, because its second character is
    // not a space.
    if ((ch[v] == '-' || ch[v] == '.') && v + 2 < n && ch[v + 1] == ch[v] && ch[v + 2] == ch[v]) {
      spans.push_back({v, n, TokenKind::Punctuation});
      finish();
      continue;
    }
    std::size_t p = v;
    for (std::size_t k = v; k < n; ++k) {
      if (ch[k] == ':' && (k + 1 == n || ch[k + 1] == ' ' || ch[k + 1] == '\t')) {
        spans.push_back({v, k, TokenKind::Function});
        spans.push_back({k, k + 1, TokenKind::Operator});
        p = k + 1;
        break;
      }
    }
    while (p < n) {
      const char32_t c = ch[p];
      if (c == '"' || c == '\'') {
        const std::size_t e = quoted_end(ch, p);
        spans.push_back({p, e, TokenKind::String});
        p = e;
      } else if (c == '#' && (p == 0 || is_ws(ch[p - 1]))) {
        spans.push_back({p, n, TokenKind::Comment});
        break;
      } else if (c == '&' || c == '*') {
        const std::size_t e =
            run(ch, p + 1, [](char32_t x) { return is_alnum(x) || x == '_' || x == '-'; });
        spans.push_back({p, e, TokenKind::Type});
        p = e;
      } else if (is_digit(c)) {
        const std::size_t e = run(ch, p, [](char32_t x) {
          return is_digit(x) || is_ascii_letter(x) || one_of(x, U"-.:");
        });
        spans.push_back({p, e, TokenKind::Constant});
        p = e;
      } else if (is_letter(c)) {
        const std::size_t e =
            run(ch, p, [](char32_t x) { return is_alnum(x) || one_of(x, U"-._"); });
        const std::u32string_view w = std::u32string_view(ch).substr(p, e - p);
        const bool constant = w == U"true" || w == U"false" || w == U"null" || w == U"yes" ||
                              w == U"no" || w == U"on" || w == U"off";
        // Only the listed words get a span; other plain words are skipped and left to fill_gaps.
        if (constant) spans.push_back({p, e, TokenKind::Constant});
        p = e;
      } else {
        ++p;
      }
    }
    finish();
  }
  return out;
}

Lines markdown(std::string_view text) {
  Lines out;
  // Lines between a fence opener and the next fence line are all String. Fence lines themselves
  // are Comment. Either marker flips the same flag.
  bool fence = false;
  for (const std::string_view line : highlight::iterate_lines(text)) {
    const std::u32string ch = decode(line);
    const std::size_t n = ch.size();
    const std::size_t v = skip_ws(ch, 0);
    if (v + 2 < n && (ch[v] == '`' || ch[v] == '~') && ch[v + 1] == ch[v] && ch[v + 2] == ch[v]) {
      out.push_back({Span{0, n, TokenKind::Comment}});
      fence = !fence;
      continue;
    }
    if (fence) {
      out.push_back({Span{0, n, TokenKind::String}});
      continue;
    }
    Spans spans;
    if (v == n) {
      out.push_back(highlight::fill_gaps(std::move(spans), n));
      continue;
    }
    const char32_t c = ch[v];
    if (c == '>' || c == '#') {
      // Blockquotes and headings are coloured as whole lines from column 0.
      out.push_back({Span{0, n, c == '>' ? TokenKind::Comment : TokenKind::Keyword}});
      continue;
    }
    // This needs at least three columns from v, with every later column the same character or
    // whitespace. Example: "- - -" is a rule. This check comes before list markers, so "* * *" is
    // not read as a bullet.
    bool rule = n - v >= 3;
    for (std::size_t k = v + 1; k < n && rule; ++k) rule = ch[k] == c || is_ws(ch[k]);
    if (rule && one_of(c, U"*-=_")) {
      out.push_back({Span{0, n, TokenKind::Punctuation}});
      continue;
    }
    std::size_t p = v;
    if (one_of(c, U"*+-") && v + 1 < n && ch[v + 1] == ' ') {
      spans.push_back({v, v + 1, TokenKind::Punctuation});
      p = v + 1;
    } else if (is_digit(c)) {
      const std::size_t e = run(ch, v, is_digit);
      // An ordered marker such as "12." or "3)" spans the digits and the delimiter.
      if (e < n && (ch[e] == '.' || ch[e] == ')')) {
        spans.push_back({v, e + 1, TokenKind::Punctuation});
        p = e + 1;
      }
    }
    while (p < n) {
      const char32_t x = ch[p];
      if (x == '*' || x == '_') {
        // A doubled ** or __ needs a doubled closer. Example: on "**b**", m=2 and the search from
        // 2 finds "**" at 3, so Type covers [0,5). With no closer, only one column is skipped.
        const std::size_t m = p + 1 < n && ch[p + 1] == x ? 2 : 1;
        const auto k = buscar(ch, p + m, std::u32string(m, x));
        if (k) {
          spans.push_back({p, *k + m, TokenKind::Type});
          p = *k + m;
        } else {
          ++p;
        }
      } else if (x == '[') {
        const std::size_t k = find_char(ch, p + 1, ']');
        if (k == std::u32string::npos) {
          ++p;
          continue;
        }
        // "[a](b)" gives Function [0,3) and String [3,6), but only when '(' comes right after ']'.
        // A ')' that is never found extends the target to the line end.
        spans.push_back({p, k + 1, TokenKind::Function});
        p = k + 1;
        if (p < n && ch[p] == '(') {
          const std::size_t close = find_char(ch, p, ')');
          const std::size_t e = close == std::u32string::npos ? n : close + 1;
          spans.push_back({p, e, TokenKind::String});
          p = e;
        }
      } else if (x == '`') {
        const std::size_t k = find_char(ch, p + 1, '`');
        if (k == std::u32string::npos) {
          // An unclosed backtick colours the rest of the line as code.
          spans.push_back({p, n, TokenKind::String});
          break;
        }
        spans.push_back({p, k + 1, TokenKind::String});
        p = k + 1;
      } else if (x == '|') {
        spans.push_back({p, p + 1, TokenKind::Punctuation});
        ++p;
      } else {
        ++p;
      }
    }
    out.push_back(highlight::fill_gaps(std::move(spans), n));
  }
  return out;
}

Lines marcado(std::string_view text) {
  Lines out;
  // Both flags persist across lines, so multi-line comments and tags with attributes on later
  // lines keep their colours.
  bool in_comment = false;
  bool in_tag = false;
  const auto name_char = [](char32_t x) { return is_alnum(x) || one_of(x, U"-:_"); };
  for (const std::string_view line : highlight::iterate_lines(text)) {
    const std::u32string ch = decode(line);
    const std::size_t n = ch.size();
    Spans spans;
    std::size_t j = 0;
    while (j < n) {
      const char32_t c = ch[j];
      if (in_comment) {
        // After an opener is seen, j still points at '<', so the Comment span includes "<!--".
        const auto k = buscar(ch, j, U"-->");
        if (!k) {
          spans.push_back({j, n, TokenKind::Comment});
          break;
        }
        spans.push_back({j, *k + 3, TokenKind::Comment});
        in_comment = false;
        j = *k + 3;
      } else if (in_tag) {
        if (c == '"' || c == '\'') {
          const std::size_t e = quoted_end(ch, j);
          spans.push_back({j, e, TokenKind::String});
          j = e;
        } else if (c == '/' || c == '=') {
          spans.push_back({j, j + 1, TokenKind::Operator});
          ++j;
        } else if (c == '>') {
          spans.push_back({j, j + 1, TokenKind::Punctuation});
          in_tag = false;
          ++j;
        } else if (is_letter(c) || c == '_') {
          const std::size_t e = run(ch, j, name_char);
          spans.push_back({j, e, TokenKind::Function});
          j = e;
        } else {
          ++j;
        }
      } else if (c == '&') {
        std::size_t semi = std::u32string::npos;
        // Up to 11 columns after '&' are searched for ';', and any characters between them are
        // accepted. Example: "&amp;" becomes Constant [0,5); an '&' with no nearby ';' is skipped.
        for (std::size_t k = j + 1; k <= j + 11 && k < n; ++k) {
          if (ch[k] == ';') {
            semi = k;
            break;
          }
        }
        if (semi == std::u32string::npos) {
          ++j;
        } else {
          spans.push_back({j, semi + 1, TokenKind::Constant});
          j = semi + 1;
        }
      } else if (c == '<') {
        if (buscar(ch, j, U"<!--") == j) {
          in_comment = true;
          // The loop continues without advancing j, so the in_comment branch starts its span at
          // this '<'.
          continue;
        }
        // "</", "<!" and "<?" open with a two-column Punctuation span. Example: "</div>" gives
        // Punctuation [0,2), Keyword [2,5), then '>' ends the tag.
        const std::size_t len = j + 1 < n && one_of(ch[j + 1], U"!/?") ? 2 : 1;
        spans.push_back({j, j + len, TokenKind::Punctuation});
        const std::size_t e = run(ch, j + len, name_char);
        if (e > j + len) spans.push_back({j + len, e, TokenKind::Keyword});
        in_tag = true;
        j = e;
      } else {
        ++j;
      }
    }
    out.push_back(highlight::fill_gaps(std::move(spans), n));
  }
  return out;
}

Lines css(std::string_view text) {
  Lines out;
  bool in_comment = false;
  // in_block follows the last brace seen, with no nesting count: '{' sets it and any '}' clears
  // it.
  bool in_block = false;
  for (const std::string_view line : highlight::iterate_lines(text)) {
    const std::u32string ch = decode(line);
    const std::size_t n = ch.size();
    Spans spans;
    std::size_t g = 0;
    while (g < n) {
      const char32_t c = ch[g];
      const char32_t next = g + 1 < n ? ch[g + 1] : 0;
      if (in_comment) {
        const auto k = buscar(ch, g, U"*/");
        if (!k) {
          spans.push_back({g, n, TokenKind::Comment});
          break;
        }
        spans.push_back({g, *k + 2, TokenKind::Comment});
        in_comment = false;
        g = *k + 2;
      } else if (c == '/' && next == '*') {
        // g is not advanced, so the next pass emits the Comment span starting at '/'.
        in_comment = true;
      } else if (c == '/' && next == '/') {
        spans.push_back({g, n, TokenKind::Comment});
        break;
      } else if (c == '"' || c == '\'') {
        const std::size_t e = quoted_end(ch, g);
        spans.push_back({g, e, TokenKind::String});
        g = e;
      } else if (c == '#' && in_block && is_hex(next)) {
        const std::size_t e = run(ch, g + 1, is_hex);
        spans.push_back({g, e, TokenKind::Constant});
        g = e;
      } else if (c == '@') {
        const std::size_t e = run(ch, g + 1, [](char32_t x) { return is_alnum(x) || x == '-'; });
        spans.push_back({g, e, TokenKind::Keyword});
        g = e;
      } else if (c == '{' || c == '}') {
        spans.push_back({g, g + 1, TokenKind::Punctuation});
        in_block = c == '{';
        ++g;
      } else if (is_digit(c)) {
        // Units and percentages join the number, for example 12px, 50% or 1.5em.
        const std::size_t e = run(ch, g, [](char32_t x) {
          return is_digit(x) || is_ascii_letter(x) || x == '%' || x == '.';
        });
        spans.push_back({g, e, TokenKind::Constant});
        g = e;
      } else if (is_letter(c) || one_of(c, U"$-.#")) {
        // The run keeps '#', '.' and '$', so a selector such as div.cls#id is one span.
        const std::size_t e =
            run(ch, g, [](char32_t x) { return is_alnum(x) || one_of(x, U"#$-._"); });
        TokenKind kind = TokenKind::Type;
        // Outside a block a word is a selector (Type). Inside one, a word followed by ':' is a
        // property (Function), otherwise a value (Identifier).
        if (in_block)
          kind = next_after_spaces_is(ch, e, ':') ? TokenKind::Function : TokenKind::Identifier;
        spans.push_back({g, e, kind});
        g = e;
      } else if (one_of(c, U":;,")) {
        spans.push_back({g, g + 1, TokenKind::Punctuation});
        ++g;
      } else {
        ++g;
      }
    }
    out.push_back(highlight::fill_gaps(std::move(spans), n));
  }
  return out;
}

// Every line gets one span of a single kind. The +++ and --- checks come before the
// single-character ones, so file headers are not coloured as added or removed lines.
Lines diff(std::string_view text) {
  Lines out;
  for (const std::string_view line : highlight::iterate_lines(text)) {
    TokenKind kind = TokenKind::Plain;
    if (line.starts_with("+++") || line.starts_with("---")) {
      kind = TokenKind::Keyword;
    } else if (line.starts_with("@@")) {
      kind = TokenKind::Function;
    } else if (line.starts_with("+")) {
      kind = TokenKind::String;
    } else if (line.starts_with("-")) {
      kind = TokenKind::Constant;
    } else if (line.starts_with("diff ") || line.starts_with("index ")) {
      kind = TokenKind::Type;
    }
    // char_count gives the span end in characters, matching the decoded columns used by the other
    // tokenizers.
    out.push_back({Span{0, highlight::char_count(line), kind}});
  }
  return out;
}

}  // namespace brisole_widget_text_editor_core::sintaxis
