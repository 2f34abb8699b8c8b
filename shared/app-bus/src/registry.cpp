/*
 * Builds an AppRegistry from the application files in apps_dir, optionally merging built-in
 * defaults and desktop entries. read_app_files reads each .toml file; a file that cannot be read,
 * is not UTF-8 or fails parse_entry is skipped with a notice. with_defaults merges defaults and
 * files by id, and add_desktop_entries then appends desktop entries whose lower-cased label is
 * new. The constructor sorts every list by label. seed_default_apps writes starter files, but only
 * into a folder that holds no .toml file.
 */
#include "app_bus/registry.h"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>

#include <base/notice.h>

#include "app_bus/desktop.h"
#include "defaults.h"
#include "files.h"
#include "text.h"

namespace app_bus {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kPrefix = "app-bus: ";

void sort_by_label(std::vector<AppEntry>& list) {
  // std::sort is not stable, so entries with equal labels come out in no fixed order.
  std::sort(list.begin(), list.end(), [](const AppEntry& a, const AppEntry& b) { return a.label < b.label; });
}

// Application-file paths of `dir` in listing order; entries that fail to list are skipped.
std::vector<fs::path> toml_files(const fs::path& dir, std::error_code& ec) {
  std::vector<fs::path> out;
  // A missing or unreadable folder gives an empty list; an error while advancing ends the listing
  // with the paths already found.
  fs::directory_iterator it(dir, ec);
  if (ec) return out;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->path().extension() == ".toml") out.push_back(it->path());
  }
  return out;
}

std::vector<AppEntry> read_app_files() {
  std::vector<AppEntry> out;
  const auto dir = apps_dir();
  if (!dir) return out;
  std::error_code ec;
  for (const fs::path& path : toml_files(*dir, ec)) {
    auto text = files::read(path);
    // Invalid UTF-8 is turned into an EILSEQ error, so it goes through the same notice path as a
    // failed read.
    if (text && !text::valid_utf8(*text)) text = std::unexpected(IoError{EILSEQ});
    if (!text) {
      base::notice(kPrefix, "no se pudo leer " + text::quoted(path.string()) + ": " + text.error().text());
      continue;
    }
    auto entry = parse_entry(*text);
    if (!entry) {
      base::notice(kPrefix, text::quoted(path.string()) + " no declara una app válida");
      continue;
    }
    out.push_back(std::move(*entry));
  }
  sort_by_label(out);
  return out;
}

// Appends the desktop entries whose lower-cased label is not yet taken, then sorts.
AppRegistry add_desktop_entries(std::vector<AppEntry> list) {
  std::set<std::string> labels;
  for (const AppEntry& e : list) labels.insert(text::lowercase(e.label));
  for (AppEntry& e : discover_desktop_entries()) {
    // insert(...).second is true only for a new label, so application files win over desktop
    // entries with the same label. Among desktop entries, the first one met with a label wins. The
    // comparison ignores case through lowercase.
    if (labels.insert(text::lowercase(e.label)).second) list.push_back(std::move(e));
  }
  return AppRegistry(std::move(list));
}

}  // namespace

// XDG_CONFIG_HOME is used only when it is absolute; otherwise HOME/.config is used, and with
// neither set there is no folder.
std::optional<fs::path> apps_dir() {
  fs::path base;
  const auto config = files::env("XDG_CONFIG_HOME");
  if (config && fs::path(*config).is_absolute()) {
    base = *config;
  } else if (const auto home = files::env("HOME")) {
    base = fs::path(*home) / ".config";
  } else {
    return std::nullopt;
  }
  return base / "morlakin" / "apps";
}

AppRegistry::AppRegistry(std::vector<AppEntry> list) : entries(std::move(list)) { sort_by_label(entries); }

AppRegistry AppRegistry::discover() { return AppRegistry(read_app_files()); }

AppRegistry AppRegistry::discover_merged() { return add_desktop_entries(read_app_files()); }

// Keying by id leaves one entry per id. A file with an unknown id is added as it is. A file with a
// known id replaces the launch and label, appends handles not yet listed, and replaces icon and
// category only when it sets them. Example: default handles {a} merged with file handles {a, b}
// give {a, b}. The map's id order is discarded, because the registry constructor re-sorts by
// label.
AppRegistry AppRegistry::with_defaults() {
  std::map<std::string, AppEntry> by_id;
  for (AppEntry& e : default_entries()) by_id.emplace(e.id, std::move(e));
  for (AppEntry& file : read_app_files()) {
    const auto found = by_id.find(file.id);
    if (found == by_id.end()) {
      by_id.emplace(file.id, std::move(file));
      continue;
    }
    AppEntry& target = found->second;
    for (std::string& h : file.handles) {
      if (std::find(target.handles.begin(), target.handles.end(), h) == target.handles.end()) {
        target.handles.push_back(std::move(h));
      }
    }
    target.launch = std::move(file.launch);
    target.label = std::move(file.label);
    if (file.icon) target.icon = std::move(file.icon);
    if (file.category) target.category = std::move(file.category);
  }
  std::vector<AppEntry> list;
  list.reserve(by_id.size());
  for (auto& [id, e] : by_id) list.push_back(std::move(e));
  return add_desktop_entries(std::move(list));
}

// Linear scan that returns the first entry with the id, as a pointer into entries.
const AppEntry* AppRegistry::get(std::string_view id) const {
  for (const AppEntry& e : entries) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

std::vector<const AppEntry*> AppRegistry::in_category(std::string_view category) const {
  std::vector<const AppEntry*> out;
  for (const AppEntry& e : entries) {
    if (e.category && *e.category == category) out.push_back(&e);
  }
  return out;
}

std::vector<const AppEntry*> AppRegistry::handlers_for(std::string_view mime) const {
  std::vector<const AppEntry*> out;
  for (const AppEntry& e : entries) {
    if (e.handles_mime(mime)) out.push_back(&e);
  }
  return out;
}

// Returns 0 without writing when there is no apps folder or it already holds a .toml file. A
// folder that cannot be listed counts as empty, so it is then created. Only seed_ids that match a
// default with an Exec launch are written. A write failure returns at once and keeps the files
// already written.
IoResult<std::size_t> seed_default_apps() {
  const auto dir = apps_dir();
  if (!dir) return 0;
  std::error_code ec;
  if (!toml_files(*dir, ec).empty()) return 0;
  fs::create_directories(*dir, ec);
  if (ec) return std::unexpected(IoError{ec.value()});

  const std::vector<AppEntry> defaults = default_entries();
  std::size_t written = 0;
  for (const std::string& id : seed_ids()) {
    const auto e = std::find_if(defaults.begin(), defaults.end(), [&](const AppEntry& d) { return d.id == id; });
    if (e == defaults.end()) continue;
    const auto* exec = std::get_if<Launch::Exec>(&e->launch.kind);
    if (exec == nullptr) continue;
    // The table's values hold no quote or backslash, so they go in verbatim.
    const std::string body = "id = \"" + e->id + "\"\nlabel = \"" + e->label + "\"\nicon = \"" +
                             e->icon.value_or("") + "\"\ncategory = \"" + e->category.value_or("") +
                             "\"\n\n[launch]\nexec = \"" + exec->exec + "\"\n";
    if (auto w = files::write(*dir / (id + ".toml"), body); !w) return std::unexpected(w.error());
    ++written;
  }
  return written;
}

}  // namespace app_bus
