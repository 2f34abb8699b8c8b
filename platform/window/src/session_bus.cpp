#include <sys/stat.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>

#include "window/sdl.h"

namespace window::sdl {

namespace {

// An address of a kind no bus library knows: refused at once, without any I/O.
constexpr std::string_view kNinguno = "disabled:";

bool socket_del_usuario() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return false;
  struct stat st {};
  return stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == getuid();
}

}  // namespace

SessionBus session_bus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address == nullptr || *address == '\0') return socket_del_usuario() ? SessionBus::Announced : SessionBus::None;
  const std::string_view a(address);
  if (a == kNinguno) return SessionBus::None;
  // A list of addresses is tried in order; a launcher forks only when its turn comes.
  if (a.starts_with("autolaunch:") || a.find(";autolaunch:") != std::string_view::npos) return SessionBus::Autolaunch;
  return SessionBus::Announced;
}

SessionBus prepare_session_bus() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (session_bus() == SessionBus::None) setenv("DBUS_SESSION_BUS_ADDRESS", kNinguno.data(), 1);
  });
  return session_bus();
}

}  // namespace window::sdl
