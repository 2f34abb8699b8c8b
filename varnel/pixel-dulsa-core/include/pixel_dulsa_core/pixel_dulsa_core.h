// What the editor and an AI pixel-operation provider share: the operation, the
// image handed in and out, the model's identity, the provider's error and the
// provider interface itself.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "format/cable.h"

namespace pixel_dulsa_core {

// One AI operation. The variant order is the index of the compact record.
struct OpPixel {
  struct Segmentar {
    std::optional<std::string> prompt;
    bool operator==(const Segmentar&) const = default;
  };
  struct Inpaint {
    std::optional<std::string> prompt;
    bool operator==(const Inpaint&) const = default;
  };
  struct Restyle {
    std::string estilo;
    bool operator==(const Restyle&) const = default;
  };
  // Needs no input image; one handed in is ignored.
  struct Generar {
    std::string prompt;
    std::uint32_t ancho = 0;
    std::uint32_t alto = 0;
    bool operator==(const Generar&) const = default;
  };
  struct Escalar {
    std::uint32_t factor = 1;
    bool operator==(const Escalar&) const = default;
  };
  struct Profundidad {
    bool operator==(const Profundidad&) const = default;
  };

  using Valor = std::variant<Segmentar, Inpaint, Restyle, Generar, Escalar, Profundidad>;
  Valor valor;

  OpPixel() = default;
  template <class V>
    requires std::is_constructible_v<Valor, V&&>
  OpPixel(V&& v) : valor(std::forward<V>(v)) {}  // NOLINT: a variant reads as its value

  // The operation's short name, as error texts show it.
  const char* nombre() const;
  bool requiere_entrada() const { return !std::holds_alternative<Generar>(valor); }
  bool operator==(const OpPixel&) const = default;
};

struct Error {
  struct DimensionInvalida {
    std::uint32_t ancho = 0;
    std::uint32_t alto = 0;
    std::uint64_t esperado = 0;
    std::uint64_t vino = 0;
    bool operator==(const DimensionInvalida&) const = default;
  };
  struct OpNoSoportada {
    const char* op = "";
    std::string modelo;
    bool operator==(const OpNoSoportada& o) const { return std::string_view(op) == o.op && modelo == o.modelo; }
  };
  struct SinEntrada {
    bool operator==(const SinEntrada&) const = default;
  };
  struct Backend {
    std::string texto;
    bool operator==(const Backend&) const = default;
  };
  struct Codificacion {
    std::string texto;
    bool operator==(const Codificacion&) const = default;
  };

  using Valor = std::variant<DimensionInvalida, OpNoSoportada, SinEntrada, Backend, Codificacion>;
  Valor valor;

  template <class V>
    requires std::is_constructible_v<Valor, V&&>
  Error(V&& v) : valor(std::forward<V>(v)) {}  // NOLINT

  std::string texto() const;
  bool operator==(const Error&) const = default;
};

// RGBA8, straight alpha, rows top to bottom. Invariant: bytes.size() == ancho × alto × 4;
// build one from outside bytes with nueva.
struct Imagen {
  std::vector<std::uint8_t> bytes;
  std::uint32_t ancho = 0;
  std::uint32_t alto = 0;

  // DimensionInvalida (and the bytes dropped) when the length is not ancho × alto × 4.
  static std::expected<Imagen, Error> nueva(std::uint32_t ancho, std::uint32_t alto,
                                            std::vector<std::uint8_t> bytes);
  bool operator==(const Imagen&) const = default;
};

struct ModelId {
  std::string nombre;
  std::optional<std::array<std::uint8_t, 32>> atestacion;

  // The display form: the name alone.
  const std::string& texto() const { return nombre; }
  bool operator==(const ModelId&) const = default;
};

// A provider of AI operations. Used from one thread at a time.
class Proveedor {
 public:
  virtual ~Proveedor() = default;
  // Never changes during the provider's life.
  virtual const ModelId& model_id() const = 0;
  // The provider owns the input from here on and may reuse its buffer for the result.
  virtual std::expected<Imagen, Error> aplicar(const OpPixel& op, std::optional<Imagen> entrada) = 0;
};

// The compact record of an operation: the variant index, then its fields in order.
void escribir_op(format::cable::Escritor& w, const OpPixel& op);
std::vector<std::uint8_t> codificar_op(const OpPixel& op);
format::cable::Resultado<OpPixel> leer_op(format::cable::Lector& r);
// Reads one record from the start of the bytes; what follows it is ignored.
std::expected<OpPixel, Error> decodificar_op(std::span<const std::uint8_t> bytes);

// A compact-format failure as this library's error.
Error error_codificacion(const format::cable::Error& e);

}  // namespace pixel_dulsa_core
