/*
 * Builds and checks the hash-chained signed log, where each entry's digest covers its index,
 * predecessor and payload and the Ed25519 signature is over that digest. Escritor holds the secret
 * key and appends entries whose previo is its own head, so its chain starts at the root it was
 * built with. LogFirmado::verificar_desde walks the same chain from a caller-given root.
 * detectar_fork compares two logs of one key entry by entry, and ForkProof::verificar rechecks the
 * resulting pair without either log.
 */
#include "fork_proof/log.h"

#include <algorithm>
#include <utility>

#include "ed25519.h"

namespace fork_proof {
namespace {

constexpr Hash32 kCeros{};

}  // namespace

Hash32 EntradaFirmada::resumen(std::uint64_t indice, const Hash32& previo,
                               std::span<const std::uint8_t> payload) {
  std::array<std::uint8_t, 8> le{};
  // Index bytes go low first: 0x0102030405060708 becomes 08 07 06 05 04 03 02 01.
  for (std::size_t i = 0; i < le.size(); ++i) le[i] = static_cast<std::uint8_t>(indice >> (8 * i));
  base::Blake3 h;
  h.update(le);
  h.update(previo);
  h.update(payload);
  return h.finalize();
}

Hash32 EntradaFirmada::hash() const { return resumen(indice, previo, payload); }

bool EntradaFirmada::verificar_firma(const ClavePublica& clave) const {
  const Hash32 r = hash();
  return ed25519::verificar(clave, firma, r);
}

std::expected<void, FalloVerificacion> LogFirmado::verificar_desde(
    const Hash32& raiz, std::span<const ClavePublica> claves_esperadas) const {
  // The key check comes first, so a log under an unlisted key, or any log against an empty list,
  // fails with Firma before any entry is read.
  if (std::find(claves_esperadas.begin(), claves_esperadas.end(), clave_publica) ==
      claves_esperadas.end()) {
    return std::unexpected(FalloVerificacion::Firma);
  }
  Hash32 esperado = raiz;
  for (std::size_t i = 0; i < entradas.size(); ++i) {
    const EntradaFirmada& e = entradas[i];
    // Per entry the order is index, chain, signature, so the first kind met is reported; swapping
    // entries 0 and 1 fails on Indice at position 0 before its predecessor is looked at.
    if (e.indice != i) return std::unexpected(FalloVerificacion::Indice);
    if (e.previo != esperado) return std::unexpected(FalloVerificacion::Cadena);
    const Hash32 r = e.hash();
    if (!ed25519::verificar(clave_publica, e.firma, r)) {
      return std::unexpected(FalloVerificacion::Firma);
    }
    esperado = r;
  }
  return {};
}

std::expected<void, FalloVerificacion> LogFirmado::verificar_desde(
    const Hash32& raiz, const ClavePublica& clave_esperada) const {
  return verificar_desde(raiz, std::span<const ClavePublica>(&clave_esperada, 1));
}

std::expected<void, FalloVerificacion> LogFirmado::verificar(
    std::span<const ClavePublica> claves_esperadas) const {
  return verificar_desde(kCeros, claves_esperadas);
}

std::expected<void, FalloVerificacion> LogFirmado::verificar(
    const ClavePublica& clave_esperada) const {
  return verificar_desde(kCeros, clave_esperada);
}

// Unlike Escritor::cabeza, an empty log yields zeros whatever root it was written from.
Hash32 LogFirmado::cabeza() const { return entradas.empty() ? kCeros : entradas.back().hash(); }

Escritor::Escritor(const std::array<std::uint8_t, 32>& semilla_ed25519, const Hash32& raiz)
    : raiz_(raiz) {
  ed25519::par_desde_semilla(semilla_ed25519, log_.clave_publica, clave_secreta_);
}

Escritor Escritor::desde_semilla(const Semilla& semilla) {
  return desde_semilla_con_raiz(semilla, kCeros);
}

Escritor Escritor::desde_semilla_con_raiz(const Semilla& semilla, const Hash32& raiz) {
  // The caller's seed is hashed into the Ed25519 seed, and that intermediate copy is wiped once
  // the key pair exists.
  Hash32 derivada = base::blake3(semilla);
  Escritor e(derivada, raiz);
  ed25519::borrar(derivada);
  return e;
}

std::optional<Escritor> Escritor::desde_semilla_estandar_con_raiz(const Semilla& semilla,
                                                                  const Hash32& raiz) {
  if (semilla == Semilla{}) return std::nullopt;
  return Escritor(semilla, raiz);
}

std::optional<Escritor> Escritor::reanudar_desde(const Semilla& semilla, LogFirmado log,
                                                 const Hash32& raiz) {
  // A fresh writer is derived from the seed so its public key can be compared with the log's;
  // verifying from the given root then rejects a log written from another root.
  Escritor e = desde_semilla_con_raiz(semilla, raiz);
  if (e.log_.clave_publica != log.clave_publica) return std::nullopt;
  if (!log.verificar_desde(raiz, e.log_.clave_publica)) return std::nullopt;
  e.log_ = std::move(log);
  return e;
}

std::optional<Escritor> Escritor::reanudar(const Semilla& semilla, LogFirmado log) {
  return reanudar_desde(semilla, std::move(log), kCeros);
}

Escritor::Escritor(const Escritor& otro)
    : log_(otro.log_), clave_secreta_(otro.clave_secreta_), raiz_(otro.raiz_) {}

Escritor::Escritor(Escritor&& otro) noexcept
    : log_(std::move(otro.log_)), clave_secreta_(otro.clave_secreta_), raiz_(otro.raiz_) {
  ed25519::borrar(otro.clave_secreta_);
}

Escritor& Escritor::operator=(const Escritor& otro) {
  if (this != &otro) {
    log_ = otro.log_;
    clave_secreta_ = otro.clave_secreta_;
    raiz_ = otro.raiz_;
  }
  return *this;
}

Escritor& Escritor::operator=(Escritor&& otro) noexcept {
  if (this != &otro) {
    log_ = std::move(otro.log_);
    clave_secreta_ = otro.clave_secreta_;
    raiz_ = otro.raiz_;
    ed25519::borrar(otro.clave_secreta_);
  }
  return *this;
}

Escritor::~Escritor() { ed25519::borrar(clave_secreta_); }

void Escritor::anexar(std::vector<std::uint8_t> payload) {
  EntradaFirmada e;
  // Index is the current length and previo the current head (the root when empty), exactly what
  // verificar_desde expects at that position.
  e.indice = log_.entradas.size();
  e.previo = cabeza();
  e.payload = std::move(payload);
  const Hash32 r = e.hash();
  e.firma = ed25519::firmar(clave_secreta_, r);
  log_.entradas.push_back(std::move(e));
}

Hash32 Escritor::cabeza() const { return log_.entradas.empty() ? raiz_ : log_.entradas.back().hash(); }

Firma Escritor::firmar_mensaje(std::span<const std::uint8_t> mensaje) const {
  return ed25519::firmar(clave_secreta_, mensaje);
}

std::optional<ForkProof> detectar_fork(const LogFirmado& a, const LogFirmado& b) {
  if (a.clave_publica != b.clave_publica) return std::nullopt;
  const std::size_t m = std::min(a.entradas.size(), b.entradas.size());
  for (std::size_t i = 0; i < m; ++i) {
    const EntradaFirmada& ea = a.entradas[i];
    const EntradaFirmada& eb = b.entradas[i];
    // Equal digests mean equal index, predecessor and payload; signatures are not compared.
    if (ea.hash() == eb.hash()) continue;
    // Different predecessors mean the logs diverged earlier (for example from different roots),
    // which this pair cannot prove, so no proof is returned.
    if (ea.previo != eb.previo) return std::nullopt;
    return ForkProof{ea, eb, a.clave_publica, ea.indice, ea.previo};
  }
  return std::nullopt;
}

bool ForkProof::verificar() const {
  if (entrada_a.indice != indice || entrada_b.indice != indice) return false;
  if (entrada_a.previo != previo || entrada_b.previo != previo) return false;
  // Two entries with the same digest are not a fork, even if their signature bytes differ.
  if (entrada_a.hash() == entrada_b.hash()) return false;
  return entrada_a.verificar_firma(clave_publica) && entrada_b.verificar_firma(clave_publica);
}

namespace publicacion {

std::string ErrorPublicacion::texto() const { return "no se pudo publicar el sello: " + causa; }

}  // namespace publicacion

}  // namespace fork_proof
