// The suite's event record: a small immutable fact (something of a class
// happened at a time in a program) named by the BLAKE3 digest of its content,
// so any peer can recompute its id.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "base/blake3.h"
#include "format/cable.h"

namespace sarpik_core {

using Id = std::array<std::uint8_t, 32>;

struct Clase {
  // The index is the variant's number in the compact form; plus one, it is
  // the class byte of the id.
  enum Valor : std::uint8_t {
    Notificacion,
    Captura,
    Clip,
    Checkpoint,
    Ventana,
    Disparo,
    Tiempo,
    Hueco,
    Evaluacion,
    Resultado,
    Correo,
    Unidad,
    Energia,
  };
  static constexpr std::size_t kCantidad = 13;

  Valor valor = Notificacion;

  constexpr Clase() = default;
  constexpr Clase(Valor v) : valor(v) {}  // NOLINT: a class is its variant

  constexpr std::uint8_t indice() const { return valor; }
  std::string_view slug() const;
  // The slugs in index order.
  static const std::array<std::string_view, kCantidad>& slugs();
  // Exact, case-sensitive match of a slug; both names answer the same.
  static std::optional<Clase> desde_slug(std::string_view slug);
  static std::optional<Clase> de_slug(std::string_view slug);
  static std::optional<Clase> desde_indice(std::uint64_t indice);

  friend constexpr bool operator==(Clase a, Clase b) { return a.valor == b.valor; }
};

struct Payload {
  struct Vacio {
    bool operator==(const Vacio&) const = default;
  };
  struct Texto {
    std::string texto;
    bool operator==(const Texto&) const = default;
  };
  struct Estado {
    std::string primero;
    std::string segundo;
    bool operator==(const Estado&) const = default;
  };
  struct Archivo {
    std::string texto;
    std::optional<std::string> opcional;
    bool operator==(const Archivo&) const = default;
  };

  // The alternative's position is the payload's tag.
  std::variant<Vacio, Texto, Estado, Archivo> valor;

  // Feeds the payload's id bytes: the tag, then the texts separated by 0x00
  // (texts carry no length here).
  void hash_en(base::Blake3& hasher) const;

  bool operator==(const Payload&) const = default;
};

struct Evento {
  Id id{};
  Clase clase;
  std::uint64_t ts_usec = 0;
  std::string origen;   // "@host/program" when relayed from another host
  std::string resumen;
  std::string detalle;
  Payload payload;
  std::optional<Id> causa;
  std::uint8_t version = 0;  // 1: id without cause, 2: id covering the cause

  // A Checkpoint event with payload Archivo(id_hex, padre_hex), no cause,
  // version 1 and the version-1 id. Detail comes before summary.
  static Evento checkpoint(std::string origen, std::string detalle, std::string resumen,
                           std::string id_hex, std::optional<std::string> padre_hex,
                           std::uint64_t ts_usec);
  // The same event with this cause, version 2 and the version-2 id; an
  // existing cause is replaced.
  Evento con_causa(const Id& causa) const;

  std::string id_hex() const;
  // True for an empty query or one found in the lower-cased resumen, detalle
  // or origen. The query is not lower-cased: the caller does that.
  bool coincide(std::string_view consulta) const;
  bool es_ajeno() const;
  std::optional<std::string> host_ajeno() const;
  std::string origen_limpio() const;

  // Decodes the compact form: the current layout first, then the previous
  // one (as version 1, no cause, stored id kept); when both fail, the current
  // layout's error. Bytes after the record are ignored; the id is not checked.
  static format::cable::Resultado<Evento> desde_compacto(std::span<const std::uint8_t> bytes);

  // The ids of both derivations for this content (the stored id is not read).
  Id calcular_id_v1() const;
  Id calcular_id_v2(const Id& causa) const;

  bool operator==(const Evento&) const = default;
};

// For "@host/rest": host (possibly empty); none without "@" or without a "/" after it.
std::optional<std::string> host_ajeno(std::string_view origen);
// For "@host/rest": rest; for "@host": host; anything else unchanged.
std::string origen_limpio(std::string_view origen);
// A non-empty origin that begins with "@" (no "/" needed).
bool es_ajeno(const Evento& evento);

}  // namespace sarpik_core
