// The command log and undo history. Every edit of the document is a logged
// command applied by one function, aplicar; earlier states are rebuilt by
// replaying the log from a base document, so no command has an inverse.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/blake3.h"
#include "base/uuid.h"
#include "varnel_core/capa.h"
#include "varnel_core/lienzo.h"

namespace varnel_core::comando {

using base::Hash32;
using base::Uuid;
using capa::Capa;
using lienzo::Lienzo;

namespace causa {
// Every command the editor sends, user edits and regenerations alike.
struct Usuario { bool operator==(const Usuario&) const = default; };
// Issued by the program itself, with nothing to name.
struct Sistema { bool operator==(const Sistema&) const = default; };
// Issued on behalf of a named agent.
struct Agente {
  std::string nombre;
  bool operator==(const Agente&) const = default;
};
}  // namespace causa

// Why a command was issued; no operation here looks at it.
struct Causa : std::variant<causa::Usuario, causa::Sistema, causa::Agente> {
  using Usuario = causa::Usuario;
  using Sistema = causa::Sistema;
  using Agente = causa::Agente;
  using variant::variant;
  bool operator==(const Causa&) const = default;
};

namespace carga {
struct AgregarCapa { Capa capa; bool operator==(const AgregarCapa&) const = default; };
struct EliminarCapa { Uuid id; bool operator==(const EliminarCapa&) const = default; };
struct MoverCapa { Uuid id; bool arriba = false; bool operator==(const MoverCapa&) const = default; };
struct Renombrar { Uuid id; std::string nombre; bool operator==(const Renombrar&) const = default; };
struct Visibilidad { Uuid id; bool visible = true; bool operator==(const Visibilidad&) const = default; };
struct Opacidad { Uuid id; float opacidad = 1; bool operator==(const Opacidad&) const = default; };
struct Mezcla {
  Uuid id;
  capa::ModoFusion modo = capa::ModoFusion::Normal;
  bool operator==(const Mezcla&) const = default;
};
struct Clipping { Uuid id; bool clipping = false; bool operator==(const Clipping&) const = default; };
struct PonerMascara { Uuid id; Hash32 mascara{}; bool operator==(const PonerMascara&) const = default; };
struct QuitarMascara { Uuid id; bool operator==(const QuitarMascara&) const = default; };
struct Agrupar {
  std::vector<Uuid> ids;
  std::string nombre;
  Uuid id;
  bool operator==(const Agrupar&) const = default;
};
struct Duplicar { Uuid id; Uuid nuevo_id; bool operator==(const Duplicar&) const = default; };
struct Ajustar { Uuid id; capa::OpLocal op; bool operator==(const Ajustar&) const = default; };
struct ReemplazarContenido {
  Uuid id;
  Hash32 contenido{};
  bool operator==(const ReemplazarContenido&) const = default;
};
struct CambiarClase { Uuid id; capa::ClaseCapa clase; bool operator==(const CambiarClase&) const = default; };
struct InsertarCapa {
  Capa capa;
  std::uint64_t indice = 0;
  bool operator==(const InsertarCapa&) const = default;
};
struct CambiarOrigen { Uuid id; capa::OrigenCapa origen; bool operator==(const CambiarOrigen&) const = default; };
struct RedimensionarLienzo {
  std::uint32_t ancho = 0, alto = 0;
  bool operator==(const RedimensionarLienzo&) const = default;
};
}  // namespace carga

// The 18 command payloads; the variant index is the payload's tag.
struct Carga
    : std::variant<carga::AgregarCapa, carga::EliminarCapa, carga::MoverCapa, carga::Renombrar,
                   carga::Visibilidad, carga::Opacidad, carga::Mezcla, carga::Clipping, carga::PonerMascara,
                   carga::QuitarMascara, carga::Agrupar, carga::Duplicar, carga::Ajustar,
                   carga::ReemplazarContenido, carga::CambiarClase, carga::InsertarCapa, carga::CambiarOrigen,
                   carga::RedimensionarLienzo> {
  using AgregarCapa = carga::AgregarCapa;
  using EliminarCapa = carga::EliminarCapa;
  using MoverCapa = carga::MoverCapa;
  using Renombrar = carga::Renombrar;
  using Visibilidad = carga::Visibilidad;
  using Opacidad = carga::Opacidad;
  using Mezcla = carga::Mezcla;
  using Clipping = carga::Clipping;
  using PonerMascara = carga::PonerMascara;
  using QuitarMascara = carga::QuitarMascara;
  using Agrupar = carga::Agrupar;
  using Duplicar = carga::Duplicar;
  using Ajustar = carga::Ajustar;
  using ReemplazarContenido = carga::ReemplazarContenido;
  using CambiarClase = carga::CambiarClase;
  using InsertarCapa = carga::InsertarCapa;
  using CambiarOrigen = carga::CambiarOrigen;
  using RedimensionarLienzo = carga::RedimensionarLienzo;
  using variant::variant;
  bool operator==(const Carga&) const = default;
};

struct Comando {
  Causa causa;
  Carga carga;
  Uuid id;
  bool operator==(const Comando&) const = default;
};

struct ErrorComando {
  enum class Tipo : std::uint8_t { CapaInexistente = 0, AgruparVacio = 1, NoEsAjuste = 2 };
  Tipo tipo = Tipo::CapaInexistente;
  // The layer named by CapaInexistente and NoEsAjuste.
  Uuid id;

  static ErrorComando capa_inexistente(const Uuid& id) { return {Tipo::CapaInexistente, id}; }
  static ErrorComando agrupar_vacio() { return {Tipo::AgruparVacio, {}}; }
  static ErrorComando no_es_ajuste(const Uuid& id) { return {Tipo::NoEsAjuste, id}; }

  std::string texto() const;
  bool operator==(const ErrorComando&) const = default;
};

// Applies the payload to the document: the only mutator of the document in
// this engine. A failing payload changes nothing.
std::expected<void, ErrorComando> aplicar(Lienzo& lienzo, const Carga& carga);

// A base document and the commands applied since.
struct Registro {
  Lienzo base;
  std::vector<Comando> comandos;

  // A copy of base with the first n commands applied (all, when fewer); the
  // first failing command aborts the replay.
  std::expected<Lienzo, ErrorComando> reproducir_hasta(std::size_t n) const;
  std::expected<Lienzo, ErrorComando> reproducir() const;

  // Applies the command; only a command that succeeded is logged.
  std::expected<void, ErrorComando> aplicar_y_anotar(Lienzo& lienzo, Comando comando);
  void anotar(Comando comando);

  // The base's hashes, then those each logged payload carries, in log order:
  // every buffer an undo or redo can still need (beside the live document's).
  std::vector<Hash32> hashes_alcanzables() const;
};

// The key a step was closed with: the layer edited and a fixed label.
struct ClavePaso {
  Uuid capa;
  std::string etiqueta;
  bool operator==(const ClavePaso&) const = default;
};

// The undo history: step marks over the log, a cursor and the newest step's key.
// Invariant kept with the caller: with redo pending the live document equals
// the replay to marcas[cursor], otherwise the replay of every logged command.
struct Pasos {
  Registro registro;
  // marcas[k]: the number of commands that make up the state after step k; marcas[0] is 0.
  std::vector<std::size_t> marcas{0};
  std::size_t cursor = 0;
  std::optional<ClavePaso> clave;
  // The most marks kept (at least 1); at most limite − 1 steps can be undone.
  std::size_t limite = 1;

  static Pasos nuevo(Lienzo base, std::size_t limite);

  // Discards pending redo steps, then applies and logs the command.
  std::expected<void, ErrorComando> mandar(Lienzo& lienzo, Comando comando);
  // Closes a step; a key equal to the newest step's, with no redo pending, extends that step.
  void cerrar(std::optional<ClavePaso> clave);
  // The state one step back or forward; nothing, and no change, at the end of
  // the history or when the replay fails.
  std::optional<Lienzo> deshacer();
  std::optional<Lienzo> rehacer();
  void reiniciar(Lienzo base);
  std::optional<Lienzo> reproducir_al_cursor() const;
};

}  // namespace varnel_core::comando
