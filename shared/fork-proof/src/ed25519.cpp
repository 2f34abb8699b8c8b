/*
 * Wraps libsodium's Ed25519 calls so the rest of the library signs, verifies and wipes keys
 * through four functions. Every entry point that calls into libsodium's Ed25519 first runs
 * iniciar, which initialises the library once per process and aborts through base::fatal on
 * failure. The 64-byte secret filled by par_desde_semilla is the form firmar expects.
 */
#include "ed25519.h"

#include <sodium.h>

#include "base/fatal.h"

namespace fork_proof::ed25519 {
namespace {

void iniciar() {
  // A function-local static: the lambda runs on the first call only, and C++ makes that
  // initialisation thread-safe.
  static const bool listo = [] {
    if (sodium_init() < 0) base::fatal("fork_proof: libsodium could not be initialised");
    return true;
  }();
  (void)listo;
}

}  // namespace

void par_desde_semilla(const std::array<std::uint8_t, 32>& semilla,
                       std::array<std::uint8_t, 32>& publica,
                       std::array<std::uint8_t, 64>& secreta) {
  iniciar();
  crypto_sign_ed25519_seed_keypair(publica.data(), secreta.data(), semilla.data());
}

std::array<std::uint8_t, 64> firmar(const std::array<std::uint8_t, 64>& secreta,
                                    std::span<const std::uint8_t> mensaje) {
  iniciar();
  std::array<std::uint8_t, 64> firma{};
  crypto_sign_ed25519_detached(firma.data(), nullptr, mensaje.data(), mensaje.size(),
                               secreta.data());
  return firma;
}

bool verificar(const std::array<std::uint8_t, 32>& publica,
               const std::array<std::uint8_t, 64>& firma,
               std::span<const std::uint8_t> mensaje) {
  iniciar();
  // libsodium's verifier refuses a non-canonical S, a small-order R or key and
  // a non-canonical key encoding before it does any arithmetic.
  return crypto_sign_ed25519_verify_detached(firma.data(), mensaje.data(), mensaje.size(),
                                             publica.data()) == 0;
}

void borrar(std::span<std::uint8_t> secreto) { sodium_memzero(secreto.data(), secreto.size()); }

}  // namespace fork_proof::ed25519
