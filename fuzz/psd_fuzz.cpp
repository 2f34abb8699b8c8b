// Parses arbitrary bytes as a PSD and imports them, with a small pixel budget
// so that a huge declared canvas is an error rather than an out-of-memory.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "foreign_psd/importar.h"
#include "foreign_psd/lector.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const foreign_psd::Limites limites{.lado_maximo = 30000, .bytes_maximos = std::uint64_t{16} << 20};
  auto archivo = foreign_psd::ArchivoPsd::leer(bytes, limites);
  if (!archivo) return 0;
  // The row-wise decoder, on a copy that counts its own reservations, gives the same bytes or the
  // same error as the plain one; after an error the two counts may differ, so comparing stops there.
  const foreign_psd::ArchivoPsd copia = *archivo;
  bool comparar = true;
  for (std::size_t i = 0; i < archivo->capas.size(); ++i) {
    auto pixeles = archivo->pixeles_capa(i);
    if (pixeles && pixeles->size() != std::size_t{archivo->ancho} * archivo->alto * 4) std::abort();
    if (!comparar) continue;
    auto filas = copia.decodificar_capa(i);
    if (pixeles.has_value() != filas.has_value()) std::abort();
    if (pixeles ? *pixeles != *filas : pixeles.error() != filas.error()) std::abort();
    comparar = pixeles.has_value();
  }
  auto doc = foreign_psd::importar_psd(bytes, limites);
  if (doc) {
    for (const auto& capa : doc->lienzo.capas)
      if (!doc->buffers.contains(capa.contenido)) std::abort();
    (void)foreign_psd::texto_estado(doc->informe);
  }
  auto imagen = foreign_psd::composite_rgba(bytes, limites);
  if (imagen && imagen->bytes.size() != std::size_t{imagen->ancho} * imagen->alto * 4) std::abort();
  return 0;
}
