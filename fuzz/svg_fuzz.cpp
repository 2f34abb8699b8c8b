// The SVG importer over arbitrary bytes; what it imports is exported and read again.
// It calls the import through its std::expected-free entry: the fuzzing compiler
// (clang 14 on libstdc++ 12) cannot build std::expected.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foreign_svg/exportar.h"
#include "recorrer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  foreign_svg::SvgImportado r;
  std::string motivo;
  if (foreign_svg::importar_a(bytes, r, motivo)) {
    const std::string texto = foreign_svg::exportar_svg_arbol(r.nodos, r.ancho, r.alto);
    foreign_svg::SvgImportado otra;
    (void)foreign_svg::importar_a(texto, otra, motivo);
  }
  return 0;
}
