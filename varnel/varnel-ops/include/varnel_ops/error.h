// The error of derived-layer regeneration and of the local pixel operations,
// with the texts the status line shows after "error ops: ".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "base/blake3.h"

namespace varnel_ops {

namespace error {
// A source layer that does not exist (all-zero hash) or a buffer the store does not hold.
struct BufferFaltante {
  base::Hash32 hash{};
  bool operator==(const BufferFaltante&) const = default;
};
struct TamanoBuffer {
  std::size_t esperado = 0;
  std::size_t encontrado = 0;
  bool operator==(const TamanoBuffer&) const = default;
};
// An AI transformation asked of the provider-less path; carries the model name.
struct IaNoLocal {
  std::string modelo;
  bool operator==(const IaNoLocal&) const = default;
};
struct Proveedor {
  std::string texto;
  bool operator==(const Proveedor&) const = default;
};
struct ParamsIa {
  std::string texto;
  bool operator==(const ParamsIa&) const = default;
};
struct Dimensiones {
  std::uint32_t esperado_ancho = 0, esperado_alto = 0, vino_ancho = 0, vino_alto = 0;
  bool operator==(const Dimensiones&) const = default;
};
struct MadresCompuesta {
  std::string nombre;
  std::size_t pide = 0;
  std::size_t tiene = 0;
  bool operator==(const MadresCompuesta&) const = default;
};
}  // namespace error

struct Error : std::variant<error::BufferFaltante, error::TamanoBuffer, error::IaNoLocal, error::Proveedor,
                            error::ParamsIa, error::Dimensiones, error::MadresCompuesta> {
  using BufferFaltante = error::BufferFaltante;
  using TamanoBuffer = error::TamanoBuffer;
  using IaNoLocal = error::IaNoLocal;
  using Proveedor = error::Proveedor;
  using ParamsIa = error::ParamsIa;
  using Dimensiones = error::Dimensiones;
  using MadresCompuesta = error::MadresCompuesta;
  using variant::variant;
  bool operator==(const Error&) const = default;

  std::string texto() const;
};

}  // namespace varnel_ops
