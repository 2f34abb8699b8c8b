// One installed desktop application as the registry keeps it, and the TOML
// application files that describe one: reading them and writing them back.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app_bus/process.h"

namespace app_bus {

// How an entry starts.
struct Launch {
  // A program started with its arguments.
  struct Exec {
    std::string exec;
    std::vector<std::string> args;
    bool operator==(const Exec&) const = default;
  };
  // Something the host application does itself; no process is started.
  struct Action {
    std::string action;
    bool operator==(const Action&) const = default;
  };
  // A WebAssembly module named by its hash, started through the module launcher.
  struct Wasm {
    std::string hash;
    std::optional<std::string> grant;
    bool operator==(const Wasm&) const = default;
  };

  std::variant<Exec, Action, Wasm> kind;

  bool operator==(const Launch&) const = default;
};

struct AppEntry {
  std::string id;
  std::string label;
  std::optional<std::string> icon;
  std::optional<std::string> category;
  // MIME types; an item ending in "/" covers the whole family it prefixes.
  std::vector<std::string> handles;
  Launch launch;

  bool operator==(const AppEntry&) const = default;

  // True when an item equals `mime`, or is a non-empty "…/" prefix of it.
  bool handles_mime(std::string_view mime) const;

  // Starts the entry bare. Nothing for an action launch.
  IoResult<std::optional<Process>> spawn() const;
  // Opens `target` (a file or URL) with a program launch; nothing for the other kinds.
  IoResult<std::optional<Process>> open(std::string_view target) const;
};

// Reads one application file; nothing when the text is not a valid one.
std::optional<AppEntry> parse_entry(std::string_view text);

// The application-file text for `entry`. The layout is fixed and every value
// is a string or a list of strings, so writing cannot fail.
std::string entry_to_toml(const AppEntry& entry);

}  // namespace app_bus
