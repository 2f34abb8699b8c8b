/*
 * Builds a layered PSD wholly in memory: the canvas size, the layer count and the 32-bit layer
 * section length are all checked before any pixel is read. Then each document layer, in stack
 * order, gets a full-canvas record plus four raw channel planes, and the compositor's merged image
 * follows as the flat composite. construir_psd calls buscar once per layer and calls componer only
 * after every layer has passed, so a missing or wrongly sized buffer fails before anything is
 * composed. The small writers below append big-endian integers, the byte order of every PSD field.
 */
#include "foreign_psd/export.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "base/numeric.h"

namespace foreign_psd::export_ {
namespace {

using varnel_core::capa::ModoFusion;

void u8(std::vector<std::uint8_t>& out, std::uint8_t v) { out.push_back(v); }
void u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}
void u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}
// Copies the characters only, with no length prefix or terminator; used for signatures, blend keys
// and names.
void texto(std::vector<std::uint8_t>& out, std::string_view s) { out.insert(out.end(), s.begin(), s.end()); }

// Fills only the type and canvas size; callers set the other fields through e.error() before
// returning.
std::unexpected<ExportPsdError> falla(ExportPsdError::Tipo tipo, std::uint32_t ancho = 0, std::uint32_t alto = 0) {
  ExportPsdError e;
  e.tipo = tipo, e.ancho = ancho, e.alto = alto;
  return std::unexpected(std::move(e));
}

}  // namespace

std::string ExportPsdError::texto() const {
  switch (tipo) {
    case Tipo::LienzoDegenerado: return fmt::format("lienzo degenerado: {}×{}", ancho, alto);
    case Tipo::DemasiadoGrande: return fmt::format("PSD soporta hasta 30000×30000; el lienzo es {}×{}", ancho, alto);
    case Tipo::CapaSinBuffer: return fmt::format("falta el buffer de la capa '{}' en el almacén", nombre);
    case Tipo::TamanoCapa:
      return fmt::format("la capa '{}' mide {} bytes, esperaba {} ({}×{} Rgba8)", nombre, actual, esperado, ancho, alto);
    case Tipo::MergedFallido: return fmt::format("no se pudo componer el merged: {}", nombre);
    case Tipo::SinCapas: return "el lienzo no tiene capas";
    case Tipo::DemasiadasCapas: return fmt::format("PSD admite hasta 32767 capas; el lienzo tiene {}", capas);
    case Tipo::SeccionDemasiadoGrande:
      return fmt::format("las capas ocupan {} bytes; una sección de PSD admite hasta 4294967295", bytes);
  }
  // Reached only for a tipo value outside the enumerators.
  return {};
}

// The table is indexed by the mode's enumerator value, so its order must follow ModoFusion's; a
// value past its end falls back to "norm".
std::string_view clave_fusion(ModoFusion modo) {
  static constexpr std::array<std::string_view, varnel_core::capa::kModosFusion> kClaves = {
      "norm", "mul ", "scrn", "over", "lite", "dark", "diff", "lddg", "idiv", "lbrn", "div ", "hLit", "sLit", "vLit",
      "lLit", "pLit", "hMix", "smud", "fsub", "fdiv", "hue ", "sat ", "colr", "lum ", "dkCl", "lgCl", "diss",
  };
  auto i = static_cast<std::size_t>(modo);
  return i < kClaves.size() ? kClaves[i] : kClaves[0];
}

std::uint8_t byte_opacidad(float opacidad) { return base::unit_to_u8(opacidad); }

// The record's rectangle is 0, 0, alto, ancho (top, left, bottom, right), so every layer covers
// the canvas exactly. Each of the four channels declares plano + 2 bytes: its 2-byte compression
// field and one raw byte per pixel.
void escribir_record_capa(std::vector<std::uint8_t>& out, const varnel_core::capa::Capa& capa, std::uint32_t ancho,
                          std::uint32_t alto, std::uint32_t plano) {
  u32(out, 0);
  u32(out, 0);
  u32(out, alto);
  u32(out, ancho);
  u16(out, 4);
  // Ids 0, 1 and 2 are red, green and blue, and −1 is transparency, in the same order that
  // escribir_canales_capa writes the planes.
  for (std::int16_t id : {0, 1, 2, -1}) {
    u16(out, static_cast<std::uint16_t>(id));
    u32(out, plano + 2);
  }
  texto(out, "8BIM");
  texto(out, clave_fusion(capa.modo));
  u8(out, byte_opacidad(capa.opacidad));
  u8(out, 0);
  // Bit 0x02 of the flags byte marks the layer hidden; 0x08 is set in both cases.
  u8(out, capa.visible ? 0x08 : 0x0A);
  u8(out, 0);
  // The name is a Pascal string cut to 255 bytes and padded so that length byte plus name is a
  // multiple of 4. For "Fondo", n = 5 gives (1+5+3)/4·4 = 8: one length byte, five characters and
  // two zeros.
  const std::size_t n = std::min<std::size_t>(capa.nombre.size(), 255);
  const std::size_t campo_nombre = (1 + n + 3) / 4 * 4;
  // The extra-data length covers the empty mask and blending-range blocks (4 bytes each) plus the
  // padded name.
  u32(out, static_cast<std::uint32_t>(8 + campo_nombre));
  u32(out, 0);
  u32(out, 0);
  u8(out, static_cast<std::uint8_t>(n));
  texto(out, std::string_view(capa.nombre).substr(0, n));
  out.insert(out.end(), campo_nombre - 1 - n, 0);
}

// Splits interleaved RGBA into four planes, each opened by compression 0 (raw). An index past the
// end of rgba yields 0 rather than reading out of bounds.
void escribir_canales_capa(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> rgba, std::size_t n_pixeles) {
  for (std::size_t canal = 0; canal < 4; ++canal) {
    u16(out, 0);
    const std::size_t inicio = out.size();
    out.resize(inicio + n_pixeles);
    std::uint8_t* d = out.data() + inicio;
    for (std::size_t i = 0; i < n_pixeles; ++i) {
      std::size_t j = i * 4 + canal;
      d[i] = j < rgba.size() ? rgba[j] : 0;
    }
  }
}

void par_pad(std::vector<std::uint8_t>& out) {
  if (out.size() % 2 == 1) out.push_back(0);
}

std::expected<std::vector<std::uint8_t>, ExportPsdError> construir_psd(const varnel_core::lienzo::Lienzo& lienzo,
                                                                       const BuscarBuffer& buscar,
                                                                       const ComponerMerged& componer) {
  using Tipo = ExportPsdError::Tipo;
  const std::uint32_t ancho = lienzo.ancho, alto = lienzo.alto;
  if (ancho == 0 || alto == 0) return falla(Tipo::LienzoDegenerado, ancho, alto);
  if (ancho > kLadoMaximo || alto > kLadoMaximo)
    return falla(Tipo::DemasiadoGrande, ancho, alto);
  if (lienzo.capas.empty()) return falla(Tipo::SinCapas);
  if (lienzo.capas.size() > kCapasMaximas) {
    auto e = falla(Tipo::DemasiadasCapas);
    e.error().capas = lienzo.capas.size();
    return e;
  }

  // With both sides at most 30000, ancho·alto is at most 9·10⁸, which fits in 32 bits.
  const std::uint32_t plano = ancho * alto;
  const std::size_t esperado = std::size_t{plano} * 4;
  // The section's length field is 32 bits: a larger section cannot be written truthfully.
  std::uint64_t seccion = 4 + 2 + 4;
  // Per layer: the fixed 66-byte record (70 − 4), its padded name, and four channels of 2 + plano
  // bytes. The initial 10 bytes are the layer-info length, the layer count and the global-mask
  // length. After padding this equals the value written below as the section length. A single
  // 30000×30000 layer needs about 3.6·10⁹ bytes and passes; two layers need 7.2·10⁹ and are
  // refused.
  for (const auto& capa : lienzo.capas)
    seccion += 70 - 4 + (1 + std::min<std::size_t>(capa.nombre.size(), 255) + 3) / 4 * 4 + 4 * (2 + std::uint64_t{plano});
  seccion += seccion % 2;
  if (seccion > 0xFFFFFFFFu) {
    auto e = falla(Tipo::SeccionDemasiadoGrande);
    e.error().bytes = seccion;
    return e;
  }
  // Records and channel data are gathered apart because the format puts all records first, then
  // all channel blocks in the same layer order.
  std::vector<std::uint8_t> registros, canales;
  for (const auto& capa : lienzo.capas) {
    auto buffer = buscar(capa.contenido);
    if (!buffer) {
      auto e = falla(Tipo::CapaSinBuffer);
      e.error().nombre = capa.nombre;
      return e;
    }
    if (buffer->size() != esperado) {
      auto e = falla(Tipo::TamanoCapa, ancho, alto);
      e.error().nombre = capa.nombre;
      e.error().actual = buffer->size();
      e.error().esperado = esperado;
      return e;
    }
    escribir_record_capa(registros, capa, ancho, alto, plano);
    escribir_canales_capa(canales, *buffer, plano);
  }
  // Each part is released right after it is copied into info, so at most two copies of the pixel
  // data are alive at once.
  std::vector<std::uint8_t> info;
  info.reserve(2 + registros.size() + canales.size() + 1);
  u16(info, static_cast<std::uint16_t>(lienzo.capas.size()));
  info.insert(info.end(), registros.begin(), registros.end());
  registros = {};
  info.insert(info.end(), canales.begin(), canales.end());
  canales = {};
  par_pad(info);

  // Composed only once every layer has its buffer, so a failing layer never costs a composition.
  auto merged = componer();
  if (!merged) {
    auto e = falla(Tipo::MergedFallido);
    e.error().nombre = merged.error();
    return e;
  }

  std::vector<std::uint8_t> out;
  // Reserves 26 header bytes, 8 for the two empty blocks, 12 for the three section length fields,
  // the layer info, 2 for the composite's compression, and three planes.
  out.reserve(26 + 8 + 12 + info.size() + 2 + std::size_t{plano} * 3);
  texto(out, "8BPS");
  u16(out, 1);
  out.insert(out.end(), 6, 0);
  // The header declares three channels, depth 8 and colour mode 3 (RGB). The two zero lengths
  // after it are the empty colour-mode data and image resources.
  u16(out, 3);
  u32(out, alto);
  u32(out, ancho);
  u16(out, 8);
  u16(out, 3);
  u32(out, 0);
  u32(out, 0);
  // The section length covers the layer-info length field, info itself and the global-mask length
  // field; the check on seccion keeps it within 32 bits.
  u32(out, static_cast<std::uint32_t>(4 + info.size() + 4));
  u32(out, static_cast<std::uint32_t>(info.size()));
  out.insert(out.end(), info.begin(), info.end());
  info = {};
  u32(out, 0);
  u16(out, 0);
  // The composite is stored raw as red, green and blue planes; the merged image's alpha is not
  // written, and a merged buffer that is too short yields zeros.
  for (std::size_t canal = 0; canal < 3; ++canal) {
    const std::size_t inicio = out.size();
    out.resize(inicio + plano);
    for (std::size_t i = 0; i < plano; ++i) {
      std::size_t j = i * 4 + canal;
      out[inicio + i] = j < merged->size() ? (*merged)[j] : 0;
    }
  }
  return out;
}

}  // namespace foreign_psd::export_
