// The process environment read as text: a variable whose value is not valid UTF-8 counts as
// unset, so every switch of the program treats such a value alike.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "base/utf8.h"

namespace base {

// The variable's value; none when it is unset or its value is not valid UTF-8.
inline std::optional<std::string> env_utf8(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

}  // namespace base
