// A sovereign counter: one key holder records amounts spent as entries of a
// signed log whose running total only grows, cut into epochs closed by signed
// seals that chain each epoch to the one before.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "fork_proof/log.h"
#include "format/tipos.h"

namespace fork_proof::monotonico {

using format::tipos::SelloEpoca;

// The genesis root of an epoch's log: it commits to the epoch, the total
// carried over and the anchor.
Hash32 raiz_cuenta(std::uint64_t epoca, std::uint64_t gastado_inicial, const Hash32& ancla);

// The payload of one spending entry, always 48 bytes: epoch and amount as
// u64 little-endian, then the reference.
struct Avance {
  static constexpr std::size_t kLargo = 48;

  std::uint64_t epoca = 0;
  std::uint64_t cantidad = 0;
  Hash32 referencia{};

  std::array<std::uint8_t, kLargo> a_carga() const;
  static std::optional<Avance> de_carga(std::span<const std::uint8_t> bytes);
  bool operator==(const Avance&) const = default;
};

struct CuentaSoberana {
  Escritor escritor;
  std::uint64_t gastado = 0;  // saturates at 2^64 - 1
  std::uint64_t epoca = 0;
  std::uint64_t gastado_inicial = 0;
  Hash32 ancla{};  // zero, or the hash of the seal that closed the previous epoch

  static CuentaSoberana nueva(const Semilla& semilla, std::uint64_t epoca);
  static CuentaSoberana reanudar(const Semilla& semilla, std::uint64_t epoca, std::uint64_t gastado);
  static CuentaSoberana reanudar_tras(const Semilla& semilla, std::uint64_t epoca, std::uint64_t gastado,
                                      const Hash32& ancla);

  // Appends one entry (a zero amount too) and returns the new total.
  std::uint64_t gastar(std::uint64_t cantidad);
  std::uint64_t gastar_por(const Hash32& referencia, std::uint64_t cantidad);
  // A signed seal of the counter as it stands; the counter is unchanged.
  SelloEpoca sellar() const;
};

// The total a log proves from its genesis, or none when the log does not
// verify from that root under its own key, an entry is not a spending of this
// epoch, or the amounts overflow.
std::optional<std::uint64_t> reconstruir_gasto(const LogFirmado& log, std::uint64_t epoca,
                                               std::uint64_t gastado_inicial, const Hash32& ancla);

bool verificar_sello(const SelloEpoca& sello);
bool sello_concuerda(const SelloEpoca& sello, std::uint64_t epoca, std::uint64_t gastado, const ClavePublica& clave);

struct Cotejo {
  struct ClaveAjena {
    bool operator==(const ClaveAjena&) const = default;
  };
  struct FirmaInvalida {
    bool operator==(const FirmaInvalida&) const = default;
  };
  struct Coherente {
    bool operator==(const Coherente&) const = default;
  };
  struct Retroceso {
    std::uint64_t antes = 0;
    std::uint64_t despues = 0;
    bool operator==(const Retroceso&) const = default;
  };
  struct Bifurcacion {
    bool operator==(const Bifurcacion&) const = default;
  };
  struct AnclaRota {
    bool operator==(const AnclaRota&) const = default;
  };
  std::variant<ClaveAjena, FirmaInvalida, Coherente, Retroceso, Bifurcacion, AnclaRota> valor;
  bool operator==(const Cotejo&) const = default;
};

// Whether `posterior` may follow `anterior`, both of the key `clave`.
Cotejo cotejar_sello(const SelloEpoca& anterior, const SelloEpoca& posterior, const ClavePublica& clave);

}  // namespace fork_proof::monotonico
