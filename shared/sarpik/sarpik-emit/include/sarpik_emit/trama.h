// How records travel on the daemon's stream: each request and each response
// is one frame, a 4-byte little-endian length followed by that many bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "socket_local/socket_local.h"

namespace sarpik_emit::trama {

// Larger frames are refused before anything is allocated for them.
constexpr std::size_t kMaximo = std::size_t{16} << 20;

std::vector<std::uint8_t> enmarcar(std::span<const std::uint8_t> registro);
std::expected<void, socket_local::ErrorIo> enviar(socket_local::UnixStream& s,
                                                  std::span<const std::uint8_t> registro);
std::expected<std::vector<std::uint8_t>, socket_local::ErrorIo> recibir(
    socket_local::UnixStream& s);

}  // namespace sarpik_emit::trama
