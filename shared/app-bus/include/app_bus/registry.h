// The suite's list of installed desktop applications: its built-in programs,
// the application files of the per-user applications folder and the desktop
// entries, kept in label order.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app_bus/entry.h"
#include "app_bus/process.h"

namespace app_bus {

// The per-user configuration folder joined with "morlakin/apps"; absent when
// neither XDG_CONFIG_HOME (absolute) nor HOME is set.
std::optional<std::filesystem::path> apps_dir();

class AppRegistry {
 public:
  // Invariant: sorted byte-wise by label.
  std::vector<AppEntry> entries;

  explicit AppRegistry(std::vector<AppEntry> list = {});

  // The application files only.
  static AppRegistry discover();
  // The application files plus the desktop entries.
  static AppRegistry discover_merged();
  // The built-in table merged with the application files, plus the desktop entries.
  static AppRegistry with_defaults();

  const AppEntry* get(std::string_view id) const;
  std::vector<const AppEntry*> in_category(std::string_view category) const;
  std::vector<const AppEntry*> handlers_for(std::string_view mime) const;

  // The entry that handled `mime` and the process it started (none when the
  // entry has nothing to open with); nothing when no entry handles the type.
  struct Opened {
    const AppEntry* entry;
    std::optional<Process> process;
  };
  IoResult<std::optional<Opened>> open_with(std::string_view mime, std::string_view target) const;
};

// The 34 built-in entries, in table order.
std::vector<AppEntry> default_entries();

// Writes the seed files into an applications folder that holds no *.toml file
// yet; returns how many were written.
IoResult<std::size_t> seed_default_apps();

}  // namespace app_bus
