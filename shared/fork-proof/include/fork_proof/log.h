// A signed append-only log for one writer: entries chained by hash from a
// 32-byte root, each signed with Ed25519, and the fork proofs that show one
// key signed two different entries at the same position.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/blake3.h"

namespace fork_proof {

using Hash32 = base::Hash32;
using ClavePublica = std::array<std::uint8_t, 32>;
using Firma = std::array<std::uint8_t, 64>;
using Semilla = std::array<std::uint8_t, 32>;

struct EntradaFirmada {
  std::vector<std::uint8_t> payload;
  std::uint64_t indice = 0;
  Hash32 previo{};
  Firma firma{};

  // BLAKE3 of indice (8 bytes little-endian), previo, then the payload. The
  // signature is not covered, so it is what every entry's firma signs.
  static Hash32 resumen(std::uint64_t indice, const Hash32& previo,
                        std::span<const std::uint8_t> payload);
  Hash32 hash() const;
  // Strict Ed25519: a malformed or small-order key and a non-canonical
  // signature are refused, never accepted.
  bool verificar_firma(const ClavePublica& clave) const;

  bool operator==(const EntradaFirmada&) const = default;
};

// The kind of the first failure verification meets, in check order.
enum class FalloVerificacion { Indice, Cadena, Firma };

struct LogFirmado {
  std::vector<EntradaFirmada> entradas;
  ClavePublica clave_publica{};

  // A log proves its own integrity against the key it carries, but anyone can
  // sign a log with a key of their own: the caller names the writer keys it
  // trusts, and a log under any other key fails with Firma, even when empty.
  std::expected<void, FalloVerificacion> verificar_desde(
      const Hash32& raiz, std::span<const ClavePublica> claves_esperadas) const;
  std::expected<void, FalloVerificacion> verificar_desde(
      const Hash32& raiz, const ClavePublica& clave_esperada) const;
  // As verificar_desde with a root of 32 zero bytes.
  std::expected<void, FalloVerificacion> verificar(
      std::span<const ClavePublica> claves_esperadas) const;
  std::expected<void, FalloVerificacion> verificar(const ClavePublica& clave_esperada) const;

  // Hash of the last entry; 32 zero bytes when the log is empty.
  Hash32 cabeza() const;

  bool operator==(const LogFirmado&) const = default;
};

// The only thing that appends to its log. The secret key is wiped when the
// writer goes away.
class Escritor {
 public:
  // The Ed25519 secret seed is BLAKE3 of the caller's seed; any seed is accepted.
  static Escritor desde_semilla(const Semilla& semilla);
  static Escritor desde_semilla_con_raiz(const Semilla& semilla, const Hash32& raiz);
  // The caller's seed is the Ed25519 secret seed itself (the public key is the
  // one any RFC 8032 implementation derives); an all-zero seed is refused.
  static std::optional<Escritor> desde_semilla_estandar_con_raiz(const Semilla& semilla,
                                                                 const Hash32& raiz);
  // Continues a log written under the same seed and root; none when the key
  // differs or the log does not verify. The log is consumed either way.
  static std::optional<Escritor> reanudar_desde(const Semilla& semilla, LogFirmado log,
                                                const Hash32& raiz);
  static std::optional<Escritor> reanudar(const Semilla& semilla, LogFirmado log);

  Escritor(const Escritor& otro);
  Escritor(Escritor&& otro) noexcept;
  Escritor& operator=(const Escritor& otro);
  Escritor& operator=(Escritor&& otro) noexcept;
  ~Escritor();

  void anexar(std::vector<std::uint8_t> payload);
  // Hash of the last entry, or the root when nothing was written.
  Hash32 cabeza() const;
  // Deterministic Ed25519 signature of any message with the writer's key.
  Firma firmar_mensaje(std::span<const std::uint8_t> mensaje) const;

  const LogFirmado& log() const { return log_; }
  const ClavePublica& clave_publica() const { return log_.clave_publica; }
  const Hash32& raiz() const { return raiz_; }

 private:
  Escritor(const std::array<std::uint8_t, 32>& semilla_ed25519, const Hash32& raiz);

  LogFirmado log_;
  std::array<std::uint8_t, 64> clave_secreta_{};
  Hash32 raiz_{};
};

// Evidence that one key signed two different entries at one position over one
// predecessor. Anyone can check it without either log.
struct ForkProof {
  EntradaFirmada entrada_a;
  EntradaFirmada entrada_b;
  ClavePublica clave_publica{};
  std::uint64_t indice = 0;
  Hash32 previo{};

  bool verificar() const;
};

// The first position where the logs disagree over the same predecessor; none
// for different keys, equal logs, a prefix, or a first difference whose
// predecessors already differ. Signatures are not checked here.
std::optional<ForkProof> detectar_fork(const LogFirmado& a, const LogFirmado& b);

namespace publicacion {

struct ErrorPublicacion {
  std::string causa;
  std::string texto() const;  // "no se pudo publicar el sello: {causa}"
};

}  // namespace publicacion

}  // namespace fork_proof
