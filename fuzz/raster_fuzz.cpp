// Arbitrary bytes through one raster reader (RASTER_FORMATO, a FormatoRaster
// value) and through detection by content: decoding must never crash, hang or
// leak, and an accepted image must hold exactly width × height × 4 bytes.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "varnel_render/decodificar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace varnel_render;
  const std::span<const std::uint8_t> bytes(data, size);
  // A small cap keeps each run fast; the check itself is what is exercised.
  const LimitesRaster limites{std::uint64_t{1} << 22};
  const auto formato = static_cast<FormatoRaster>(RASTER_FORMATO);
  for (const auto& r : {decodificar_como(formato, bytes, limites), decodificar_imagen(bytes, "tga", limites)}) {
    if (r && r->bytes.size() != std::size_t{r->ancho} * r->alto * 4) abort();
  }
  return 0;
}
