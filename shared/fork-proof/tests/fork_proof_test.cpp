/*
 * Tests the signed log: key derivation and signing against fixed vectors, the entry digest layout,
 * chaining and verification of Escritor's logs, the first failure kind for each way a log can be
 * altered, strict signature checking, resumption, and fork detection with its proof. Helpers build
 * seeds and hashes filled with one byte and writers from a list of payloads, so each writer is
 * reproducible from its seed byte, root and payloads.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/blake3.h"
#include "fork_proof/log.h"

namespace {

using fork_proof::ClavePublica;
using fork_proof::detectar_fork;
using fork_proof::EntradaFirmada;
using fork_proof::Escritor;
using fork_proof::FalloVerificacion;
using fork_proof::Firma;
using fork_proof::Hash32;
using fork_proof::LogFirmado;
using fork_proof::Semilla;

template <std::size_t N>
std::array<std::uint8_t, N> desde_hex(std::string_view hex) {
  std::array<std::uint8_t, N> out{};
  // Maps a hex digit to its value; OR-ing 0x20 lowers an upper-case letter, so both cases parse.
  auto valor = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  for (std::size_t i = 0; i < N; ++i) {
    // Byte i comes from characters 2i and 2i+1, high nibble first; the string must hold at least
    // 2N characters.
    out[i] = static_cast<std::uint8_t>(valor(hex[2 * i]) << 4 | valor(hex[2 * i + 1]));
  }
  return out;
}

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

Semilla semilla(std::uint8_t b) {
  Semilla s;
  s.fill(b);
  return s;
}

Hash32 relleno(std::uint8_t b) {
  Hash32 h;
  h.fill(b);
  return h;
}

Escritor escritor_con(std::uint8_t s, std::initializer_list<std::string_view> cargas,
                      const Hash32& raiz = {}) {
  // The default root is 32 zero bytes, so logs from this helper verify with plain verificar.
  Escritor e = Escritor::desde_semilla_con_raiz(semilla(s), raiz);
  for (auto c : cargas) e.anexar(bytes(c));
  return e;
}

TEST(Ed25519, Rfc8032Vectors) {
  struct Caso {
    const char* nombre;
    const char* secreta;
    const char* publica;
    std::vector<std::uint8_t> mensaje;
    const char* firma;
  };
  const std::vector<Caso> casos = {
      {"test 1", "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
       "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", {},
       "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
       "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
      {"test 2", "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
       "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", {0x72},
       "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
       "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // The standard constructor is used because the vectors give the Ed25519 seed itself;
    // desde_semilla would hash it first.
    auto e = Escritor::desde_semilla_estandar_con_raiz(desde_hex<32>(c.secreta), {});
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(base::hex(e->clave_publica()), c.publica);
    EXPECT_EQ(base::hex(e->firmar_mensaje(c.mensaje)), c.firma);
  }
}

TEST(EntradaFirmada, DigestCoversIndexLittleEndianPredecessorAndPayload) {
  // Digest of 08 07 06 05 04 03 02 01, 32 bytes AB, "xy", taken with b3sum.
  auto r = EntradaFirmada::resumen(0x0102030405060708ULL, relleno(0xAB), bytes("xy"));
  EXPECT_EQ(base::hex(r), "a36b4e98241ecf67b945f00217f8b9e1dc676ab4c7ff3a2012572e977bb79d7b");

  EntradaFirmada a{bytes("xy"), 0x0102030405060708ULL, relleno(0xAB), {}};
  EntradaFirmada b = a;
  b.firma.fill(0x55);
  EXPECT_EQ(a.hash(), r);
  EXPECT_EQ(a.hash(), b.hash());  // the signature is outside the digest
}

TEST(Escritor, AppendsAChainedSignedLog) {
  Escritor e = escritor_con(7, {"uno", "", "tres"});
  const LogFirmado& log = e.log();
  ASSERT_EQ(log.entradas.size(), 3u);
  // The first entry links to the default zero root.
  EXPECT_EQ(log.entradas[0].previo, Hash32{});
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(log.entradas[i].indice, i);
    if (i > 0) {
      EXPECT_EQ(log.entradas[i].previo, log.entradas[i - 1].hash());
    }
    EXPECT_TRUE(log.entradas[i].verificar_firma(e.clave_publica()));
  }
  EXPECT_TRUE(log.entradas[1].payload.empty());
  EXPECT_TRUE(log.verificar(e.clave_publica()).has_value());
  EXPECT_EQ(log.cabeza(), log.entradas[2].hash());
  EXPECT_EQ(e.cabeza(), log.cabeza());
}

TEST(Escritor, EmptyLogsAndRoots) {
  const Hash32 raiz = relleno(0x42);
  Escritor vacio = Escritor::desde_semilla_con_raiz(semilla(1), raiz);
  // The log's head ignores the root but the writer's head returns it, so the two differ on an
  // empty log.
  EXPECT_EQ(vacio.log().cabeza(), Hash32{});
  EXPECT_EQ(vacio.cabeza(), raiz);
  // An empty log passes under any root, having no entry to check against it.
  EXPECT_TRUE(vacio.log().verificar(vacio.clave_publica()).has_value());
  EXPECT_TRUE(vacio.log().verificar_desde(raiz, vacio.clave_publica()).has_value());

  Escritor e = escritor_con(1, {"a", "b"}, raiz);
  // Entry 0 links to the 0x42 root, so checking from zeros fails on the chain, not the signature.
  EXPECT_EQ(e.log().verificar(e.clave_publica()).error(), FalloVerificacion::Cadena);
  EXPECT_TRUE(e.log().verificar_desde(raiz, e.clave_publica()).has_value());
}

TEST(LogFirmado, ReportsTheFirstFailureByKind) {
  const Escritor e = escritor_con(3, {"a", "b", "c"});
  const Escritor otro = escritor_con(4, {"a", "b", "c"});
  const ClavePublica clave = e.clave_publica();

  struct Caso {
    const char* nombre;
    std::function<void(LogFirmado&)> alterar;
    FalloVerificacion fallo;
  };
  // Each case alters a fresh copy of the three-entry log; removing the middle entry leaves index 2
  // at position 1, so Indice is met before any chain check.
  const std::vector<Caso> casos = {
      {"entries exchanged", [](LogFirmado& l) { std::swap(l.entradas[0], l.entradas[1]); },
       FalloVerificacion::Indice},
      {"index skipped", [](LogFirmado& l) { l.entradas[2].indice = 3; }, FalloVerificacion::Indice},
      {"payload changed after signing", [](LogFirmado& l) { l.entradas[1].payload = bytes("B"); },
       FalloVerificacion::Firma},
      {"entry signed by another key",
       [&](LogFirmado& l) { l.entradas[1].firma = otro.log().entradas[1].firma; },
       FalloVerificacion::Firma},
      {"wrong predecessor, correctly signed",
       [&](LogFirmado& l) {
         // Re-signing the altered entry keeps its signature valid, so only the chain check can
         // fail.
         EntradaFirmada& x = l.entradas[2];
         x.previo = relleno(9);
         x.firma = e.firmar_mensaje(x.hash());
       },
       FalloVerificacion::Cadena},
      {"entry removed from the middle", [](LogFirmado& l) { l.entradas.erase(l.entradas.begin() + 1); },
       FalloVerificacion::Indice},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    LogFirmado log = e.log();
    c.alterar(log);
    auto r = log.verificar(clave);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.fallo);
  }
}

TEST(LogFirmado, OnlyTheExpectedWriterKeysVerify) {
  const Escritor a = escritor_con(3, {"a"});
  const Escritor b = escritor_con(4, {"a"});
  // b's log is internally sound, but it is not a's.
  EXPECT_TRUE(b.log().verificar(b.clave_publica()).has_value());
  // Refused by the key check before any entry, even though b's signatures are valid for b.
  EXPECT_EQ(b.log().verificar(a.clave_publica()).error(), FalloVerificacion::Firma);
  // An empty log under the wrong key fails too, with no entry to blame.
  EXPECT_EQ(Escritor::desde_semilla(semilla(4)).log().verificar(a.clave_publica()).error(),
            FalloVerificacion::Firma);
  // A key swapped into the log does not help: the signatures are b's.
  LogFirmado falso = b.log();
  falso.clave_publica = a.clave_publica();
  // Passes the key check, then fails at entry 0 because its signature is b's.
  EXPECT_EQ(falso.verificar(a.clave_publica()).error(), FalloVerificacion::Firma);

  const std::vector<ClavePublica> ambas = {a.clave_publica(), b.clave_publica()};
  EXPECT_TRUE(a.log().verificar(ambas).has_value());
  EXPECT_TRUE(b.log().verificar(ambas).has_value());
  // An empty list of accepted keys refuses every log.
  EXPECT_EQ(b.log().verificar(std::span<const ClavePublica>{}).error(), FalloVerificacion::Firma);
}

TEST(EntradaFirmada, VerificationIsStrict) {
  const Escritor e = escritor_con(5, {"carga"});
  const EntradaFirmada buena = e.log().entradas[0];
  ASSERT_TRUE(buena.verificar_firma(e.clave_publica()));

  // S + L is the same scalar mod L; a lax verifier would accept it.
  EntradaFirmada maleable = buena;
  const auto l = desde_hex<32>("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
  // Adds l to S as 32-byte little-endian numbers with carry, leaving R untouched; a carry out of
  // the top byte is dropped.
  unsigned acarreo = 0;
  for (std::size_t i = 0; i < 32; ++i) {
    unsigned suma = maleable.firma[32 + i] + l[i] + acarreo;
    maleable.firma[32 + i] = static_cast<std::uint8_t>(suma);
    acarreo = suma >> 8;
  }
  EXPECT_FALSE(maleable.verificar_firma(e.clave_publica()));

  // The identity point as key and as R with S = 0 satisfies the plain
  // verification equation for every message; small-order points are refused.
  ClavePublica identidad{};
  identidad[0] = 1;
  EntradaFirmada trivial = buena;
  // R takes the same 32 bytes as the key and S is zero.
  trivial.firma.fill(0);
  trivial.firma[0] = 1;
  EXPECT_FALSE(trivial.verificar_firma(identidad));

  ClavePublica malformada;
  malformada.fill(0xFF);
  // A key of all 0xFF bytes is refused even with a signature valid for the real key.
  EXPECT_FALSE(buena.verificar_firma(malformada));
}

TEST(Escritor, DeterministicAndResumable) {
  const Hash32 raiz = relleno(0x10);
  const Escritor a = escritor_con(8, {"x", "y", "z"}, raiz);
  const Escritor b = escritor_con(8, {"x", "y", "z"}, raiz);
  // Same seed, root and payloads give identical logs, signatures included, since signing is
  // deterministic.
  EXPECT_EQ(a.log(), b.log());

  Escritor parcial = escritor_con(8, {"x"}, raiz);
  auto reanudado = Escritor::reanudar_desde(semilla(8), parcial.log(), raiz);
  ASSERT_TRUE(reanudado.has_value());
  reanudado->anexar(bytes("y"));
  reanudado->anexar(bytes("z"));
  // Resuming continues indices and predecessors from the stored log's last entry, so the result
  // equals writing all three at once.
  EXPECT_EQ(reanudado->log(), a.log());

  // Another seed yields another public key, so the key comparison refuses the log.
  EXPECT_FALSE(Escritor::reanudar_desde(semilla(9), parcial.log(), raiz).has_value());
  EXPECT_FALSE(Escritor::reanudar(semilla(8), parcial.log()).has_value());  // wrong root
  LogFirmado roto = a.log();
  roto.entradas[1].payload = bytes("?");
  // A payload changed after signing fails verification, so resumption is refused.
  EXPECT_FALSE(Escritor::reanudar_desde(semilla(8), roto, raiz).has_value());
  // Resuming from the zero root works when the log was written from it.
  EXPECT_TRUE(Escritor::reanudar(semilla(8), escritor_con(8, {"x"}).log()).has_value());
}

TEST(Escritor, StandardAndHashedSeedsDiffer) {
  auto estandar = Escritor::desde_semilla_estandar_con_raiz(semilla(3), {});
  ASSERT_TRUE(estandar.has_value());
  // The same seed gives different keys depending on whether it is hashed first.
  EXPECT_NE(estandar->clave_publica(), Escritor::desde_semilla(semilla(3)).clave_publica());

  EXPECT_FALSE(Escritor::desde_semilla_estandar_con_raiz(Semilla{}, {}).has_value());
  // The hashed path accepts an all-zero seed, since the key comes from its hash.
  Escritor cero = Escritor::desde_semilla(Semilla{});
  cero.anexar(bytes("a"));
  EXPECT_TRUE(cero.log().verificar(cero.clave_publica()).has_value());
}

TEST(ForkProof, DetectsOnlyRealForks) {
  const LogFirmado base_log = escritor_con(2, {"a", "b"}).log();
  const LogFirmado mas_largo = escritor_con(2, {"a", "b", "c"}).log();
  const LogFirmado bifurcado = escritor_con(2, {"a", "B", "c"}).log();
  const LogFirmado otra_clave = escritor_con(6, {"a", "X"}).log();
  // Its first payload differs, and that entry's predecessor is a different root, so no fork is
  // found.
  const LogFirmado desde_otra_raiz = escritor_con(2, {"A", "b"}, relleno(1)).log();

  struct Caso {
    const char* nombre;
    const LogFirmado& a;
    const LogFirmado& b;
  };
  const std::vector<Caso> sin_fork = {
      {"equal logs", base_log, base_log},
      {"prefix", base_log, mas_largo},
      {"different keys", base_log, otra_clave},
      {"first difference over different predecessors", base_log, desde_otra_raiz},
  };
  for (const Caso& c : sin_fork) {
    SCOPED_TRACE(c.nombre);
    EXPECT_FALSE(detectar_fork(c.a, c.b).has_value());
  }

  // The logs agree on entry 0 and differ at 1 over the same predecessor; their differing third
  // entries are not examined.
  auto prueba = detectar_fork(mas_largo, bifurcado);
  ASSERT_TRUE(prueba.has_value());
  EXPECT_EQ(prueba->indice, 1u);
  EXPECT_EQ(prueba->previo, mas_largo.entradas[0].hash());
  EXPECT_EQ(prueba->entrada_a, mas_largo.entradas[1]);
  EXPECT_EQ(prueba->entrada_b, bifurcado.entradas[1]);
  EXPECT_TRUE(prueba->verificar());

  // Each alteration starts from a copy of the valid proof and must make it fail.
  auto alterada = [&](std::function<void(fork_proof::ForkProof&)> f) {
    fork_proof::ForkProof p = *prueba;
    f(p);
    return p.verificar();
  };
  EXPECT_FALSE(alterada([](auto& p) { p.entrada_b = p.entrada_a; }));
  // Index 2 no longer matches the proof's index 1.
  EXPECT_FALSE(alterada([](auto& p) { p.entrada_b.indice = 2; }));
  EXPECT_FALSE(alterada([](auto& p) { p.indice = 0; }));
  EXPECT_FALSE(alterada([](auto& p) { p.previo = relleno(3); }));
  // Changing a payload also breaks that entry's signature.
  EXPECT_FALSE(alterada([](auto& p) { p.entrada_b.payload = bytes("C"); }));
  // The entries were signed by seed 2's key, so another key fails signature checking.
  EXPECT_FALSE(alterada([&](auto& p) { p.clave_publica = escritor_con(6, {}).clave_publica(); }));
}

TEST(ErrorPublicacion, Text) {
  EXPECT_EQ(fork_proof::publicacion::ErrorPublicacion{"sin red"}.texto(),
            "no se pudo publicar el sello: sin red");
}

}  // namespace
