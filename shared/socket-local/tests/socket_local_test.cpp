/*
 * Tests the socket_local library against a real Unix-domain server built in a fresh temporary
 * folder. Servidor binds a socket there and, unless told not to listen, accepts one connection on
 * its own thread, hands that descriptor to the test's callback and then closes it. The tests cover
 * the error kinds and texts, how fast connect fails, an echo round trip with the peer's uid, time
 * limits on reads and writes, and a peer that closes early.
 */
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "socket_local/socket_local.h"

namespace {

using socket_local::TipoError;
using socket_local::UnixStream;
using namespace std::chrono_literals;

// A private folder with one listening socket; `atender` runs on its own thread
// with the accepted connection's descriptor.
class Servidor {
 public:
  // With escuchar false the socket file exists but nobody listens, so a connect to it is refused
  // instead of finding no file.
  explicit Servidor(std::function<void(int)> atender, bool escuchar = true) {
    char plantilla[] = "/tmp/socket-local-test-XXXXXX";
    carpeta_ = ::mkdtemp(plantilla);
    ruta_ = carpeta_ / "s.sock";
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un dir{};
    dir.sun_family = AF_UNIX;
    // The mkdtemp path plus "/s.sock" is about 36 characters, well within sun_path.
    std::strcpy(dir.sun_path, ruta_.c_str());
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&dir), sizeof(dir)), 0);
    if (!escuchar) return;
    EXPECT_EQ(::listen(fd_, 4), 0);
    hilo_ = std::thread([this, atender] {
      int c = ::accept(fd_, nullptr, nullptr);
      // The destructor's shutdown makes a pending accept fail when no client ever connected, so
      // the thread returns without calling atender.
      if (c < 0) return;
      atender(c);
      ::close(c);
    });
  }
  // Shutdown comes before join so an accept still waiting cannot block the join; close comes after
  // join so the thread never uses a closed descriptor; remove_all deletes the socket file along
  // with the folder.
  ~Servidor() {
    ::shutdown(fd_, SHUT_RDWR);
    if (hilo_.joinable()) hilo_.join();
    ::close(fd_);
    std::filesystem::remove_all(carpeta_);
  }
  const std::filesystem::path& ruta() const { return ruta_; }

 private:
  std::filesystem::path carpeta_;
  std::filesystem::path ruta_;
  int fd_ = -1;
  std::thread hilo_;
};

TEST(NoHay, TextAndKind) {
  auto e = socket_local::no_hay("conectarse a un daemon local");
  EXPECT_EQ(e.tipo, TipoError::NoSoportado);
  EXPECT_EQ(e.texto,
            "socket-local: conectarse a un daemon local necesita un socket de dominio Unix, que "
            "esta plataforma no tiene");

  // A live listener exists, yet the sin_unix connect still reports NoSoportado with the no_hay
  // text, exactly as it does for a path that does not exist.
  Servidor s([](int) {});
  for (const std::filesystem::path& ruta : {s.ruta(), std::filesystem::path("/no/existe")}) {
    auto r = socket_local::sin_unix::UnixStream::connect(ruta);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().tipo, TipoError::NoSoportado);
    EXPECT_EQ(r.error().texto, e.texto);
  }
}

TEST(UnixStream, ConnectFailsAtOnceWithoutAListener) {
  Servidor sin_escucha([](int) {}, /*escuchar=*/false);
  struct Caso {
    const char* nombre;
    std::filesystem::path ruta;
    TipoError tipo;
  };
  // The 205-character path cannot fit a socket address, and an empty path is refused as Otro.
  const std::vector<Caso> casos = {
      {"no socket file", "/tmp/socket-local-test-no-such-folder/s.sock", TipoError::NoEncontrado},
      {"socket file, nobody listening", sin_escucha.ruta(), TipoError::Rechazado},
      {"path longer than a socket address", "/tmp/" + std::string(200, 'a'), TipoError::Otro},
      {"empty path", "", TipoError::Otro},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto inicio = std::chrono::steady_clock::now();
    auto r = UnixStream::connect(c.ruta);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().tipo, c.tipo) << r.error().texto;
    // Each failure must come back within 2 s, so connect returns at once rather than waiting or
    // retrying.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 2s);
  }
}

TEST(UnixStream, RoundTripAndPeerCredentials) {
  // The server loops on recv until all 5 bytes have arrived, since one recv may return fewer, and
  // then echoes them back.
  Servidor s([](int c) {
    char buf[5];
    std::size_t n = 0;
    while (n < sizeof(buf)) {
      ssize_t r = ::recv(c, buf + n, sizeof(buf) - n, 0);
      if (r <= 0) return;
      n += static_cast<std::size_t>(r);
    }
    ::send(c, buf, sizeof(buf), MSG_NOSIGNAL);
  });
  auto r = UnixStream::connect(s.ruta());
  ASSERT_TRUE(r.has_value()) << r.error().texto;
  const std::vector<std::uint8_t> envio = {1, 2, 3, 4, 5};
  ASSERT_TRUE(r->escribir_todo(envio).has_value());
  std::vector<std::uint8_t> vuelta(5);
  ASSERT_TRUE(r->leer_exacto(vuelta).has_value());
  EXPECT_EQ(vuelta, envio);
  auto uid = r->uid_del_par();
  ASSERT_TRUE(uid.has_value());
  // The server runs in this same process, so the peer's uid must equal this process's effective
  // uid.
  EXPECT_EQ(*uid, ::geteuid());
}

TEST(UnixStream, EveryOperationEndsWithinItsLimit) {
  std::promise<void> hecho;
  std::shared_future<void> fin = hecho.get_future().share();
  // The server holds the connection open without reading or writing until hecho is set or 60 s
  // pass.
  Servidor mudo([fin](int) { fin.wait_for(60s); });
  auto r = UnixStream::connect(mudo.ruta(), 100ms);
  ASSERT_TRUE(r.has_value());
  std::vector<std::uint8_t> buf(1);
  auto inicio = std::chrono::steady_clock::now();
  auto leido = r->leer_exacto(buf);
  ASSERT_FALSE(leido.has_value());
  EXPECT_EQ(leido.error().tipo, TipoError::TiempoAgotado);
  // A peer that never reads: the socket buffer fills and the write gives up.
  std::vector<std::uint8_t> mucho(16 << 20);
  auto escrito = r->escribir_todo(mucho);
  ASSERT_FALSE(escrito.has_value());
  EXPECT_EQ(escrito.error().tipo, TipoError::TiempoAgotado);
  // Far below the peer's 60 s: neither operation waited for the peer, however
  // much a busy machine stretches the two 100 ms limits.
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, 30s);
  // This releases the server's callback; without it the Servidor destructor's join would wait out
  // the full 60 s.
  hecho.set_value();
}

TEST(UnixStream, APeerThatClosesIsAnErrorNotASignal) {
  // The callback returns at once, so the connection is closed right after accept.
  Servidor cierra([](int) {});
  auto r = UnixStream::connect(cierra.ruta());
  ASSERT_TRUE(r.has_value());
  std::vector<std::uint8_t> buf(4);
  auto leido = r->leer_exacto(buf);
  ASSERT_FALSE(leido.has_value());
  EXPECT_EQ(leido.error().tipo, TipoError::Cerrado);
  // SIGPIPE keeps its default action in this test: without MSG_NOSIGNAL the
  // process would die here.
  std::vector<std::uint8_t> datos(1 << 16, 7);
  bool fallo = false;
  // Up to four 64 KiB writes are tried, because the failure need not show on the first one.
  for (int i = 0; i < 4 && !fallo; ++i) fallo = !r->escribir_todo(datos).has_value();
  EXPECT_TRUE(fallo);
}

}  // namespace
