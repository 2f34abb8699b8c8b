/*
 * Tests desktop-entry parsing and discovery. Covers key handling inside the [Desktop Entry] group,
 * Exec field codes, the cases that reject an entry, the categoria_primaria table, and folder
 * discovery from XDG_DATA_HOME, HOME and XDG_DATA_DIRS. Discovery cases include user folders
 * shadowing system ids, subfolder names joined into ids with '-', and symlink loops.
 */
#include "app_bus/desktop.h"

#include <gtest/gtest.h>

#include "support.h"

namespace app_bus {
namespace {
namespace fs = std::filesystem;
using testing::EnvGuard;
using testing::TempDir;
using testing::write_file;

// Expected results: keys before the group header are ignored. Trailing \r and spaces around '=' do
// not matter, and Name[es] does not set the label. The label comes from the first Name and the
// launch from the last Exec. Empty MimeType pieces are dropped while " x" keeps its space, keys in
// the action group are ignored, and the id is the file name passed in.
TEST(DesktopEntry, ParsesKeysByTheirRules) {
  const auto e = parse_desktop_entry(
      "# leading comment\nName=Ignored\n"
      "[Desktop Entry]\r\n"
      "  Type = Application  \n"
      "Name[es]=Archivos\n"
      "Name=Files\n"
      "Name=Second\n"
      "# Exec=nope\n"
      "Exec=old\n"
      "Exec=files --open %U\n"
      "Icon=folder\n"
      "MimeType=inode/directory;;text/plain; x;\n"
      "Categories=Game;Development;\n"
      "no equals sign\n"
      "[Desktop Action new]\nName=Other\nExec=other\n",
      "kde-files.desktop");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->id, "kde-files.desktop");
  EXPECT_EQ(e->label, "Files");
  EXPECT_EQ(e->icon, "folder");
  EXPECT_EQ(e->category, "Desarrollo");
  EXPECT_EQ(e->handles, (std::vector<std::string>{"inode/directory", "text/plain", " x"}));
  EXPECT_EQ(e->launch, (Launch{Launch::Exec{"files", {"--open"}}}));
}

TEST(DesktopEntry, ExecFieldCodesAndRejections) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<Launch::Exec> exec;  // nothing: rejected
  };
  const std::string head = "[Desktop Entry]\nType=Application\nName=N\n";
  // Cases cover field codes inside a token (kept), "%%" (becomes "%"), standalone codes (dropped),
  // quotes (no meaning), Unicode white space (splits), and the rejections. Those are an Exec made
  // only of codes, no Exec, NoDisplay or Hidden exactly "true", a non-Application or missing Type,
  // an empty Name, no group, and a lower-case key.
  const std::vector<Case> cases = {
      {"field code inside a token kept", head + "Exec=foo --file=%f", Launch::Exec{"foo", {"--file=%f"}}},
      {"percent escape", head + "Exec=foo 100%%", Launch::Exec{"foo", {"100%"}}},
      {"lone %% kept as %", head + "Exec=foo %%", Launch::Exec{"foo", {"%"}}},
      {"codes dropped", head + "Exec=foo %f %F %u %i %c %k bar", Launch::Exec{"foo", {"bar"}}},
      {"quotes have no meaning", head + "Exec=\"/opt/My App/run\" %u",
       Launch::Exec{"\"/opt/My", {"App/run\""}}},
      {"unicode spaces split", head + "Exec=a\u3000b\tc", Launch::Exec{"a", {"b", "c"}}},
      {"only field codes", head + "Exec=%U", std::nullopt},
      {"no exec", head, std::nullopt},
      {"NoDisplay", head + "Exec=a\nNoDisplay=true", std::nullopt},
      {"NoDisplay not exactly true", head + "Exec=a\nNoDisplay=True", Launch::Exec{"a", {}}},
      {"Hidden", head + "Exec=a\nHidden=true", std::nullopt},
      {"link type", "[Desktop Entry]\nType=Link\nName=N\nExec=a", std::nullopt},
      {"no type", "[Desktop Entry]\nName=N\nExec=a", std::nullopt},
      {"empty name", "[Desktop Entry]\nType=Application\nName=\nExec=a", std::nullopt},
      {"no group", "Type=Application\nName=N\nExec=a", std::nullopt},
      {"lower-case key", "[Desktop Entry]\ntype=Application\nName=N\nExec=a", std::nullopt},
  };
  // Each accepted case expects category "Otros" and no icon, since the shared header sets neither.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto e = parse_desktop_entry(c.text, "x.desktop");
    ASSERT_EQ(e.has_value(), c.exec.has_value());
    if (e) {
      EXPECT_EQ(e->launch, Launch{*c.exec});
      EXPECT_EQ(e->category, "Otros");
      EXPECT_FALSE(e->icon);
    }
  }
}

// The cases show that matching ignores case, skips empty pieces, fails on a leading space and
// falls back to "Otros". When several categories are known, the table's order decides rather than
// the value's order: "Game;Development;" gives "Desarrollo".
TEST(CategoriaPrimaria, TableOrderDecides) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"utility", "Accesorios"}, {"Game;Development;", "Desarrollo"}, {"", "Otros"},
      {"GTK;Qt;", "Otros"},      {" Office", "Otros"},                 {"Network;AudioVideo", "Multimedia"},
      {";;Science;", "Ciencia"}, {"SETTINGS", "Configuración"},
  };
  for (const auto& [value, label] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(categoria_primaria(value), label);
  }
}

// Points XDG_DATA_HOME and XDG_DATA_DIRS into one temporary tree; user and sys are the
// applications folders under each.
struct DataDirs {
  TempDir tmp;
  EnvGuard env;
  // tmp is declared first, so it already exists when these member initializers call tmp.path().
  fs::path user = tmp.path() / "data/applications";
  fs::path sys = tmp.path() / "sys/applications";
  DataDirs() {
    env.set("XDG_DATA_HOME", (tmp.path() / "data").string())
        .set("HOME", (tmp.path() / "home").string())
        .set("XDG_DATA_DIRS", (tmp.path() / "sys").string());
  }
};

// Smallest accepted entry: an Application with the given Name and an Exec of the same text; extra
// lines go after it.
std::string app(const std::string& name, const std::string& extra = "") {
  return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + name + "\n" + extra;
}

std::vector<std::string> ids(const std::vector<AppEntry>& list) {
  std::vector<std::string> out;
  for (const AppEntry& e : list) out.push_back(e.id);
  return out;
}

// A user file shadows the system file with the same id even when the user copy is NoDisplay or not
// valid UTF-8, so neither "hidden" nor "broken" appears. "kde/foo.desktop" becomes id
// "kde-foo.desktop", and the .txt file is ignored.
TEST(DesktopDiscovery, UserFolderShadowsSystemIds) {
  DataDirs d;
  write_file(d.user / "hidden.desktop", app("H", "NoDisplay=true\n"));
  write_file(d.sys / "hidden.desktop", app("H2"));
  write_file(d.user / "broken.desktop", std::string("\xff\xfe", 2));
  write_file(d.sys / "broken.desktop", app("B"));
  write_file(d.sys / "kde/foo.desktop", app("Foo"));
  write_file(d.sys / "plain.desktop", app("Plain"));
  write_file(d.sys / "readme.txt", app("Txt"));
  const auto found = discover_desktop_entries();
  std::vector<std::string> got = ids(found);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"kde-foo.desktop", "plain.desktop"}));
}

// A relative XDG_DATA_HOME falls back to HOME/.local/share, and user entries are listed before
// system ones. Once HOME and XDG_DATA_HOME are both unset, only the XDG_DATA_DIRS folder is
// scanned.
TEST(DesktopDiscovery, FolderChoiceFromEnvironment) {
  TempDir tmp;
  EnvGuard env;
  write_file(tmp.path() / "home/.local/share/applications/h.desktop", app("Home"));
  write_file(tmp.path() / "opt/share/applications/o.desktop", app("Opt"));
  write_file(tmp.path() / "rel/applications/r.desktop", app("Rel"));
  // A relative XDG_DATA_HOME is ignored; empty pieces of XDG_DATA_DIRS are skipped.
  const std::string opt = (tmp.path() / "opt/share").string();
  env.set("HOME", (tmp.path() / "home").string())
      .set("XDG_DATA_HOME", "rel")
      .set("XDG_DATA_DIRS", "::" + opt + ":");
  EXPECT_EQ(ids(discover_desktop_entries()), (std::vector<std::string>{"h.desktop", "o.desktop"}));
  env.set("HOME", std::nullopt).set("XDG_DATA_HOME", std::nullopt);
  EXPECT_EQ(ids(discover_desktop_entries()), (std::vector<std::string>{"o.desktop"}));
}

// root/sub/loop links back to root and root/alias links to sub. The scan must still finish and
// list the one file under both paths.
TEST(DesktopDiscovery, LinkLoopsEndTheScan) {
  TempDir tmp;
  const fs::path root = tmp.path() / "applications";
  write_file(root / "sub/a.desktop", app("A"));
  fs::create_directory_symlink(root, root / "sub/loop");
  fs::create_directory_symlink(root / "sub", root / "alias");
  std::set<std::string> seen;
  std::vector<AppEntry> out;
  collect_desktop_dir(root, root, seen, out);
  // The same file is met through "sub" and "alias"; each id is listed once.
  std::vector<std::string> got = ids(out);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"alias-a.desktop", "sub-a.desktop"}));
}

}  // namespace
}  // namespace app_bus
