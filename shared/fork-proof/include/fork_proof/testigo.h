// A witness: for each key, the longest consistent log and the latest epoch
// seal it has been shown; it detects forks and regressions and compares heads
// reported by others with its own.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <variant>

#include "fork_proof/log.h"
#include "format/tipos.h"

namespace fork_proof::testigo {

using format::tipos::SelloEpoca;

struct PuntoControl {
  ClavePublica clave_publica{};
  Hash32 cabeza{};  // 32 zero bytes for an empty log
  std::uint64_t entradas = 0;
  bool operator==(const PuntoControl&) const = default;
};

struct ObservacionLog {
  struct Nuevo {
    bool operator==(const Nuevo&) const = default;
  };
  struct SinNovedad {
    bool operator==(const SinNovedad&) const = default;
  };
  struct Avanzo {
    std::uint64_t nuevas = 0;
    bool operator==(const Avanzo&) const = default;
  };
  struct Fork {
    ForkProof prueba;
  };
  struct Invalido {
    FalloVerificacion fallo = FalloVerificacion::Indice;
    bool operator==(const Invalido&) const = default;
  };
  std::variant<Nuevo, SinNovedad, Avanzo, Fork, Invalido> valor;
};

struct ObservacionSello {
  struct Nuevo {
    bool operator==(const Nuevo&) const = default;
  };
  struct Repetido {
    bool operator==(const Repetido&) const = default;
  };
  struct Avanzo {
    std::uint64_t gastado = 0;  // spent since the stored seal
    bool operator==(const Avanzo&) const = default;
  };
  struct Retroceso {
    std::uint64_t antes = 0;
    std::uint64_t despues = 0;
    bool operator==(const Retroceso&) const = default;
  };
  struct Bifurcacion {
    bool operator==(const Bifurcacion&) const = default;
  };
  struct Invalido {
    bool operator==(const Invalido&) const = default;
  };
  struct AnclaRota {
    std::uint64_t gastado = 0;
    bool operator==(const AnclaRota&) const = default;
  };
  std::variant<Nuevo, Repetido, Avanzo, Retroceso, Bifurcacion, Invalido, AnclaRota> valor;
  bool operator==(const ObservacionSello&) const = default;
};

enum class Concordancia { Desconocido, Concuerda, Discrepa, Adelantado };

// Changes its maps only on a new or advanced log, and on a new, advanced or
// re-anchored seal.
struct Testigo {
  std::map<ClavePublica, LogFirmado> logs;
  std::map<ClavePublica, SelloEpoca> sellos;

  ObservacionLog observar_log(const LogFirmado& log);
  ObservacionSello observar_sello(const SelloEpoca& sello);
  std::optional<LogFirmado> log(const ClavePublica& clave) const;
  std::optional<SelloEpoca> sello(const ClavePublica& clave) const;
  std::optional<PuntoControl> checkpoint(const ClavePublica& clave) const;
  Concordancia cotejar(const PuntoControl& punto) const;
};

}  // namespace fork_proof::testigo
