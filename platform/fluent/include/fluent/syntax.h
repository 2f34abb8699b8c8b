// The Fluent localization syntax: the tree of a parsed resource and its parser.
// Parsing never fails as a whole: an entry that does not parse becomes Junk
// carrying the error, and parsing resumes at the next line that can start an entry.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fluent {

struct Expression;

// An expression wrapped in braces; inside a pattern or nested in another placeable.
struct Placeable {
  std::unique_ptr<Expression> expression;
};

// Text elements hold the text after dedenting, with line ends as "\n".
using PatternElement = std::variant<std::string, Placeable>;

struct Pattern {
  std::vector<PatternElement> elements;
};

struct StringLiteral {
  std::string value;  // escapes already resolved
};

struct NumberLiteral {
  std::string raw;            // as written, e.g. "-1.50"
  double value = 0;
  std::size_t precision = 0;  // digits after the decimal point
};

struct VariableReference {
  std::string name;
};

struct NamedArgument {
  std::string name;
  std::variant<StringLiteral, NumberLiteral> value;
};

struct CallArguments {
  std::vector<Expression> positional;
  std::vector<NamedArgument> named;
};

struct MessageReference {
  std::string id;
  std::optional<std::string> attribute;
};

struct TermReference {
  std::string id;  // without the leading "-"
  std::optional<std::string> attribute;
  std::optional<CallArguments> arguments;
};

struct FunctionReference {
  std::string name;
  CallArguments arguments;
};

struct Variant {
  std::variant<std::string, NumberLiteral> key;  // identifier or number
  Pattern value;
  bool is_default = false;
};

// Exactly one variant is the default; the parser guarantees it.
struct SelectExpression {
  std::unique_ptr<Expression> selector;
  std::vector<Variant> variants;
};

struct Expression {
  std::variant<StringLiteral, NumberLiteral, VariableReference, MessageReference, TermReference,
               FunctionReference, Placeable, SelectExpression>
      node;
};

struct Attribute {
  std::string id;
  Pattern value;
};

struct Comment {
  enum class Level { Comment, Group, Resource };
  Level level = Level::Comment;
  std::string content;  // lines joined with "\n", without the "#" marks
};

// A message has a value, attributes, or both.
struct Message {
  std::string id;
  std::optional<Pattern> value;
  std::vector<Attribute> attributes;
  std::optional<Comment> comment;  // a "#" comment directly above it
};

// A term always has a value; its id is stored without the leading "-".
struct Term {
  std::string id;
  Pattern value;
  std::vector<Attribute> attributes;
  std::optional<Comment> comment;
};

// One syntax error. `code` is "E0001".."E0030"; line and column count from 1
// (the column in code points).
struct Annotation {
  std::string code;
  std::string message;
  std::size_t offset = 0;
  std::size_t line = 0;
  std::size_t column = 0;

  // "E0003 at line 2, column 5: expected token \"=\""
  std::string text() const;
};

struct Junk {
  std::string content;
  std::vector<Annotation> annotations;
};

using Entry = std::variant<Message, Term, Comment, Junk>;

struct Resource {
  std::vector<Entry> body;

  // Every annotation of every Junk entry, in source order.
  std::vector<Annotation> errors() const;
};

// Placeables nested deeper than this become Junk (E0030), which bounds the
// recursion of both the parser and the resolver.
inline constexpr std::size_t kMaxNesting = 100;

// Parses a Fluent resource. "\r\n" is read as "\n"; other bytes are taken as they are.
Resource parse(std::string_view source);

}  // namespace fluent
