/*
 * Tests how entries are started and how a web handler is found. resolve_open_command builds the
 * ordered candidate commands for a URL, expand_target places a target into argument lists, and
 * spawn and open start an entry's process. AppRegistry::open_with picks a handler by MIME type,
 * open_url tries candidates until one starts, and default_browser, es_navegador and
 * installed_browsers look for web handlers. FakeTools puts logging shell scripts first on PATH, so
 * each test checks the arguments and XDG_DATA_DIRS a started program actually received. Every
 * environment change goes through EnvGuard and is undone at scope end.
 */
#include "app_bus/launch.h"

#include <gtest/gtest.h>

#include "app_bus/registry.h"
#include "support.h"

namespace app_bus {
namespace {
namespace fs = std::filesystem;
using testing::EnvGuard;
using testing::TempDir;
using testing::write_file;

using Words = std::vector<std::string>;

// The browser value is split on ":" into pieces, and each piece into words on whitespace, with no
// quote grouping. Every "%s" is replaced by the URL, a piece without one gets the URL appended,
// and blank pieces are dropped. The two desktop tools always follow, in this order.
TEST(ResolveOpenCommand, BrowserPiecesThenDesktopTools) {
  struct Case {
    const char* name;
    std::optional<std::string> browser;
    std::vector<Words> expected_before_desktop;
  };
  // The space inside the URL checks that the URL always stays a single word.
  const std::string url = "https://example.org/a b";
  const std::vector<Case> cases = {
      {"two pieces", "nav-a:nav-b --new-window %s", {{"nav-a", url}, {"nav-b", "--new-window", url}}},
      {"blank pieces", " : ", {}},
      {"empty", "", {}},
      {"unset", std::nullopt, {}},
      {"twice in one word", "nav %s%s", {{"nav", url + url}}},
      {"quotes do not group", "\"/opt/My Nav/nav\" -x", {{"\"/opt/My", "Nav/nav\"", "-x", url}}},
      {"trimmed pieces", "  nav  --a  :", {{"nav", "--a", url}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Words> expected = c.expected_before_desktop;
    expected.push_back({"xdg-open", url});
    expected.push_back({"gio", "open", url});
    EXPECT_EQ(resolve_open_command(url, c.browser), expected);
  }
}

// Each "%f" and "%u" inside a word is replaced by the target. Only when no word held one is the
// target appended at the end. "%U" and "%F" are not placeholders here. For example, {"--file=%f"}
// gives {"--file=T"} with nothing appended, while {"%F"} gives {"%F", "T"}.
TEST(ExpandTarget, PlaceholdersOrAppend) {
  struct Case {
    Words args;
    Words expected;
  };
  const std::vector<Case> cases = {
      {{"--new-window"}, {"--new-window", "T"}},
      {{"%U"}, {"%U", "T"}},
      {{"--file=%f"}, {"--file=T"}},
      {{"%f", "%u", "x"}, {"T", "T", "x"}},
      {{"%f%u%f"}, {"TTT"}},
      {{}, {"T"}},
      {{"%F"}, {"%F", "T"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(expand_target(c.args, "T"), c.expected);
  }
}

// Fake programs first on PATH: each writes its arguments, one per line, and
// the XDG_DATA_DIRS it saw into the log folder.
struct FakeTools {
  TempDir tmp;
  EnvGuard env;
  fs::path bin = tmp.path() / "bin";
  fs::path logs = tmp.path() / "logs";

  // The bin folder is not created here; write_file creates it on the first add. The system folders
  // stay on PATH after it, so ordinary tools still resolve behind the fakes. APP_BUS_TEST_LOGS
  // tells each script where to log.
  FakeTools() {
    fs::create_directories(logs);
    env.set("PATH", bin.string() + ":/usr/bin:/bin").set("APP_BUS_TEST_LOGS", logs.string());
  }
  // The script overwrites "<name>" with one argument per line and "<name>.env" with XDG_DATA_DIRS
  // (no trailing newline), then runs extra, which can print output or set an exit status. Because
  // logs are overwritten, each check sees only the latest run. Adding the same name again replaces
  // the script.
  void add(const std::string& name, const std::string& extra = "") {
    write_file(bin / name,
               "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$APP_BUS_TEST_LOGS/" + name +
                   "\"\nprintf '%s' \"$XDG_DATA_DIRS\" > \"$APP_BUS_TEST_LOGS/" + name + ".env\"\n" + extra,
               true);
  }
  std::string args_of(const std::string& name) const { return testing::read_file(logs / name); }
  std::string env_of(const std::string& name) const { return testing::read_file(logs / (name + ".env")); }
  // A tool's log file appears only once the tool has run, so its existence shows whether it was
  // started at all.
  bool ran(const std::string& name) const { return fs::exists(logs / name); }
};

// Uses the label as the id too, so registry lookups in these tests can go by label.
AppEntry entry(std::string label, Launch launch, std::vector<std::string> handles = {}) {
  AppEntry e;
  e.id = label;
  e.label = std::move(label);
  e.launch = std::move(launch);
  e.handles = std::move(handles);
  return e;
}

// Asserts that the start call succeeded, that it returned a process rather than nothing, and that
// waiting on it succeeded, so the fake tool's log is complete before it is read.
void wait_for(IoResult<std::optional<Process>> started) {
  ASSERT_TRUE(started);
  ASSERT_TRUE(started->has_value());
  ASSERT_TRUE((*started)->wait());
}

// Action launches start no process: both launch and spawn succeed with an empty result. Exec
// arguments reach the program as separate words with no shell splitting. The module launcher gets
// only "--hash" for a module with no grant and an empty label, and also "--grant" and "--name" in
// the second case.
TEST(Spawn, EachLaunchKind) {
  FakeTools t;
  t.add("prog");
  t.add("brisole-wasm-open");
  ProcessLauncher launcher;
  const auto action = launcher.launch(entry("A", Launch{Launch::Action{"x"}}));
  ASSERT_TRUE(action);
  EXPECT_FALSE(*action);
  const auto action_spawn = entry("A", Launch{Launch::Action{"x"}}).spawn();
  ASSERT_TRUE(action_spawn);
  EXPECT_FALSE(action_spawn->has_value());

  wait_for(entry("P", Launch{Launch::Exec{"prog", {"-a", "two words"}}}).spawn());
  EXPECT_EQ(t.args_of("prog"), "-a\ntwo words\n");

  wait_for(entry("", Launch{Launch::Wasm{"h1", std::nullopt}}).spawn());
  EXPECT_EQ(t.args_of("brisole-wasm-open"), "--hash\nh1\n");
  wait_for(entry("Mod", Launch{Launch::Wasm{"h2", "g"}}).spawn());
  EXPECT_EQ(t.args_of("brisole-wasm-open"), "--hash\nh2\n--grant\ng\n--name\nMod\n");

  const auto missing = launcher.launch(entry("M", Launch{Launch::Exec{"no-such-program-here", {}}}));
  ASSERT_FALSE(missing);
  // A program not on PATH fails with the system text for a missing file, and an empty exec name
  // fails too.
  EXPECT_EQ(missing.error(), "No such file or directory");
  EXPECT_FALSE(entry("E", Launch{Launch::Exec{"", {}}}).spawn());
}

// Programs started by spawn or open receive XDG_DATA_DIRS, set to "/usr/local/share:/usr/share"
// when this process has it unset or holding only whitespace. The module launcher gets this
// process's value unchanged, which the script logs as empty when unset.
TEST(Spawn, XdgDataDirsSuppliedToProgramsOnly) {
  FakeTools t;
  t.add("prog");
  t.add("brisole-wasm-open");
  struct Case {
    std::optional<std::string> own;
    const char* program_sees;
  };
  const std::vector<Case> cases = {
      {"  \t", "/usr/local/share:/usr/share"},
      {std::nullopt, "/usr/local/share:/usr/share"},
      {"/a:/b", "/a:/b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.own.value_or("(unset)"));
    // A fresh guard per case restores XDG_DATA_DIRS before the next case sets it.
    EnvGuard env;
    env.set("XDG_DATA_DIRS", c.own);
    wait_for(entry("P", Launch{Launch::Exec{"prog", {}}}).spawn());
    EXPECT_EQ(t.env_of("prog"), c.program_sees);
    wait_for(entry("P", Launch{Launch::Exec{"prog", {}}}).open("f"));
    EXPECT_EQ(t.env_of("prog"), c.program_sees);
    wait_for(entry("W", Launch{Launch::Wasm{"h", std::nullopt}}).spawn());
    EXPECT_EQ(t.env_of("brisole-wasm-open"), c.own.value_or(""));
    // This process's own value is untouched.
    const char* own = getenv("XDG_DATA_DIRS");
    EXPECT_EQ(own ? std::optional<std::string>(own) : std::nullopt, c.own);
  }
}

TEST(Open, TargetsAndHandlers) {
  FakeTools t;
  t.add("viewer");
  t.add("other");
  // The target, space included, is substituted into "--file=%f" and stays one argument.
  wait_for(entry("V", Launch{Launch::Exec{"viewer", {"--file=%f"}}}).open("/tmp/x y.png"));
  EXPECT_EQ(t.args_of("viewer"), "--file=/tmp/x y.png\n");
  const auto action = entry("A", Launch{Launch::Action{"x"}}).open("f");
  ASSERT_TRUE(action);
  EXPECT_FALSE(action->has_value());
  // A target the program would read as an option is refused.
  const auto dash = entry("V", Launch{Launch::Exec{"viewer", {}}}).open("--help");
  ASSERT_FALSE(dash);
  EXPECT_EQ(dash.error().code, EINVAL);

  // Both entries handle image/png, Zed through the prefix "image/" and Alpha by exact type.
  // open_with starts Alpha and reports it as the entry used, with the target appended after
  // "--new-window".
  const AppRegistry r({entry("Zed", Launch{Launch::Exec{"other", {}}}, {"image/"}),
                       entry("Alpha", Launch{Launch::Exec{"viewer", {"--new-window"}}}, {"image/png"})});
  auto opened = r.open_with("image/png", "pic.png");
  ASSERT_TRUE(opened && *opened);
  EXPECT_EQ((*opened)->entry->label, "Alpha");
  ASSERT_TRUE((*opened)->process);
  ASSERT_TRUE((*opened)->process->wait());
  EXPECT_EQ(t.args_of("viewer"), "--new-window\npic.png\n");
  // No matching handler is a success with nothing started.
  const auto none = r.open_with("text/plain", "a.txt");
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());

  // When the chosen handler fails to start, open_with returns that error. It does not fall back to
  // the other matching entry, which never runs.
  const AppRegistry broken({entry("Zed", Launch{Launch::Exec{"other", {}}}, {"image/"}),
                            entry("Alpha", Launch{Launch::Exec{"missing-viewer", {}}}, {"image/"})});
  const auto failed = broken.open_with("image/png", "pic.png");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, ENOENT);
  EXPECT_FALSE(t.ran("other"));
}

// open_url walks the candidates in order and stops at the first that starts. The fake nav-a is
// absent, so nav-b runs with its flag and the URL, and gio never does.
TEST(OpenUrl, FirstCandidateThatStarts) {
  FakeTools t;
  EnvGuard env;
  t.add("nav-b");
  t.add("gio");
  env.set("BROWSER", "nav-a:nav-b --new-window %s");
  auto p = open_url("https://example.org");
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait());
  EXPECT_EQ(t.args_of("nav-b"), "--new-window\nhttps://example.org\n");
  EXPECT_FALSE(t.ran("gio"));

  // With BROWSER unset only the desktop tools remain, and the fake gio is expected to receive
  // "open" and the URL.
  env.set("BROWSER", std::nullopt);
  p = open_url("https://example.org");
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait());
  EXPECT_EQ(t.args_of("gio"), "open\nhttps://example.org\n");

  // With PATH naming a folder that does not exist, no candidate can start, and the result carries
  // ENOENT.
  env.set("PATH", t.bin.string() + "/none");
  p = open_url("https://example.org");
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().code, ENOENT);

  env.set("PATH", t.bin.string());
  // A URL beginning with "-" is refused with EINVAL before any candidate is tried.
  p = open_url("-x");
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().code, EINVAL);
}

// default_browser runs "xdg-mime query default x-scheme-handler/https" and returns its output
// trimmed of surrounding whitespace. The fake's exit status 3 does not stop the output from being
// used. A missing xdg-mime or blank output gives nothing.
TEST(DefaultBrowser, TrimmedOutputOfXdgMime) {
  FakeTools t;
  EnvGuard env;
  env.set("PATH", t.bin.string());
  EXPECT_EQ(default_browser(), std::nullopt);  // no xdg-mime at all
  t.add("xdg-mime", "printf '  nav.desktop \\n'\nexit 3\n");
  EXPECT_EQ(default_browser(), "nav.desktop");
  EXPECT_EQ(t.args_of("xdg-mime"), "query\ndefault\nx-scheme-handler/https\n");
  t.add("xdg-mime", "printf ' \\n'\n");
  EXPECT_EQ(default_browser(), std::nullopt);
}

// The cases show es_navegador accepting an entry whose handled types cover https, http or
// text/html under the prefix rule of handles_mime. So "text/" and "x-scheme-handler/" qualify,
// while "text/plain" and the ftp handler do not.
TEST(Browsers, HandlersOfWebTypes) {
  struct Case {
    Words handles;
    bool browser;
  };
  const std::vector<Case> cases = {
      {{"x-scheme-handler/https"}, true}, {{"x-scheme-handler/http"}, true}, {{"text/html"}, true},
      {{"text/"}, true},                  {{"x-scheme-handler/"}, true},     {{"text/plain"}, false},
      {{"x-scheme-handler/ftp"}, false},  {{}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.handles));
    EXPECT_EQ(es_navegador(entry("N", Launch{Launch::Action{"x"}}, c.handles)), c.browser);
  }

  TempDir tmp;
  EnvGuard env;
  // XDG_DATA_DIRS points at a folder that does not exist, so only the two desktop files below are
  // seen. Just the one handling https is kept, identified by its file name.
  env.set("XDG_DATA_HOME", (tmp.path() / "data").string()).set("XDG_DATA_DIRS", (tmp.path() / "none").string());
  write_file(tmp.path() / "data/applications/web.desktop",
             "[Desktop Entry]\nType=Application\nName=Web\nExec=web %u\nMimeType=x-scheme-handler/https;\n");
  write_file(tmp.path() / "data/applications/text.desktop",
             "[Desktop Entry]\nType=Application\nName=Text\nExec=ed\nMimeType=text/plain;\n");
  const auto browsers = installed_browsers();
  ASSERT_EQ(browsers.size(), 1u);
  EXPECT_EQ(browsers[0].id, "web.desktop");
}

}  // namespace
}  // namespace app_bus
