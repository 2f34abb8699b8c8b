#include "base/memoria.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace base {

void poblar(void* datos, std::size_t largo) {
  static const auto pagina = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  // Only whole pages inside the range: a page it shares with other data is left alone.
  const auto inicio = (reinterpret_cast<std::uintptr_t>(datos) + pagina - 1) & ~(pagina - 1);
  const auto fin = (reinterpret_cast<std::uintptr_t>(datos) + largo) & ~(pagina - 1);
  if (fin > inicio) madvise(reinterpret_cast<void*>(inicio), fin - inicio, MADV_POPULATE_WRITE);
}

}  // namespace base
