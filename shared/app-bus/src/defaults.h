#pragma once

#include <string>
#include <vector>

namespace app_bus {

// The ids of the built-in table that a first run writes as application files.
const std::vector<std::string>& seed_ids();

}  // namespace app_bus
