/*
 * Maps a checkpoint to an event and back: the id and optional parent become hex texts of an
 * Archivo payload, and the author is not carried, so reading back yields a human author.
 */
#include "sarpik_checkpoint/checkpoint.h"

#include "base/blake3.h"

namespace sarpik_checkpoint {

std::string Autor::slug() const {
  if (auto* ia = std::get_if<Ia>(&valor)) return "ia:" + ia->nombre;
  return "humano";
}

std::string hex(const Id& id) { return base::hex(id); }

sarpik_core::Evento Checkpoint::a_evento() const {
  std::optional<std::string> padre_hex;
  if (padre) padre_hex = hex(*padre);
  return sarpik_core::Evento::checkpoint(app, tipo, etiqueta, hex(id), std::move(padre_hex),
                                         ts_usec);
}

// Gives nothing when the class is not Checkpoint, the payload is not Archivo, or the id or a
// present parent text fails to parse; an empty parent text fails too, it does not count as absent.
std::optional<Checkpoint> Checkpoint::desde_evento(const sarpik_core::Evento& evento) {
  if (evento.clase != sarpik_core::Clase::Checkpoint) return std::nullopt;
  const auto* archivo = std::get_if<sarpik_core::Payload::Archivo>(&evento.payload.valor);
  if (archivo == nullptr) return std::nullopt;
  auto id = base::hash_from_hex(archivo->texto);
  if (!id) return std::nullopt;
  std::optional<Id> padre;
  if (archivo->opcional) {
    padre = base::hash_from_hex(*archivo->opcional);
    if (!padre) return std::nullopt;
  }
  return Checkpoint{evento.origen, evento.detalle, evento.resumen, *id, padre, evento.ts_usec,
                    Autor{Autor::Humano{}}};
}

}  // namespace sarpik_checkpoint
