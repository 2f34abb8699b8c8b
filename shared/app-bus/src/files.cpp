#include "files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace app_bus::files {
namespace {

// Application files and desktop entries are a few hundred bytes; a link to an
// endless device must not exhaust memory.
constexpr size_t kMaxFileBytes = 16u << 20;

}  // namespace

IoResult<std::string> read(const std::filesystem::path& path) {
  // O_NONBLOCK: a FIFO given a .toml or .desktop name must not stall discovery.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::unexpected(IoError{errno});
  std::string out;
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      if (out.size() > kMaxFileBytes) {
        ::close(fd);
        return std::unexpected(IoError{EFBIG});
      }
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      const int err = errno;
      ::close(fd);
      return std::unexpected(IoError{err});
    }
  }
  ::close(fd);
  return out;
}

IoResult<void> write(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(IoError{errno});
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return std::unexpected(IoError{err});
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) return std::unexpected(IoError{errno});
  return {};
}

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

}  // namespace app_bus::files
