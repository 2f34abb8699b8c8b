// Layered PSD export: the whole document as one full-canvas raw layer per
// document layer (name, blend key, opacity, visibility) plus the flattened
// image, built in memory and written in one piece. (`export` is a keyword,
// hence the trailing underscore of the namespace.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/blake3.h"
#include "varnel_core/capa.h"
#include "varnel_core/lienzo.h"

namespace foreign_psd::export_ {

// The largest canvas side a PSD holds.
inline constexpr std::uint32_t kLadoMaximo = 30000;
// The layer count is a signed 16-bit field.
inline constexpr std::size_t kCapasMaximas = 32767;

struct ExportPsdError {
  enum class Tipo : std::uint8_t {
    LienzoDegenerado, DemasiadoGrande, CapaSinBuffer, TamanoCapa, MergedFallido, SinCapas, DemasiadasCapas, SeccionDemasiadoGrande,
  };
  Tipo tipo = Tipo::SinCapas;
  std::uint32_t ancho = 0, alto = 0;
  // The layer's name, or the compositor's text for MergedFallido.
  std::string nombre;
  std::size_t actual = 0, esperado = 0;
  // DemasiadasCapas: how many layers the document has.
  std::size_t capas = 0;
  // SeccionDemasiadoGrande: the bytes the layer section would need.
  std::uint64_t bytes = 0;

  std::string texto() const;
  bool operator==(const ExportPsdError&) const = default;
};

// The four-letter blend key of a mode; three-letter keys keep their trailing blank.
std::string_view clave_fusion(varnel_core::capa::ModoFusion modo);
// round(clamp(opacidad, 0, 1) × 255), halves away from zero; NaN gives 0.
std::uint8_t byte_opacidad(float opacidad);

// Appends one layer record covering the whole canvas; plano = ancho·alto.
void escribir_record_capa(std::vector<std::uint8_t>& out, const varnel_core::capa::Capa& capa, std::uint32_t ancho,
                          std::uint32_t alto, std::uint32_t plano);
// Appends the red, green, blue and alpha channel blocks (raw) of one RGBA8 buffer of n_pixeles pixels.
void escribir_canales_capa(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> rgba, std::size_t n_pixeles);
// Appends one zero byte when the length is odd.
void par_pad(std::vector<std::uint8_t>& out);

// A layer's pixels by content hash, or nothing when the store lacks them.
using BuscarBuffer = std::function<std::optional<std::span<const std::uint8_t>>(const base::Hash32&)>;
// The document composed as canvas-sized RGBA8, or the compositor's error text.
using ComponerMerged = std::function<std::expected<std::vector<std::uint8_t>, std::string>()>;

// The whole file. Every error is found before the bytes are returned.
std::expected<std::vector<std::uint8_t>, ExportPsdError> construir_psd(const varnel_core::lienzo::Lienzo& lienzo,
                                                                       const BuscarBuffer& buscar,
                                                                       const ComponerMerged& componer);

}  // namespace foreign_psd::export_
