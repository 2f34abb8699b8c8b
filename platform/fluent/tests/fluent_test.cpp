/*
 * Tests the Fluent parser, the bundle, number formatting and language identifiers through tables
 * of cases. The dump helpers flatten a parsed resource into one line of text, so each parser case
 * compares a whole tree as one string. Bundle tests build a bundle with bundle_of and render
 * messages with format. format collects resolution errors into a vector, which each case then
 * counts or inspects. Every table loop sets SCOPED_TRACE, so a failure names its case.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fluent/bundle.h"
#include "fluent/langid.h"
#include "fluent/syntax.h"

namespace {

using fluent::Expression;
using fluent::Pattern;

// A compact text form of the tree, so that each case states its whole expected parse.
std::string dump(const Pattern& pattern);

// These forward declarations let the expression dumper recurse into variant patterns and call
// arguments before those functions are defined.
std::string dump_args(const fluent::CallArguments& args);

// Renders one expression by its node alternative. Strings are requoted around their decoded value,
// numbers keep their source text, and references get their sigil ($ for variables, - for terms).
// The final branch handles the remaining alternative, which carries a selector and variants, e.g.
// "$n -> [one]<One> *[other]<Many>", where * marks the default.
std::string dump(const Expression& e) {
  return std::visit(
      [](const auto& n) -> std::string {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, fluent::StringLiteral>) {
          return "\"" + n.value + "\"";
        } else if constexpr (std::is_same_v<T, fluent::NumberLiteral>) {
          return n.raw;
        } else if constexpr (std::is_same_v<T, fluent::VariableReference>) {
          return "$" + n.name;
        } else if constexpr (std::is_same_v<T, fluent::MessageReference>) {
          return n.id + (n.attribute ? "." + *n.attribute : "");
        } else if constexpr (std::is_same_v<T, fluent::TermReference>) {
          // A term call appends its argument list, so -t(case: "gen") dumps as -t(case:"gen",).
          return "-" + n.id + (n.attribute ? "." + *n.attribute : "") + (n.arguments ? dump_args(*n.arguments) : "");
        } else if constexpr (std::is_same_v<T, fluent::FunctionReference>) {
          return n.name + dump_args(n.arguments);
        } else if constexpr (std::is_same_v<T, fluent::Placeable>) {
          // A nested placeable adds its own braces, so { { $x } } dumps as {{$x}}.
          return "{" + dump(*n.expression) + "}";
        } else {
          std::string out = dump(*n.selector) + " ->";
          for (const auto& v : n.variants) {
            out += v.is_default ? " *[" : " [";
            // A variant key is either an identifier string or a number literal shown by its raw
            // text, so [0] stays 0.
            out += std::holds_alternative<std::string>(v.key) ? std::get<std::string>(v.key)
                                                               : std::get<fluent::NumberLiteral>(v.key).raw;
            out += "]" + dump(v.value);
          }
          return out;
        }
      },
      e.node);
}

// Every argument is followed by a comma, positional ones first and then named ones. Named values
// here are only string or number literals, so NUMBER($n, minimumFractionDigits: 2) gives
// ($n,minimumFractionDigits:2,).
std::string dump_args(const fluent::CallArguments& args) {
  std::string out = "(";
  for (const auto& p : args.positional) out += dump(p) + ",";
  for (const auto& n : args.named) {
    out += n.name + ":";
    if (const auto* s = std::get_if<fluent::StringLiteral>(&n.value)) {
      out += "\"" + s->value + "\",";
    } else {
      out += std::get<fluent::NumberLiteral>(n.value).raw + ",";
    }
  }
  return out + ")";
}

// Wraps the pattern in angle brackets so that empty and multi-line values stay visible. Text
// elements go in verbatim, newlines included, and each placeable is put in braces.
std::string dump(const Pattern& pattern) {
  std::string out = "<";
  for (const auto& element : pattern.elements) {
    if (const auto* text = std::get_if<std::string>(&element)) {
      out += *text;
    } else {
      out += "{" + dump(*std::get<fluent::Placeable>(element).expression) + "}";
    }
  }
  return out + ">";
}

// Joins entries with " | ". A comment attached to a message or term is shown as #(...) before its
// id. A standalone comment is shown as C plus its level number; the cases give # as 0, ## as 1 and
// ### as 2. Junk is shown only by the code of its first annotation.
std::string dump(const fluent::Resource& resource) {
  std::string out;
  for (const auto& entry : resource.body) {
    if (!out.empty()) out += " | ";
    if (const auto* m = std::get_if<fluent::Message>(&entry)) {
      if (m->comment) out += "#(" + m->comment->content + ")";
      // A message that has attributes but no value dumps as "m=" followed by those attributes.
      out += m->id + "=" + (m->value ? dump(*m->value) : "");
      for (const auto& a : m->attributes) out += " ." + a.id + "=" + dump(a.value);
    } else if (const auto* t = std::get_if<fluent::Term>(&entry)) {
      if (t->comment) out += "#(" + t->comment->content + ")";
      out += "-" + t->id + "=" + dump(t->value);
      for (const auto& a : t->attributes) out += " ." + a.id + "=" + dump(a.value);
    } else if (const auto* c = std::get_if<fluent::Comment>(&entry)) {
      out += "C" + std::to_string(static_cast<int>(c->level)) + "(" + c->content + ")";
    } else {
      out += "Junk:" + std::get<fluent::Junk>(entry).annotations.at(0).code;
    }
  }
  return out;
}

TEST(FluentParser, ValidSyntax) {
  struct Case {
    const char* name;
    std::string source;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"one line", "hello = Hola mundo", "hello=<Hola mundo>"},
      {"blank around", "\n\n  \nhello   =    Hola  \n\n", "hello=<Hola>"},
      {"several", "a = A\nb = B\n", "a=<A> | b=<B>"},
      {"block value", "m =\n    first\n    second\n", "m=<first\nsecond>"},
      {"dedent keeps extra indent", "m = a\n      b\n    c\n", "m=<a\n  b\nc>"},
      {"blank line inside", "m =\n  a\n\n  b\n\n", "m=<a\n\nb>"},
      {"crlf", "m = a\r\n    b\r\n", "m=<a\nb>"},
      {"text with specials", "m = a [b] *c .d", "m=<a [b] *c .d>"},
      {"attributes", "m = v\n    .title = T\n    .alt = A", "m=<v> .title=<T> .alt=<A>"},
      {"attributes only", "m =\n    .a = x", "m= .a=<x>"},
      {"term", "-brand = Fox\n    .gender = masc", "-brand=<Fox> .gender=<masc>"},
      {"comment attaches", "# one\n# two\nm = x", "#(one\ntwo)m=<x>"},
      {"comment detached by blank line", "# c\n\nm = x", "C0(c) | m=<x>"},
      {"group and resource comments", "### r\n## g\n#\nm = x", "C2(r) | C1(g) | #()m=<x>"},
      {"comment at end", "m = x\n# tail", "m=<x> | C0(tail)"},
      {"empty comment lines continue", "# c\n#\nm = x\n#", "#(c\n)m=<x> | C0()"},
      {"only blanks", "  \n   ", ""},
      {"blanks at end", "m = x\n   ", "m=<x>"},
      {"placeables", "m = { $n } y { -t } { msg.attr } {\"s\"} { -12.50 }",
       "m=<{$n} y {-t} {msg.attr} {\"s\"} {-12.50}>"},
      {"escapes", "m = { \"a\\\\b\\\"c\\u0041\\U01F600\" }", "m=<{\"a\\b\"cA\xF0\x9F\x98\x80\"}>"},
      {"surrogate escape", "m = { \"\\uD800\" }", "m=<{\"\xEF\xBF\xBD\"}>"},
      {"nested placeable", "m = { { $x } }", "m=<{{$x}}>"},
      {"placeable at line start", "m =\n{ $x }\n", "m=<{$x}>"},
      {"select", "m = { $n ->\n    [one] One\n    [0] Zero\n   *[other] Many\n}",
       "m=<{$n -> [one]<One> [0]<Zero> *[other]<Many>}>"},
      {"select multi-line variant", "m = { $n ->\n   *[a]\n        A\n        B\n}", "m=<{$n -> *[a]<A\nB>}>"},
      {"select on term attribute", "m = { -t.gender ->\n *[masc] M\n}", "m=<{-t.gender -> *[masc]<M>}>"},
      {"function", "m = { NUMBER($n, minimumFractionDigits: 2) }", "m=<{NUMBER($n,minimumFractionDigits:2,)}>"},
      {"term call", "m = { -t(case: \"gen\") }", "m=<{-t(case:\"gen\",)}>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto resource = fluent::parse(c.source);
    EXPECT_EQ(dump(resource), c.expected);
    EXPECT_TRUE(resource.errors().empty());
  }
}

// Each source is one broken entry. The whole text must come back as a single Junk entry whose
// content equals the source, with exactly one annotation carrying the listed code.
TEST(FluentParser, BrokenEntriesBecomeJunkWithCodes) {
  struct Case {
    std::string source;
    const char* code;
  };
  // A select needs exactly one default variant: none gives E0010 and two give E0015. Message
  // references, untargeted terms, message attributes and placeables are each rejected as selectors
  // with their own code. Variants on the selector line fail with E0003.
  const std::vector<Case> cases = {
      {"m", "E0003"},
      {"1m = x", "E0002"},
      {"-1 = x", "E0004"},
      {"m = ", "E0005"},
      {"-t =", "E0006"},
      {"m = a }", "E0027"},
      {"m = { $n ->\n   [a] A\n}", "E0010"},
      {"m = { $n ->\n}", "E0011"},
      {"m = { $n ->\n *[a] A\n *[b] B\n}", "E0015"},
      {"m = { $n ->\n *[] A\n}", "E0013"},
      {"m = { $n ->\n *[a]\n}", "E0012"},
      {"m = x\n  .a =", "E0012"},
      {"m = { msg ->\n *[a] A\n}", "E0016"},
      {"m = { -t ->\n *[a] A\n}", "E0017"},
      {"m = { msg.attr ->\n *[a] A\n}", "E0018"},
      {"m = { -t.attr }", "E0019"},
      {"m = { \"abc }", "E0020"},
      {"m = { F(a: 1, 2) }", "E0021"},
      {"m = { F(a: 1, a: 2) }", "E0022"},
      {"m = { \"\\q\" }", "E0025"},
      {"m = { \"\\u00G1\" }", "E0026"},
      {"m = { }", "E0028"},
      {"m = { lower() }", "E0008"},
      {"m = { F($x: 1) }", "E0009"},
      {"m = { F(a: $x) }", "E0014"},
      {"m = { {$x} ->\n *[a] A\n}", "E0029"},
      {"m = { $n -> *[a] A }", "E0003"},
      {"#bad", "E0003"},
      {"####", "E0003"},
      {"m = " + std::string(fluent::kMaxNesting + 1, '{') + "$x" + std::string(fluent::kMaxNesting + 1, '}'), "E0030"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    auto resource = fluent::parse(c.source);
    // The ASSERTs stop the case before body is indexed or junk is dereferenced, and the dump shows
    // what was parsed instead.
    ASSERT_EQ(resource.body.size(), 1u) << dump(resource);
    const auto* junk = std::get_if<fluent::Junk>(&resource.body[0]);
    ASSERT_NE(junk, nullptr) << dump(resource);
    EXPECT_EQ(junk->content, c.source);
    ASSERT_EQ(junk->annotations.size(), 1u);
    EXPECT_EQ(junk->annotations[0].code, c.code) << junk->annotations[0].text();
  }

  // Nesting at the limit itself is fine.
  std::string deepest = "m = " + std::string(fluent::kMaxNesting, '{') + "$x" + std::string(fluent::kMaxNesting, '}');
  EXPECT_TRUE(fluent::parse(deepest).errors().empty());
}

// A broken entry swallows lines until the next line that can start an entry, and its junk content
// keeps the trailing newline. Indented lines after a complete message become junk, since they
// cannot continue its value. In the select case the unclosed [c makes the whole message junk, and
// parsing resumes at n = N.
TEST(FluentParser, RecoversAtTheNextEntry) {
  struct Case {
    std::string source;
    std::string expected;
    std::string junk;  // content of the first Junk entry
  };
  const std::vector<Case> cases = {
      {"good = Good\nbad = {\n  broken\nalso = Also\n", "good=<Good> | Junk:E0003 | also=<Also>", "bad = {\n  broken\n"},
      {"a = A\n  }\n  more\nb = B", "a=<A> | Junk:E0002 | b=<B>", "  }\n  more\n"},
      {"# about bad\nbad\nm = x", "C0(about bad) | Junk:E0003 | m=<x>", "bad\n"},
      {"m = { $n ->\n  [a] A\n *[b] B\n  [c\nn = N", "Junk:E0003 | n=<N>", "m = { $n ->\n  [a] A\n *[b] B\n  [c\n"},
      {"\xff\xfe = x\nok = yes", "Junk:E0002 | ok=<yes>", "\xff\xfe = x\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    auto resource = fluent::parse(c.source);
    EXPECT_EQ(dump(resource), c.expected);
    // Only the first Junk entry's content is compared, because the loop breaks after it.
    for (const auto& entry : resource.body) {
      if (const auto* junk = std::get_if<fluent::Junk>(&entry)) {
        EXPECT_EQ(junk->content, c.junk);
        break;
      }
    }
  }
}

TEST(FluentParser, ErrorTextNamesLineAndColumn) {
  auto resource = fluent::parse("ok = 1\n# ñ\nbad é = x\nfine = y\n}oops\nm = { $x ->\n  *[a] A\n   [b]\n}\n");
  auto errors = resource.errors();
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].text(), "E0003 at line 3, column 5: expected token \"=\"");
  EXPECT_EQ(errors[1].text(), "E0002 at line 5, column 1: expected an entry start");
  EXPECT_EQ(errors[2].text(), "E0012 at line 8, column 7: expected value");
}

// Builds a single-locale bundle with isolation marks off, so outputs compare as plain text. The
// locale must be valid, because its parse result is dereferenced. Any parse or add_resource error
// fails the calling test.
fluent::Bundle bundle_of(const std::string& source, const char* locale = "en-US") {
  fluent::Bundle bundle({*fluent::LanguageIdentifier::parse(locale)});
  bundle.set_use_isolating(false);
  auto resource = std::make_shared<fluent::Resource>(fluent::parse(source));
  EXPECT_TRUE(resource->errors().empty());
  EXPECT_TRUE(bundle.add_resource(std::move(resource)).empty());
  return bundle;
}

// Renders the message value, or the named attribute when one is given. It returns "<no message>"
// or "<no pattern>" so that a missing id or value shows up as a plain mismatch. Errors go to the
// caller's vector when one is given and are otherwise dropped.
std::string format(const fluent::Bundle& bundle, const char* id, const fluent::Args* args,
                   std::vector<fluent::Error>* errors = nullptr, const char* attribute = nullptr) {
  const auto* message = bundle.get_message(id);
  if (!message) return "<no message>";
  std::vector<fluent::Error> local;
  const Pattern* pattern = message->value ? &*message->value : nullptr;
  if (attribute) {
    pattern = nullptr;
    for (const auto& a : message->attributes) {
      // There is no break, so with duplicate attribute ids the last match is used.
      if (a.id == attribute) pattern = &a.value;
    }
  }
  if (!pattern) return "<no pattern>";
  std::string out = bundle.format_pattern(*pattern, args, errors ? *errors : local);
  return out;
}

// With n = 1.5, en-US picks other, giving "1.5 items". The bare case shows that a term called
// without arguments renders its missing $x as {$x} without reporting an error, unlike the var
// message in the next test.
TEST(FluentBundle, ResolvesReferencesSelectorsAndArguments) {
  auto bundle = bundle_of(R"(-brand = { $case ->
    [gen] of the Fox
   *[nom] Fox
}
    .gender = masc
-bare = { $x }
items = { $n ->
    [0] no items
    [one] one item
   *[other] { $n } items
}
kind = { $kind ->
    [a] Alpha
   *[b] Beta
}
about = About { -brand(case: "gen") }
gendered = { -brand.gender ->
    [masc] his
   *[other] its
}
title = { -brand }
ref = see { title }
attr = { button.label }
button =
    .label = Press
literals = { "x" }{ 1.50 }{ -3 }
bare = { -bare }
nested = { { { $who } } }
)");
  fluent::Args args;
  args.set("who", std::string("Ana"));
  args.set("kind", std::string("a"));
  struct Case {
    const char* id;
    double n;
    std::string expected;
  };
  // Number literals print as written, so literals renders as x1.50-3. The kind case selects Alpha
  // from the string argument "a", whatever n is.
  const std::vector<Case> cases = {
      {"items", 0, "no items"},      {"items", 1, "one item"},        {"items", 5, "5 items"},
      {"items", 1.5, "1.5 items"},   {"kind", 0, "Alpha"},            {"about", 0, "About of the Fox"},
      {"gendered", 0, "his"},        {"title", 0, "Fox"},             {"ref", 0, "see Fox"},
      {"attr", 0, "Press"},          {"literals", 0, "x1.50-3"},      {"bare", 0, "{$x}"},
      {"nested", 0, "Ana"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id + std::string(" ") + std::to_string(c.n));
    // All cases share one Args, and n is reset for each case as a Number with no minimum fraction
    // digits.
    args.set("n", fluent::Number{c.n, 0});
    std::vector<fluent::Error> errors;
    EXPECT_EQ(format(bundle, c.id, &args, &errors), c.expected);
    EXPECT_TRUE(errors.empty()) << errors.front().text;
  }
  // Attribute lookup works on a message that has no value.
  EXPECT_EQ(format(bundle, "button", &args, nullptr, "label"), "Press");
}

// A failed reference renders as its own source in braces and adds one error per failure. A call to
// a failing function shows as its name with empty parentheses. A selector on a missing variable
// still resolves, to the default variant B, after one error.
TEST(FluentBundle, FailedPlaceablesRenderTheirNameAndReportAnError) {
  auto bundle = bundle_of(R"(var = Hi { $who }!
msg = { nope } { button.nope } { button }
term = { -nope }
fn = { NUMBER($n) }
sel = { $missing ->
    [a] A
   *[b] B
}
string-sel = { $s ->
    [1] one
   *[other] other
}
button =
    .label = Press
)");
  fluent::Args args;
  args.set("s", std::string("1"));
  struct Case {
    const char* id;
    std::string expected;
    std::size_t errors;
  };
  const std::vector<Case> cases = {
      {"var", "Hi {$who}!", 1},
      {"msg", "{nope} {button.nope} {button}", 3},
      {"term", "{-nope}", 1},
      {"fn", "{NUMBER()}", 1},
      {"sel", "B", 1},
      // A text "1" is not the number 1, and no plural category applies to it.
      {"string-sel", "other", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<fluent::Error> errors;
    EXPECT_EQ(format(bundle, c.id, &args, &errors), c.expected);
    EXPECT_EQ(errors.size(), c.errors);
  }
}

TEST(FluentBundle, CyclesAndRunawayExpansionStop) {
  auto bundle = bundle_of(R"(a = A{ b }
b = B{ a }
self = x { self.attr }
    .attr = { self.attr }
big = { ten }{ ten }{ ten }{ ten }{ ten }{ ten }{ ten }{ ten }{ ten }{ ten }
ten = { one }{ one }{ one }{ one }{ one }{ one }{ one }{ one }{ one }{ one }
one = 1
)");
  std::vector<fluent::Error> errors;
  EXPECT_EQ(format(bundle, "a", nullptr, &errors), "AB{???}");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text, "cyclic reference");

  errors.clear();
  EXPECT_EQ(format(bundle, "self", nullptr, &errors), "x {???}");
  EXPECT_EQ(errors.size(), 1u);

  errors.clear();
  EXPECT_EQ(format(bundle, "ten", nullptr, &errors), "1111111111");
  EXPECT_TRUE(errors.empty());
  // errors is empty here from the previous check, so the single error belongs to the limit.
  EXPECT_EQ(format(bundle, "big", nullptr, &errors), "{???}");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text.rfind("too many placeables", 0), 0u) << errors[0].text;
}

// When isolation is on, each placeable is wrapped in U+2068 and U+2069. The switch takes effect on
// the same bundle, which bundle_of had created with isolation off.
TEST(FluentBundle, IsolationMarksWrapPlaceablesWhenOn) {
  auto bundle = bundle_of("m = a { $x } b\nalone = { $x }\n");
  fluent::Args args;
  args.set("x", std::string("X"));
  EXPECT_EQ(format(bundle, "m", &args), "a X b");
  bundle.set_use_isolating(true);
  EXPECT_EQ(format(bundle, "m", &args), "a \u2068X\u2069 b");
  // A pattern that is a single placeable needs no isolation.
  EXPECT_EQ(format(bundle, "alone", &args), "X");
}

// Within one resource, a repeated message or term id is reported as an Overriding error and the
// first definition stays. add_resource_overriding replaces both. u picks up T3 because its
// reference is looked up by id when formatting. has_message("t") is false, since a term's id is
// not a message id.
TEST(FluentBundle, DuplicateIdsKeepFirstUnlessOverriding) {
  fluent::Bundle bundle({*fluent::LanguageIdentifier::parse("es-PE")});
  auto first = std::make_shared<fluent::Resource>(fluent::parse("m = uno\nm = dos\n-t = T1\n-t = T2\nu = { -t }"));
  auto errors = bundle.add_resource(first);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].kind, fluent::Error::Kind::Overriding);
  EXPECT_EQ(format(bundle, "m", nullptr), "uno");
  EXPECT_EQ(format(bundle, "u", nullptr), "T1");

  bundle.add_resource_overriding(std::make_shared<fluent::Resource>(fluent::parse("m = tres\n-t = T3")));
  EXPECT_EQ(format(bundle, "m", nullptr), "tres");
  EXPECT_EQ(format(bundle, "u", nullptr), "T3");
  EXPECT_FALSE(bundle.has_message("t"));
}

// Each case builds a fresh bundle for its locale, so the same select picks different categories. 2
// is other in en-US, Polish gives few for 3 and many for 5, and in qu-PE even 1 selects other.
TEST(FluentBundle, PluralCategoriesFollowTheLocale) {
  const std::string source = R"(m = { $n ->
    [one] one
    [few] few
    [many] many
   *[other] other
}
)";
  struct Case {
    const char* locale;
    double n;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"en-US", 1, "one"}, {"en-US", 2, "other"}, {"pl-PL", 3, "few"},   {"pl-PL", 5, "many"},
      {"es-PE", 1, "one"}, {"es-PE", 7, "other"}, {"qu-PE", 1, "other"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.n));
    auto bundle = bundle_of(source, c.locale);
    fluent::Args args;
    args.set("n", fluent::Number{c.n, 0});
    EXPECT_EQ(format(bundle, "m", &args), c.expected);
  }
}

// format_number prints the shortest decimal for the double, then pads the fraction with zeros up
// to the second field. So {3, 1} gives 3.0, {1.5, 2} gives 1.50, and 0.1 prints as 0.1.
TEST(FluentBundle, NumbersFormatShortestWithMinimumFractionDigits) {
  struct Case {
    fluent::Number number;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {{1, 0}, "1"}, {{1.5, 0}, "1.5"}, {{1.5, 2}, "1.50"}, {{-12.5, 2}, "-12.50"}, {{3, 1}, "3.0"}, {{0.1, 0}, "0.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(fluent::format_number(c.number), c.expected);
  }
}

// Parsing normalises case and separators: underscores become hyphens, the language is lower case,
// a region upper case and a script title case, so sr-latn-rs becomes sr-Latn-RS. Rejected forms
// include a one-letter or overlong language, a trailing hyphen, a one-letter subtag, a space and a
// repeated variant.
TEST(FluentLangId, ParsesAndNormalises) {
  struct Case {
    const char* text;
    const char* expected;  // nullptr: invalid
  };
  const std::vector<Case> cases = {
      {"es-PE", "es-PE"},           {"es_AR", "es-AR"},     {"EN-us", "en-US"},
      {"es", "es"},                 {"qu", "qu"},           {"sr-latn-rs", "sr-Latn-RS"},
      {"es-419", "es-419"},         {"de-DE-1996", "de-DE-1996"},
      {"", nullptr},                {"e", nullptr},         {"es-", nullptr},
      {"es-PE-x", nullptr},         {"fr FR", nullptr},     {"toolonglang", nullptr},
      {"1234", nullptr},            {"de-1996-1996", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto id = fluent::LanguageIdentifier::parse(c.text);
    if (c.expected) {
      ASSERT_TRUE(id.has_value()) << id.error().message;
      EXPECT_EQ(id->text(), c.expected);
    } else {
      ASSERT_FALSE(id.has_value()) << id->text();
      EXPECT_FALSE(id.error().message.empty());
    }
  }
  // The error message quotes the offending subtag.
  EXPECT_EQ(fluent::LanguageIdentifier::parse("e-PE").error().message, "invalid language subtag 'e'");
}

}  // namespace
