// Decodes arbitrary bytes as a document. Whatever decodes must encode to bytes
// that decode again to the same encoding.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "format/cable.h"
#include "varnel_core/binario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  format::cable::Lector lector(std::span<const std::uint8_t>(data, size));
  auto lienzo = varnel_core::binario::leer_lienzo(lector);
  if (!lienzo) return 0;
  const auto bytes = varnel_core::binario::codificar(*lienzo);
  format::cable::Lector otra_vez(bytes);
  auto releido = varnel_core::binario::leer_lienzo(otra_vez);
  if (!releido || otra_vez.restantes() != 0 || varnel_core::binario::codificar(*releido) != bytes) std::abort();
  return 0;
}
