// UTF-8 helpers shared by the readers of application files, desktop entries
// and environment variables.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace app_bus::text {

bool valid_utf8(std::string_view s);
// Invalid sequences become U+FFFD.
std::string lossy_utf8(std::string_view s);
// Trims Unicode white space at both ends (input must be valid UTF-8).
std::string_view trim(std::string_view s);
// Splits at runs of Unicode white space; no quoting.
std::vector<std::string> split_whitespace(std::string_view s);
// Splits at every `sep`, dropping empty pieces.
std::vector<std::string_view> split_nonempty(std::string_view s, char sep);
void replace_all(std::string& s, std::string_view from, std::string_view to);
// Full Unicode lower-case mapping.
std::string lowercase(std::string_view s);
// Path text written between double quotes with backslashes, quotes and
// control characters escaped, for notices.
std::string quoted(std::string_view s);

}  // namespace app_bus::text
