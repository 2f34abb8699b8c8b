// The Ed25519 seam: the only code that sees libsodium.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace fork_proof::ed25519 {

// RFC 8032 key generation: secret key = seed followed by the public key.
void par_desde_semilla(const std::array<std::uint8_t, 32>& semilla,
                       std::array<std::uint8_t, 32>& publica,
                       std::array<std::uint8_t, 64>& secreta);
std::array<std::uint8_t, 64> firmar(const std::array<std::uint8_t, 64>& secreta,
                                    std::span<const std::uint8_t> mensaje);
bool verificar(const std::array<std::uint8_t, 32>& publica,
               const std::array<std::uint8_t, 64>& firma,
               std::span<const std::uint8_t> mensaje);
void borrar(std::span<std::uint8_t> secreto);

}  // namespace fork_proof::ed25519
