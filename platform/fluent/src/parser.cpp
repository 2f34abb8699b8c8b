/*
 * Parses Fluent source text into a Resource by recursive descent over its bytes. The Parser holds
 * a cursor, pos_, and a look-ahead offset, peek_. The peek functions explore ahead, then
 * skip_to_peek commits or reset_peek abandons, so optional constructs are tried without consuming
 * anything. Any broken rule throws SyntaxError. entry_or_junk catches it, turns the text from the
 * entry start up to the next line that could begin an entry into Junk with one annotation, and
 * parsing goes on. Patterns are first collected as raw text, indent and placeable pieces and then
 * dedented, and run() attaches "#" comments to the entry below them.
 */
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <utility>

#include "base/utf8.h"
#include "fluent/syntax.h"

namespace fluent {
namespace {

// kEof is -1, so it never equals a byte, which at() returns as 0 to 255.
constexpr int kEof = -1;

// Thrown inside the parser only; turned into a Junk entry before parse() returns.
struct SyntaxError {
  std::string code;
  std::string message;
};

[[noreturn]] void fail(std::string code, std::string message) {
  throw SyntaxError{std::move(code), std::move(message)};
}

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_id_char(int c) { return is_alpha(c) || is_digit(c) || c == '_' || c == '-'; }
bool is_hex(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string char_name(int c) {
  if (c == kEof) return "end of input";
  if (c == '\n') return "line end";
  return std::string("\"") + static_cast<char>(c) + "\"";
}

// A text or an indent before dedenting. Indents are the line ends and the
// leading blanks of a continuation line; the common indent is cut from them.
struct RawElement {
  enum class Kind { Text, Indent, Placeable } kind;
  std::string text;
  Placeable placeable;
};

class Parser {
 public:
  explicit Parser(std::string source) : s_(std::move(source)) {}

  Resource run() {
    Resource resource;
    skip_blank_block();
    std::optional<Comment> last_comment;
    while (cur() != kEof) {
      Entry entry = entry_or_junk();
      // entry_or_junk has already consumed the entry's own line end, so zero here means the next
      // entry starts on the very next line.
      std::size_t blank_lines = skip_blank_block();
      // A "#" comment attaches to the message or term right below it, but only
      // once that entry has parsed; above Junk it stays a comment of its own.
      if (auto* comment = std::get_if<Comment>(&entry);
          comment && comment->level == Comment::Level::Comment && blank_lines == 0 && cur() != kEof) {
        last_comment = std::move(*comment);
        continue;
      }
      if (last_comment) {
        if (auto* message = std::get_if<Message>(&entry)) {
          message->comment = std::move(last_comment);
        } else if (auto* term = std::get_if<Term>(&entry)) {
          term->comment = std::move(last_comment);
        } else {
          // Above anything but a message or term, the held comment becomes its own entry, placed
          // before that entry.
          resource.body.emplace_back(std::move(*last_comment));
        }
        last_comment.reset();
      }
      resource.body.push_back(std::move(entry));
    }
    return resource;
  }

 private:
  std::string s_;
  std::size_t pos_ = 0;
  std::size_t peek_ = 0;  // offset of the look-ahead from pos_
  std::size_t depth_ = 0;
  // The offset reached by the last annotate call, with its line and column; annotate resumes
  // counting from here.
  std::size_t counted_offset_ = 0;
  std::size_t counted_line_ = 1;
  std::size_t counted_column_ = 1;

  // Bytes are read as unsigned, so UTF-8 bytes above 0x7F never equal kEof or any ASCII mark.
  int at(std::size_t i) const { return i < s_.size() ? static_cast<unsigned char>(s_[i]) : kEof; }
  int cur() const { return at(pos_); }
  int cur_peek() const { return at(pos_ + peek_); }
  // Moving the cursor always drops the look-ahead, so a peek position is only meaningful until the
  // next next().
  void next() {
    if (pos_ < s_.size()) ++pos_;
    peek_ = 0;
  }
  int peek() {
    // The look-ahead advances first and then reads, so the first peek() returns the character
    // after cur().
    ++peek_;
    return cur_peek();
  }
  void reset_peek(std::size_t offset = 0) { peek_ = offset; }
  void skip_to_peek() {
    pos_ = std::min(pos_ + peek_, s_.size());
    peek_ = 0;
  }

  // Only the space character counts as an inline blank; a tab is text.
  std::size_t skip_blank_inline() {
    std::size_t start = pos_;
    while (cur() == ' ') next();
    return pos_ - start;
  }
  void peek_blank_inline() {
    while (cur_peek() == ' ') peek();
  }
  // Returns the number of blank lines skipped.
  std::size_t skip_blank_block() {
    std::size_t lines = 0;
    for (;;) {
      // Spaces are only explored by look-ahead; a line holding more than spaces is rewound to its
      // start, so its indent stays for the caller.
      std::size_t line_start = peek_;
      peek_blank_inline();
      if (cur_peek() == '\n') {
        skip_to_peek();
        next();
        ++lines;
        continue;
      }
      // Blanks before the end of input are a blank line too.
      if (cur_peek() == kEof) {
        skip_to_peek();
        return lines;
      }
      reset_peek(line_start);
      return lines;
    }
  }
  // Look-ahead over blank lines; returns one "\n" per line end passed.
  std::string peek_blank_block() {
    // Nothing is consumed here; callers commit with skip_to_peek once a continuation line follows,
    // which keeps blank lines inside a multiline pattern.
    std::string blank;
    for (;;) {
      std::size_t line_start = peek_;
      peek_blank_inline();
      if (cur_peek() == '\n') {
        blank += '\n';
        peek();
        continue;
      }
      if (cur_peek() == kEof) return blank;
      reset_peek(line_start);
      return blank;
    }
  }
  // Unlike skip_blank_inline, this crosses line ends; it is used inside braces, brackets and
  // parentheses, where line breaks are allowed.
  void skip_blank() {
    while (cur() == ' ' || cur() == '\n') next();
  }
  void peek_blank() {
    while (cur_peek() == ' ' || cur_peek() == '\n') peek();
  }

  void expect_char(char c) {
    if (cur() == c) {
      next();
      return;
    }
    fail("E0003", std::string("expected token \"") + c + "\"");
  }
  void expect_line_end() {
    if (cur() == kEof) return;
    if (cur() == '\n') {
      next();
      return;
    }
    fail("E0003", "expected a line end");
  }

  bool is_number_start() {
    // "-" starts a number only when a digit follows directly, so "-1" is a number and "-brand" is
    // a term reference.
    if (cur() == '-') return is_digit(at(pos_ + 1));
    return is_digit(cur());
  }
  // A line that continues a pattern starts with blanks and then any character
  // except those that open an attribute, a variant or close a placeable; or
  // with a placeable at any indent.
  bool is_value_continuation() {
    // Expects peek_ at the start of a line; on true it rewinds to that start, so get_pattern can
    // measure the indent.
    std::size_t column1 = peek_;
    peek_blank_inline();
    if (cur_peek() == '{') {
      reset_peek(column1);
      return true;
    }
    // Without leading blanks only a placeable can continue the pattern, so unindented text starts
    // a new entry.
    if (peek_ == column1) return false;
    int c = cur_peek();
    if (c != kEof && c != '}' && c != '.' && c != '[' && c != '*') {
      reset_peek(column1);
      return true;
    }
    return false;
  }
  bool is_variant_start() {
    std::size_t start = peek_;
    if (cur_peek() == '*') peek();
    bool result = cur_peek() == '[';
    reset_peek(start);
    return result;
  }
  bool is_next_line_comment(int level) {
    // Checks whether the next line continues a comment of the same level: a line end, exactly
    // level + 1 "#" marks, then a space, a line end or the end of input. For level 0, "# b"
    // continues the comment and "## b" ends it.
    if (cur() != '\n') return false;
    for (int i = 0; i <= level; ++i) {
      if (peek() != '#') {
        reset_peek();
        return false;
      }
    }
    int c = peek();
    reset_peek();
    return c == ' ' || c == '\n' || c == kEof;
  }

  // Moves to the start of the next line that may begin an entry.
  void skip_to_next_entry_start(std::size_t junk_start) {
    // Rewinds to the last line end inside the junk, so the line holding the error position is
    // itself checked as a possible entry start and is not swallowed. The rewind never reaches
    // junk_start, so the same entry cannot be parsed again.
    if (pos_ > junk_start) {
      std::size_t last_newline = s_.rfind('\n', pos_ >= s_.size() ? s_.size() - 1 : pos_);
      if (last_newline != std::string::npos && last_newline > junk_start) pos_ = last_newline;
    }
    peek_ = 0;
    while (cur() != kEof) {
      if (cur() != '\n') {
        next();
        continue;
      }
      next();
      int first = cur();
      // Only a letter, "-" or "#" in the first column can start an entry, so indented lines and
      // stray braces stay in the junk.
      if (is_alpha(first) || first == '-' || first == '#') break;
    }
  }

  Entry entry_or_junk() {
    std::size_t entry_start = pos_;
    try {
      Entry entry = get_entry();
      // Anything left on the entry's last line fails here with E0003 and makes the entry Junk.
      expect_line_end();
      return entry;
    } catch (const SyntaxError& error) {
      std::size_t error_at = std::min(pos_, s_.size());
      // A DepthGuard whose constructor throws never runs its destructor, so depth_ can be left one
      // too high; resetting it keeps the count right for the next entry.
      depth_ = 0;
      skip_to_next_entry_start(entry_start);
      std::size_t next_start = pos_;
      // If the cursor had already run into the next entry's line, the error is placed at that
      // entry's start, so it lies within or at the end of the junk.
      error_at = std::min(error_at, next_start);
      Junk junk;
      // The junk keeps its trailing line end, since next_start is the first byte of the next
      // entry's line, or the end of input.
      junk.content = s_.substr(entry_start, next_start - entry_start);
      junk.annotations.push_back(annotate(error, error_at));
      return junk;
    }
  }

  // Errors arrive in source order, so line and column are counted onwards
  // from the previous error: hostile input with many errors stays linear.
  Annotation annotate(const SyntaxError& error, std::size_t offset) {
    Annotation a;
    a.code = error.code;
    a.message = error.message;
    a.offset = offset;
    // Counting only moves forward; an offset earlier than the last one restarts from the top,
    // which gives the same result at the cost of a rescan.
    if (offset < counted_offset_) {
      counted_offset_ = 0;
      counted_line_ = 1;
      counted_column_ = 1;
    }
    for (; counted_offset_ < offset && counted_offset_ < s_.size(); ++counted_offset_) {
      unsigned char c = static_cast<unsigned char>(s_[counted_offset_]);
      if (c == '\n') {
        ++counted_line_;
        counted_column_ = 1;
      } else if ((c & 0xC0) != 0x80) {
        ++counted_column_;
      }
    }
    a.line = counted_line_;
    a.column = counted_column_;
    return a;
  }

  Entry get_entry() {
    if (cur() == '#') return get_comment();
    if (cur() == '-') return get_term();
    if (is_alpha(cur())) return get_message();
    // fail never returns, so no return is needed after it.
    fail("E0002", "expected an entry start");
  }

  Comment get_comment() {
    int level = -1;
    std::string content;
    for (;;) {
      int i = -1;
      // On the first line, the count of "#" marks minus one becomes the level, with at most three
      // marks: "#" gives 0, "##" 1 and "###" 2, in Comment::Level's order. Later lines take
      // exactly level + 1 marks.
      while (cur() == '#' && i < (level == -1 ? 2 : level)) {
        next();
        ++i;
      }
      if (level == -1) level = i;
      // A line of marks with no text adds only its line break; "#x" without a space fails with
      // E0003, and so does "####", since the fourth "#" is not a space.
      if (cur() != '\n' && cur() != kEof) {
        expect_char(' ');
        while (cur() != '\n' && cur() != kEof) {
          content += static_cast<char>(cur());
          next();
        }
      }
      if (is_next_line_comment(level)) {
        content += '\n';
        // Consumes the line end; the loop then consumes the next line's marks.
        next();
      } else {
        break;
      }
    }
    Comment comment;
    comment.level = static_cast<Comment::Level>(level);
    comment.content = std::move(content);
    return comment;
  }

  Message get_message() {
    Message message;
    message.id = get_identifier();
    skip_blank_inline();
    expect_char('=');
    // The value may be absent when attributes follow, as in "key =" with ".title = Hi" on the next
    // line.
    message.value = maybe_pattern();
    message.attributes = get_attributes();
    if (!message.value && message.attributes.empty()) {
      fail("E0005", "expected message \"" + message.id + "\" to have a value or attributes");
    }
    return message;
  }

  Term get_term() {
    expect_char('-');
    Term term;
    term.id = get_identifier();
    skip_blank_inline();
    expect_char('=');
    auto value = maybe_pattern();
    if (!value) fail("E0006", "expected term \"-" + term.id + "\" to have a value");
    term.value = std::move(*value);
    term.attributes = get_attributes();
    return term;
  }

  std::vector<Attribute> get_attributes() {
    std::vector<Attribute> attributes;
    for (;;) {
      // peek_blank looks across spaces and line ends, so attribute lines may follow blank lines.
      // When no "." comes, reset_peek leaves the line end for expect_line_end.
      peek_blank();
      if (cur_peek() != '.') break;
      skip_to_peek();
      next();  // "."
      Attribute attribute;
      attribute.id = get_identifier();
      skip_blank_inline();
      expect_char('=');
      auto value = maybe_pattern();
      if (!value) fail("E0012", "expected value");
      attribute.value = std::move(*value);
      attributes.push_back(std::move(attribute));
    }
    reset_peek();
    return attributes;
  }

  std::string get_identifier() {
    // Identifiers start with an ASCII letter and continue with letters, digits, "_" and "-", e.g.
    // "tab-close_2".
    if (!is_alpha(cur())) fail("E0004", "expected a character from range: \"a-zA-Z\"");
    std::string id;
    while (is_id_char(cur())) {
      id += static_cast<char>(cur());
      next();
    }
    return id;
  }

  // Text on the same line after "=" starts an inline pattern, with its leading spaces consumed.
  // Otherwise the value may begin on a later indented line, after blank lines. With neither,
  // nothing is consumed and there is no value.
  std::optional<Pattern> maybe_pattern() {
    peek_blank_inline();
    if (cur_peek() != '\n' && cur_peek() != kEof) {
      skip_to_peek();
      return get_pattern(false);
    }
    peek_blank_block();
    if (is_value_continuation()) {
      skip_to_peek();
      return get_pattern(true);
    }
    reset_peek();
    return std::nullopt;
  }

  Pattern get_pattern(bool is_block) {
    std::vector<RawElement> raw;
    // The first line of an inline pattern has no indent to count, so common_indent starts at the
    // maximum and only continuation lines lower it.
    std::size_t common_indent = std::numeric_limits<std::size_t>::max();
    if (is_block) {
      std::size_t indent = skip_blank_inline();
      raw.push_back({RawElement::Kind::Indent, std::string(indent, ' '), {}});
      common_indent = indent;
    }
    for (;;) {
      int c = cur();
      if (c == kEof) break;
      if (c == '\n') {
        // The current line end and any blank lines before a continuation line become one "\n" each
        // in the same Indent element, e.g. "x", one blank line, then "    a" gives "\n\n    ", so
        // blank lines survive in the text.
        std::string blank_lines = peek_blank_block();
        if (is_value_continuation()) {
          skip_to_peek();
          std::size_t indent = skip_blank_inline();
          common_indent = std::min(common_indent, indent);
          raw.push_back({RawElement::Kind::Indent, blank_lines + std::string(indent, ' '), {}});
          continue;
        }
        // If the next line is not a continuation, the line end is left unconsumed; the pattern
        // ends there for the caller's expect_line_end.
        reset_peek();
        break;
      }
      if (c == '{') {
        raw.push_back({RawElement::Kind::Placeable, {}, get_placeable()});
        continue;
      }
      // "{" always opens a placeable, so a literal brace in text needs a string literal such as
      // {"{"}.
      if (c == '}') fail("E0027", "unbalanced closing brace in text");
      std::string text;
      while (cur() != kEof && cur() != '\n' && cur() != '{' && cur() != '}') {
        text += static_cast<char>(cur());
        next();
      }
      raw.push_back({RawElement::Kind::Text, std::move(text), {}});
    }
    return dedent(std::move(raw), common_indent);
  }

  // Cuts common_indent spaces from the end of each Indent element, which holds its line ends first
  // and its spaces last, so only spaces go; texts on either side then merge. "key =\n    a\n
  // b" gives Indent "    ", "a", Indent "\n      " and "b" with a common indent of 4. These become
  // "", "a", "\n  " and "b", which merge into "a\n  b".
  static Pattern dedent(std::vector<RawElement> raw, std::size_t common_indent) {
    Pattern pattern;
    for (auto& element : raw) {
      if (element.kind == RawElement::Kind::Placeable) {
        pattern.elements.emplace_back(std::move(element.placeable));
        continue;
      }
      if (element.kind == RawElement::Kind::Indent) {
        std::size_t cut = std::min(common_indent, element.text.size());
        element.text.resize(element.text.size() - cut);
        if (element.text.empty()) continue;
      }
      if (!pattern.elements.empty()) {
        if (auto* prev = std::get_if<std::string>(&pattern.elements.back())) {
          *prev += element.text;
          continue;
        }
      }
      pattern.elements.emplace_back(std::move(element.text));
    }
    // Trailing spaces and line ends of the last text are dropped, and so is the element if nothing
    // remains, so the pattern may then end in a placeable.
    if (!pattern.elements.empty()) {
      if (auto* last = std::get_if<std::string>(&pattern.elements.back())) {
        std::size_t end = last->find_last_not_of(" \n\r");
        last->resize(end == std::string::npos ? 0 : end + 1);
        if (last->empty()) pattern.elements.pop_back();
      }
    }
    return pattern;
  }

  // Open placeables and call argument lists are counted together: each "{" and each "(" adds a
  // level, and the 101st level fails with E0030.
  struct DepthGuard {
    explicit DepthGuard(std::size_t& depth) : depth_(depth) {
      if (++depth_ > kMaxNesting) fail("E0030", "placeables nested too deeply");
    }
    ~DepthGuard() { --depth_; }
    std::size_t& depth_;
  };

  Placeable get_placeable() {
    expect_char('{');
    DepthGuard guard(depth_);
    // Spaces and line ends may follow "{".
    skip_blank();
    Placeable placeable{std::make_unique<Expression>(get_expression())};
    expect_char('}');
    return placeable;
  }

  Expression get_expression() {
    Expression selector = get_inline_expression();
    skip_blank();
    if (cur() == '-') {
      // A "-" not followed by ">" leaves the select path; that "-" then fails at the closing-brace
      // check in get_placeable with E0003.
      if (peek() != '>') {
        reset_peek();
        return reject_term_attribute(std::move(selector));
      }
      if (auto* m = std::get_if<MessageReference>(&selector.node)) {
        if (m->attribute) fail("E0018", "attributes of messages cannot be used as selectors");
        fail("E0016", "message references cannot be used as selectors");
      }
      // A term attribute is the only reference allowed as a selector, e.g. { -brand.gender -> ...
      // }, while E0019 keeps it out of plain placeables.
      if (auto* t = std::get_if<TermReference>(&selector.node); t && !t->attribute) {
        fail("E0017", "terms cannot be used as selectors");
      }
      if (std::holds_alternative<Placeable>(selector.node)) {
        fail("E0029", "expected a simple expression as selector");
      }
      // Both characters of "->" have been seen: one at cur() and one through peek().
      next();
      next();
      skip_blank_inline();
      // The variants must start on a new line after "->".
      expect_line_end();
      SelectExpression select;
      select.selector = std::make_unique<Expression>(std::move(selector));
      select.variants = get_variants();
      return Expression{std::move(select)};
    }
    return reject_term_attribute(std::move(selector));
  }

  static Expression reject_term_attribute(Expression expression) {
    if (auto* t = std::get_if<TermReference>(&expression.node); t && t->attribute) {
      fail("E0019", "attributes of terms cannot be used as placeables");
    }
    return expression;
  }

  std::vector<Variant> get_variants() {
    std::vector<Variant> variants;
    bool has_default = false;
    skip_blank();
    // Each variant is "[key] value", optionally preceded by "*", and ends at a line end. The loop
    // stops at the first line that is not a variant start, normally the closing "}".
    while (is_variant_start()) {
      Variant variant;
      if (cur() == '*') {
        if (has_default) fail("E0015", "only one variant can be marked as default (*)");
        next();
        variant.is_default = true;
        has_default = true;
      }
      expect_char('[');
      skip_blank();
      if (is_number_start()) {
        variant.key = get_number();
      } else if (is_alpha(cur())) {
        variant.key = get_identifier();
      } else {
        fail("E0013", "expected variant key");
      }
      skip_blank();
      expect_char(']');
      // The value may be inline or start on the next indented line; it stops before a line
      // starting with "[", "*" or "}".
      auto value = maybe_pattern();
      if (!value) fail("E0012", "expected value");
      variant.value = std::move(*value);
      variants.push_back(std::move(variant));
      expect_line_end();
      skip_blank();
    }
    if (variants.empty()) fail("E0011", "expected at least one variant after \"->\"");
    if (!has_default) fail("E0010", "expected one of the variants to be marked as default (*)");
    return variants;
  }

  Expression get_inline_expression() {
    int c = cur();
    if (c == '{') return Expression{get_placeable()};
    // Numbers are tried before the "-" of a term, so "-5" is a number and "-x" is a term.
    if (is_number_start()) return Expression{get_number()};
    if (c == '"') return Expression{get_string()};
    if (c == '$') {
      next();
      return Expression{VariableReference{get_identifier()}};
    }
    if (c == '-') {
      next();
      TermReference term;
      term.id = get_identifier();
      if (cur() == '.') {
        next();
        term.attribute = get_identifier();
      }
      // A term's call arguments may follow after blanks and line ends, e.g. -brand(case:
      // "nominative").
      peek_blank();
      if (cur_peek() == '(') {
        skip_to_peek();
        term.arguments = get_call_arguments();
      } else {
        reset_peek();
      }
      return Expression{std::move(term)};
    }
    if (is_alpha(c)) {
      std::string id = get_identifier();
      peek_blank();
      if (cur_peek() == '(') {
        // A callee may consist only of uppercase letters, digits, "_" and "-", e.g. NUMBER or
        // DATE_TIME; "Number(" fails with E0008.
        bool upper = std::all_of(id.begin(), id.end(), [](char ch) {
          return (ch >= 'A' && ch <= 'Z') || is_digit(ch) || ch == '_' || ch == '-';
        });
        if (!upper) fail("E0008", "the callee has to be an upper-case identifier or a term");
        skip_to_peek();
        return Expression{FunctionReference{std::move(id), get_call_arguments()}};
      }
      reset_peek();
      MessageReference message{std::move(id), std::nullopt};
      // The "." of an attribute must follow the id with no blank in between.
      if (cur() == '.') {
        next();
        message.attribute = get_identifier();
      }
      return Expression{std::move(message)};
    }
    fail("E0028", "expected an inline expression");
  }

  CallArguments get_call_arguments() {
    CallArguments arguments;
    // Names seen so far. Once any named argument exists, a positional one is rejected with E0021.
    std::set<std::string> names;
    expect_char('(');
    DepthGuard guard(depth_);
    skip_blank();
    while (cur() != ')') {
      Expression expression = get_inline_expression();
      skip_blank();
      if (cur() == ':') {
        auto* m = std::get_if<MessageReference>(&expression.node);
        // A name is an expression that parsed as a plain message reference, such as "case" in
        // case: "x"; only a number or string literal may follow the colon.
        if (!m || m->attribute) fail("E0009", "the argument name has to be a simple identifier");
        next();
        skip_blank();
        NamedArgument named;
        named.name = m->id;
        if (is_number_start()) {
          named.value = get_number();
        } else if (cur() == '"') {
          named.value = get_string();
        } else {
          fail("E0014", "expected literal");
        }
        if (!names.insert(named.name).second) fail("E0022", "named arguments must be unique");
        arguments.named.push_back(std::move(named));
      } else {
        if (!names.empty()) fail("E0021", "positional arguments must not follow named arguments");
        arguments.positional.push_back(std::move(expression));
      }
      skip_blank();
      // A trailing comma is accepted, as in (a, ), because the loop checks for ")" again; an
      // argument with no comma after it ends the list.
      if (cur() != ',') break;
      next();
      skip_blank();
    }
    expect_char(')');
    return arguments;
  }

  std::string get_digits() {
    std::string digits;
    while (is_digit(cur())) {
      digits += static_cast<char>(cur());
      next();
    }
    if (digits.empty()) fail("E0004", "expected a character from range: \"0-9\"");
    return digits;
  }

  NumberLiteral get_number() {
    NumberLiteral number;
    if (cur() == '-') {
      next();
      number.raw = "-";
    }
    number.raw += get_digits();
    if (cur() == '.') {
      next();
      std::string fraction = get_digits();
      // For "-1.50", raw keeps the text, precision is 2 and value is -1.5, so formatting prints
      // "-1.50" again.
      number.precision = fraction.size();
      number.raw += '.' + fraction;
    }
    // from_chars saturates nothing: a literal beyond double range reads as infinity.
    auto [end, ec] = std::from_chars(number.raw.data(), number.raw.data() + number.raw.size(), number.value);
    if (ec == std::errc::result_out_of_range) {
      number.value = number.raw[0] == '-' ? -std::numeric_limits<double>::infinity()
                                          : std::numeric_limits<double>::infinity();
    }
    (void)end;
    return number;
  }

  StringLiteral get_string() {
    expect_char('"');
    StringLiteral literal;
    // A string literal must close on its own line; a line end or the end of input gives E0020.
    while (cur() != '"' && cur() != '\n' && cur() != kEof) {
      if (cur() != '\\') {
        literal.value += static_cast<char>(cur());
        next();
        continue;
      }
      next();
      int c = cur();
      if (c == '\\' || c == '"') {
        literal.value += static_cast<char>(c);
        next();
      } else if (c == 'u' || c == 'U') {
        std::size_t length = c == 'u' ? 4 : 6;
        next();
        std::string sequence;
        for (std::size_t i = 0; i < length; ++i) {
          if (!is_hex(cur())) {
            fail("E0026", std::string("invalid Unicode escape sequence: \\") + static_cast<char>(c) + sequence);
          }
          sequence += static_cast<char>(cur());
          next();
        }
        base::append_utf8(literal.value, static_cast<char32_t>(std::stoul(sequence, nullptr, 16)));
      } else {
        // A backslash at the end of input names no character.
        fail("E0025", "unknown escape sequence: \\" + (c == kEof ? std::string() : std::string(1, static_cast<char>(c))));
      }
    }
    if (cur() != '"') fail("E0020", "unterminated string literal, found " + char_name(cur()));
    next();
    return literal;
  }
};

// Only a "\r" directly before "\n" is dropped; a lone "\r" stays as an ordinary byte of text.
std::string normalize_line_ends(std::string_view source) {
  std::string out;
  out.reserve(source.size());
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n') continue;
    out += source[i];
  }
  return out;
}

}  // namespace

std::string Annotation::text() const {
  return code + " at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
}

std::vector<Annotation> Resource::errors() const {
  std::vector<Annotation> all;
  for (const auto& entry : body) {
    if (const auto* junk = std::get_if<Junk>(&entry)) {
      all.insert(all.end(), junk->annotations.begin(), junk->annotations.end());
    }
  }
  return all;
}

// The parser works on its own normalized copy, so the caller's buffer need not outlive the call.
// Annotation offsets refer to the normalized text, where each "\r\n" counts as one byte.
Resource parse(std::string_view source) { return Parser(normalize_line_ends(source)).run(); }

}  // namespace fluent
