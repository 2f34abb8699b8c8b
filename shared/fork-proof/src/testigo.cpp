/*
 * Implements the witness: observar_log and observar_sello classify each shown log or seal against
 * the one stored under its key and update the maps, while log, sello, checkpoint and cotejar only
 * read them. Logs are judged by verification from the zero root, fork detection and length; seals
 * by signature, equality and monotonico::cotejar_sello.
 */
#include "fork_proof/testigo.h"

#include "fork_proof/monotonico.h"

namespace fork_proof::testigo {

ObservacionLog Testigo::observar_log(const LogFirmado& shown) {
  // Integrity against the log's own key: the witness keeps one log per key.
  if (auto v = shown.verificar(shown.clave_publica); !v) return {ObservacionLog::Invalido{v.error()}};
  auto it = logs.find(shown.clave_publica);
  if (it == logs.end()) {
    logs.emplace(shown.clave_publica, shown);
    return {ObservacionLog::Nuevo{}};
  }
  // A fork is reported before lengths are compared, and the stored log is kept.
  if (auto prueba = detectar_fork(it->second, shown)) return {ObservacionLog::Fork{std::move(*prueba)}};
  const std::size_t antes = it->second.entradas.size();
  // Both logs verified from zeros under one key, so with no fork a log no longer than the stored
  // one is a prefix of it or equal, and nothing is stored.
  if (shown.entradas.size() <= antes) return {ObservacionLog::SinNovedad{}};
  it->second = shown;
  return {ObservacionLog::Avanzo{shown.entradas.size() - antes}};
}

ObservacionSello Testigo::observar_sello(const SelloEpoca& shown) {
  if (!monotonico::verificar_sello(shown)) return {ObservacionSello::Invalido{}};
  auto it = sellos.find(shown.clave_publica);
  if (it == sellos.end()) {
    sellos.emplace(shown.clave_publica, shown);
    return {ObservacionSello::Nuevo{}};
  }
  SelloEpoca& guardado = it->second;
  if (guardado == shown) return {ObservacionSello::Repetido{}};
  // Amount spent since the stored seal, clamped at zero when the new total is lower.
  const std::uint64_t gastado = shown.gastado > guardado.gastado ? shown.gastado - guardado.gastado : 0;
  const auto cotejo = monotonico::cotejar_sello(guardado, shown, shown.clave_publica);
  using C = monotonico::Cotejo;
  if (std::holds_alternative<C::Coherente>(cotejo.valor)) {
    // A coherent seal replaces the stored one, so the next seal is judged against it.
    guardado = shown;
    return {ObservacionSello::Avanzo{gastado}};
  }
  if (const auto* r = std::get_if<C::Retroceso>(&cotejo.valor)) return {ObservacionSello::Retroceso{r->antes, r->despues}};
  if (std::holds_alternative<C::Bifurcacion>(cotejo.valor)) return {ObservacionSello::Bifurcacion{}};
  if (std::holds_alternative<C::AnclaRota>(cotejo.valor)) {
    // A broken anchor is reported, and the shown seal still replaces the stored one.
    guardado = shown;
    return {ObservacionSello::AnclaRota{gastado}};
  }
  return {ObservacionSello::Invalido{}};
}

std::optional<LogFirmado> Testigo::log(const ClavePublica& clave) const {
  auto it = logs.find(clave);
  if (it == logs.end()) return std::nullopt;
  return it->second;
}

std::optional<SelloEpoca> Testigo::sello(const ClavePublica& clave) const {
  auto it = sellos.find(clave);
  if (it == sellos.end()) return std::nullopt;
  return it->second;
}

std::optional<PuntoControl> Testigo::checkpoint(const ClavePublica& clave) const {
  auto it = logs.find(clave);
  if (it == logs.end()) return std::nullopt;
  return PuntoControl{clave, it->second.cabeza(), it->second.entradas.size()};
}

Concordancia Testigo::cotejar(const PuntoControl& punto) const {
  auto it = logs.find(punto.clave_publica);
  if (it == logs.end()) return Concordancia::Desconocido;
  // A zero-entry checkpoint agrees only with the zero head, whatever the stored log holds.
  if (punto.entradas == 0) return punto.cabeza == Hash32{} ? Concordancia::Concuerda : Concordancia::Discrepa;
  const auto& entradas = it->second.entradas;
  if (punto.entradas > entradas.size()) return Concordancia::Adelantado;
  // Compares with the stored entry at that position, so an earlier head of a longer stored log
  // still agrees.
  return entradas[punto.entradas - 1].hash() == punto.cabeza ? Concordancia::Concuerda : Concordancia::Discrepa;
}

}  // namespace fork_proof::testigo
