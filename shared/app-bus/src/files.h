#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app_bus/process.h"

namespace app_bus::files {

// The whole file, or the errno of the open or read that failed.
IoResult<std::string> read(const std::filesystem::path& path);
IoResult<void> write(const std::filesystem::path& path, std::string_view bytes);
std::optional<std::string> env(const char* name);

}  // namespace app_bus::files
