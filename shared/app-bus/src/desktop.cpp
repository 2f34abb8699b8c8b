/*
 * Finds XDG desktop entries on disk and turns each usable one into an AppEntry.
 * discover_desktop_entries lists the folders, the user data folder first and then the
 * XDG_DATA_DIRS folders. For each folder, collect walks the tree depth-first, derives an id from
 * the file's path, skips ids already met and hands the file text to parse_desktop_entry. One
 * `seen` set is shared across all folders, so the first folder that holds an id wins. Categories
 * are mapped to the suite's labels through a fixed table.
 */
#include "app_bus/desktop.h"

#include <sys/stat.h>

#include <utility>

#include "files.h"
#include "text.h"

namespace app_bus {
namespace fs = std::filesystem;
namespace {

struct CategoryRow {
  std::string_view key;
  std::string_view label;
};

// Row order decides ties: "Utility;Audio;" gives "Multimedia", because the Audio row comes before
// the Utility row.
constexpr CategoryRow kCategories[] = {
    {"AudioVideo", "Multimedia"}, {"Audio", "Multimedia"},     {"Video", "Multimedia"},
    {"Development", "Desarrollo"}, {"Education", "Educación"}, {"Game", "Juegos"},
    {"Graphics", "Gráficos"},     {"Network", "Internet"},     {"Office", "Oficina"},
    {"Science", "Ciencia"},       {"Settings", "Configuración"}, {"System", "Sistema"},
    {"Utility", "Accesorios"},
};

// Folds only A–Z, so "graphics" matches "Graphics"; every other byte, including UTF-8 bytes, must
// match exactly.
bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The path relative to the scan root, with each "/" turned into "-": "kde/foo.desktop" under the
// root becomes "kde-foo.desktop".
std::string desktop_file_id(const fs::path& root, const fs::path& file) {
  std::string id = text::lossy_utf8(file.lexically_relative(root).string());
  for (char& c : id) {
    if (c == '/') c = '-';
  }
  return id;
}

// (device, inode) of the folders on the path being scanned: a link back into
// one of them is not entered again.
using FolderKey = std::pair<dev_t, ino_t>;

// `path` is the stack of folders currently open, from the root down to `dir`.
void collect(const fs::path& root, const fs::path& dir, std::set<std::string>& seen,
             std::vector<AppEntry>& out, std::vector<FolderKey>& path) {
  struct stat st{};
  // stat follows links, so a linked folder is keyed by its target; a path that cannot be stat'ed
  // is skipped silently.
  if (::stat(dir.c_str(), &st) != 0) return;
  const FolderKey key{st.st_dev, st.st_ino};
  // Only ancestors are checked, so a link back up the tree is cut, but a folder reached through
  // two sibling links is scanned once per link.
  for (const FolderKey& k : path) {
    if (k == key) return;
  }
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return;
  // Pushed only once the folder has opened, so an early return leaves `path` unchanged; the
  // matching pop is at the end.
  path.push_back(key);
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    // An error while iterating ends this folder's scan but keeps the entries already collected.
    if (ec) break;
    const fs::path& p = it->path();
    std::error_code type_ec;
    // Follows links as well; when the type cannot be read, the path is treated as a file.
    if (fs::is_directory(p, type_ec)) {
      collect(root, p, seen, out, path);
      continue;
    }
    if (p.extension() != ".desktop") continue;
    std::string id = desktop_file_id(root, p);
    // The id is marked seen before the file is read, so an unreadable or rejected file still hides
    // later files with the same id.
    if (!seen.insert(id).second) continue;
    const auto bytes = files::read(p);
    if (!bytes || !text::valid_utf8(*bytes)) continue;
    if (auto entry = parse_desktop_entry(*bytes, std::move(id))) out.push_back(std::move(*entry));
  }
  path.pop_back();
}

}  // namespace

// Returns the label of the first table row that any piece matches: "GTK;Utility;" gives
// "Accesorios", and an empty value gives "Otros".
std::string categoria_primaria(std::string_view categories) {
  const auto pieces = text::split_nonempty(categories, ';');
  for (const CategoryRow& row : kCategories) {
    for (std::string_view piece : pieces) {
      if (ascii_iequal(piece, row.key)) return std::string(row.label);
    }
  }
  return "Otros";
}

std::optional<AppEntry> parse_desktop_entry(std::string_view body, std::string id) {
  std::optional<std::string> name, exec, type, icon, categories;
  std::vector<std::string> mime;
  bool hidden = false, no_display = false;
  bool in_group = false;

  size_t start = 0;
  // `<=` lets a last line with no trailing newline be read. A trailing newline yields one empty
  // slice, which is skipped, and an empty body ends after a single pass.
  while (start <= body.size()) {
    size_t end = body.find('\n', start);
    if (end == std::string_view::npos) end = body.size();
    std::string_view raw = body.substr(start, end - start);
    start = end + 1;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    const std::string_view line = text::trim(raw);
    if (line.empty()) continue;
    if (line.front() == '[') {
      // Only keys inside [Desktop Entry] count; any other header, such as an action group, turns
      // reading off until that group appears again.
      in_group = line == "[Desktop Entry]";
      continue;
    }
    if (!in_group || line.front() == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = text::trim(line.substr(0, eq));
    const std::string value(text::trim(line.substr(eq + 1)));
    if (key == "Name") {
      // The first Name wins, and localized keys such as Name[es] never match because the whole key
      // is compared. For the other keys, the last value wins.
      if (!name) name = value;
    } else if (key == "Exec") {
      exec = value;
    } else if (key == "Type") {
      type = value;
    } else if (key == "Icon") {
      icon = value;
    } else if (key == "Hidden") {
      // Only the exact text "true" hides the entry; "True" or "1" does not.
      hidden = value == "true";
    } else if (key == "NoDisplay") {
      no_display = value == "true";
    } else if (key == "MimeType") {
      // A later MimeType line replaces the earlier list rather than adding to it.
      mime.clear();
      for (std::string_view piece : text::split_nonempty(value, ';')) mime.emplace_back(piece);
    } else if (key == "Categories") {
      categories = value;
    }
  }

  // Rejects hidden entries, non-applications, and entries with no name or no Exec line.
  if (no_display || hidden || type != "Application" || !name || name->empty() || !exec) return std::nullopt;
  std::vector<std::string> words;
  for (std::string& token : text::split_whitespace(*exec)) {
    // Field codes (%f, %U, …) stand for what the launcher supplies; drop them.
    if (token.size() == 2 && token[0] == '%' && token != "%%") continue;
    // A literal "%" survives: Exec "foo --rate=50%% %U" gives program "foo" with one argument,
    // "--rate=50%".
    text::replace_all(token, "%%", "%");
    words.push_back(std::move(token));
  }
  // An Exec line made only of field codes leaves no program to run.
  if (words.empty()) return std::nullopt;

  AppEntry entry;
  entry.id = std::move(id);
  entry.label = std::move(*name);
  entry.icon = std::move(icon);
  // The category is always set, to "Otros" when the entry has no Categories key.
  entry.category = categoria_primaria(categories.value_or(""));
  entry.handles = std::move(mime);
  Launch::Exec launch{std::move(words.front()), {}};
  launch.args.assign(std::make_move_iterator(words.begin() + 1), std::make_move_iterator(words.end()));
  entry.launch.kind = std::move(launch);
  return entry;
}

void collect_desktop_dir(const fs::path& root, const fs::path& dir, std::set<std::string>& seen,
                         std::vector<AppEntry>& out) {
  std::vector<FolderKey> path;
  collect(root, dir, seen, out, path);
}

// XDG_DATA_HOME is used only when it is absolute; otherwise HOME/.local/share stands in, and with
// neither set no user folder is scanned.
std::vector<AppEntry> discover_desktop_entries() {
  std::vector<fs::path> folders;
  const auto data_home = files::env("XDG_DATA_HOME");
  if (data_home && fs::path(*data_home).is_absolute()) {
    folders.push_back(fs::path(*data_home) / "applications");
  } else if (const auto home = files::env("HOME")) {
    folders.push_back(fs::path(*home) / ".local/share" / "applications");
  }
  std::string dirs = "/usr/local/share:/usr/share";
  // Falls back to the usual system folders when the variable is unset, empty or not valid UTF-8.
  if (const auto v = files::env("XDG_DATA_DIRS"); v && !v->empty() && text::valid_utf8(*v)) dirs = *v;
  for (std::string_view piece : text::split_nonempty(dirs, ':')) folders.push_back(fs::path(piece) / "applications");

  std::set<std::string> seen;
  std::vector<AppEntry> out;
  // Each folder is its own root, so ids are relative to that applications folder, and a user file
  // overrides a system file with the same id.
  for (const fs::path& folder : folders) collect_desktop_dir(folder, folder, seen, out);
  return out;
}

}  // namespace app_bus
