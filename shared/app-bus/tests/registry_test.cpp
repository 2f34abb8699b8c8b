/*
 * Tests how AppRegistry is assembled. apps_dir locates the folder of entry files from
 * XDG_CONFIG_HOME or HOME, and discover reads the ".toml" files there. with_defaults merges those
 * files and installed desktop entries into the built-in default_entries, while discover_merged
 * combines files and desktop entries without the built-ins. seed_default_apps writes starter
 * files. Sandbox points every configuration and data variable into one temporary folder, so the
 * tests read and write only there.
 */
#include "app_bus/registry.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app_bus/desktop.h"
#include "support.h"

namespace app_bus {
namespace {
namespace fs = std::filesystem;
using testing::EnvGuard;
using testing::TempDir;
using testing::write_file;

// A sandbox: configuration and data folders inside one temporary folder.
struct Sandbox {
  TempDir tmp;
  EnvGuard env;
  fs::path apps = tmp.path() / "config/morlakin/apps";
  fs::path user_apps = tmp.path() / "data/applications";
  fs::path system_apps = tmp.path() / "sys/applications";

  Sandbox() {
    env.set("XDG_CONFIG_HOME", (tmp.path() / "config").string())
        .set("HOME", (tmp.path() / "home").string())
        .set("XDG_DATA_HOME", (tmp.path() / "data").string())
        .set("XDG_DATA_DIRS", (tmp.path() / "sys").string());
  }
};

// Returns labels in the registry's stored order, which the tests compare against the expected
// sorting.
std::vector<std::string> labels(const AppRegistry& r) {
  std::vector<std::string> out;
  for (const AppEntry& e : r.entries) out.push_back(e.label);
  return out;
}

// Builds a minimal desktop entry whose Exec is the name with "-bin" appended; extra lines such as
// MimeType go at the end.
std::string desktop(const std::string& name, const std::string& extra = "") {
  return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + name + "-bin\n" + extra;
}

// A relative XDG_CONFIG_HOME is ignored in favour of HOME/.config. With neither variable set there
// is no folder, so discover yields an empty registry and seeding reports zero files written.
TEST(AppsDir, FollowsConfigHomeThenHome) {
  TempDir tmp;
  EnvGuard env;
  env.set("XDG_CONFIG_HOME", "/cfg").set("HOME", "/home/u");
  EXPECT_EQ(apps_dir(), fs::path("/cfg/morlakin/apps"));
  env.set("XDG_CONFIG_HOME", "relative/cfg");
  EXPECT_EQ(apps_dir(), fs::path("/home/u/.config/morlakin/apps"));
  env.set("XDG_CONFIG_HOME", std::nullopt).set("HOME", std::nullopt);
  EXPECT_EQ(apps_dir(), std::nullopt);
  EXPECT_TRUE(AppRegistry::discover().entries.empty());
  EXPECT_EQ(seed_default_apps(), 0u);
}

// Only names ending exactly in ".toml" are read, so "c.TOML" and "notes.txt" are skipped without a
// message. A file with no valid entry, a FIFO, and a folder named like a file each produce one
// stderr line naming the path. b.toml shows exec winning over action.
TEST(Discover, ReadsTomlFilesAndReportsBadOnes) {
  Sandbox s;
  write_file(s.apps / "b.toml", "id = \"b\"\nlabel = \"Beta\"\n[launch]\nexec = \"p\"\naction = \"x\"\n");
  write_file(s.apps / "a.toml", "id = \"a\"\nlabel = \"Alfa\"\n[launch]\naction = \"x\"\n");
  write_file(s.apps / "c.TOML", "id = \"c\"\nlabel = \"Gamma\"\n[launch]\nexec = \"p\"\n");
  write_file(s.apps / "empty.toml", "id = \"e\"\nlabel = \"E\"\n[launch]\n");
  write_file(s.apps / "notes.txt", "id = \"n\"\n");
  fs::create_directories(s.apps / "dir.toml");
  // Opening a FIFO for reading normally blocks until a writer appears. The test expects the scan
  // to finish anyway and report the pipe as not declaring a valid app.
  ASSERT_EQ(mkfifo((s.apps / "pipe.toml").c_str(), 0600), 0);  // must not stall the scan

  ::testing::internal::CaptureStderr();
  const AppRegistry r = AppRegistry::discover();
  const std::string err = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(labels(r), (std::vector<std::string>{"Alfa", "Beta"}));
  EXPECT_EQ(r.get("b")->launch, (Launch{Launch::Exec{"p", {}}}));
  const std::string empty_path = "\"" + (s.apps / "empty.toml").string() + "\"";
  EXPECT_NE(err.find("app-bus: " + empty_path + " no declara una app válida\n"), std::string::npos) << err;
  EXPECT_NE(err.find("app-bus: no se pudo leer \"" + (s.apps / "dir.toml").string() + "\": "), std::string::npos)
      << err;
  EXPECT_NE(err.find("app-bus: \"" + (s.apps / "pipe.toml").string() + "\" no declara una app válida\n"),
            std::string::npos)
      << err;
  // Counting lines ensures these three reports are the only output.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 3) << err;
}

// The registry is sorted by label bytes, so "Ábaco", whose UTF-8 first byte lies above ASCII,
// sorts after "B", and "A" comes before "Ab". Two entries share id "y", and get returns "Ab",
// first both in input and in label order. Category matching is case-sensitive, so "oficina" is
// left out. "image" handles nothing, since it lacks the trailing slash.
TEST(Registry, SortsByLabelBytesAndLooksUp) {
  auto make = [](std::string id, std::string label, std::optional<std::string> cat, std::vector<std::string> h) {
    AppEntry e;
    e.id = std::move(id);
    e.label = std::move(label);
    e.category = std::move(cat);
    e.handles = std::move(h);
    e.launch.kind = Launch::Action{"x"};
    return e;
  };
  const AppRegistry r({make("z", "Ábaco", "Oficina", {"image/"}), make("y", "Ab", std::nullopt, {"image/png"}),
                       make("x", "A", "oficina", {}), make("y", "B", "Oficina", {"image"})});
  // Byte order: a prefix first, and UTF-8 above ASCII.
  EXPECT_EQ(labels(r), (std::vector<std::string>{"A", "Ab", "B", "Ábaco"}));
  EXPECT_EQ(r.get("y")->label, "Ab");
  EXPECT_EQ(r.get("w"), nullptr);
  const auto office = r.in_category("Oficina");
  ASSERT_EQ(office.size(), 2u);
  EXPECT_EQ(office[0]->label, "B");
  EXPECT_EQ(office[1]->label, "Ábaco");
  const auto png = r.handlers_for("image/png");
  ASSERT_EQ(png.size(), 2u);
  EXPECT_EQ(png[0]->label, "Ab");
  EXPECT_EQ(png[1]->label, "Ábaco");
}

// An entry file whose id matches a built-in replaces its label and launch, appends handled types
// not already present, and keeps icon and category. A desktop entry is dropped when its label
// equals one already present, ignoring case, so only one of "Zeta" and "ZETA" survives.
TEST(WithDefaults, MergesFilesByIdAndDropsSameLabelDesktopEntries) {
  Sandbox s;
  // "editor" is a built-in id: label and launch replaced, new types appended,
  // icon and category kept.
  write_file(s.apps / "editor.toml",
             "id = \"editor\"\nlabel = \"Mi editor\"\nhandles = [\"application/json\", \"text/\"]\n"
             "[launch]\nexec = \"my-ed\"\nargs = [\"%f\"]\n");
  write_file(s.apps / "extra.toml", "id = \"extra\"\nlabel = \"Extra\"\n[launch]\nexec = \"x\"\n");
  write_file(s.user_apps / "web.desktop", desktop("navegador", "MimeType=text/html;\n"));
  write_file(s.user_apps / "one.desktop", desktop("Zeta"));
  write_file(s.system_apps / "two.desktop", desktop("ZETA"));

  const AppRegistry r = AppRegistry::with_defaults();
  const std::vector<AppEntry> defaults = default_entries();
  // Beyond the built-ins, only "extra" and one.desktop are added.
  EXPECT_EQ(r.entries.size(), defaults.size() + 2);
  EXPECT_TRUE(std::is_sorted(r.entries.begin(), r.entries.end(),
                             [](const AppEntry& a, const AppEntry& b) { return a.label < b.label; }));

  const AppEntry* ed = r.get("editor");
  ASSERT_NE(ed, nullptr);
  const AppEntry& builtin = *std::find_if(defaults.begin(), defaults.end(), [](auto& e) { return e.id == "editor"; });
  EXPECT_EQ(ed->label, "Mi editor");
  EXPECT_EQ(ed->launch, (Launch{Launch::Exec{"my-ed", {"%f"}}}));
  EXPECT_EQ(ed->icon, builtin.icon);
  EXPECT_EQ(ed->category, builtin.category);
  // Rebuilds the expected list: the built-in types first, then each new type only if it was not
  // already there.
  std::vector<std::string> handles = builtin.handles;
  if (std::find(handles.begin(), handles.end(), "application/json") == handles.end()) handles.push_back("application/json");
  if (std::find(handles.begin(), handles.end(), "text/") == handles.end()) handles.push_back("text/");
  EXPECT_EQ(ed->handles, handles);

  ASSERT_NE(r.get("extra"), nullptr);
  EXPECT_EQ(r.get("web.desktop"), nullptr);  // "navegador" is taken by the built-in "Navegador"
  ASSERT_NE(r.get("one.desktop"), nullptr);  // first of two desktop labels equal but for case
  EXPECT_EQ(r.get("two.desktop"), nullptr);

  // Discovery itself still lists them all.
  EXPECT_EQ(discover_desktop_entries().size(), 3u);

  // Without the built-ins, "navegador" no longer clashes and survives. The list shows byte order,
  // with uppercase letters before lowercase.
  const AppRegistry merged = AppRegistry::discover_merged();
  EXPECT_EQ(labels(merged), (std::vector<std::string>{"Extra", "Mi editor", "Zeta", "navegador"}));
}

// Into a missing folder, seeding writes one file per entry, eleven in all. The seeded varnel file
// has no handles or args lines, unlike the entry_to_toml layout. So the files read back with no
// handled types, and merging them adds no entries and keeps the built-in types. A second seed
// writes nothing, and any ".toml" file, even unparsable, also stops seeding.
TEST(Seed, WritesOnlyIntoAFolderWithoutApplicationFiles) {
  Sandbox s;
  ASSERT_FALSE(fs::exists(s.apps));
  const auto written = seed_default_apps();
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, 11u);
  EXPECT_EQ(testing::read_file(s.apps / "varnel.toml"),
            "id = \"varnel\"\nlabel = \"Varnel\"\nicon = \"🎨\"\ncategory = \"Gráficos\"\n\n[launch]\n"
            "exec = \"varnel\"\n");

  // Seeded files read back as entries with no handled types, and merge into the built-ins.
  const AppRegistry files = AppRegistry::discover();
  EXPECT_EQ(files.entries.size(), 11u);
  for (const AppEntry& e : files.entries) EXPECT_TRUE(e.handles.empty()) << e.id;
  const auto defaults = default_entries();
  EXPECT_EQ(AppRegistry::with_defaults().entries.size(), defaults.size());
  // Takes the first built-in to be varnel when comparing handled types.
  EXPECT_EQ(AppRegistry::with_defaults().get("varnel")->handles, defaults.front().handles);

  EXPECT_EQ(seed_default_apps(), 0u);
  fs::remove_all(s.apps);
  write_file(s.apps / "other.toml", "not even toml");
  EXPECT_EQ(seed_default_apps(), 0u);
  EXPECT_FALSE(fs::exists(s.apps / "varnel.toml"));
}

TEST(Seed, ReportsAFolderThatCannotBeCreated) {
  Sandbox s;
  // A regular file where the folder should be makes creating it fail, and the returned error
  // carries a non-empty message.
  write_file(s.tmp.path() / "config/morlakin", "a file where the folder should be");
  const auto written = seed_default_apps();
  ASSERT_FALSE(written);
  EXPECT_FALSE(written.error().text().empty());
}

// Fixes the built-in table. It has 34 entries, each with an icon and a category, each launched as
// a program with no arguments, and no id repeated.
TEST(DefaultEntries, TableShape) {
  const auto defaults = default_entries();
  ASSERT_EQ(defaults.size(), 34u);
  for (const AppEntry& e : defaults) {
    SCOPED_TRACE(e.id);
    EXPECT_TRUE(e.icon && e.category);
    ASSERT_TRUE(std::holds_alternative<Launch::Exec>(e.launch.kind));
    EXPECT_TRUE(std::get<Launch::Exec>(e.launch.kind).args.empty());
    EXPECT_EQ(std::count_if(defaults.begin(), defaults.end(), [&](auto& d) { return d.id == e.id; }), 1);
  }
}

}  // namespace
}  // namespace app_bus
