/*
 * Turns text into per-line highlight spans driven by a Sintaxis description, which supplies
 * comment markers, quote characters, word lists, sigils, suffixes and flags. tokenizar decodes
 * each line to code points and scans it left to right using the helpers below, so span columns are
 * code-point indexes. Only block comments and triple-quoted strings carry state from one line to
 * the next; every other token ends at the line end. buscar and spells do the literal matching,
 * inicio_ident and cuerpo_ident bound identifiers, and clasificar picks their kind.
 */
#include "brisole_widget_text_editor_highlight/sintaxis.h"

#include <unicode/uchar.h>

#include <string>
#include <utility>

#include "base/utf8.h"
#include "brisole_widget_text_editor_core/unicode.h"

namespace brisole_widget_text_editor_core::sintaxis {

using highlight::Span;
using highlight::TokenKind;

std::u32string decode(std::string_view line) { return base::decode_utf8_all(line); }

namespace {

bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }

// ASCII takes the fast path, so only a-z and A-Z count there; other code points use ICU's
// Alphabetic property.
bool is_alphabetic(char32_t c) {
  if (c < 0x80) return is_ascii_letter(c);
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

// Beyond ASCII, the decimal-digit, letter-number and other-number categories all count, so a Roman
// numeral or a superscript digit can continue an identifier.
bool is_numeric(char32_t c) {
  if (c < 0x80) return is_digit(c);
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_ND_MASK | U_GC_NL_MASK | U_GC_NO_MASK)) !=
         0;
}

bool is_ws(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  return unicode::is_white_space(c);
}

bool is_upper(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  return unicode::is_uppercase(c);
}

bool contains(std::u32string_view set, char32_t c) {
  return set.find(c) != std::u32string_view::npos;
}

std::string encode(std::u32string_view chars) {
  std::string out;
  for (const char32_t c : chars) base::append_utf8(out, c);
  return out;
}

// An empty pattern, or one that would run past the end of ch, is a non-match, so empty markers in
// a Sintaxis never fire.
bool spells(std::span<const char32_t> ch, std::size_t at, std::u32string_view pattern) {
  if (pattern.empty() || at > ch.size() || ch.size() - at < pattern.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (ch[at + i] != pattern[i]) return false;
  }
  return true;
}

// Records across line boundaries whether the scan is inside a block comment or a triple-quoted
// string.
enum class Estado { Nada, Bloque, Triple };

}  // namespace

std::optional<std::size_t> buscar(std::span<const char32_t> line, std::size_t start,
                                  std::u32string_view pattern) {
  if (pattern.empty() || pattern.size() > line.size()) return std::nullopt;
  for (std::size_t c = start; c + pattern.size() <= line.size(); ++c) {
    if (spells(line, c, pattern)) return c;
  }
  return std::nullopt;
}

bool inicio_ident(char32_t c, std::u32string_view sigilos) {
  return is_alphabetic(c) || c == '_' || contains(sigilos, c);
}

bool cuerpo_ident(char32_t c, const Sintaxis& sintaxis) {
  return is_alphabetic(c) || is_numeric(c) || c == '_' || contains(sintaxis.sufijos, c) ||
         contains(sintaxis.sigilos, c);
}

// When ignora_mayusculas is set, only ASCII letters are folded; lengths are compared in UTF-8
// bytes first, and non-ASCII bytes must match exactly.
bool clasificar(std::string_view word, std::span<const std::string_view> list,
                bool ignora_mayusculas) {
  const auto fold = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  for (const std::string_view entry : list) {
    if (entry.size() != word.size()) continue;
    if (!ignora_mayusculas) {
      if (entry == word) return true;
      continue;
    }
    bool same = true;
    for (std::size_t i = 0; i < word.size() && same; ++i) same = fold(word[i]) == fold(entry[i]);
    if (same) return true;
  }
  return false;
}

Lines tokenizar(std::string_view text, const Sintaxis& s) {
  const std::u32string abre = s.bloque_abre ? decode(*s.bloque_abre) : std::u32string();
  const std::u32string cierra = decode(s.bloque_cierra.value_or("*/"));
  std::vector<std::u32string> linea;
  for (const std::string_view p : s.comentarios_linea) linea.push_back(decode(p));

  Lines out;
  Estado estado = Estado::Nada;
  // Quote character of a triple string left open; only read while estado is Triple.
  char32_t q = 0;
  for (const std::string_view text_line : highlight::iterate_lines(text)) {
    const std::u32string ch = decode(text_line);
    const std::size_t n = ch.size();
    std::size_t o = 0;
    std::vector<Span> spans;

    // Resume an open construct by searching for its closer from column 0; if it is absent, the
    // whole line becomes one span and the state carries on.
    if (estado != Estado::Nada) {
      const std::u32string triple(3, q);
      const std::u32string_view closer =
          estado == Estado::Bloque ? std::u32string_view(cierra) : triple;
      const TokenKind kind = estado == Estado::Bloque ? TokenKind::Comment : TokenKind::String;
      const auto k = buscar(ch, 0, closer);
      if (!k) {
        out.push_back({Span{0, n, kind}});
        continue;
      }
      // Scanning resumes just after the closer with the state cleared, so the rest of the line is
      // tokenized normally.
      o = *k + closer.size();
      spans.push_back({0, o, kind});
      estado = Estado::Nada;
    }

    // Cleared by identifiers, directives and one-character tokens but not by whitespace, so an
    // indented "#" still counts as a directive.
    bool line_start = true;
    while (o < n) {
      const char32_t c = ch[o];
      if (is_ws(c)) {
        std::size_t e = o + 1;
        while (e < n && is_ws(ch[e])) ++e;
        spans.push_back({o, e, TokenKind::Plain});
        o = e;
        continue;
      }
      if (!abre.empty() && spells(ch, o, abre)) {
        const auto k = buscar(ch, o + abre.size(), cierra);
        if (k) {
          spans.push_back({o, *k + cierra.size(), TokenKind::Comment});
          o = *k + cierra.size();
          continue;
        }
        spans.push_back({o, n, TokenKind::Comment});
        estado = Estado::Bloque;
        break;
      }
      bool line_comment = false;
      for (const std::u32string& p : linea) line_comment = line_comment || spells(ch, o, p);
      if (line_comment) {
        spans.push_back({o, n, TokenKind::Comment});
        break;
      }
      if (contains(s.comillas, c)) {
        // Three equal quotes open a string that may span lines; q records which quote must close
        // it.
        if (s.comillas_triples && o + 2 < n && ch[o + 1] == c && ch[o + 2] == c) {
          const std::u32string triple(3, c);
          const auto k = buscar(ch, o + 3, triple);
          if (k) {
            spans.push_back({o, *k + 3, TokenKind::String});
            o = *k + 3;
            continue;
          }
          spans.push_back({o, n, TokenKind::String});
          estado = Estado::Triple;
          q = c;
          break;
        }
        // A backslash skips the next character, so an escaped quote does not end the string; an
        // unterminated string stops at the line end and never carries over.
        std::size_t i = o + 1;
        while (i < n) {
          if (ch[i] == '\\' && i + 1 < n) {
            i += 2;
            continue;
          }
          if (ch[i++] == c) break;
        }
        spans.push_back({o, i, TokenKind::String});
        o = i;
        continue;
      }
      // A leading dot starts a number only before a digit and after a non-identifier character, so
      // in "a.5" the dot stays an operator.
      const bool starts_number =
          is_digit(c) ||
          (c == '.' && o + 1 < n && is_digit(ch[o + 1]) &&
           (o == 0 || !(is_alphabetic(ch[o - 1]) || is_numeric(ch[o - 1]) || ch[o - 1] == '_')));
      if (starts_number) {
        std::size_t e = o;
        // The body takes digits, ASCII letters, underscores and dots, but stops before "..", so in
        // "0..9" the first number ends at 0.
        while (e < n && (is_digit(ch[e]) || is_ascii_letter(ch[e]) || ch[e] == '_' ||
                         (ch[e] == '.' && !(e + 1 < n && ch[e + 1] == '.')))) {
          ++e;
        }
        spans.push_back({o, e, TokenKind::Constant});
        o = e;
        continue;
      }
      if (contains(s.decoradores, c) && o + 1 < n && inicio_ident(ch[o + 1], s.sigilos)) {
        std::size_t e = o + 1;
        while (e < n && cuerpo_ident(ch[e], s)) ++e;
        spans.push_back({o, e, TokenKind::Function});
        o = e;
        continue;
      }
      if (s.directivas && line_start && c == '#') {
        std::size_t e = o + 1;
        while (e < n && is_ascii_letter(ch[e])) ++e;
        spans.push_back({o, e, TokenKind::Keyword});
        line_start = false;
        o = e;
        continue;
      }
      if (inicio_ident(c, s.sigilos)) {
        std::size_t e = o + 1;
        while (e < n && cuerpo_ident(ch[e], s)) ++e;
        // Encoded back to UTF-8 because the keyword, type and constant lists hold byte strings.
        const std::string word = encode(std::u32string_view(ch).substr(o, e - o));
        TokenKind kind = TokenKind::Identifier;
        if (clasificar(word, s.palabras_clave, s.ignora_mayusculas)) {
          kind = TokenKind::Keyword;
        } else if (clasificar(word, s.tipos, s.ignora_mayusculas)) {
          kind = TokenKind::Type;
        } else if (clasificar(word, s.constantes, s.ignora_mayusculas)) {
          kind = TokenKind::Constant;
        } else {
          // Only spaces, not tabs, may sit between a name and "(" for it to count as a call.
          std::size_t a = e;
          while (a < n && ch[a] == ' ') ++a;
          if (e < n && a < n && ch[a] == '(') {
            kind = TokenKind::Function;
          } else if (s.mayuscula_es_tipo && is_upper(c)) {
            kind = TokenKind::Type;
          }
        }
        spans.push_back({o, e, kind});
        line_start = false;
        o = e;
        continue;
      }
      // Whatever is left is one character: brackets, commas and semicolons are Punctuation,
      // anything else Operator.
      const bool punct = c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}' ||
                         c == ',' || c == ';';
      spans.push_back({o, o + 1, punct ? TokenKind::Punctuation : TokenKind::Operator});
      line_start = false;
      ++o;
    }
    out.push_back(highlight::fill_gaps(std::move(spans), n));
  }
  return out;
}

}  // namespace brisole_widget_text_editor_core::sintaxis
