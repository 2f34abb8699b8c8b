/*
 * Reads and writes the TOML application files that describe one AppEntry, and matches MIME types
 * against an entry. parse_entry reads top-level strings and a [launch] table, then chooses the
 * launch kind by which key is present: exec first, then action, then wasm. A present key of the
 * wrong type anywhere rejects the whole file. entry_to_toml writes a fixed layout back, quoting
 * each string with toml_string in the first of three forms able to hold it.
 */
#include "app_bus/entry.h"

// Must come before the include: toml::parse then returns a result tested with `if (!parsed)`
// instead of throwing.
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

#include <cstdio>

namespace app_bus {
namespace {

// A present key of the wrong type rejects the whole file; an absent key is
// fine. `ok` is cleared on a type fault.
std::optional<std::string> get_string(const toml::table& t, std::string_view key, bool& ok) {
  const toml::node* n = t.get(key);
  if (n == nullptr) return std::nullopt;
  if (const auto* v = n->as_string()) return v->get();
  ok = false;
  return std::nullopt;
}

std::vector<std::string> get_strings(const toml::table& t, std::string_view key, bool& ok) {
  std::vector<std::string> out;
  const toml::node* n = t.get(key);
  if (n == nullptr) return out;
  const toml::array* a = n->as_array();
  if (a == nullptr) {
    ok = false;
    return out;
  }
  for (const toml::node& item : *a) {
    const auto* v = item.as_string();
    if (v == nullptr) {
      ok = false;
      // One non-string item empties the list and clears `ok`.
      return {};
    }
    out.push_back(v->get());
  }
  return out;
}

// Tab is excluded because both basic and literal TOML strings may hold it raw; DEL counts as
// control.
bool is_control(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

std::string toml_string(std::string_view s) {
  bool basic_ok = true;
  bool literal_ok = true;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    // Plain quotes need no '"' or '\\', and single quotes need no "'": "it's" stays in double
    // quotes, a text with a backslash goes into single quotes, and one with both takes the escaped
    // form.
    if (c == '"' || c == '\\' || is_control(c)) basic_ok = false;
    if (c == '\'' || is_control(c)) literal_ok = false;
  }
  // Quotes as chars: with strings GCC 12 at -O2 wrongly sees operator+ copy up to PTRDIFF_MAX bytes (-Wrestrict).
  if (basic_ok) return '"' + std::string(s) + '"';
  if (literal_ok) return '\'' + std::string(s) + '\'';
  // Escaped basic string: reads back to the same text.
  std::string out = "\"";
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (is_control(c)) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04X", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

std::string toml_array(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += toml_string(items[i]);
  }
  out += "]";
  return out;
}

void line(std::string& out, std::string_view key, std::string_view value) {
  out.append(key).append(" = ").append(value).append("\n");
}

}  // namespace

bool AppEntry::handles_mime(std::string_view mime) const {
  for (const std::string& h : handles) {
    if (h == mime) return true;
    // "image/" covers "image/png", while an item "image" without the slash matches only "image".
    if (!h.empty() && h.back() == '/' && mime.starts_with(h)) return true;
  }
  return false;
}

std::optional<AppEntry> parse_entry(std::string_view text) {
  toml::parse_result parsed = toml::parse(text);
  if (!parsed) return std::nullopt;
  const toml::table& doc = parsed.table();

  bool ok = true;
  AppEntry entry;
  // Every getter runs before `ok` is checked, so one wrong-typed key anywhere rejects the file.
  const auto id = get_string(doc, "id", ok);
  const auto label = get_string(doc, "label", ok);
  entry.icon = get_string(doc, "icon", ok);
  entry.category = get_string(doc, "category", ok);
  entry.handles = get_strings(doc, "handles", ok);
  const toml::node* launch_node = doc.get("launch");
  const toml::table* launch = launch_node != nullptr ? launch_node->as_table() : nullptr;
  // A launch key that is not a table rejects the file, and a missing one is rejected just below.
  if (launch_node != nullptr && launch == nullptr) return std::nullopt;
  if (!ok || !id || !label || launch == nullptr) return std::nullopt;
  entry.id = *id;
  entry.label = *label;

  const auto exec = get_string(*launch, "exec", ok);
  auto args = get_strings(*launch, "args", ok);
  const auto action = get_string(*launch, "action", ok);
  const auto wasm = get_string(*launch, "wasm", ok);
  auto grant = get_string(*launch, "grant", ok);
  if (!ok) return std::nullopt;
  // When several kind keys are present, exec wins; args and grant are ignored by the kinds that do
  // not use them.
  if (exec) {
    entry.launch.kind = Launch::Exec{*exec, std::move(args)};
  } else if (action) {
    entry.launch.kind = Launch::Action{*action};
  } else if (wasm) {
    entry.launch.kind = Launch::Wasm{*wasm, std::move(grant)};
  } else {
    return std::nullopt;
  }
  return entry;
}

std::string entry_to_toml(const AppEntry& entry) {
  std::string out;
  line(out, "id", toml_string(entry.id));
  line(out, "label", toml_string(entry.label));
  if (entry.icon) line(out, "icon", toml_string(*entry.icon));
  if (entry.category) line(out, "category", toml_string(*entry.category));
  line(out, "handles", toml_array(entry.handles));
  // Every top-level key must be written before this header, because keys after it belong to the
  // launch table.
  out += "\n[launch]\n";

  static const std::vector<std::string> kNoArgs;
  const auto* exec = std::get_if<Launch::Exec>(&entry.launch.kind);
  const auto* action = std::get_if<Launch::Action>(&entry.launch.kind);
  const auto* wasm = std::get_if<Launch::Wasm>(&entry.launch.kind);
  if (exec) line(out, "exec", toml_string(exec->exec));
  // args is always written, as an empty list for the non-exec kinds; parse_entry reads it and
  // ignores it for those kinds.
  line(out, "args", toml_array(exec ? exec->args : kNoArgs));
  if (action) line(out, "action", toml_string(action->action));
  if (wasm) {
    line(out, "wasm", toml_string(wasm->hash));
    if (wasm->grant) line(out, "grant", toml_string(*wasm->grant));
  }
  return out;
}

}  // namespace app_bus
