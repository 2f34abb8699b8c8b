// Desktop applications installed on the system and for the user: the XDG
// desktop entries of the data folders, read into registry entries.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app_bus/entry.h"

namespace app_bus {

// Entries of the user folder, then of each system folder, in discovery order.
// A desktop-file id met once shadows every later file with the same id.
std::vector<AppEntry> discover_desktop_entries();

// Scans `dir` and its sub-folders (links followed, loops cut) for *.desktop
// files; ids are taken relative to `root`.
void collect_desktop_dir(const std::filesystem::path& root, const std::filesystem::path& dir,
                         std::set<std::string>& seen, std::vector<AppEntry>& out);

// The suite's label for a desktop entry's Categories value ("Otros" when none matches).
std::string categoria_primaria(std::string_view categories);

// Reads one desktop entry's text; nothing when it is hidden or not a
// displayable application.
std::optional<AppEntry> parse_desktop_entry(std::string_view text, std::string id);

}  // namespace app_bus
