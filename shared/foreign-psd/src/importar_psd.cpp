// The import's entry points, with the CPU compositor for flattening groups
// and for composing a layered file that has no composite of its own.
#include "foreign_psd/importar.h"
#include "varnel_render/compositor.h"

namespace foreign_psd {
namespace {

// Wraps a message as an Invalido import error so parse and compose failures reach callers with the
// same error type.
std::unexpected<ImportPsdError> invalido(std::string texto) {
  return std::unexpected(ImportPsdError{ImportPsdError::Tipo::Invalido, std::move(texto)});
}

// Adapts the compositor to the callback importar_archivo takes, keeping only the RGBA bytes or the
// error's text.
std::expected<std::vector<std::uint8_t>, std::string> componer_cpu(const varnel_core::lienzo::Lienzo& lienzo,
                                                                   const VistaBuffers& vista) {
  auto imagen = varnel_render::componer(lienzo, vista);
  if (!imagen) return std::unexpected(imagen.error().texto());
  return std::move(imagen->bytes);
}

}  // namespace

std::expected<DocumentoPsdImportado, ImportPsdError> importar_psd(std::span<const std::uint8_t> bytes,
                                                                  const Limites& limites) {
  auto archivo = ArchivoPsd::leer(bytes, limites);
  if (!archivo) return invalido(archivo.error().texto);
  return importar_archivo(*archivo, componer_cpu);
}

std::expected<varnel_render::ImagenRgba8, ImportPsdError> composite_rgba(std::span<const std::uint8_t> bytes,
                                                                         const Limites& limites) {
  auto archivo = ArchivoPsd::leer(bytes, limites);
  if (!archivo) return invalido(archivo.error().texto);
  auto plana = archivo->imagen_compuesta();
  if (!plana) return invalido(plana.error().texto);
  // imagen_compuesta gives either an empty vector, when no composite is stored, or exactly
  // ancho×alto×4 bytes; a 100×50 canvas expects 20000.
  const std::size_t esperado = std::size_t{archivo->ancho} * archivo->alto * 4;
  if (plana->size() == esperado) return varnel_render::ImagenRgba8{archivo->ancho, archivo->alto, std::move(*plana)};

  // With no stored composite, the layers are imported and composed instead.
  auto doc = importar_archivo(*archivo, componer_cpu);
  if (!doc) return std::unexpected(doc.error());
  // Checks without reserving that five times the RGBA size (100000 bytes for 20000) still fits the
  // file's pixel budget.
  if (auto r = archivo->cabe(esperado * 4 + esperado); !r) return invalido(r.error().texto);
  auto imagen = varnel_render::componer(doc->lienzo, VistaBuffers{&doc->buffers});
  if (!imagen) return invalido("componer composite: " + imagen.error().texto());
  return std::move(*imagen);
}

}  // namespace foreign_psd
