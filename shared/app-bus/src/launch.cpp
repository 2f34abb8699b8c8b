/*
 * Turns application entries and URLs into started child processes. expand_target places a target
 * into an Exec argument list. AppEntry::spawn and AppEntry::open build a Command from the entry's
 * Launch variant and pass it to start. AppRegistry::open_with hands a target to the first handler
 * for a MIME type, while open_url tries each candidate from resolve_open_command in turn: BROWSER
 * pieces first, then xdg-open, then gio. default_browser asks xdg-mime for the https handler, and
 * installed_browsers filters discovered desktop entries. AppEntry::open and open_url refuse
 * targets that begin with "-" with EINVAL before anything is spawned.
 */
#include "app_bus/launch.h"

#include <cerrno>

#include "app_bus/desktop.h"
#include "app_bus/registry.h"
#include "files.h"
#include "text.h"

namespace app_bus {
namespace {

constexpr std::string_view kModuleLauncher = "brisole-wasm-open";

// A target that begins with "-" would be read as an option by the program.
bool option_like(std::string_view target) { return !target.empty() && target.front() == '-'; }

}  // namespace

// Every argument holding %f or %u has each occurrence replaced by the target. If no argument held
// either code, the target is appended as the last argument. Example with target "a.txt": args
// {"--file=%f"} give {"--file=a.txt"}, and args {"--open"} give {"--open", "a.txt"}.
std::vector<std::string> expand_target(const std::vector<std::string>& args, std::string_view target) {
  std::vector<std::string> out;
  bool placed = false;
  for (const std::string& arg : args) {
    if (arg.find("%f") != std::string::npos || arg.find("%u") != std::string::npos) {
      std::string a = arg;
      text::replace_all(a, "%f", target);
      text::replace_all(a, "%u", target);
      out.push_back(std::move(a));
      placed = true;
    } else {
      out.push_back(arg);
    }
  }
  if (!placed) out.emplace_back(target);
  return out;
}

// The inherited XDG_DATA_DIRS is kept only when it is valid UTF-8 and not blank; otherwise the
// child gets the standard two-folder list. valid_utf8 is checked first because trim expects valid
// UTF-8.
void asegurar_xdg_data_dirs(Command& command) {
  const auto own = files::env("XDG_DATA_DIRS");
  if (own && text::valid_utf8(*own) && !text::trim(*own).empty()) return;
  command.set_env("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
}

// Exec entries run their own program and arguments. Wasm entries run kModuleLauncher with a --hash
// flag, plus a --grant flag if one is set and a --name flag if the label is non-empty. Any other
// launch kind yields an empty optional rather than an error, so callers can tell "nothing to
// start" apart from a failed start.
IoResult<std::optional<Process>> AppEntry::spawn() const {
  Command command;
  if (const auto* exec = std::get_if<Launch::Exec>(&launch.kind)) {
    command.program = exec->exec;
    command.args = exec->args;
    asegurar_xdg_data_dirs(command);
  } else if (const auto* wasm = std::get_if<Launch::Wasm>(&launch.kind)) {
    command.program = kModuleLauncher;
    command.args = {"--hash", wasm->hash};
    if (wasm->grant) command.args.insert(command.args.end(), {"--grant", *wasm->grant});
    if (!label.empty()) command.args.insert(command.args.end(), {"--name", label});
  } else {
    return std::optional<Process>();
  }
  auto child = start(command);
  if (!child) return std::unexpected(child.error());
  return std::optional<Process>(*child);
}

// Only Exec entries can take a target; every other kind returns an empty optional without starting
// anything.
IoResult<std::optional<Process>> AppEntry::open(std::string_view target) const {
  const auto* exec = std::get_if<Launch::Exec>(&launch.kind);
  if (exec == nullptr) return std::optional<Process>();
  if (option_like(target)) return std::unexpected(IoError{EINVAL});
  Command command{exec->exec, expand_target(exec->args, target), {}};
  asegurar_xdg_data_dirs(command);
  auto child = start(command);
  if (!child) return std::unexpected(child.error());
  return std::optional<Process>(*child);
}

// Only the first handler in registry order is used, and entries are kept sorted by label. The
// Opened value holds a pointer into this registry's entries.
IoResult<std::optional<AppRegistry::Opened>> AppRegistry::open_with(std::string_view mime,
                                                                    std::string_view target) const {
  const auto handlers = handlers_for(mime);
  if (handlers.empty()) return std::optional<Opened>();
  auto started = handlers.front()->open(target);
  if (!started) return std::unexpected(started.error());
  return std::optional<Opened>(Opened{handlers.front(), std::move(*started)});
}

// Returns true when a process started and false when the entry had no launch kind to start; a
// failure to start becomes the error's message text.
std::expected<bool, std::string> ProcessLauncher::launch(const AppEntry& entry) {
  auto started = entry.spawn();
  if (!started) return std::unexpected(started.error().text());
  // The child runs on; its handle is released here.
  return started->has_value();
}

// BROWSER is split at ':' and each piece is trimmed and split at white space. Any "%s" in a word
// is replaced by the URL; if no word held one, the URL is appended. Example: BROWSER "viewer
// %s:pager" yields {"viewer", url} and {"pager", url}, followed by the xdg-open and gio fallbacks.
std::vector<std::vector<std::string>> resolve_open_command(std::string_view url,
                                                           const std::optional<std::string>& browser) {
  std::vector<std::vector<std::string>> out;
  if (browser) {
    for (std::string_view raw : text::split_nonempty(*browser, ':')) {
      const std::string_view piece = text::trim(raw);
      // A piece made only of white space would produce no words, so it is skipped; each candidate
      // that is kept therefore has at least one word.
      if (piece.empty()) continue;
      std::vector<std::string> words = text::split_whitespace(piece);
      bool placed = false;
      for (std::string& w : words) {
        if (w.find("%s") != std::string::npos) {
          text::replace_all(w, "%s", url);
          placed = true;
        }
      }
      if (!placed) words.emplace_back(url);
      out.push_back(std::move(words));
    }
  }
  out.push_back({"xdg-open", std::string(url)});
  out.push_back({"gio", "open", std::string(url)});
  return out;
}

IoResult<Process> open_url(std::string_view url) {
  if (option_like(url)) return std::unexpected(IoError{EINVAL});
  std::optional<std::string> browser = files::env("BROWSER");
  // An invalid-UTF-8 BROWSER is dropped because trim and split_whitespace decode it as UTF-8.
  if (browser && !text::valid_utf8(*browser)) browser.reset();
  // If every candidate fails to start, the error returned is the one from the last attempt, which
  // is always the gio fallback.
  IoError last{ENOENT};
  for (auto& candidate : resolve_open_command(url, browser)) {
    // The first word becomes the program and the remaining words become its arguments.
    Command command{candidate.front(), {candidate.begin() + 1, candidate.end()}, {}};
    auto child = start(command);
    if (child) return *child;
    last = child.error();
  }
  return std::unexpected(last);
}

std::optional<std::string> default_browser() {
  // Only a failure to start returns nothing; the command's exit status is not checked, so a failed
  // query shows up as empty output.
  auto out = run_capturing(Command{"xdg-mime", {"query", "default", "x-scheme-handler/https"}, {}});
  if (!out) return std::nullopt;
  const std::string decoded = text::lossy_utf8(*out);
  const std::string_view id = text::trim(decoded);
  if (id.empty()) return std::nullopt;
  return std::string(id);
}

// An entry counts when it handles any one of the three MIME types.
bool es_navegador(const AppEntry& entry) {
  return entry.handles_mime("x-scheme-handler/https") || entry.handles_mime("x-scheme-handler/http") ||
         entry.handles_mime("text/html");
}

std::vector<AppEntry> installed_browsers() {
  std::vector<AppEntry> out;
  for (AppEntry& e : discover_desktop_entries()) {
    if (es_navegador(e)) out.push_back(std::move(e));
  }
  return out;
}

}  // namespace app_bus
