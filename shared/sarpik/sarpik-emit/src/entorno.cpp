/*
 * Environment helpers for the emitter: a microsecond clock, the socket path inside a private
 * XDG_RUNTIME_DIR, and the inherited cause, which is read once from SARPIK_CAUSE, trimmed of
 * Unicode white space at both ends and parsed as hex.
 */
#include "sarpik_emit/entorno.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "base/blake3.h"

namespace sarpik_emit {

std::uint64_t usec_desde_epoca(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const auto desde = t.time_since_epoch();
  // Times before the epoch clamp to 0 instead of wrapping in the unsigned result.
  if (desde.count() < 0) return 0;
  // whole seconds × 1,000,000 + nanoseconds ÷ 1,000
  const auto s = duration_cast<seconds>(desde);
  // The sub-second part is truncated to whole microseconds: 1 s + 500000999 ns gives 1,000,000 +
  // 500,000 = 1,500,000.
  const auto ns = duration_cast<nanoseconds>(desde - s);
  return static_cast<std::uint64_t>(s.count()) * 1'000'000u +
         static_cast<std::uint64_t>(ns.count()) / 1'000u;
}

std::uint64_t ahora_usec() { return usec_desde_epoca(std::chrono::system_clock::now()); }

std::optional<std::filesystem::path> socket_path() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg == nullptr || xdg[0] != '/') return std::nullopt;
  struct stat st {};
  if (::stat(xdg, &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  // The folder must be owned by the effective user and have mode exactly 0700. Masking with 07777
  // also counts the setuid, setgid and sticky bits, so /tmp, with mode 1777, fails.
  if (st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0700) return std::nullopt;
  return std::filesystem::path(xdg) / "sarpik.sock";
}

namespace {

// Length of the Unicode white-space character that starts `t`, or 0.
std::size_t blanco_al_inicio(std::string_view t) {
  if (t.empty()) return 0;
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(t[i]); };
  if ((b(0) >= 0x09 && b(0) <= 0x0D) || b(0) == 0x20) return 1;
  if (t.size() >= 2 && b(0) == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
  if (t.size() < 3) return 0;
  // The three-byte value is built before its byte pattern is checked; for example, E3 80 80 gives
  // 0x3000.
  const unsigned c = (b(0) & 0x0Fu) << 12 | (b(1) & 0x3Fu) << 6 | (b(2) & 0x3Fu);
  if ((b(0) & 0xF0) != 0xE0 || (b(1) & 0xC0) != 0x80 || (b(2) & 0xC0) != 0x80) return 0;
  const bool es = c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
                  c == 0x202F || c == 0x205F || c == 0x3000;
  return es ? 3 : 0;
}

// Length of the Unicode white-space character that ends `t`, or 0.
std::size_t blanco_al_final(std::string_view t) {
  for (std::size_t n = 1; n <= 3 && n <= t.size(); ++n) {
    // Tries suffixes of 1, 2 and 3 bytes, and a suffix counts only when it is one whole
    // white-space character exactly n bytes long.
    if (blanco_al_inicio(t.substr(t.size() - n)) == n) return n;
  }
  return 0;
}

}  // namespace

std::optional<IdEvento> causa_desde_texto(const char* valor) {
  if (valor == nullptr) return std::nullopt;
  std::string_view t(valor);
  while (std::size_t n = blanco_al_inicio(t)) t.remove_prefix(n);
  while (std::size_t n = blanco_al_final(t)) t.remove_suffix(n);
  return de_hex(t);
}

std::optional<IdEvento> causa_heredada() {
  // Function-local static: the variable is read on the first call only, and later changes to it
  // are never seen.
  static const std::optional<IdEvento> cache = causa_desde_texto(std::getenv("SARPIK_CAUSE"));
  return cache;
}

std::string a_hex(const IdEvento& id) { return base::hex(id); }

std::optional<IdEvento> de_hex(std::string_view texto) { return base::hash_from_hex(texto); }

}  // namespace sarpik_emit
