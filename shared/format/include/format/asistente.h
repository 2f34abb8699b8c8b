// The assistant messages (query, proposal, error) in the compact encoding.
// Unlike the stored records they report the decoder's own error.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "format/cable.h"

namespace format::cable {

struct Contexto {
  std::vector<std::string> textos;
  std::optional<std::array<std::uint8_t, 32>> hash_a;
  std::optional<std::array<std::uint8_t, 32>> hash_b;
  bool operator==(const Contexto&) const = default;
};

struct AccionPropuesta {
  struct CambiarConfiguracion {
    std::uint32_t codigo = 0;
    bool operator==(const CambiarConfiguracion&) const = default;
  };
  struct Notar {
    std::array<std::uint8_t, 32> hash{};
    bool operator==(const Notar&) const = default;
  };
  struct LanzarApp {
    std::array<std::uint8_t, 32> hash{};
    bool operator==(const LanzarApp&) const = default;
  };
  struct InstalarApp {
    std::string texto;
    bool operator==(const InstalarApp&) const = default;
  };
  std::variant<CambiarConfiguracion, Notar, LanzarApp, InstalarApp> valor;
  bool operator==(const AccionPropuesta&) const = default;
};

struct MensajeAsistente {
  struct Consulta {
    std::uint64_t id = 0;
    std::string texto;
    Contexto contexto;
    bool operator==(const Consulta&) const = default;
  };
  struct Propuesta {
    std::uint64_t id = 0;
    AccionPropuesta accion;
    std::string texto;
    float valor = 0;
    bool operator==(const Propuesta&) const = default;
  };
  struct Error {
    std::uint64_t id = 0;
    std::string texto;
    bool operator==(const Error&) const = default;
  };
  std::variant<Consulta, Propuesta, Error> valor;

  // Compared field by field; a NaN `valor` makes two proposals unequal.
  bool operator==(const MensajeAsistente&) const = default;
  Resultado<std::vector<std::uint8_t>> serializar() const;
  // Decodes one message; bytes after it are ignored.
  static Resultado<MensajeAsistente> deserializar(std::span<const std::uint8_t> bytes);
};

}  // namespace format::cable
