// The keys of a JSON object in the order the writer put them, for the record tests.
#pragma once

#include <string>
#include <vector>

#include "fesk_config/record.h"

namespace fesk_config::prueba {

inline std::vector<std::string> keys_of(const Json& value) {
  std::vector<std::string> keys;
  for (auto& [k, v] : *value.as_object()) keys.push_back(k);
  return keys;
}

}  // namespace fesk_config::prueba
