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
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/blake3.h"
#include "sarpik_emit/entorno.h"
#include "sarpik_emit/trama.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kHex = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

// A private 0700 folder, removed at the end.
struct Carpeta {
  fs::path ruta;
  Carpeta() {
    char plantilla[] = "/tmp/sarpik-emit-test-XXXXXX";
    ruta = ::mkdtemp(plantilla);
  }
  ~Carpeta() { fs::remove_all(ruta); }
};

// Sets an environment variable for one scope and puts the old value back.
struct Variable {
  std::string nombre;
  std::optional<std::string> antes;
  Variable(std::string n, const char* valor) : nombre(std::move(n)) {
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
  explicit Daemon(std::function<void(int)> atender)
      : xdg_("XDG_RUNTIME_DIR", carpeta_.ruta.c_str()) {
    ::chmod(carpeta_.ruta.c_str(), 0700);
    ruta_ = carpeta_.ruta / "sarpik.sock";
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un dir{};
    dir.sun_family = AF_UNIX;
    std::strcpy(dir.sun_path, ruta_.c_str());
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&dir), sizeof(dir)), 0);
    EXPECT_EQ(::listen(fd_, 4), 0);
    hilo_ = std::thread([this, atender] {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      atender(c);
      ::close(c);
    });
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
  std::thread hilo_;
};

// Reads one frame from a raw descriptor; empty when the client sent none.
std::vector<std::uint8_t> leer_trama(int fd) {
  auto exacto = [&](std::uint8_t* p, std::size_t n) {
    while (n > 0) {
      ssize_t r = ::recv(fd, p, n, 0);
      if (r <= 0) return false;
      p += r;
      n -= static_cast<std::size_t>(r);
    }
    return true;
  };
  std::uint8_t cab[4];
  if (!exacto(cab, 4)) return {};
  std::uint32_t n = cab[0] | cab[1] << 8 | cab[2] << 16 | std::uint32_t{cab[3]} << 24;
  std::vector<std::uint8_t> cuerpo(n);
  if (!exacto(cuerpo.data(), n)) return {};
  return cuerpo;
}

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

  std::string mayusculas = "ABCDEF" + kHex.substr(6);
  auto m = sarpik_emit::de_hex(mayusculas);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(sarpik_emit::a_hex(*m), "abcdef" + kHex.substr(6));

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
      EXPECT_EQ(sarpik_emit::a_hex(*r).substr(6), kHex.substr(6));
    }
  }
}

TEST(CausaHeredada, ReadOnceForTheLifeOfTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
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
    EXPECT_EQ(pedido, (std::vector<std::uint8_t>{7, 8}));
  }
}

}  // namespace
