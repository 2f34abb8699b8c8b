/*
 * Tests the reading and writing of application entry files. parse_entry turns TOML text into an
 * optional AppEntry, and a rejected file comes back as an empty optional rather than an error.
 * entry_to_toml writes an entry back in a fixed layout, and handles_mime matches a MIME type
 * against the entry's handled types. Table-driven cases compare whole entries with ones built by
 * exec_entry. Every written text is parsed again to check that it reads back to the same entry.
 */
#include "app_bus/entry.h"

#include <gtest/gtest.h>

namespace app_bus {
namespace {

// Builds the entry that a minimal file should parse to. Only id, label and an Exec launch are set,
// so icon and category stay empty and handles stays an empty vector, which lets EXPECT_EQ compare
// whole entries.
AppEntry exec_entry(std::string id, std::string label, std::string exec, std::vector<std::string> args = {}) {
  AppEntry e;
  e.id = std::move(id);
  e.label = std::move(label);
  e.launch.kind = Launch::Exec{std::move(exec), std::move(args)};
  return e;
}

TEST(ParseEntry, MinimalFileHasNoOptionalParts) {
  const auto e = parse_entry("id = \"a\"\nlabel = \"A\"\n[launch]\nexec = \"prog\"\n");
  ASSERT_TRUE(e);
  EXPECT_EQ(*e, exec_entry("a", "A", "prog"));
  EXPECT_FALSE(e->icon);
  EXPECT_FALSE(e->category);
  EXPECT_TRUE(e->handles.empty());
}

TEST(ParseEntry, LaunchKindAndRejections) {
  struct Case {
    const char* name;
    const char* text;
    std::optional<Launch> launch;  // nothing: rejected
  };
  // Every case text is appended to this head. A case that sets id or label again, as "duplicate
  // key" does with label, therefore repeats a TOML key and must be rejected.
  const std::string head = "id = \"a\"\nlabel = \"A\"\n";
  // The cases fix the precedence of launch keys: exec beats action, and action beats wasm. Args
  // are kept only with exec and grant only with wasm. A grant with no program key, an empty or
  // missing launch, and a launch that is not a single table are all rejected. Unknown keys are
  // ignored, but a known key holding a wrongly typed value rejects the whole file.
  const std::vector<Case> cases = {
      {"exec wins over action", "[launch]\nexec = \"p\"\naction = \"x\"\nargs = [\"1\"]\n",
       Launch{Launch::Exec{"p", {"1"}}}},
      {"action wins over wasm", "[launch]\naction = \"x\"\nwasm = \"h\"\nargs = [\"1\"]\n",
       Launch{Launch::Action{"x"}}},
      {"wasm with grant", "[launch]\nwasm = \"h\"\ngrant = \"g\"\n", Launch{Launch::Wasm{"h", "g"}}},
      {"exec drops grant", "[launch]\nexec = \"p\"\ngrant = \"g\"\n", Launch{Launch::Exec{"p", {}}}},
      {"inline table", "launch = { exec = \"p\", args = [\"%f\"] }\n", Launch{Launch::Exec{"p", {"%f"}}}},
      {"dotted keys", "launch.exec = \"p\"\nlaunch.args = [\"%f\"]\n", Launch{Launch::Exec{"p", {"%f"}}}},
      {"empty exec still a program", "[launch]\nexec = \"\"\n", Launch{Launch::Exec{"", {}}}},
      {"unlisted keys ignored", "extra = 3\nIcon = [1]\n[launch]\nexec = \"p\"\nmode = { a = 1 }\n",
       Launch{Launch::Exec{"p", {}}}},
      {"grant alone", "[launch]\ngrant = \"g\"\n", std::nullopt},
      {"empty launch", "[launch]\n", std::nullopt},
      {"no launch", "", std::nullopt},
      {"launch is a string", "launch = \"p\"\n", std::nullopt},
      {"launch is an array of tables", "[[launch]]\nexec = \"p\"\n", std::nullopt},
      {"handles a single string", "handles = \"text/\"\n[launch]\nexec = \"p\"\n", std::nullopt},
      {"handles holds a number", "handles = [\"text/\", 1]\n[launch]\nexec = \"p\"\n", std::nullopt},
      {"args holds a boolean", "[launch]\nexec = \"p\"\nargs = [true]\n", std::nullopt},
      {"icon is a number", "icon = 3\n[launch]\nexec = \"p\"\n", std::nullopt},
      {"exec is a number", "[launch]\nexec = 3\n", std::nullopt},
      {"duplicate key", "label = \"B\"\n[launch]\nexec = \"p\"\n", std::nullopt},
      {"syntax error", "[launch\nexec = \"p\"\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto e = parse_entry(head + c.text);
    // Comparing presence first means an expected rejection never reaches the dereference of the
    // empty expected launch below.
    ASSERT_EQ(e.has_value(), c.launch.has_value());
    if (e) {
      EXPECT_EQ(e->launch, *c.launch);
    }
  }
}

// Keys match exactly. "ID" leaves the required id missing and "[Launch]" leaves the launch table
// missing, so both files are rejected.
TEST(ParseEntry, KeysAreCaseSensitive) {
  EXPECT_FALSE(parse_entry("ID = \"a\"\nlabel = \"A\"\n[launch]\nexec = \"p\"\n"));
  EXPECT_FALSE(parse_entry("id = \"a\"\nlabel = \"A\"\n[Launch]\nexec = \"p\"\n"));
}

TEST(ParseEntry, ValuesAreCopiedAsTheyStand) {
  // No trimming, deduplication or emptiness check is applied. Spaces around the id, an empty label
  // and category, and repeated or empty handle strings all survive exactly as written.
  const auto e = parse_entry(
      "id = \" a \"\nlabel = \"\"\nicon = \"🎨\"\ncategory = \"\"\nhandles = [\"x\", \"x\", \"\"]\n"
      "[launch]\nexec = \"p\"\n");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->id, " a ");
  EXPECT_EQ(e->label, "");
  EXPECT_EQ(e->icon, "🎨");
  EXPECT_EQ(e->category, "");
  EXPECT_EQ(e->handles, (std::vector<std::string>{"x", "x", ""}));
}

TEST(EntryToToml, WritesTheFixedLayout) {
  struct Case {
    const char* name;
    AppEntry entry;
    const char* text;
  };
  // Sets every optional field, so the "every field" case shows where icon, category and a
  // non-empty handles list are placed.
  AppEntry full = exec_entry("ed", "Editor", "/usr/bin/ed", {"--new", "%f"});
  full.icon = "📝";
  full.category = "Accesorios";
  full.handles = {"text/", "application/json"};
  // The action and wasm entries start from exec_entry and then swap the launch variant, so their
  // empty exec string never reaches the output.
  AppEntry action = exec_entry("act", "Act", "");
  action.launch.kind = Launch::Action{"open-settings"};
  AppEntry wasm = exec_entry("w", "W", "");
  wasm.launch.kind = Launch::Wasm{"abc123", std::nullopt};
  AppEntry wasm_grant = wasm;
  std::get<Launch::Wasm>(wasm_grant.launch.kind).grant = "read";

  // The expected texts fix the layout. It runs id, label, then icon and category only when set,
  // then handles always (even when empty), a blank line, and [launch]. For programs, exec is
  // followed by args. For action and wasm, "args = []" comes before the action or wasm key, and
  // grant appears only when set.
  const std::vector<Case> cases = {
      {"bare program", exec_entry("a", "A", "prog"),
       "id = \"a\"\nlabel = \"A\"\nhandles = []\n\n[launch]\nexec = \"prog\"\nargs = []\n"},
      {"every field", full,
       "id = \"ed\"\nlabel = \"Editor\"\nicon = \"📝\"\ncategory = \"Accesorios\"\n"
       "handles = [\"text/\", \"application/json\"]\n\n[launch]\nexec = \"/usr/bin/ed\"\n"
       "args = [\"--new\", \"%f\"]\n"},
      {"action", action, "id = \"act\"\nlabel = \"Act\"\nhandles = []\n\n[launch]\nargs = []\naction = \"open-settings\"\n"},
      {"module without grant", wasm, "id = \"w\"\nlabel = \"W\"\nhandles = []\n\n[launch]\nargs = []\nwasm = \"abc123\"\n"},
      {"module with grant", wasm_grant,
       "id = \"w\"\nlabel = \"W\"\nhandles = []\n\n[launch]\nargs = []\nwasm = \"abc123\"\ngrant = \"read\"\n"},
      {"backslash path goes literal", exec_entry("p", "P", "C:\\Apps\\x.exe"),
       "id = \"p\"\nlabel = \"P\"\nhandles = []\n\n[launch]\nexec = 'C:\\Apps\\x.exe'\nargs = []\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = entry_to_toml(c.entry);
    EXPECT_EQ(text, c.text);
    // Ties the writer to the reader: whatever text is produced must parse back to the same entry.
    EXPECT_EQ(parse_entry(text), c.entry);
  }
}

// Each value, mixing quote kinds, backslashes, line breaks, tabs, control bytes and non-ASCII
// text, is put into every string field at once. Whichever quoting the writer picks, the round trip
// must give back the same entry.
TEST(EntryToToml, EveryStringReadsBack) {
  const std::vector<std::string> values = {
      "", "plain", "with \"quote\"", "back\\slash", "both ' and \\", "both \" and '", "line\nbreak",
      "tab\there", "ctrl\x01\x7f", "ñandú «»", "it's \"x\"\\\r\n"};
  for (const std::string& v : values) {
    SCOPED_TRACE(v);
    AppEntry e = exec_entry(v, v, v, {v, v});
    e.icon = v;
    e.category = v;
    e.handles = {v};
    EXPECT_EQ(parse_entry(entry_to_toml(e)), e);
  }
}

// The cases show the matching rule. A handled type ending in "/" matches any MIME type that begins
// with it, including itself. Any other handled type must equal the MIME type exactly, and case
// counts. So "image/" matches "image/png" but not "image", and "" matches only "".
TEST(HandlesMime, PrefixesEndInSlash) {
  struct Case {
    std::vector<std::string> handles;
    const char* mime;
    bool expected;
  };
  const std::vector<Case> cases = {
      {{"image/"}, "image/png", true},  {{"image"}, "image/png", false}, {{"image/"}, "image/", true},
      {{"image/"}, "image", false},     {{""}, "image/png", false},      {{"Image/"}, "image/png", false},
      {{"text/html"}, "text/html", true}, {{}, "", false},               {{""}, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mime);
    AppEntry e = exec_entry("a", "A", "p");
    e.handles = c.handles;
    EXPECT_EQ(e.handles_mime(c.mime), c.expected);
  }
}

}  // namespace
}  // namespace app_bus
