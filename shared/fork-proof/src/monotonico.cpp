/*
 * Implements the sovereign counter on top of Escritor: each epoch's log starts from a root derived
 * from the epoch, the carried-over total and the anchor, and each spend appends one 48-byte Avance
 * payload. CuentaSoberana keeps the running total beside the log, sellar signs a snapshot of both,
 * and reconstruir_gasto recomputes the total from a log alone. cotejar_sello orders two seals of
 * one key by total, epoch, entry count, anchor and head.
 */
#include "fork_proof/monotonico.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "ed25519.h"
#include "format/cable.h"

namespace fork_proof::monotonico {

namespace {

// Marks a byte string as the genesis of a sovereign account.
constexpr std::string_view kDominioGenesis = "morlakin-genesis-cuenta-soberana-01";
static_assert(kDominioGenesis.size() == 35);

// Writes valor as 8 bytes, least significant first, at destino; the caller supplies room for 8.
void le(std::uint8_t* destino, std::uint64_t valor) {
  for (unsigned i = 0; i < 8; ++i) destino[i] = static_cast<std::uint8_t>(valor >> (8 * i));
}

std::uint64_t leer_le(std::span<const std::uint8_t> bytes) {
  std::uint64_t v = 0;
  for (unsigned i = 0; i < 8; ++i) v |= std::uint64_t{bytes[i]} << (8 * i);
  return v;
}

CuentaSoberana abrir(const Semilla& semilla, std::uint64_t epoca, std::uint64_t gastado, const Hash32& ancla) {
  // The total opens at gastado and is also kept as gastado_inicial, the same value committed into
  // the root.
  return CuentaSoberana{Escritor::desde_semilla_con_raiz(semilla, raiz_cuenta(epoca, gastado, ancla)), gastado,
                        epoca, gastado, ancla};
}

}  // namespace

Hash32 raiz_cuenta(std::uint64_t epoca, std::uint64_t gastado_inicial, const Hash32& ancla) {
  // 85 bytes: 35 of domain, two fixed bytes at 35 and 36, epoch at 37, the initial total at 45 and
  // the 32-byte anchor from 53 (35 + 2 + 8 + 8 + 32).
  std::array<std::uint8_t, 85> m{};
  std::copy(kDominioGenesis.begin(), kDominioGenesis.end(), m.begin());
  m[35] = 0x01;
  m[36] = 0x00;
  le(&m[37], epoca);
  le(&m[45], gastado_inicial);
  std::copy(ancla.begin(), ancla.end(), m.begin() + 53);
  return format::cable::hash(m);
}

std::array<std::uint8_t, Avance::kLargo> Avance::a_carga() const {
  std::array<std::uint8_t, kLargo> c{};
  le(&c[0], epoca);
  le(&c[8], cantidad);
  std::copy(referencia.begin(), referencia.end(), c.begin() + 16);
  return c;
}

std::optional<Avance> Avance::de_carga(std::span<const std::uint8_t> bytes) {
  // Any other length is refused; any 48 bytes decode, so checking the epoch is left to the caller.
  if (bytes.size() != kLargo) return std::nullopt;
  Avance a;
  a.epoca = leer_le(bytes.first(8));
  a.cantidad = leer_le(bytes.subspan(8, 8));
  std::copy(bytes.begin() + 16, bytes.end(), a.referencia.begin());
  return a;
}

CuentaSoberana CuentaSoberana::nueva(const Semilla& semilla, std::uint64_t epoca) {
  return abrir(semilla, epoca, 0, Hash32{});
}

CuentaSoberana CuentaSoberana::reanudar(const Semilla& semilla, std::uint64_t epoca, std::uint64_t gastado) {
  return abrir(semilla, epoca, gastado, Hash32{});
}

CuentaSoberana CuentaSoberana::reanudar_tras(const Semilla& semilla, std::uint64_t epoca, std::uint64_t gastado,
                                             const Hash32& ancla) {
  return abrir(semilla, epoca, gastado, ancla);
}

std::uint64_t CuentaSoberana::gastar(std::uint64_t cantidad) { return gastar_por(Hash32{}, cantidad); }

std::uint64_t CuentaSoberana::gastar_por(const Hash32& referencia, std::uint64_t cantidad) {
  const auto carga = Avance{epoca, cantidad, referencia}.a_carga();
  // The entry is appended before the total is updated, and the log records the unclamped amount.
  escritor.anexar(std::vector<std::uint8_t>(carga.begin(), carga.end()));
  const std::uint64_t tope = std::numeric_limits<std::uint64_t>::max();
  // Saturating add: with gastado at 2^64 - 10, spending 15 exceeds the 9 left, so the total
  // becomes 2^64 - 1 instead of wrapping to 5.
  gastado = cantidad > tope - gastado ? tope : gastado + cantidad;
  return gastado;
}

SelloEpoca CuentaSoberana::sellar() const {
  SelloEpoca s;
  s.epoca = epoca;
  s.gastado = gastado;
  s.cabeza = escritor.cabeza();
  s.entradas = escritor.log().entradas.size();
  s.ancla = ancla;
  s.clave_publica = escritor.clave_publica();
  s.firma = escritor.firmar_mensaje(s.mensaje());
  return s;
}

std::optional<std::uint64_t> reconstruir_gasto(const LogFirmado& log, std::uint64_t epoca,
                                               std::uint64_t gastado_inicial, const Hash32& ancla) {
  // The log must verify, under the key it carries, from the root this epoch, initial total and
  // anchor produce.
  if (!log.verificar_desde(raiz_cuenta(epoca, gastado_inicial, ancla), log.clave_publica)) return std::nullopt;
  std::uint64_t total = gastado_inicial;
  for (const EntradaFirmada& e : log.entradas) {
    const auto avance = Avance::de_carga(e.payload);
    if (!avance || avance->epoca != epoca) return std::nullopt;
    // Unlike gastar, overflow here rejects the whole log instead of saturating.
    if (avance->cantidad > std::numeric_limits<std::uint64_t>::max() - total) return std::nullopt;
    total += avance->cantidad;
  }
  return total;
}

bool verificar_sello(const SelloEpoca& sello) {
  return ed25519::verificar(sello.clave_publica, sello.firma, sello.mensaje());
}

bool sello_concuerda(const SelloEpoca& sello, std::uint64_t epoca, std::uint64_t gastado,
                     const ClavePublica& clave) {
  return sello.clave_publica == clave && sello.epoca == epoca && sello.gastado == gastado && verificar_sello(sello);
}

Cotejo cotejar_sello(const SelloEpoca& anterior, const SelloEpoca& posterior, const ClavePublica& clave) {
  if (anterior.clave_publica != clave || posterior.clave_publica != clave) return {Cotejo::ClaveAjena{}};
  if (!verificar_sello(anterior) || !verificar_sello(posterior)) return {Cotejo::FirmaInvalida{}};
  // Totals are compared before epochs, so a lower total is a Retroceso even across epochs.
  if (posterior.gastado < anterior.gastado) return {Cotejo::Retroceso{anterior.gastado, posterior.gastado}};
  if (posterior.epoca != anterior.epoca) {
    if (posterior.epoca < anterior.epoca) return {Cotejo::Retroceso{anterior.epoca, posterior.epoca}};
    if (posterior.epoca == anterior.epoca + 1) {
      // The next epoch must be anchored on the hash of the earlier seal; any other anchor is
      // AnclaRota.
      if (posterior.ancla == anterior.hash()) return {Cotejo::Coherente{}};
      return {Cotejo::AnclaRota{}};
    }
    // Two or more epochs ahead: the link between them cannot be checked.
    return {Cotejo::Coherente{}};
  }
  if (posterior.entradas < anterior.entradas) return {Cotejo::Retroceso{anterior.entradas, posterior.entradas}};
  // Within one epoch, at an equal or larger entry count, a different anchor means two histories.
  if (posterior.ancla != anterior.ancla) return {Cotejo::Bifurcacion{}};
  // A longer log: the heads cannot be compared without it.
  if (posterior.entradas > anterior.entradas) return {Cotejo::Coherente{}};
  // At the same count only equal heads are coherent; otherwise one key sealed two different logs
  // of that length.
  if (posterior.cabeza == anterior.cabeza) return {Cotejo::Coherente{}};
  return {Cotejo::Bifurcacion{}};
}

}  // namespace fork_proof::monotonico
