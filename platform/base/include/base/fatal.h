// The one way a broken invariant stops the program. User errors never come here.
#pragma once

#include <string_view>

namespace base {

// Writes the text as one line on standard error, then aborts.
[[noreturn]] void fatal(std::string_view text);

}  // namespace base
