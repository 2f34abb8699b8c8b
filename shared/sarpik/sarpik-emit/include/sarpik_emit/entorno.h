// What the event client learns from its process: the time, where the event
// daemon's socket lives and which event caused this process.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sarpik_emit {

using IdEvento = std::array<std::uint8_t, 32>;

// Wall-clock microseconds since the Unix epoch; 0 for a clock before it.
std::uint64_t ahora_usec();
std::uint64_t usec_desde_epoca(std::chrono::system_clock::time_point t);

// $XDG_RUNTIME_DIR/sarpik.sock, only when that folder is an absolute path to
// a directory owned by this user with mode 0700. Otherwise none, and nothing
// is sent: another user could own the socket in a shared or relative folder.
std::optional<std::filesystem::path> socket_path();

// The inherited cause: SARPIK_CAUSE read on first use, then fixed for the
// life of the process.
std::optional<IdEvento> causa_heredada();
// The rule applied to the variable's value: white space trimmed at both ends,
// then exactly 64 hexadecimal digits of either case.
std::optional<IdEvento> causa_desde_texto(const char* valor);

// 64 lower-case hexadecimal digits, two per byte in byte order.
std::string a_hex(const IdEvento& id);
// Exactly 64 hexadecimal digits of either case; none for any other text.
std::optional<IdEvento> de_hex(std::string_view texto);

}  // namespace sarpik_emit
