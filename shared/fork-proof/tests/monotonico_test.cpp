/*
 * Tests the signed spend account and the witness. CuentaSoberana appends one Avance entry to its
 * Escritor log per spend. sellar signs the epoch, entry count, running total and log head.
 * reanudar_tras chains an epoch to the previous seal's hash. reconstruir_gasto replays a log to
 * recover the total. cotejar_sello classifies a pair of seals. Testigo keeps one log and one seal
 * per public key and classifies each new observation against what it holds.
 */
#include <limits>

#include <gtest/gtest.h>

#include "fork_proof/monotonico.h"
#include "fork_proof/testigo.h"

namespace {

using namespace fork_proof;
using namespace fork_proof::monotonico;
using fork_proof::testigo::Concordancia;
using fork_proof::testigo::ObservacionLog;
using fork_proof::testigo::ObservacionSello;
using fork_proof::testigo::PuntoControl;
using fork_proof::testigo::Testigo;

// Every byte is b, so each distinct b gives a different seed and therefore a different signing
// key.
Semilla semilla(std::uint8_t b) {
  Semilla s;
  s.fill(b);
  return s;
}

Hash32 lleno(std::uint8_t b) {
  Hash32 h;
  h.fill(b);
  return h;
}

// Used to drive the running total past the top of uint64_t.
constexpr std::uint64_t kTope = std::numeric_limits<std::uint64_t>::max();

TEST(Monotonico, RaizYAvance) {
  // The root commits to every input.
  const Hash32 r = raiz_cuenta(1, 2, lleno(3));
  // Changing any one of the three inputs must change the root, while identical inputs reproduce
  // it.
  EXPECT_NE(r, raiz_cuenta(2, 2, lleno(3)));
  EXPECT_NE(r, raiz_cuenta(1, 3, lleno(3)));
  EXPECT_NE(r, raiz_cuenta(1, 2, lleno(4)));
  EXPECT_EQ(r, raiz_cuenta(1, 2, lleno(3)));

  const Avance a{0x0102, 0xA0B0, lleno(0x7E)};
  const auto c = a.a_carga();
  // The first 16 payload bytes are the two integers, little-endian: 0x0102 becomes 02 01 followed
  // by six zeros.
  EXPECT_EQ(std::vector<std::uint8_t>(c.begin(), c.begin() + 16),
            (std::vector<std::uint8_t>{0x02, 0x01, 0, 0, 0, 0, 0, 0, 0xB0, 0xA0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Avance::de_carga(c), a);
  // The payload is exactly 48 bytes (16 for the integers plus the 32-byte hash), so both 47 and 49
  // bytes are refused.
  EXPECT_FALSE(Avance::de_carga(std::span(c).first(47)).has_value());
  std::vector<std::uint8_t> largo(c.begin(), c.end());
  largo.push_back(0);
  EXPECT_FALSE(Avance::de_carga(largo).has_value());
}

TEST(Monotonico, GastarSellarReconstruir) {
  auto nueva = CuentaSoberana::nueva(semilla(1), 4);
  const SelloEpoca vacio = nueva.sellar();
  EXPECT_EQ(vacio.entradas, 0u);
  EXPECT_EQ(vacio.gastado, 0u);
  // With no entries, the head falls back to the root built with a zero anchor.
  EXPECT_EQ(vacio.cabeza, raiz_cuenta(4, 0, Hash32{}));
  EXPECT_TRUE(verificar_sello(vacio));
  EXPECT_TRUE(sello_concuerda(vacio, 4, 0, nueva.escritor.clave_publica()));
  EXPECT_FALSE(sello_concuerda(vacio, 4, 1, nueva.escritor.clave_publica()));
  EXPECT_FALSE(sello_concuerda(vacio, 5, 0, nueva.escritor.clave_publica()));
  EXPECT_FALSE(sello_concuerda(vacio, 4, 0, lleno(9)));

  // reanudar starts the total at 10. gastar(0) still appends an entry and returns 10, and
  // gastar_por then adds 7 to reach 17.
  auto c = CuentaSoberana::reanudar(semilla(1), 4, 10);
  EXPECT_EQ(c.gastar(0), 10u);
  EXPECT_EQ(c.gastar_por(lleno(5), 7), 17u);
  EXPECT_EQ(c.escritor.log().entradas.size(), 2u);
  // The second entry stores the 4, the 7 and the hash given to gastar_por.
  EXPECT_EQ(Avance::de_carga(c.escritor.log().entradas[1].payload), (Avance{4, 7, lleno(5)}));
  EXPECT_EQ(reconstruir_gasto(c.escritor.log(), 4, 10, Hash32{}), 17u);
  // Replay succeeds only with the same epoch, starting total and anchor the account used. Changing
  // any one of them yields nullopt.
  EXPECT_EQ(reconstruir_gasto(c.escritor.log(), 4, 9, Hash32{}), std::nullopt);
  EXPECT_EQ(reconstruir_gasto(c.escritor.log(), 4, 10, lleno(1)), std::nullopt);
  EXPECT_EQ(reconstruir_gasto(c.escritor.log(), 5, 10, Hash32{}), std::nullopt);

  const SelloEpoca s = c.sellar();
  EXPECT_EQ(s.entradas, 2u);
  EXPECT_EQ(s.gastado, 17u);
  EXPECT_EQ(s.cabeza, c.escritor.log().entradas.back().hash());
  EXPECT_TRUE(verificar_sello(s));
  auto alterado = s;
  // Editing any signed field invalidates the signature.
  alterado.gastado = 18;
  EXPECT_FALSE(verificar_sello(alterado));

  // Spending saturates; rebuilding refuses the overflow.
  auto t = CuentaSoberana::nueva(semilla(2), 0);
  // 1 + kTope saturates at kTope instead of wrapping, whereas the replay rejects the overflow with
  // nullopt.
  t.gastar(1);
  EXPECT_EQ(t.gastar(kTope), kTope);
  EXPECT_EQ(reconstruir_gasto(t.escritor.log(), 0, 0, Hash32{}), std::nullopt);
}

TEST(Monotonico, CotejarSello) {
  auto a = CuentaSoberana::nueva(semilla(3), 1);
  a.gastar(5);
  const SelloEpoca s1 = a.sellar();
  a.gastar(5);
  const SelloEpoca s2 = a.sellar();
  const ClavePublica k = a.escritor.clave_publica();

  // A fork: same seed and epoch, same total and length, a different history.
  auto b = CuentaSoberana::nueva(semilla(3), 1);
  b.gastar_por(lleno(1), 10);
  b.gastar(0);
  const SelloEpoca fork = b.sellar();

  // Epoch 2 is anchored on s2's hash. Plain reanudar leaves the anchor zero.
  auto siguiente = CuentaSoberana::reanudar_tras(semilla(3), 2, s2.gastado, s2.hash());
  siguiente.gastar(1);
  const SelloEpoca s3 = siguiente.sellar();
  const SelloEpoca sin_ancla = CuentaSoberana::reanudar(semilla(3), 2, s2.gastado).sellar();
  const SelloEpoca lejos = CuentaSoberana::reanudar(semilla(3), 4, s2.gastado).sellar();
  const SelloEpoca bajo_y_antes = CuentaSoberana::nueva(semilla(3), 0).sellar();
  const SelloEpoca antes = CuentaSoberana::reanudar(semilla(3), 0, 100).sellar();
  auto roto = s2;
  roto.firma[0] ^= 1;
  const SelloEpoca otra_clave = CuentaSoberana::nueva(semilla(4), 1).sellar();
  auto otra_ancla = CuentaSoberana::reanudar_tras(semilla(3), 1, 10, lleno(8));
  otra_ancla.gastar(0);
  otra_ancla.gastar(0);
  const SelloEpoca s2_otra_ancla = otra_ancla.sellar();

  struct Caso {
    const char* nombre;
    SelloEpoca anterior, posterior;
    Cotejo esperado;
  };
  // Retroceso reports the totals when the total drops (10 then 5). When only the epoch drops it
  // reports the epochs instead: "earlier epoch" has totals 10 and 100 but gives {1, 0}. The anchor
  // is checked only for the very next epoch, so an unanchored epoch 4 is still Coherente.
  const std::vector<Caso> casos = {
      {"advance", s1, s2, {Cotejo::Coherente{}}},
      {"same seal", s2, s2, {Cotejo::Coherente{}}},
      {"fewer entries", s2, s1, {Cotejo::Retroceso{10, 5}}},
      {"fork", s2, fork, {Cotejo::Bifurcacion{}}},
      {"fork, other order", fork, s2, {Cotejo::Bifurcacion{}}},
      {"next epoch anchored", s2, s3, {Cotejo::Coherente{}}},
      {"next epoch, zero anchor", s2, sin_ancla, {Cotejo::AnclaRota{}}},
      {"two epochs ahead", s2, lejos, {Cotejo::Coherente{}}},
      {"lower total and epoch", s2, bajo_y_antes, {Cotejo::Retroceso{10, 0}}},
      {"earlier epoch", s2, antes, {Cotejo::Retroceso{1, 0}}},
      {"bad signature later", s1, roto, {Cotejo::FirmaInvalida{}}},
      {"bad signature earlier", roto, s2, {Cotejo::FirmaInvalida{}}},
      {"other key", s1, otra_clave, {Cotejo::ClaveAjena{}}},
      {"same epoch, other anchor", s2, s2_otra_ancla, {Cotejo::Bifurcacion{}}},
  };
  for (const Caso& c : casos) {
    // Names the failing case in the assertion output.
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(cotejar_sello(c.anterior, c.posterior, k), c.esperado);
  }
}

TEST(Testigo, Logs) {
  Escritor e = Escritor::desde_semilla(semilla(6));
  e.anexar({1});
  // corto is a one-entry prefix of the three-entry largo.
  const LogFirmado corto = e.log();
  e.anexar({2});
  e.anexar({3});
  const LogFirmado largo = e.log();

  Testigo t;
  EXPECT_TRUE(std::holds_alternative<ObservacionLog::Nuevo>(t.observar_log(largo).valor));
  // A log no longer than the stored one is SinNovedad, and the stored log is kept.
  EXPECT_TRUE(std::holds_alternative<ObservacionLog::SinNovedad>(t.observar_log(corto).valor));
  EXPECT_EQ(t.log(largo.clave_publica), largo);

  Testigo u;
  EXPECT_TRUE(std::holds_alternative<ObservacionLog::Nuevo>(u.observar_log(corto).valor));
  auto avance = u.observar_log(largo);
  ASSERT_TRUE(std::holds_alternative<ObservacionLog::Avanzo>(avance.valor));
  // Growing from one entry to three reports 2 new entries.
  EXPECT_EQ(std::get<ObservacionLog::Avanzo>(avance.valor).nuevas, 2u);
  EXPECT_EQ(u.log(largo.clave_publica), largo);

  Escritor f = Escritor::desde_semilla(semilla(6));
  f.anexar({1});
  f.anexar({9});
  // Same seed, same first entry, different second entry. The witness returns a verifiable proof
  // and keeps largo.
  auto fork = u.observar_log(f.log());
  ASSERT_TRUE(std::holds_alternative<ObservacionLog::Fork>(fork.valor));
  EXPECT_TRUE(std::get<ObservacionLog::Fork>(fork.valor).prueba.verificar());
  EXPECT_EQ(u.log(largo.clave_publica), largo);

  auto cuenta = CuentaSoberana::nueva(semilla(7), 0);
  cuenta.gastar(1);
  auto invalido = u.observar_log(cuenta.escritor.log());
  ASSERT_TRUE(std::holds_alternative<ObservacionLog::Invalido>(invalido.valor));
  // This log is refused with a Cadena failure, and nothing is stored for its key.
  EXPECT_EQ(std::get<ObservacionLog::Invalido>(invalido.valor).fallo, FalloVerificacion::Cadena);
  EXPECT_FALSE(u.log(cuenta.escritor.clave_publica()).has_value());

  // Heads.
  const auto punto = u.checkpoint(largo.clave_publica);
  ASSERT_TRUE(punto.has_value());
  EXPECT_EQ(*punto, (PuntoControl{largo.clave_publica, largo.cabeza(), 3}));
  EXPECT_EQ(u.cotejar(*punto), Concordancia::Concuerda);
  // Size 0 agrees only with a zero head; any other head discrepa.
  EXPECT_EQ(u.cotejar({largo.clave_publica, Hash32{}, 0}), Concordancia::Concuerda);
  EXPECT_EQ(u.cotejar({largo.clave_publica, lleno(1), 0}), Concordancia::Discrepa);
  EXPECT_EQ(u.cotejar({largo.clave_publica, corto.cabeza(), 1}), Concordancia::Concuerda);
  EXPECT_EQ(u.cotejar({largo.clave_publica, corto.cabeza(), 2}), Concordancia::Discrepa);
  // A size beyond the stored 3 entries is Adelantado rather than Discrepa.
  EXPECT_EQ(u.cotejar({largo.clave_publica, largo.cabeza(), 4}), Concordancia::Adelantado);
  EXPECT_EQ(u.cotejar({lleno(0x42), Hash32{}, 0}), Concordancia::Desconocido);
  EXPECT_FALSE(u.checkpoint(lleno(0x42)).has_value());
}

TEST(Testigo, Sellos) {
  auto a = CuentaSoberana::nueva(semilla(8), 1);
  a.gastar(5);
  const SelloEpoca s1 = a.sellar();
  a.gastar(7);
  const SelloEpoca s2 = a.sellar();
  const ClavePublica k = a.escritor.clave_publica();

  Testigo t;
  EXPECT_EQ(t.observar_sello(s1), (ObservacionSello{ObservacionSello::Nuevo{}}));
  EXPECT_EQ(t.observar_sello(s1), (ObservacionSello{ObservacionSello::Repetido{}}));
  // Avanzo carries the increase: 12 - 5 = 7.
  EXPECT_EQ(t.observar_sello(s2), (ObservacionSello{ObservacionSello::Avanzo{7}}));
  EXPECT_EQ(t.sello(k), s2);
  // An older seal is reported as Retroceso{12, 5}, and the stored seal stays s2.
  EXPECT_EQ(t.observar_sello(s1), (ObservacionSello{ObservacionSello::Retroceso{12, 5}}));
  EXPECT_EQ(t.sello(k), s2);

  auto roto = s2;
  roto.firma[1] ^= 1;
  EXPECT_EQ(t.observar_sello(roto), (ObservacionSello{ObservacionSello::Invalido{}}));

  auto b = CuentaSoberana::nueva(semilla(8), 1);
  b.gastar(12);
  b.gastar(0);
  // Same key, epoch, total and entry count as s2 but a different head. The fork is reported and s2
  // is retained.
  EXPECT_EQ(t.observar_sello(b.sellar()), (ObservacionSello{ObservacionSello::Bifurcacion{}}));
  EXPECT_EQ(t.sello(k), s2);

  auto sin_ancla = CuentaSoberana::reanudar(semilla(8), 2, 20);
  // The total rises by 20 - 12 = 8. Despite the broken anchor, the new seal replaces s2.
  EXPECT_EQ(t.observar_sello(sin_ancla.sellar()), (ObservacionSello{ObservacionSello::AnclaRota{8}}));
  EXPECT_EQ(t.sello(k), sin_ancla.sellar());
  EXPECT_FALSE(t.sello(lleno(1)).has_value());
}

}  // namespace
