/*
 * Resolves parsed Fluent patterns into text for one bundle of locales. A Bundle registers messages
 * and terms from shared resources into id maps of raw pointers, and it keeps each resource alive
 * so those pointers stay valid. format_pattern builds a fresh Resolver for each call. The Resolver
 * walks the pattern recursively, visiting each expression node and following message and term
 * references through the maps, while it counts placeables and nesting depth and tracks the
 * patterns on the current reference chain. Most problems do not stop formatting: each one is
 * appended to the caller's error list, and the expression renders as its fallback in braces. Only
 * running out of the placeable budget abandons the whole result.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

#include "fluent/bundle.h"
#include "plural.h"

namespace fluent {
namespace {

// A transparent hash, paired with std::equal_to<> in IdMap, lets find() take a std::string_view
// without building a temporary std::string, as has_message and get_message do.
struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Maps an id to an entry owned by one of the resources held in Bundle::Impl; the map never owns
// what it points at.
template <typename T>
using IdMap = std::unordered_map<std::string, const T*, StringHash, std::equal_to<>>;

// Unicode isolation marks, placed around each placeable's output when isolating is on and the
// pattern has more than one element.
constexpr std::string_view kFsi = "\u2068";
constexpr std::string_view kPdi = "\u2069";

// Expressions may nest only this deep across references in one formatting.
constexpr std::size_t kMaxDepth = 2 * kMaxNesting;

// A resolved expression; None carries the text shown in braces in its place.
struct None {
  std::string fallback = "???";
};
using Resolved = std::variant<None, std::string, Number>;

// Thrown when the placeable budget is spent; caught in format_pattern.
struct Exhausted {};

std::string to_text(const Resolved& value) {
  if (const auto* none = std::get_if<None>(&value)) return "{" + none->fallback + "}";
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return format_number(std::get<Number>(value));
}

}  // namespace

// Keeps entries_ sorted by name so get can binary-search; setting a name that is already present
// replaces its value instead of adding a second entry.
void Args::set(std::string name, Value value) {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), name,
                             [](const auto& entry, const std::string& key) { return entry.first < key; });
  if (it != entries_.end() && it->first == name) {
    it->second = std::move(value);
  } else {
    entries_.emplace(it, std::move(name), std::move(value));
  }
}

// Returns null when the name is absent; lower_bound finds the first entry not less than name,
// which is the match only if the names are equal.
const Value* Args::get(std::string_view name) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), name,
                             [](const auto& entry, std::string_view key) { return entry.first < key; });
  return it != entries_.end() && it->first == name ? &it->second : nullptr;
}

std::string format_number(const Number& number) {
  char buffer[64];
  // to_chars without a format gives the shortest text that reads back as the same double, e.g. 1.5
  // becomes "1.5"; infinite, NaN and exponent forms are returned unchanged below.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number.value);
  std::string text = ec == std::errc{} ? std::string(buffer, end) : std::string("NaN");
  if (!std::isfinite(number.value) || text.find('e') != std::string::npos) return text;
  // Zeros pad the fraction up to minimum_fraction_digits: 3 with 2 gives "3." and then "3.00", and
  // 1.5 with 2 gives "1.50". Extra digits are never cut, so 1.234 with 2 stays "1.234".
  if (number.minimum_fraction_digits > 0) {
    std::size_t dot = text.find('.');
    std::size_t have = dot == std::string::npos ? 0 : text.size() - dot - 1;
    if (dot == std::string::npos) text += '.';
    if (have < number.minimum_fraction_digits) text.append(number.minimum_fraction_digits - have, '0');
  }
  return text;
}

struct Bundle::Impl {
  std::vector<LanguageIdentifier> locales;
  std::unique_ptr<PluralRules> plurals;
  bool use_isolating = true;
  // The maps below point into these resources.
  std::vector<std::shared_ptr<const Resource>> resources;  // keeps every entry below alive
  IdMap<Message> messages;
  IdMap<Term> terms;
};

namespace {

class Resolver {
 public:
  // One Resolver serves one format_pattern call: placeables_, depth_ and travelled_ accumulate
  // over every reference followed in that call, and errors go to the caller's vector.
  Resolver(const Bundle::Impl& bundle, const Args* args, std::vector<Error>& errors)
      : bundle_(bundle), args_(args), errors_(errors) {}

  std::string pattern(const Pattern& pattern) {
    // travelled_ holds the patterns being resolved on the current chain of references, so meeting
    // one again means a cycle, e.g. a message whose value references itself. A pattern used twice
    // side by side is accepted, because it is popped once it is done.
    if (std::find(travelled_.begin(), travelled_.end(), &pattern) != travelled_.end()) {
      report("cyclic reference");
      return to_text(None{});
    }
    travelled_.push_back(&pattern);
    std::string out;
    // A pattern whose only element is a placeable gets no marks around it.
    bool isolate = bundle_.use_isolating && pattern.elements.size() > 1;
    for (const auto& element : pattern.elements) {
      if (const auto* text = std::get_if<std::string>(&element)) {
        out += *text;
        continue;
      }
      // The count is per formatting call, not per pattern, so a message that fans out through many
      // references also reaches the limit. Throwing unwinds all recursion at once; format_pattern
      // catches it.
      if (++placeables_ > kMaxPlaceables) {
        report("too many placeables expanded: " + std::to_string(placeables_) + ", max allowed is " +
               std::to_string(kMaxPlaceables));
        throw Exhausted{};
      }
      if (isolate) out += kFsi;
      out += to_text(expression(*std::get<Placeable>(element).expression));
      if (isolate) out += kPdi;
    }
    // This is not reached on Exhausted; the resolver is discarded in that case, so the stale
    // entries do not matter.
    travelled_.pop_back();
    return out;
  }

 private:
  const Bundle::Impl& bundle_;
  const Args* args_;
  std::vector<Error>& errors_;
  std::vector<const Pattern*> travelled_;
  std::size_t placeables_ = 0;
  std::size_t depth_ = 0;
  // Inside a term only the term's own arguments are visible.
  bool in_term_ = false;
  const Args* term_args_ = nullptr;

  void report(std::string text) { errors_.push_back(Error{Error::Kind::Resolver, std::move(text)}); }

  // Saves the term state on construction and restores it on destruction, so the caller sees its
  // own in_term_ and term_args_ again after a reference returns, including on each early return.
  struct Frame {
    Frame(Resolver& r, bool in_term, const Args* term_args)
        : r_(r), in_term_(r.in_term_), term_args_(r.term_args_) {
      r.in_term_ = in_term;
      r.term_args_ = term_args;
    }
    ~Frame() {
      r_.in_term_ = in_term_;
      r_.term_args_ = term_args_;
    }
    Resolver& r_;
    bool in_term_;
    const Args* term_args_;
  };

  Resolved expression(const Expression& e) {
    if (depth_ >= kMaxDepth) {
      report("expressions nested too deeply");
      return None{};
    }
    ++depth_;
    Resolved result = std::visit([this](const auto& node) { return resolve(node); }, e.node);
    --depth_;
    return result;
  }

  Resolved resolve(const StringLiteral& s) { return s.value; }
  Resolved resolve(const NumberLiteral& n) { return Number{n.value, n.precision}; }
  Resolved resolve(const Placeable& p) { return expression(*p.expression); }

  Resolved resolve(const VariableReference& v) {
    const Value* value = nullptr;
    if (in_term_) {
      // A term may be called without some of its parameters; that is no error.
      value = term_args_ ? term_args_->get(v.name) : nullptr;
      if (!value) return None{"$" + v.name};
    } else {
      // Outside terms, variables come from the caller's args; a null args is treated as empty.
      value = args_ ? args_->get(v.name) : nullptr;
      if (!value) {
        report("unknown variable: $" + v.name);
        return None{"$" + v.name};
      }
    }
    // A Value holds either text or a Number; the Number keeps its fraction digits for
    // format_number.
    if (const auto* text = std::get_if<std::string>(value)) return *text;
    return std::get<Number>(*value);
  }

  Resolved resolve(const MessageReference& m) {
    auto it = bundle_.messages.find(m.id);
    if (it == bundle_.messages.end()) {
      report("unknown message: " + m.id);
      return None{m.id};
    }
    // A message referenced from inside a term sees the caller's arguments again, not the term's.
    Frame frame(*this, false, nullptr);
    const Message& message = *it->second;
    if (m.attribute) {
      // Attributes are searched in order, and the first with the matching id wins.
      for (const auto& attribute : message.attributes) {
        if (attribute.id == *m.attribute) return pattern(attribute.value);
      }
      report("unknown attribute: " + m.id + "." + *m.attribute);
      return None{m.id + "." + *m.attribute};
    }
    if (!message.value) {
      report("no value: " + m.id);
      return None{m.id};
    }
    return pattern(*message.value);
  }

  Resolved resolve(const TermReference& t) {
    std::string name = "-" + t.id;
    auto it = bundle_.terms.find(t.id);
    if (it == bundle_.terms.end()) {
      report("unknown term: " + name);
      return None{name};
    }
    // Only named arguments reach the term: positional ones are dropped, and none of the caller's
    // args are visible. term_args lives on this stack frame, which outlasts the pattern call
    // below.
    Args term_args;
    if (t.arguments) {
      for (const auto& named : t.arguments->named) {
        if (const auto* s = std::get_if<StringLiteral>(&named.value)) {
          term_args.set(named.name, s->value);
        } else {
          const auto& n = std::get<NumberLiteral>(named.value);
          term_args.set(named.name, Number{n.value, n.precision});
        }
      }
    }
    Frame frame(*this, true, &term_args);
    const Term& term = *it->second;
    if (t.attribute) {
      for (const auto& attribute : term.attributes) {
        if (attribute.id == *t.attribute) return pattern(attribute.value);
      }
      report("unknown attribute: " + name + "." + *t.attribute);
      return None{name + "." + *t.attribute};
    }
    return pattern(term.value);
  }

  Resolved resolve(const FunctionReference& f) {
    // No functions are registered, so every call renders as e.g. "{NUMBER()}" and reports an
    // error; its arguments are never resolved.
    report("unknown function: " + f.name + "()");
    return None{f.name + "()"};
  }

  Resolved resolve(const SelectExpression& s) {
    Resolved selector = expression(*s.selector);
    // A failed selector skips matching and falls straight through to the default variant; its own
    // error was already reported.
    if (!std::holds_alternative<None>(selector)) {
      // Variants are tried in source order, and the first match wins.
      for (const auto& variant : s.variants) {
        if (matches(selector, variant)) return pattern(variant.value);
      }
    }
    for (const auto& variant : s.variants) {
      if (variant.is_default) return pattern(variant.value);
    }
    report("select expression without a default variant");
    return None{};
  }

  // Identifier keys match text exactly, or match a number by the plural category the locale's
  // rules give it. Number keys match only numbers of equal value, so [1] matches a selector of 1.0
  // but never the text "1".
  bool matches(const Resolved& selector, const Variant& variant) const {
    if (const auto* key = std::get_if<std::string>(&variant.key)) {
      if (const auto* text = std::get_if<std::string>(&selector)) return *text == *key;
      if (const auto* number = std::get_if<Number>(&selector)) {
        return bundle_.plurals && bundle_.plurals->select(number->value) == *key;
      }
      return false;
    }
    const auto& key = std::get<NumberLiteral>(variant.key);
    const auto* number = std::get_if<Number>(&selector);
    return number && number->value == key.value;
  }
};

}  // namespace

Bundle::Bundle(std::vector<LanguageIdentifier> locales) : impl_(std::make_unique<Impl>()) {
  impl_->locales = std::move(locales);
  // Plural rules come from the first locale only, or from "und" when the list is empty.
  impl_->plurals = std::make_unique<PluralRules>(impl_->locales.empty() ? "und" : impl_->locales.front().text());
}

Bundle::~Bundle() = default;
Bundle::Bundle(Bundle&&) noexcept = default;
Bundle& Bundle::operator=(Bundle&&) noexcept = default;

const std::vector<LanguageIdentifier>& Bundle::locales() const { return impl_->locales; }
void Bundle::set_use_isolating(bool on) { impl_->use_isolating = on; }
bool Bundle::use_isolating() const { return impl_->use_isolating; }

// The first definition wins. An id that is already registered, including one from earlier in the
// same resource, keeps its old entry and yields an Overriding error. Comments and Junk are
// ignored. A null resource returns no errors; any other resource is kept even if every entry in it
// was a duplicate.
std::vector<Error> Bundle::add_resource(std::shared_ptr<const Resource> resource) {
  std::vector<Error> errors;
  if (!resource) return errors;
  for (const auto& entry : resource->body) {
    if (const auto* message = std::get_if<Message>(&entry)) {
      if (!impl_->messages.emplace(message->id, message).second) {
        errors.push_back({Error::Kind::Overriding, "attempt to override an existing message: \"" + message->id + "\""});
      }
    } else if (const auto* term = std::get_if<Term>(&entry)) {
      if (!impl_->terms.emplace(term->id, term).second) {
        errors.push_back({Error::Kind::Overriding, "attempt to override an existing term: \"-" + term->id + "\""});
      }
    }
  }
  impl_->resources.push_back(std::move(resource));
  return errors;
}

// The last definition wins, and nothing is reported. The replaced entry's resource stays held, so
// pointers handed out earlier by get_message remain valid.
void Bundle::add_resource_overriding(std::shared_ptr<const Resource> resource) {
  if (!resource) return;
  for (const auto& entry : resource->body) {
    if (const auto* message = std::get_if<Message>(&entry)) {
      impl_->messages.insert_or_assign(message->id, message);
    } else if (const auto* term = std::get_if<Term>(&entry)) {
      impl_->terms.insert_or_assign(term->id, term);
    }
  }
  impl_->resources.push_back(std::move(resource));
}

bool Bundle::has_message(std::string_view id) const { return impl_->messages.find(id) != impl_->messages.end(); }

// The pointer stays valid while the bundle lives, because the bundle keeps every added resource.
const Message* Bundle::get_message(std::string_view id) const {
  auto it = impl_->messages.find(id);
  return it == impl_->messages.end() ? nullptr : it->second;
}

std::string Bundle::format_pattern(const Pattern& pattern, const Args* args, std::vector<Error>& errors) const {
  // A lone text needs no resolver.
  if (pattern.elements.size() == 1) {
    if (const auto* text = std::get_if<std::string>(&pattern.elements.front())) return *text;
  }
  Resolver resolver(*impl_, args, errors);
  try {
    return resolver.pattern(pattern);
  } catch (const Exhausted&) {
    return to_text(None{});
  }
}

}  // namespace fluent
