// Starting registry entries and opening URLs with the user's browser. Every
// process is started from an argument list and is never waited for.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_bus/entry.h"
#include "app_bus/process.h"

namespace app_bus {

class Launcher {
 public:
  virtual ~Launcher() = default;
  // True when a process was started, false when the entry has nothing to start.
  virtual std::expected<bool, std::string> launch(const AppEntry& entry) = 0;
};

// Starts entries with AppEntry::spawn and lets the children run on detached.
class ProcessLauncher final : public Launcher {
 public:
  std::expected<bool, std::string> launch(const AppEntry& entry) override;
};

// `args` with every "%f" and "%u" replaced by `target`, or with `target`
// appended when no argument holds either.
std::vector<std::string> expand_target(const std::vector<std::string>& args, std::string_view target);

// Gives the child XDG_DATA_DIRS="/usr/local/share:/usr/share" when this
// process's own value is unset, not UTF-8 or blank.
void asegurar_xdg_data_dirs(Command& command);

// The command lines URL opening tries, in order: those of BROWSER, then
// xdg-open and gio open.
std::vector<std::vector<std::string>> resolve_open_command(std::string_view url,
                                                           const std::optional<std::string>& browser);

// Starts the first candidate that can be started. A URL that begins with "-"
// is refused (EINVAL): the tools would read it as an option.
IoResult<Process> open_url(std::string_view url);

// The desktop-file id that xdg-mime names as the https handler.
std::optional<std::string> default_browser();

bool es_navegador(const AppEntry& entry);

// Desktop entries that handle https, http or HTML, in discovery order.
std::vector<AppEntry> installed_browsers();

}  // namespace app_bus
