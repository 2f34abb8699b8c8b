/*
 * Tests the daemon side of pixel-dulsa. It checks exact wire bytes and round trips for every
 * Request and Response alternative, and runs ClienteBloqueante against a scripted socket server,
 * including silent and missing peers. It also checks the fallback of elegir_proveedor to the mock
 * provider and which XDG_RUNTIME_DIR values ruta_socket accepts. Servidor runs on its own thread,
 * answers one accepted connection per scripted reply in order and records each request frame.
 * terminar joins that thread, and only after it may the recorded frames be read.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "base/blake3.h"
#include "pixel_dulsa_daemon/arranque.h"
#include "pixel_dulsa_daemon/client.h"
#include "pixel_dulsa_daemon/wire.h"

namespace pdc = pixel_dulsa_core;
namespace wire = pixel_dulsa_daemon::wire;
using pdc::OpPixel;
using pixel_dulsa_daemon::client::ClienteBloqueante;

namespace {

// Spaces are removed first so the tables can group bytes; each pair of hex digits becomes one
// byte, and a trailing odd digit is dropped by the loop bound.
std::vector<std::uint8_t> de_hex(std::string h) {
  std::erase(h, ' ');
  std::vector<std::uint8_t> v;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) {
    v.push_back(static_cast<std::uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
  }
  return v;
}

// A private temporary folder, removed with everything in it.
struct Carpeta {
  std::filesystem::path ruta;
  Carpeta() {
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder, so the template buffer
    // must be writable.
    std::string plantilla = (std::filesystem::temp_directory_path() / "pixel-dulsa-test-XXXXXX").string();
    ruta = ::mkdtemp(plantilla.data());
  }
  ~Carpeta() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(ruta, ec);
  }
};

// A daemon stand-in: serves one connection per scripted reply, in order. It
// records each request frame it receives; a reply of none answers nothing and
// holds the connection until the client gives up.
class Servidor {
 public:
  Servidor(std::filesystem::path ruta, std::vector<std::optional<std::vector<std::uint8_t>>> respuestas)
      : ruta_(std::move(ruta)) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un dir{};
    dir.sun_family = AF_UNIX;
    // One byte of sun_path is left for the terminator, which the zero-initialised sockaddr_un
    // already holds.
    std::strncpy(dir.sun_path, ruta_.c_str(), sizeof(dir.sun_path) - 1);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&dir), sizeof(dir)), 0);
    // Listening before the thread starts lets a client connect as soon as the constructor returns,
    // even before accept runs.
    EXPECT_EQ(::listen(fd_, 4), 0);
    // The replies are moved into the thread, which owns them for its whole life.
    hilo_ = std::thread([this, respuestas = std::move(respuestas)] {
      for (const auto& r : respuestas) atender(r);
    });
  }
  ~Servidor() { terminar(); }

  // Waits until every scripted connection is served; the request frames received, as hex.
  std::vector<std::string> terminar() {
    // Joinable only on the first call, so the destructor after an explicit terminar just returns
    // the record again.
    if (hilo_.joinable()) {
      // Wakes an accept that a failed test left without a client.
      ::shutdown(fd_, SHUT_RDWR);
      // recibidas is read only after this join, so the two threads never use it at once.
      hilo_.join();
      ::close(fd_);
      ::unlink(ruta_.c_str());
    }
    return recibidas;
  }

 private:
  void atender(const std::optional<std::vector<std::uint8_t>>& respuesta) {
    const int c = ::accept(fd_, nullptr, nullptr);
    // A failed accept, as after shutdown, skips this reply without recording a frame.
    if (c < 0) return;
    std::vector<std::uint8_t> entrada;
    std::uint8_t buf[4096];
    // Read the header and body of one frame, or until the client closes.
    for (;;) {
      if (entrada.size() >= 4) {
        // The same little-endian length cabecera writes; widening the top byte to size_t keeps the
        // shift from reaching an int's sign bit.
        const std::size_t largo = entrada[0] | entrada[1] << 8 | entrada[2] << 16 | std::size_t{entrada[3]} << 24;
        if (entrada.size() >= 4 + largo) break;
      }
      const ssize_t n = ::read(c, buf, sizeof(buf));
      // A client that closes early, or a read error, ends the read with whatever arrived, and that
      // is still recorded.
      if (n <= 0) break;
      entrada.insert(entrada.end(), buf, buf + n);
    }
    recibidas.push_back(base::hex(entrada));
    if (respuesta) {
      // The reply is framed as the client expects: header first, then body.
      const auto cab = wire::cabecera(static_cast<std::uint32_t>(respuesta->size()));
      EXPECT_EQ(::write(c, cab.data(), cab.size()), 4);
      EXPECT_EQ(::write(c, respuesta->data(), respuesta->size()), static_cast<ssize_t>(respuesta->size()));
    } else {
      // Draining until end of file keeps the connection open with no answer until the client
      // closes it after its time limit.
      while (::read(c, buf, sizeof(buf)) > 0) {
      }
    }
    ::close(c);
  }

  std::filesystem::path ruta_;
  // Hex of each full request frame, header included, in arrival order.
  std::vector<std::string> recibidas;
  int fd_ = -1;
  std::thread hilo_;
};

// Encodes a reply record for the server script; the server adds the frame header.
std::vector<std::uint8_t> respuesta(wire::Response r) { return r.a_compacto(); }

// An identity with no attestation, used as the answer to conectar throughout.
const wire::Response kModelo{wire::Response::Modelo{pdc::ModelId{"m1", std::nullopt}}};

}  // namespace

TEST(Wire, RecordsAreExactAndRoundTrip) {
  // Only the first and last bytes are set, so a shift or dropped byte in the fixed 32-byte field
  // changes the hex.
  std::array<std::uint8_t, 32> atestacion{};
  atestacion[0] = 0xAA;
  atestacion[31] = 0x01;
  struct CasoR {
    wire::Response r;
    const char* hex;
  };
  const std::vector<CasoR> respuestas = {
      {kModelo, "00 026d31 00"},
      {wire::Response{wire::Response::Modelo{pdc::ModelId{"", atestacion}}},
       "00 00 01 aa" "000000000000000000000000000000000000000000000000000000000000" "01"},
      {wire::Response{wire::Response::Listo{}}, "01"},
      {wire::Response{wire::Response::Imagen{pdc::Imagen{{1, 2, 3, 4}, 1, 1}}}, "02 01 01 04 01020304"},
      {wire::Response{wire::Response::Error{"no"}}, "03 026e6f"},
  };
  for (const auto& c : respuestas) {
    SCOPED_TRACE(c.hex);
    std::string esperado(c.hex);
    std::erase(esperado, ' ');
    EXPECT_EQ(base::hex(c.r.a_compacto()), esperado);
    // Each value is also decoded from its own encoding and compared whole, so writer and reader
    // must agree field by field.
    EXPECT_EQ(wire::Response::desde_compacto(c.r.a_compacto()), c.r);
  }
  struct CasoQ {
    wire::Request q;
    const char* hex;
  };
  const std::vector<CasoQ> pedidos = {
      {wire::Request{wire::Request::Conectar{}}, "00"},
      {wire::Request{wire::Request::Ping{}}, "01"},
      {wire::Request{wire::Request::Aplicar{OpPixel::Escalar{2}, pdc::Imagen{{1, 2, 3, 4}, 1, 1}}},
       "02 0402 01 01 01 04 01020304"},
      {wire::Request{wire::Request::Aplicar{OpPixel::Generar{"a", 1, 1}, std::nullopt}}, "02 03 0161 01 01 00"},
  };
  for (const auto& c : pedidos) {
    SCOPED_TRACE(c.hex);
    std::string esperado(c.hex);
    std::erase(esperado, ' ');
    EXPECT_EQ(base::hex(c.q.a_compacto()), esperado);
    EXPECT_EQ(wire::Request::desde_compacto(c.q.a_compacto()), c.q);
  }
  // An image whose bytes do not match its size, an unknown reply and a cut-off identity are refused.
  for (const char* malo : {"02 01 01 03 010203", "04", "00 05 6d31", "00 026d31 01 aa"}) {
    SCOPED_TRACE(malo);
    EXPECT_FALSE(wire::Response::desde_compacto(de_hex(malo)).has_value());
  }
}

TEST(ClienteBloqueante, ConnectsAppliesAndPings) {
  Carpeta dir;
  const auto ruta = dir.ruta / "pixel-dulsa.sock";
  // Three replies, one per connection, for conectar, aplicar and ping in that order.
  Servidor servidor(ruta, {respuesta(kModelo),
                           respuesta(wire::Response{wire::Response::Imagen{pdc::Imagen{std::vector<std::uint8_t>(16, 9), 2, 2}}}),
                           respuesta(wire::Response{wire::Response::Listo{}})});
  auto cliente = ClienteBloqueante::conectar(ruta);
  ASSERT_TRUE(cliente.has_value()) << cliente.error().texto();
  EXPECT_EQ(cliente->model_id().nombre, "m1");

  // Escalar{2} on a 1 × 1 input predicts 2 × 2, which matches the 16-byte 2 × 2 reply, so the size
  // check passes.
  auto img = cliente->aplicar(OpPixel::Escalar{2}, pdc::Imagen{{1, 2, 3, 4}, 1, 1});
  ASSERT_TRUE(img.has_value()) << img.error().texto();
  EXPECT_EQ(img->ancho, 2u);
  EXPECT_EQ(img->bytes, std::vector<std::uint8_t>(16, 9));
  EXPECT_TRUE(cliente->ping().has_value());

  // Each frame begins with the 4-byte length from cabecera; the aplicar frame has an 11-byte body,
  // so its header is 0b000000.
  EXPECT_EQ(servidor.terminar(), (std::vector<std::string>{"0100000000", "0b000000" "02040201010104" "01020304", "0100000001"}));
}

TEST(ClienteBloqueante, TurnsErrorAndUnexpectedRepliesIntoBackendErrors) {
  Carpeta dir;
  const auto ruta = dir.ruta / "pixel-dulsa.sock";
  const auto imagen_2x2 = wire::Response{wire::Response::Imagen{pdc::Imagen{std::vector<std::uint8_t>(16, 0), 2, 2}}};
  // Seven replies are consumed by seven calls in order: two failing conectar calls, one that
  // succeeds, then four aplicar calls.
  Servidor servidor(ruta, {respuesta(wire::Response{wire::Response::Listo{}}),
                           respuesta(wire::Response{wire::Response::Error{"sin modelo"}}),
                           respuesta(kModelo),
                           respuesta(wire::Response{wire::Response::Error{"sin memoria"}}),
                           respuesta(imagen_2x2),
                           respuesta(kModelo),
                           respuesta(imagen_2x2)});
  auto listo = ClienteBloqueante::conectar(ruta);
  ASSERT_FALSE(listo.has_value());
  // texto() adds the prefix shown here to the Backend message; a Listo reply to conectar is the
  // wrong variant.
  EXPECT_EQ(listo.error().texto(), "backend de pixel-dulsa: respuesta del daemon pixel-dulsa inesperada");
  auto error = ClienteBloqueante::conectar(ruta);
  ASSERT_FALSE(error.has_value());
  // An Error reply's text reaches the caller as is, with no socket path.
  EXPECT_EQ(error.error().texto(), "backend de pixel-dulsa: sin modelo");

  auto cliente = ClienteBloqueante::conectar(ruta);
  ASSERT_TRUE(cliente.has_value()) << cliente.error().texto();
  auto sin_memoria = cliente->aplicar(OpPixel::Profundidad{}, pdc::Imagen{{0, 0, 0, 0}, 1, 1});
  ASSERT_FALSE(sin_memoria.has_value());
  // The Error reply to aplicar becomes exactly a Backend error with the daemon's text.
  EXPECT_EQ(sin_memoria.error(), pdc::Error(pdc::Error::Backend{"sin memoria"}));
  // A 2 × 2 answer to a 1 × 1 depth request is not what the caller may rely on.
  auto otra_talla = cliente->aplicar(OpPixel::Profundidad{}, pdc::Imagen{{0, 0, 0, 0}, 1, 1});
  ASSERT_FALSE(otra_talla.has_value());
  EXPECT_TRUE(std::holds_alternative<pdc::Error::Backend>(otra_talla.error().valor));
  // An identity reply to an apply request is unexpected.
  auto modelo = cliente->aplicar(OpPixel::Generar{"x", 2, 2}, std::nullopt);
  ASSERT_FALSE(modelo.has_value());
  EXPECT_EQ(modelo.error(), pdc::Error(pdc::Error::Backend{"respuesta del daemon pixel-dulsa inesperada"}));
  // Generar{2, 2} predicts its own size, so the 2 × 2 reply passes even though no input was sent.
  auto generada = cliente->aplicar(OpPixel::Generar{"x", 2, 2}, std::nullopt);
  EXPECT_TRUE(generada.has_value());
}

TEST(ClienteBloqueante, GivesUpOnAPeerThatNeverAnswersOrIsMissing) {
  Carpeta dir;
  const auto ruta = dir.ruta / "pixel-dulsa.sock";
  {
    // The silent server reads the request and holds the connection open without replying.
    Servidor mudo(ruta, {std::nullopt});
    const auto inicio = std::chrono::steady_clock::now();
    auto r = ClienteBloqueante::conectar(ruta);
    const auto espera = std::chrono::steady_clock::now() - inicio;
    ASSERT_FALSE(r.has_value());
    // rfind at 0 tests for a prefix: the failure came from the transport and names the socket.
    EXPECT_EQ(r.error().texto().rfind("backend de pixel-dulsa: conexión a " + ruta.string() + ": ", 0), 0u)
        << r.error().texto();
    // A loose bound: the client must give up on its own instead of waiting for the server to
    // close.
    EXPECT_LT(espera, std::chrono::seconds(10));
  }
  // Leaving the scope above ran the server's destructor, which unlinked the socket, so this
  // connect finds no one.
  auto nadie = ClienteBloqueante::conectar(ruta);
  ASSERT_FALSE(nadie.has_value());
  EXPECT_EQ(nadie.error().texto().rfind("backend de pixel-dulsa: conexión a " + ruta.string() + ": ", 0), 0u);
}

TEST(Arranque, FallsBackToTheMockWithoutADaemon) {
  Carpeta dir;
  const auto ruta = dir.ruta / "pixel-dulsa.sock";
  // No path, and a path where nothing listens, both fall back to the mock.
  for (const auto& r : {std::optional<std::filesystem::path>{}, std::optional{ruta}}) {
    auto e = pixel_dulsa_daemon::elegir_proveedor(r);
    EXPECT_EQ(e.texto, "mock pixel-dulsa-mock-v0");
    auto img = e.proveedor->aplicar(OpPixel::Generar{"abc", 1, 1}, std::nullopt);
    ASSERT_TRUE(img.has_value());
    // The same bytes as the mock's own Generar test, so the fallback really runs the mock.
    EXPECT_EQ(base::hex(img->bytes), "4b5741ff");
  }
  // Once a server answers conectar, the daemon is chosen and its model id is exposed;
  // elegir_proveedor uses the one scripted reply.
  Servidor servidor(ruta, {respuesta(kModelo)});
  auto e = pixel_dulsa_daemon::elegir_proveedor(ruta);
  EXPECT_EQ(e.texto, "daemon m1 @ " + ruta.string());
  EXPECT_EQ(e.proveedor->model_id().nombre, "m1");
}

TEST(Arranque, UsesOnlyAPrivateRuntimeFolder) {
  Carpeta privada;
  Carpeta abierta;
  // Modes are set explicitly so one folder is private and the other readable by others, whatever
  // mkdtemp and the umask produced.
  ASSERT_EQ(::chmod(privada.ruta.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(abierta.ruta.c_str(), 0755), 0);
  const auto archivo = privada.ruta / "archivo";
  { std::FILE* f = std::fopen(archivo.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  const char* antes = std::getenv("XDG_RUNTIME_DIR");
  // The previous value is saved so it can be restored after the cases; keeping it optional tells
  // unset apart from empty.
  const std::optional<std::string> guardado = antes ? std::optional<std::string>(antes) : std::nullopt;
  struct Caso {
    std::optional<std::string> valor;
    std::optional<std::filesystem::path> ruta;
  };
  // Only the private folder yields a socket path. Unset, empty, relative, readable by others, a
  // plain file and a missing folder all yield none.
  const std::vector<Caso> casos = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"relativa", std::nullopt},
      {abierta.ruta.string(), std::nullopt},
      {archivo.string(), std::nullopt},
      {(privada.ruta / "falta").string(), std::nullopt},
      {privada.ruta.string(), privada.ruta / "pixel-dulsa.sock"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.valor.value_or("(sin valor)"));
    if (c.valor) {
      ::setenv("XDG_RUNTIME_DIR", c.valor->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    EXPECT_EQ(pixel_dulsa_daemon::ruta_socket(), c.ruta);
  }
  // Restored so later tests in the same process see the original environment.
  if (guardado) {
    ::setenv("XDG_RUNTIME_DIR", guardado->c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}
