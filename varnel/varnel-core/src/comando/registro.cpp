/*
 * Keeps a base canvas and an ordered log of commands, and rebuilds canvases by replaying that log.
 * A replay copies the base and applies the logged commands in order with `aplicar`, stopping at
 * the first failure. New commands are logged only after they apply successfully, which keeps every
 * prefix of the log replayable. The content and mask hashes that the base or any logged command
 * can reach are also gathered here.
 */
#include "varnel_core/comando.h"

namespace varnel_core::comando {

std::expected<Lienzo, ErrorComando> Registro::reproducir_hasta(std::size_t n) const {
  Lienzo lienzo = base;
  // An `n` larger than the log is clamped to the log size, and `n` of 0 yields a plain copy of the
  // base.
  const std::size_t hasta = std::min(n, comandos.size());
  for (std::size_t i = 0; i < hasta; ++i)
    if (auto hecho = aplicar(lienzo, comandos[i].carga); !hecho) return std::unexpected(hecho.error());
  return lienzo;
}

std::expected<Lienzo, ErrorComando> Registro::reproducir() const { return reproducir_hasta(comandos.size()); }

std::expected<void, ErrorComando> Registro::aplicar_y_anotar(Lienzo& lienzo, Comando comando) {
  auto hecho = aplicar(lienzo, comando.carga);
  // A failed command leaves the log untouched, although `aplicar` may already have returned early
  // on `lienzo`.
  if (hecho) comandos.push_back(std::move(comando));
  return hecho;
}

// Logs without applying, so the caller must already have applied the command to its canvas.
void Registro::anotar(Comando comando) { comandos.push_back(std::move(comando)); }

std::vector<Hash32> Registro::hashes_alcanzables() const {
  std::vector<Hash32> lista = base.hashes();
  auto de_capa = [&](const Capa& capa) {
    lista.push_back(capa.contenido);
    if (capa.mascara) lista.push_back(*capa.mascara);
  };
  // Only these four payloads bring in new hashes; the list can repeat a hash and keeps hashes of
  // layers that later commands removed or overwrote.
  for (const Comando& comando : comandos) {
    if (const auto* c = std::get_if<Carga::AgregarCapa>(&comando.carga)) de_capa(c->capa);
    else if (const auto* c = std::get_if<Carga::InsertarCapa>(&comando.carga)) de_capa(c->capa);
    else if (const auto* c = std::get_if<Carga::PonerMascara>(&comando.carga)) lista.push_back(c->mascara);
    else if (const auto* c = std::get_if<Carga::ReemplazarContenido>(&comando.carga)) lista.push_back(c->contenido);
  }
  return lista;
}

}  // namespace varnel_core::comando
