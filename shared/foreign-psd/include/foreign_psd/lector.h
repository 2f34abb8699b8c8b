// Our own PSD reader: 8-bit RGB and greyscale files, layers with raw or
// PackBits channels, layer masks, section dividers (groups) and the flat
// composite. Every byte is hostile: lengths and offsets are checked against
// the bytes left, decoded sizes against a cap, and nothing recurses.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace foreign_psd {

// What one file may make the reader do.
struct Limites {
  // Canvas width and height at most this.
  std::uint32_t lado_maximo = 30000;
  // Bytes of decoded pixels (layers, masks, composite) one file may allocate in total.
  std::uint64_t bytes_maximos = std::uint64_t{4} << 30;
};

// A parse or decode error; the text follows "psd inválido: " when shown.
struct ErrorPsd {
  std::string texto;
  bool operator==(const ErrorPsd&) const = default;
};

// A rectangle of a layer or mask in canvas pixels; ends exclusive, may lie
// partly or wholly outside the canvas.
struct Rect {
  std::int32_t top = 0, left = 0, bottom = 0, right = 0;
  std::uint32_t ancho() const { return static_cast<std::uint32_t>(right - left); }
  std::uint32_t alto() const { return static_cast<std::uint32_t>(bottom - top); }
};

// One channel's stored bytes, after its compression field.
struct CanalPsd {
  std::int16_t id = 0;
  std::uint16_t compresion = 0;  // 0 raw, 1 PackBits
  std::span<const std::uint8_t> datos;
  // PackBits row lengths kept apart from the rows (the flat composite's
  // layout); empty when they open datos (a layer channel's layout).
  std::span<const std::uint8_t> conteos;
};

struct MascaraPsd {
  Rect rect;
  std::uint8_t defecto = 0;  // the value outside rect
};

struct CapaPsd {
  std::string nombre;
  bool visible = true;
  std::uint8_t opacidad = 255;
  // 0 pass-through, 1 normal, 2..27 the other modes (see modo_desde_clave).
  std::uint8_t modo = 1;
  // The group that directly contains the layer.
  std::optional<std::uint32_t> grupo;

  Rect rect;
  std::vector<CanalPsd> canales;
  std::optional<MascaraPsd> mascara;
};

// What a layer or group record can hold that the import does not carry.
enum class Descarte : std::uint8_t {
  MascaraVectorial,   // a vector mask ("vmsk", "vsms")
  Recorte,            // clipped to the layer below
  OpacidadRelleno,    // a fill opacity below 255 ("iOpa")
  MascaraGrupo,       // a raster mask on a group
  CapaAjuste,         // an adjustment or fill layer's settings
  Texto,              // editable text ("TySh")
  ObjetoInteligente,  // smart-object data ("SoLd", "PlLd", "SoLE")
};
inline constexpr std::size_t kTiposDescarte = 7;
// Records of the file holding each kind, indexed by Descarte.
using CuentaDescartes = std::array<std::size_t, kTiposDescarte>;

struct GrupoPsd {
  std::uint32_t id = 0;
  std::string nombre;
  std::optional<std::uint32_t> padre;
  std::uint8_t modo = 0;
  std::uint8_t opacidad = 255;
  bool visible = true;
};

// A parsed file. Channel data refers into the bytes it was read from, which
// must outlive it. Not for concurrent use (it counts what it allocates).
struct ArchivoPsd {
  std::uint32_t ancho = 0;
  std::uint32_t alto = 0;
  // Colour channels per pixel: 3 for RGB, 1 for greyscale.
  std::uint8_t canales_color = 3;
  // Bottom of the stack first; section dividers and group records are not layers.
  std::vector<CapaPsd> capas;
  std::map<std::uint32_t, GrupoPsd> grupos;
  // The flat composite's channel planes (the first is red, or grey); none
  // when a layered file ends after its layers.
  std::vector<CanalPsd> compuesta;
  // Which plane of compuesta is the flattened image's transparency, when one
  // is: an extra plane counts only when the file says so (a merged-transparency
  // block, an alpha identifier of 0, or no identifiers at all); any other extra
  // plane is a saved selection or spot channel and is ignored.
  std::optional<std::size_t> transparencia;
  // The records holding what the import cannot carry, by kind.
  CuentaDescartes descartes{};
  Limites limites;

  static std::expected<ArchivoPsd, ErrorPsd> leer(std::span<const std::uint8_t> bytes,
                                                  const Limites& limites = {});

  // The layer as canvas-sized straight RGBA8 (ancho·alto·4 bytes), its mask
  // folded into its alpha: each channel in turn written over a zeroed buffer.
  // The plain reference for decodificar_capa.
  std::expected<std::vector<std::uint8_t>, ErrorPsd> pixeles_capa(std::size_t indice) const;
  // The same bytes, reserved the same way, and the same error for a channel
  // that does not decode: each canvas row is made once from the channels' rows
  // (raw rows read where they lie) and appended, so the buffer is never
  // zero-filled first.
  std::expected<std::vector<std::uint8_t>, ErrorPsd> decodificar_capa(std::size_t indice) const;
  // The rows of decodificar_capa, top to bottom, each ancho·4 bytes handed to
  // `fila` once, reserving nothing (the caller reserves bytes_capa). The rows
  // handed before an error are to be discarded. Touches nothing of the file
  // but what it reads: several layers may be read at once from several threads.
  std::expected<void, ErrorPsd> filas_capa(std::size_t indice,
                                           const std::function<void(std::span<const std::uint8_t>)>& fila) const;
  // What pixeles_capa reserves for the layer: its buffer, and a canvas-sized
  // mask per mask channel.
  std::uint64_t bytes_capa(std::size_t indice) const;
  // The file's flattened image as straight RGBA8, opaque unless the file
  // stores its transparency; empty when the file has none. Writers matte
  // semi-transparent pixels over white when they store them: the matte is
  // removed, c = (c' + a − 255) · 255 / a, truncated
  // and clamped to 0..255 (as other readers do); a pixel of alpha 0 keeps its bytes.
  std::expected<std::vector<std::uint8_t>, ErrorPsd> imagen_compuesta() const;

  // Counts bytes against limites.bytes_maximos; an error once they would pass it.
  std::expected<void, ErrorPsd> reservar(std::uint64_t bytes) const;
  // Whether a passing allocation of that many bytes (a compositor's
  // accumulator) fits beside what is reserved; reserves nothing.
  std::expected<void, ErrorPsd> cabe(std::uint64_t bytes) const;
  // The bytes reserved so far.
  std::uint64_t reservados() const { return reservados_; }

 private:
  mutable std::uint64_t reservados_ = 0;
};

// The mode number of a four-letter blend key, also when stored byte-reversed;
// unknown keys read as normal (1).
std::uint8_t modo_desde_clave(std::span<const std::uint8_t, 4> clave);

}  // namespace foreign_psd
