#pragma once

#include <expected>
#include <filesystem>

#include "fesk_config/error.h"

namespace fesk_config::detail {

// Creates the folder and its missing ancestors, each with access for the
// owner only; an existing folder is left as it is.
std::expected<void, ConfigError> create_private_folder(const std::filesystem::path& folder);

}  // namespace fesk_config::detail
