// Temporary folders and environment overrides for the tests.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace app_bus::testing {

// mkdtemp replaces the XXXXXX in place to create a fresh, uniquely named folder under the system
// temp directory. The destructor deletes the folder and everything in it, ignoring errors.
class TempDir {
 public:
  TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "app-bus-XXXXXX").string();
    path_ = mkdtemp(templ.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Creates missing parent folders first. The executable flag sets mode 0755 so the fake tool
// scripts can be run.
inline void write_file(const std::filesystem::path& p, const std::string& bytes, bool executable = false) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
  if (executable) chmod(p.c_str(), 0755);
}

// A missing file reads as an empty string, which lets tests check the log of a tool that never
// ran.
inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets or unsets variables for one scope and restores them after.
class EnvGuard {
 public:
  // Saves the prior value, set or unset, before every change. Setting the same name twice keeps
  // both records.
  EnvGuard& set(const char* name, std::optional<std::string> value) {
    const char* old = getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
    return *this;
  }
  // Restores in reverse order, so a name set several times ends at its value from before the first
  // set.
  ~EnvGuard() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace app_bus::testing
