// Notices: one line each on standard error, prefixed by the component that
// speaks ("brisole-hal: ", "[brisole-perf] "). There is no log file.
#pragma once

#include <string_view>

namespace base {

// Writes prefix + text + newline in one write. The first write that fails
// because standard error is a broken pipe silences every later notice; the
// process never dies of SIGPIPE (it is ignored before the first write).
void notice(std::string_view prefix, std::string_view text);

// Ignores SIGPIPE for the whole process; called by notice() and at start-up.
void ignore_sigpipe();

// True once a notice has met a broken pipe.
bool notices_silenced();

}  // namespace base
