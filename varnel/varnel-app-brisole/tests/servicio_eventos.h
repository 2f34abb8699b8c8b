// The event service's stand-in for the application tests: a 0700 runtime folder with sarpik.sock,
// named by XDG_RUNTIME_DIR while it lives, that keeps each request frame and answers "done".
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "window_testing/screen.h"

namespace prueba {

class ServicioEventos {
 public:
  ServicioEventos() {
    char plantilla[] = "/tmp/varnel-eventos-XXXXXX";
    carpeta_ = ::mkdtemp(plantilla);
    ::chmod(carpeta_.c_str(), 0700);
    if (const char* v = std::getenv("XDG_RUNTIME_DIR")) antes_ = v;
    ::setenv("XDG_RUNTIME_DIR", carpeta_.c_str(), 1);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un dir{};
    dir.sun_family = AF_UNIX;
    std::strcpy(dir.sun_path, (carpeta_ / "sarpik.sock").c_str());
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&dir), sizeof(dir)), 0);
    EXPECT_EQ(::listen(fd_, 8), 0);
    hilo_ = std::thread([this] {
      for (;;) {
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        // One request frame, then the "done" answer (tag 0), as the service does.
        std::string trama;
        std::uint8_t cab[4];
        const bool pedido = ::recv(c, cab, 4, MSG_WAITALL) == 4;
        if (pedido) {
          const std::uint32_t n = cab[0] | cab[1] << 8 | cab[2] << 16 | std::uint32_t{cab[3]} << 24;
          trama.resize(n);
          if (n > 0 && ::recv(c, trama.data(), n, MSG_WAITALL) != static_cast<ssize_t>(n)) trama.clear();
        }
        // Kept before the answer, which the sender waits for: what was emitted is here once the
        // emission has returned.
        {
          std::lock_guard l(mutex_);
          tramas_.push_back(std::move(trama));
        }
        if (pedido) {
          const std::uint8_t listo[5] = {1, 0, 0, 0, 0};
          ::send(c, listo, sizeof(listo), MSG_NOSIGNAL);
        }
        ::close(c);
      }
    });
  }
  ~ServicioEventos() {
    ::shutdown(fd_, SHUT_RDWR);
    hilo_.join();
    ::close(fd_);
    if (antes_) ::setenv("XDG_RUNTIME_DIR", antes_->c_str(), 1); else ::unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(carpeta_);
  }
  ServicioEventos(const ServicioEventos&) = delete;
  ServicioEventos& operator=(const ServicioEventos&) = delete;

  // The frames received, once there are at least `al_menos` (a job's emission comes from its thread).
  std::vector<std::string> tramas(std::size_t al_menos = 0) {
    window_testing::esperar_que([&] {
      std::lock_guard l(mutex_);
      return tramas_.size() >= al_menos;
    });
    std::lock_guard l(mutex_);
    return tramas_;
  }

 private:
  std::filesystem::path carpeta_;
  std::optional<std::string> antes_;
  int fd_ = -1;
  std::thread hilo_;
  std::mutex mutex_;
  std::vector<std::string> tramas_;
};

}  // namespace prueba
