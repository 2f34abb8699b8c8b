/*
 * Tests for the emitter and its framing against an in-process daemon. Daemon points
 * XDG_RUNTIME_DIR at a fresh private folder, binds sarpik.sock there and serves one accepted
 * connection on a thread. leer_trama and escribir speak the frame format by hand on the raw
 * descriptor. A handler's recordings are read only after conexiones() or the Daemon's destructor
 * has joined that thread. Tests that depend on the once-per-process cause run their body in a new
 * process through EXPECT_EXIT.
 */
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/blake3.h"
#include "sarpik_core/compacto.h"
#include "sarpik_emit/emisor.h"
#include "sarpik_emit/entorno.h"
#include "sarpik_emit/trama.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The 32 bytes 0x00 through 0x1F in lower-case hex, used as a valid event id.
const std::string kHex = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

// A private 0700 folder, removed at the end.
struct Carpeta {
  fs::path ruta;
  Carpeta() {
    char plantilla[] = "/tmp/sarpik-emit-test-XXXXXX";
    // mkdtemp creates the folder with mode 0700 and fills in the XXXXXX.
    ruta = ::mkdtemp(plantilla);
  }
  ~Carpeta() { fs::remove_all(ruta); }
};

// Sets an environment variable for one scope and puts the old value back.
struct Variable {
  std::string nombre;
  std::optional<std::string> antes;
  Variable(std::string n, const char* valor) : nombre(std::move(n)) {
    // The previous value is saved so that the destructor can restore it, or unset the variable if
    // it had none.
    if (const char* v = std::getenv(nombre.c_str())) antes = v;
    if (valor) {
      ::setenv(nombre.c_str(), valor, 1);
    } else {
      ::unsetenv(nombre.c_str());
    }
  }
  ~Variable() {
    if (antes) {
      ::setenv(nombre.c_str(), antes->c_str(), 1);
    } else {
      ::unsetenv(nombre.c_str());
    }
  }
};

// The event daemon's stand-in: listens on sarpik.sock in a private runtime
// folder (XDG_RUNTIME_DIR points there while it lives) and serves one
// connection with `atender` on its own thread.
class Daemon {
 public:
  // carpeta_ is declared before xdg_, so the folder exists when the initializer points
  // XDG_RUNTIME_DIR at it. Destruction runs in reverse, so the variable is restored before the
  // folder is removed.
  explicit Daemon(std::function<void(int)> atender, mode_t modo = 0700, bool escuchar = true)
      : xdg_("XDG_RUNTIME_DIR", carpeta_.ruta.c_str()) {
    ::chmod(carpeta_.ruta.c_str(), modo);
    ruta_ = carpeta_.ruta / "sarpik.sock";
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un dir{};
    dir.sun_family = AF_UNIX;
    std::strcpy(dir.sun_path, ruta_.c_str());
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&dir), sizeof(dir)), 0);
    // The socket is bound but not listening, so a client's connect is refused.
    if (!escuchar) return;
    EXPECT_EQ(::listen(fd_, 4), 0);
    // Only one connection is ever accepted; atender gets its descriptor, which is closed once
    // atender returns.
    hilo_ = std::thread([this, atender] {
      int c = ::accept(fd_, nullptr, nullptr);
      // The shutdown in conexiones or the destructor makes accept fail, which ends the thread when
      // no client came.
      if (c < 0) return;
      conexiones_ = 1;
      atender(c);
      ::close(c);
    });
  }
  // Joins the serving thread first, so what it recorded can be read.
  int conexiones() {
    ::shutdown(fd_, SHUT_RDWR);
    if (hilo_.joinable()) hilo_.join();
    // 1 when a client was accepted, 0 otherwise; read only after the join.
    return conexiones_;
  }
  ~Daemon() {
    ::shutdown(fd_, SHUT_RDWR);
    if (hilo_.joinable()) hilo_.join();
    ::close(fd_);
  }
  const fs::path& ruta() const { return ruta_; }

 private:
  Carpeta carpeta_;
  Variable xdg_;
  fs::path ruta_;
  int fd_ = -1;
  int conexiones_ = 0;
  std::thread hilo_;
};

// Reads one frame from a raw descriptor; empty when the client sent none.
std::vector<std::uint8_t> leer_trama(int fd) {
  auto exacto = [&](std::uint8_t* p, std::size_t n) {
    while (n > 0) {
      ssize_t r = ::recv(fd, p, n, 0);
      // A close or an error before all n bytes arrive ends the read.
      if (r <= 0) return false;
      p += r;
      n -= static_cast<std::size_t>(r);
    }
    return true;
  };
  std::uint8_t cab[4];
  if (!exacto(cab, 4)) return {};
  // cab[3] is widened first, so the shift by 24 is done on an unsigned value.
  std::uint32_t n = cab[0] | cab[1] << 8 | cab[2] << 16 | std::uint32_t{cab[3]} << 24;
  std::vector<std::uint8_t> cuerpo(n);
  if (!exacto(cuerpo.data(), n)) return {};
  return cuerpo;
}

// MSG_NOSIGNAL keeps a client that has already closed from raising SIGPIPE in the test process;
// the result is ignored.
void escribir(int fd, const std::vector<std::uint8_t>& bytes) {
  ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

TEST(AhoraUsec, WholeSecondsAndTruncatedNanoseconds) {
  using std::chrono::system_clock;
  struct Caso {
    const char* nombre;
    system_clock::time_point t;
    std::uint64_t usec;
  };
  // 1 s + 500000999 ns gives 1,500,000 µs because the trailing 999 ns are dropped, as is all of
  // 999 ns alone; any time before the epoch gives 0.
  const std::vector<Caso> casos = {
      {"epoch", system_clock::time_point{}, 0},
      {"before the epoch", system_clock::time_point{} - 1s, 0},
      {"a nanosecond before the epoch", system_clock::time_point{} - 1ns, 0},
      {"1.500000999 s", system_clock::time_point{} + 1s + 500000999ns, 1'500'000},
      {"999 ns", system_clock::time_point{} + 999ns, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(sarpik_emit::usec_desde_epoca(c.t), c.usec);
  }
  const std::uint64_t antes = sarpik_emit::ahora_usec();
  // The real clock must be far past the epoch and must not go backwards between two reads.
  EXPECT_GT(antes, 1'600'000'000'000'000u);
  EXPECT_GE(sarpik_emit::ahora_usec(), antes);
}

TEST(SocketPath, OnlyAPrivateAbsoluteRuntimeFolder) {
  Carpeta privada;
  ::chmod(privada.ruta.c_str(), 0700);
  Carpeta abierta;
  ::chmod(abierta.ruta.c_str(), 0755);
  const fs::path archivo = privada.ruta / "archivo";
  std::ofstream(archivo) << "x";

  {
    Variable v("XDG_RUNTIME_DIR", privada.ruta.c_str());
    EXPECT_EQ(sarpik_emit::socket_path(), privada.ruta / "sarpik.sock");
  }
  struct Caso {
    const char* nombre;
    const char* valor;
  };
  // Each case breaks one rule of socket_path: absolute, existing, a folder, owned by the user,
  // mode 0700. /tmp fails on its mode.
  const std::vector<Caso> casos = {
      {"unset", nullptr},
      {"empty", ""},
      {"relative", "run/user"},
      {"readable by others", abierta.ruta.c_str()},
      {"missing", "/tmp/sarpik-emit-test-no-such-folder"},
      {"a file", archivo.c_str()},
      {"the shared temporary folder", "/tmp"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Variable v("XDG_RUNTIME_DIR", c.valor);
    EXPECT_EQ(sarpik_emit::socket_path(), std::nullopt);
  }
}

TEST(Hex, RoundTripsAndRejects) {
  auto id = sarpik_emit::de_hex(kHex);
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ((*id)[0], 0x00);
  EXPECT_EQ((*id)[31], 0x1F);
  EXPECT_EQ(sarpik_emit::a_hex(*id), kHex);

  // Upper-case digits are accepted, and a_hex writes them back in lower case.
  std::string mayusculas = "ABCDEF" + kHex.substr(6);
  auto m = sarpik_emit::de_hex(mayusculas);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(sarpik_emit::a_hex(*m), "abcdef" + kHex.substr(6));

  // The input must be exactly 64 hex digits: a letter beyond f, spaces, a sign or an empty string
  // are all rejected.
  for (std::string malo : {kHex.substr(1), kHex + "0", "g" + kHex.substr(1), std::string(64, ' '),
                           "+1" + kHex.substr(2), std::string()}) {
    SCOPED_TRACE(malo);
    EXPECT_EQ(sarpik_emit::de_hex(malo), std::nullopt);
  }
}

TEST(CausaHeredada, TrimsThenNeedsExactly64HexDigits) {
  struct Caso {
    const char* nombre;
    std::optional<std::string> valor;
    bool hay;
  };
  // Trimming removes ASCII and Unicode white space only at the ends. A space inside, a non-hex
  // letter or a stray byte such as 0xFF still fails.
  const std::vector<Caso> casos = {
      {"plain", kHex, true},
      {"spaces around", "  " + kHex + "  ", true},
      {"line break after", kHex + "\n", true},
      {"tabs and CR", "\t" + kHex + "\r\n", true},
      {"no-break and ideographic spaces", "\u00a0" + kHex + "\u3000", true},
      {"upper case", "ABCDEF" + kHex.substr(6), true},
      {"unset", std::nullopt, false},
      {"63 digits", kHex.substr(1), false},
      {"65 digits", kHex + "a", false},
      {"a letter beyond f", "g" + kHex.substr(1), false},
      {"space inside", kHex.substr(0, 32) + " " + kHex.substr(33), false},
      {"non-ASCII character", "\u00e9" + kHex.substr(2), false},
      {"invalid UTF-8", "\xff" + kHex, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto r = sarpik_emit::causa_desde_texto(c.valor ? c.valor->c_str() : nullptr);
    EXPECT_EQ(r.has_value(), c.hay);
    if (c.hay && r) {
      // Only the digits after the first six are compared, because the upper-case case differs
      // there.
      EXPECT_EQ(sarpik_emit::a_hex(*r).substr(6), kHex.substr(6));
    }
  }
}

TEST(CausaHeredada, ReadOnceForTheLifeOfTheProcess) {
  // The threadsafe style runs the statement in a freshly started process, so the cache starts
  // empty there and the test's own process is untouched.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The second setenv changes nothing: the value read on the first call is kept.
  EXPECT_EXIT(
      {
        ::setenv("SARPIK_CAUSE", (" " + kHex + "\n").c_str(), 1);
        auto primera = sarpik_emit::causa_heredada();
        ::setenv("SARPIK_CAUSE", std::string(64, 'f').c_str(), 1);
        auto segunda = sarpik_emit::causa_heredada();
        std::exit(primera == sarpik_emit::de_hex(kHex) && segunda == primera ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Trama, LittleEndianLengthPrefix) {
  const std::vector<std::uint8_t> registro = {0x04};
  EXPECT_EQ(base::hex(sarpik_emit::trama::enmarcar(registro)), "0100000004");
  std::vector<std::uint8_t> grande(300, 0xAA);
  auto t = sarpik_emit::trama::enmarcar(grande);
  // 300 is 0x012C, written least significant byte first.
  EXPECT_EQ(base::hex(std::span(t).first(4)), "2c010000");
  EXPECT_EQ(t.size(), 304u);
  EXPECT_EQ(base::hex(sarpik_emit::trama::enmarcar({})), "00000000");
}

TEST(Trama, ReceivesWholeFramesOnly) {
  struct Caso {
    const char* nombre;
    std::vector<std::uint8_t> respuesta;
    std::optional<std::vector<std::uint8_t>> cuerpo;
  };
  // The 0xFF after the first frame is left unread. {01 00 00 01} is 0x01000001, one byte over 16
  // MiB, so it is refused like the 4 GiB length.
  const std::vector<Caso> casos = {
      {"one frame", {0x02, 0, 0, 0, 0x03, 0x09, 0xFF}, std::vector<std::uint8_t>{0x03, 0x09}},
      {"empty frame", {0, 0, 0, 0}, std::vector<std::uint8_t>{}},
      {"short header", {0x02, 0}, std::nullopt},
      {"short body", {0x05, 0, 0, 0, 1, 2}, std::nullopt},
      {"frame over the limit", {0x01, 0, 0, 0x01}, std::nullopt},
      {"4 GiB length", {0xFF, 0xFF, 0xFF, 0xFF}, std::nullopt},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    std::vector<std::uint8_t> pedido;
    {
      Daemon d([&](int fd) {
        pedido = leer_trama(fd);
        escribir(fd, c.respuesta);
      });
      auto s = socket_local::UnixStream::connect(d.ruta());
      ASSERT_TRUE(s.has_value());
      ASSERT_TRUE(sarpik_emit::trama::enviar(*s, std::vector<std::uint8_t>{7, 8}).has_value());
      auto r = sarpik_emit::trama::recibir(*s);
      EXPECT_EQ(r.has_value(), c.cuerpo.has_value());
      if (r && c.cuerpo) {
        EXPECT_EQ(*r, *c.cuerpo);
      }
    }
    // Checked after the Daemon's scope has joined its thread; the request must arrive intact
    // whatever the reply.
    EXPECT_EQ(pedido, (std::vector<std::uint8_t>{7, 8}));
  }
}

using sarpik_core::Evento;
using sarpik_core::proto::Solicitud;

Evento evento() {
  return Evento::checkpoint("varnel", "lienzo", "exportado", kHex, std::nullopt, 1234);
}

std::vector<std::uint8_t> trama_de(std::vector<std::uint8_t> cuerpo) {
  return sarpik_emit::trama::enmarcar(cuerpo);
}

// A daemon that records the request it gets and answers with `respuesta`.
struct Pedido {
  std::vector<std::uint8_t> bytes;
};

// pedido is captured by reference, so it must outlive the Daemon that runs the handler.
std::function<void(int)> responder(Pedido& pedido, std::vector<std::uint8_t> respuesta) {
  return [&pedido, respuesta](int fd) {
    pedido.bytes = leer_trama(fd);
    escribir(fd, trama_de(respuesta));
  };
}

TEST(Emisor, SendsOneFramedRecordAndReadsTheAnswer) {
  const Evento e = evento();
  const std::vector<std::uint8_t> registro = {0x00, 0x01, 0x61};
  struct Caso {
    const char* nombre;
    bool emitir;
    std::vector<std::uint8_t> respuesta;
    std::optional<std::string> error;
  };
  // The case names say which Respuesta variant each reply body is expected to decode to.
  const std::vector<Caso> casos = {
      {"Emitir, Listo", true, {0x00}, std::nullopt},
      {"Emitir, Error", true, {0x01, 0x05, 'l', 'l', 'e', 'n', 'o'}, "daemon: lleno"},
      {"Emitir, another response", true, {0x02}, "respuesta inesperada a Emitir"},
      {"Registrar, Listo", false, {0x00}, std::nullopt},
      {"Registrar, Error", false, {0x01, 0x00}, "daemon: "},
      {"Registrar, another response", false, {0x07, 0x01}, "respuesta inesperada a Registrar"},
      {"undecodable response", true, {0x09}, "los datos"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Pedido pedido;
    Daemon d(responder(pedido, c.respuesta));
    auto emisor = sarpik_emit::Emisor::conectar();
    ASSERT_TRUE(emisor.has_value()) << emisor.error().texto;
    auto r = c.emitir ? emisor->emitir(e) : emisor->registrar(registro);
    EXPECT_EQ(r.has_value(), !c.error.has_value());
    if (!r && c.error) {
      // For a reply that does not decode, only a non-empty message is required; the other errors
      // must match exactly.
      if (r.error().tipo == sarpik_emit::Error::Tipo::Respuesta) {
        EXPECT_FALSE(r.error().texto.empty());
      } else {
        EXPECT_EQ(r.error().texto, *c.error);
      }
    }
    // Joins the serving thread before pedido.bytes is read.
    d.conexiones();
    // Built with con_causa_heredada because the running process may carry SARPIK_CAUSE, which
    // emitir attaches.
    const Solicitud esperada = c.emitir ? Solicitud{Solicitud::Emitir{sarpik_emit::con_causa_heredada(e)}}
                                        : Solicitud{Solicitud::Registrar{registro}};
    EXPECT_EQ(pedido.bytes, sarpik_core::proto::codificar(esperada));
  }
}

TEST(Emisor, RegistrarRequestBytes) {
  Pedido pedido;
  Daemon d(responder(pedido, {0x00}));
  auto emisor = sarpik_emit::Emisor::conectar();
  ASSERT_TRUE(emisor.has_value());
  ASSERT_TRUE(emisor->registrar(std::vector<std::uint8_t>{0xAB, 0xCD}).has_value());
  d.conexiones();
  // The exact bytes codificar gives for a Registrar of two bytes.
  EXPECT_EQ(base::hex(pedido.bytes), "0602abcd");
}

TEST(Emisor, ConnectRefusesUnsafeOrMissingSockets) {
  {
    // Folder mode 0755: socket_path refuses it, so no connection is made at all.
    Daemon abierto([](int) {}, 0755);
    auto r = sarpik_emit::Emisor::conectar();
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(abierto.conexiones(), 0);
  }
  {
    Daemon sin_escucha([](int) {}, 0700, /*escuchar=*/false);
    auto r = sarpik_emit::Emisor::conectar();
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().tipo, socket_local::TipoError::Rechazado);
  }
  // A private folder with no socket file: connect fails with ENOENT, which maps to NoEncontrado.
  Carpeta vacia;
  ::chmod(vacia.ruta.c_str(), 0700);
  Variable v("XDG_RUNTIME_DIR", vacia.ruta.c_str());
  auto r = sarpik_emit::Emisor::conectar();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().tipo, socket_local::TipoError::NoEncontrado);
}

TEST(EmitirSilencioso, ReturnsWithinItsLimitWhateverThePeerDoes) {
  struct Caso {
    const char* nombre;
    std::function<void(int)> atender;
    bool escuchar;
    mode_t modo;
    int conexiones;
  };
  std::promise<void> soltar;
  std::shared_future<void> suelto = soltar.get_future().share();
  // "never answers" reads the request and then holds on for up to 60 s, so the client has to give
  // up on its own read limit. "answers garbage" sends the length 0x7FFFFFFF, which is above
  // kMaximo.
  const std::vector<Caso> casos = {
      {"no daemon", [](int) {}, false, 0700, 0},
      {"folder open to others", [](int) {}, true, 0755, 0},
      {"never answers", [suelto](int fd) { leer_trama(fd); suelto.wait_for(60s); }, true, 0700, 1},
      {"closes at once", [](int) {}, true, 0700, 1},
      {"closes after the request", [](int fd) { leer_trama(fd); }, true, 0700, 1},
      {"answers garbage", [](int fd) { leer_trama(fd); escribir(fd, {0xFF, 0xFF, 0xFF, 0x7F}); },
       true, 0700, 1},
      {"answers Error", [](int fd) { leer_trama(fd); escribir(fd, trama_de({0x01, 0x00})); }, true,
       0700, 1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Daemon d(c.atender, c.modo, c.escuchar);
    const auto inicio = std::chrono::steady_clock::now();
    sarpik_emit::emitir_silencioso(evento());
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 30s);  // the peer holds on for 60 s
    // Releases the silent peer so that the join in conexiones does not wait out the 60 s.
    // set_value runs once, for the single case with that name.
    if (std::string_view(c.nombre) == "never answers") soltar.set_value();
    // 0 connections when nobody listens or the folder is open to others, 1 in every other case.
    EXPECT_EQ(d.conexiones(), c.conexiones);
  }
}

TEST(RegistrarSilencioso, SendsOnceAndNeverHangs) {
  {
    Pedido pedido;
    // An Error reply still leaves the caller with nothing to handle, and the request bytes are
    // checked anyway.
    Daemon d(responder(pedido, {0x01, 0x00}));
    sarpik_emit::registrar_silencioso(std::vector<std::uint8_t>{0x42});
    d.conexiones();
    EXPECT_EQ(base::hex(pedido.bytes), "060142");
  }
  std::promise<void> soltar;
  // The handler holds its own copy of the shared future, so its wait ends when set_value runs at
  // the end of this scope.
  Daemon mudo([f = soltar.get_future().share()](int fd) {
    leer_trama(fd);
    f.wait_for(60s);
  });
  const auto inicio = std::chrono::steady_clock::now();
  sarpik_emit::registrar_silencioso(std::vector<std::uint8_t>{0x42});
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, 30s);  // the peer holds on for 60 s
  // Lets mudo's thread finish, so the join in its destructor returns promptly.
  soltar.set_value();
}

TEST(EmitirSilencioso, SendsTheEventAndIgnoresTheAnswer) {
  Pedido pedido;
  Daemon d(responder(pedido, {0x00}));
  sarpik_emit::emitir_silencioso(evento());
  d.conexiones();
  EXPECT_EQ(pedido.bytes, sarpik_core::proto::codificar(
                             Solicitud{Solicitud::Emitir{sarpik_emit::con_causa_heredada(evento())}}));
}

// Runs `cuerpo` in a fresh process whose SARPIK_CAUSE is `valor`, so the
// once-per-process cause is read from it; the process exits 0 when `cuerpo`
// returns true.
void con_causa_en_proceso_nuevo(const char* valor, std::function<bool()> cuerpo) {
  // Same fresh-process style as ReadOnceForTheLifeOfTheProcess, so SARPIK_CAUSE is set before the
  // first causa_heredada call in that process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::setenv("SARPIK_CAUSE", valor, 1);
        std::exit(cuerpo() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Emits `e` through a connected client and returns the event the daemon got.
std::optional<Evento> emitido(const Evento& e) {
  Pedido pedido;
  {
    Daemon d(responder(pedido, {0x00}));
    auto emisor = sarpik_emit::Emisor::conectar();
    if (!emisor || !emisor->emitir(e)) return std::nullopt;
  }
  // By now the Daemon's thread has been joined. The request must start with byte 0, and the rest
  // must decode as an Evento.
  if (pedido.bytes.empty() || pedido.bytes[0] != 0) return std::nullopt;
  auto leido = Evento::desde_compacto(std::span(pedido.bytes).subspan(1));
  if (!leido) return std::nullopt;
  return *leido;
}

TEST(CausaHeredada, AttachedToEventsWithoutCause) {
  const std::string rodeado = "  " + kHex + "\n";
  con_causa_en_proceso_nuevo(rodeado.c_str(), [] {
    const auto causa = sarpik_emit::de_hex(kHex);
    auto sin = emitido(evento());
    // Evento{}.id serves as a cause the event already has, so the inherited one must not replace
    // it.
    const Evento propia = evento().con_causa(Evento{}.id);
    auto con = emitido(propia);
    auto silencioso = sarpik_emit::con_causa_heredada(evento());
    // With the inherited cause the version becomes 2 and the id is what con_causa computes, and
    // the silent helper must produce the same event.
    return sin && sin->causa == causa && sin->version == 2 && sin->id == evento().con_causa(*causa).id &&
           con && *con == propia && silencioso == *sin;
  });
}

TEST(CausaHeredada, MalformedVariableAttachesNothing) {
  for (std::string valor : {kHex.substr(1), kHex + "0", "g" + kHex.substr(1)}) {
    SCOPED_TRACE(valor);
    con_causa_en_proceso_nuevo(valor.c_str(), [] {
      auto e = emitido(evento());
      // With a malformed variable the event goes out unchanged, still at version 1, and
      // causa_heredada stays empty.
      return e && *e == evento() && e->version == 1 && !sarpik_emit::causa_heredada();
    });
  }
}

}  // namespace
