/*
 * Decodes image files held in memory into 8-bit RGBA, choosing the format from leading bytes and
 * falling back to the file extension. Each format reader parses the header first and passes the
 * dimensions to exceso, so empty or oversized images are refused before any pixel buffer is
 * allocated. Pixels then come from libpng, TurboJPEG, libwebp, stb_image, the QOI reader, libtiff
 * or a local ICO/bitmap reader. Failures become ErrorRaster values whose texto() builds the
 * message. TIFF input goes through in-memory callbacks, and premultiplied TIFF alpha is divided
 * back out.
 */
#include "varnel_render/decodificar.h"

#include <png.h>
#include <tiffio.h>
#include <turbojpeg.h>
#include <webp/decode.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#define STBI_NO_STDIO
#include <stb/stb_image.h>

extern "C" {
#define QOI_NO_STDIO
#define QOI_IMPLEMENTATION
#include <qoi.h>
}

namespace varnel_render {

// Corrupto falls through to the shared return after the switch, as does any value outside the
// three cases.
std::string ErrorRaster::texto() const {
  switch (tipo) {
    case Tipo::FormatoDesconocido:
      return "formato de imagen desconocido";
    case Tipo::Demasiado:
      return "imagen demasiado grande (" + detalle + ")";
    case Tipo::Corrupto:
      break;
  }
  return "imagen corrupta: " + detalle;
}

namespace {

using Resultado = std::expected<ImagenRgba8, ErrorRaster>;

std::unexpected<ErrorRaster> corrupta(std::string detalle) {
  return std::unexpected(ErrorRaster{ErrorRaster::Tipo::Corrupto, std::move(detalle)});
}

// The cap, checked before any pixel buffer exists.
std::optional<ErrorRaster> exceso(std::uint64_t ancho, std::uint64_t alto, const LimitesRaster& limites) {
  // Zero sides count as corruption, not excess. Each side and the area are checked against the
  // same limit: with a limit of 100000000, 20000×10000 (area 200000000) fails as Demasiado with
  // detail "20000×10000".
  if (ancho == 0 || alto == 0) return ErrorRaster{ErrorRaster::Tipo::Corrupto, "tamaño cero"};
  if (ancho > limites.pixeles_maximos || alto > limites.pixeles_maximos ||
      ancho * alto > limites.pixeles_maximos) {
    return ErrorRaster{ErrorRaster::Tipo::Demasiado, std::to_string(ancho) + "×" + std::to_string(alto)};
  }
  return std::nullopt;
}

// Little-endian reads serve the ICO and bitmap fields; be32 is big-endian, for the QOI header.
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

Resultado png(std::span<const std::uint8_t> bytes, const LimitesRaster& limites) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  // Only the header is read here. The image stays open, so the early return below must free it.
  if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) return corrupta(img.message);
  if (auto e = exceso(img.width, img.height, limites)) {
    png_image_free(&img);
    return std::unexpected(*e);
  }
  // Asks libpng to convert any colour type to 8-bit RGBA.
  img.format = PNG_FORMAT_RGBA;
  ImagenRgba8 out{img.width, img.height, {}};
  out.bytes.resize(std::size_t{img.width} * img.height * 4);
  // A row stride of 0 means rows packed at width × 4 bytes, matching the buffer just sized.
  if (!png_image_finish_read(&img, nullptr, out.bytes.data(), 0, nullptr)) {
    std::string m = img.message;
    png_image_free(&img);
    return corrupta(m);
  }
  return out;
}

Resultado jpeg(std::span<const std::uint8_t> bytes, const LimitesRaster& limites) {
  // The header and decode calls take the length as unsigned long.
  if (bytes.size() > ULONG_MAX) return corrupta("jpeg demasiado largo");
  // The handle is destroyed on every return path.
  std::unique_ptr<void, int (*)(tjhandle)> tj(tjInitDecompress(), tjDestroy);
  if (!tj) return corrupta("turbojpeg no disponible");
  int w = 0, h = 0, sub = 0, espacio = 0;
  if (tjDecompressHeader3(tj.get(), bytes.data(), bytes.size(), &w, &h, &sub, &espacio) != 0) {
    return corrupta(tjGetErrorStr2(tj.get()));
  }
  if (w <= 0 || h <= 0) return corrupta("jpeg sin tamaño");
  if (auto e = exceso(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h), limites)) {
    return std::unexpected(*e);
  }
  ImagenRgba8 out{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), {}};
  out.bytes.resize(std::size_t(w) * std::size_t(h) * 4);
  // CMYK and YCCK files decode to four ink channels and are turned into RGB below; everything else
  // converts straight to RGBA.
  const bool cmyk = espacio == TJCS_CMYK || espacio == TJCS_YCCK;
  // A truncated file is refused rather than shown with grey rows.
  if (tjDecompress2(tj.get(), bytes.data(), bytes.size(), out.bytes.data(), w, 0, h, cmyk ? TJPF_CMYK : TJPF_RGBA,
                    TJFLAG_ACCURATEDCT) != 0) {
    return corrupta(tjGetErrorStr2(tj.get()));
  }
  if (cmyk) {
    // Adobe CMYK JPEGs store inverted inks: the stored value is already 255 − ink.
    for (std::size_t i = 0; i < out.bytes.size(); i += 4) {
      // Each colour is stored ink times stored K over 255, rounded. Stored C 200 with stored K 128
      // gives (200 × 128 + 127) / 255 = 100.
      const unsigned k = out.bytes[i + 3];
      for (int c = 0; c < 3; ++c) out.bytes[i + c] = static_cast<std::uint8_t>((out.bytes[i + c] * k + 127) / 255);
      out.bytes[i + 3] = 255;
    }
  }
  return out;
}

Resultado webp(std::span<const std::uint8_t> bytes, const LimitesRaster& limites) {
  int w = 0, h = 0;
  // Only the header is parsed here, and the dimensions come back as ints.
  if (!WebPGetInfo(bytes.data(), bytes.size(), &w, &h)) return corrupta("webp inválido");
  if (auto e = exceso(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h), limites)) {
    return std::unexpected(*e);
  }
  ImagenRgba8 out{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), {}};
  out.bytes.resize(std::size_t(w) * std::size_t(h) * 4);
  if (!WebPDecodeRGBAInto(bytes.data(), bytes.size(), out.bytes.data(), out.bytes.size(), w * 4)) {
    return corrupta("webp inválido");
  }
  return out;
}

// BMP, GIF (first frame) and TGA.
Resultado stb(std::span<const std::uint8_t> bytes, const LimitesRaster& limites) {
  // stb takes the length as an int.
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return corrupta("archivo demasiado largo");
  const auto* datos = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int largo = static_cast<int>(bytes.size());
  int w = 0, h = 0, canales = 0;
  // stbi_info reads only the header, so the size cap applies before the full load.
  if (!stbi_info_from_memory(datos, largo, &w, &h, &canales)) return corrupta(stbi_failure_reason());
  if (auto e = exceso(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h), limites)) {
    return std::unexpected(*e);
  }
  // Requesting 4 components returns RGBA whatever the file's channel count, which is why the copy
  // uses 4 bytes per pixel.
  stbi_uc* px = stbi_load_from_memory(datos, largo, &w, &h, &canales, 4);
  if (!px) return corrupta(stbi_failure_reason());
  ImagenRgba8 out{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), {}};
  out.bytes.assign(px, px + std::size_t(w) * std::size_t(h) * 4);
  stbi_image_free(px);
  return out;
}

Resultado qoi(std::span<const std::uint8_t> bytes, const LimitesRaster& limites) {
  // The header is 14 bytes, with big-endian width and height at offsets 4 and 8. They are read
  // here so the cap applies before qoi_decode allocates.
  if (bytes.size() < 14 || std::memcmp(bytes.data(), "qoif", 4) != 0) return corrupta("qoi sin cabecera");
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return corrupta("archivo demasiado largo");
  if (auto e = exceso(be32(bytes.data() + 4), be32(bytes.data() + 8), limites)) return std::unexpected(*e);
  qoi_desc desc;
  void* px = qoi_decode(bytes.data(), static_cast<int>(bytes.size()), &desc, 4);
  if (!px) return corrupta("qoi inválido");
  ImagenRgba8 out{desc.width, desc.height, {}};
  const auto* p = static_cast<const std::uint8_t*>(px);
  out.bytes.assign(p, p + std::size_t{desc.width} * desc.height * 4);
  std::free(px);
  return out;
}

// The image of an icon entry stored as a headerless BMP: colours, then a 1-bit transparency mask.
Resultado dib_de_icono(std::span<const std::uint8_t> d, const LimitesRaster& limites) {
  // The 40-byte info header holds its size at 0, width at 4, height at 8, bit depth at 14,
  // compression at 16 and palette count at 32.
  if (d.size() < 40) return corrupta("ico: cabecera de mapa de bits corta");
  const std::uint32_t tam_cabecera = le32(d.data());
  const auto ancho_s = static_cast<std::int32_t>(le32(d.data() + 4));
  const auto alto_s = static_cast<std::int32_t>(le32(d.data() + 8));
  const std::uint16_t bpp = le16(d.data() + 14);
  const std::uint32_t compresion = le32(d.data() + 16);
  const std::uint32_t usados = le32(d.data() + 32);
  if (tam_cabecera < 40 || tam_cabecera > d.size()) return corrupta("ico: cabecera de mapa de bits inválida");
  if (ancho_s <= 0 || alto_s == 0 || alto_s == INT32_MIN) return corrupta("ico: tamaño inválido");
  // Only uncompressed data, or bitfields at 32 bits, is accepted.
  if (compresion != 0 && !(compresion == 3 && bpp == 32)) return corrupta("ico: compresión no soportada");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return corrupta("ico: profundidad no soportada");
  // A positive stored height means rows are stored bottom-up.
  const bool abajo_arriba = alto_s > 0;
  const std::uint32_t w = static_cast<std::uint32_t>(ancho_s);
  // The stored height covers colour rows and mask rows together, so it is halved: a 32×32 icon
  // stores 64.
  const std::uint32_t h = static_cast<std::uint32_t>(abajo_arriba ? alto_s : -static_cast<std::int64_t>(alto_s)) / 2;
  if (auto e = exceso(w, h, limites)) return std::unexpected(*e);
  std::size_t pos = tam_cabecera;
  std::vector<std::array<std::uint8_t, 4>> paleta;
  if (bpp <= 8) {
    // A palette count of zero means the full 2^bpp entries, so 4 bits gives 16; more than 256 is
    // refused.
    const std::size_t n = usados ? usados : (std::size_t{1} << bpp);
    if (n > 256 || pos + n * 4 > d.size()) return corrupta("ico: paleta truncada");
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t* c = d.data() + pos + i * 4;
      // Entries are stored as blue, green, red and reserved, and they become opaque RGBA.
      paleta.push_back({c[2], c[1], c[0], 255});
    }
    pos += n * 4;
  }
  // Rows are padded to 4-byte multiples. Width 10 at 24 bits gives (240 + 31) / 32 × 4 = 32 bytes,
  // and its 1-bit mask rows take (10 + 31) / 32 × 4 = 4 bytes.
  const std::size_t paso = (std::size_t{w} * bpp + 31) / 32 * 4;
  const std::size_t paso_mascara = (std::size_t{w} + 31) / 32 * 4;
  if (pos + paso * h > d.size()) return corrupta("ico: píxeles truncados");
  const std::uint8_t* colores = d.data() + pos;
  // The mask may be absent when the entry ends after the colour rows; pixels then keep the alpha
  // from the colour data.
  const bool hay_mascara = pos + paso * h + paso_mascara * h <= d.size();
  const std::uint8_t* mascara = colores + paso * h;
  ImagenRgba8 out{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
  bool alfa_usado = false;
  for (std::uint32_t y = 0; y < h; ++y) {
    // For bottom-up data, output row y reads source row h − 1 − y.
    const std::uint32_t fila = abajo_arriba ? h - 1 - y : y;
    const std::uint8_t* s = colores + paso * fila;
    std::uint8_t* o = out.bytes.data() + std::size_t{y} * w * 4;
    for (std::uint32_t x = 0; x < w; ++x, o += 4) {
      if (bpp == 32) {
        o[0] = s[x * 4 + 2], o[1] = s[x * 4 + 1], o[2] = s[x * 4], o[3] = s[x * 4 + 3];
        // Any nonzero alpha counts as used. A 32-bit icon whose alpha is all zero falls back to
        // the mask.
        alfa_usado |= o[3] != 0;
      } else if (bpp == 24) {
        o[0] = s[x * 3 + 2], o[1] = s[x * 3 + 1], o[2] = s[x * 3], o[3] = 255;
      } else {
        const std::size_t bit = std::size_t{x} * bpp;
        // Indices are packed from the high bit. At 4 bits, x = 3 is bit 12, so it is byte 1
        // shifted by 8 − 4 − 4 = 0, giving the low nibble.
        const unsigned v = (s[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        if (v >= paleta.size()) return corrupta("ico: índice fuera de la paleta");
        std::memcpy(o, paleta[v].data(), 4);
      }
    }
  }
  // Colour icons without alpha take their transparency from the mask.
  if (hay_mascara && !(bpp == 32 && alfa_usado)) {
    for (std::uint32_t y = 0; y < h; ++y) {
      const std::uint8_t* m = mascara + paso_mascara * (abajo_arriba ? h - 1 - y : y);
      for (std::uint32_t x = 0; x < w; ++x) {
        // A set mask bit means transparent, and bits are read from the high end of each byte.
        const bool transparente = (m[x / 8] >> (7 - x % 8)) & 1;
        out.bytes[(std::size_t{y} * w + x) * 4 + 3] = transparente ? 0 : 255;
      }
    }
  }
  return out;
}

// The largest image of the icon (the deepest among equals).
Resultado ico(std::span<const std::uint8_t> bytes, const LimitesRaster& limites) {
  // The 6-byte header holds reserved 0, type 1 and the entry count; 16-byte directory entries
  // follow.
  if (bytes.size() < 6 || le16(bytes.data()) != 0 || le16(bytes.data() + 2) != 1) return corrupta("ico sin cabecera");
  const std::size_t n = le16(bytes.data() + 4);
  if (n == 0 || 6 + n * 16 > bytes.size()) return corrupta("ico: directorio truncado");
  std::size_t elegido = 0;
  std::uint64_t mejor_area = 0;
  std::uint16_t mejor_bpp = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* e = bytes.data() + 6 + i * 16;
    // A stored width or height of 0 means 256.
    const std::uint64_t area = std::uint64_t{e[0] ? e[0] : 256u} * (e[1] ? e[1] : 256u);
    const std::uint16_t bpp = le16(e + 6);
    // The first entry starts as the pick. A later entry replaces it only with a larger area, or
    // with the same area and more bits per pixel.
    if (i == 0 || area > mejor_area || (area == mejor_area && bpp > mejor_bpp)) {
      elegido = i, mejor_area = area, mejor_bpp = bpp;
    }
  }
  const std::uint8_t* e = bytes.data() + 6 + elegido * 16;
  const std::uint64_t largo = le32(e + 8), inicio = le32(e + 12);
  // The bound is written as a subtraction, so start plus length cannot overflow.
  if (inicio > bytes.size() || largo > bytes.size() - inicio) return corrupta("ico: imagen fuera del archivo");
  const auto d = bytes.subspan(inicio, largo);
  static constexpr std::uint8_t kFirmaPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // An entry may hold a whole PNG file, which the PNG reader decodes under the same limits;
  // anything else is read as a headerless bitmap.
  if (d.size() >= 8 && std::memcmp(d.data(), kFirmaPng, 8) == 0) return png(d, limites);
  return dib_de_icono(d, limites);
}

// A read cursor over the input for libtiff's client callbacks. pos may move past the end, where
// reads return 0.
struct MemoriaTiff {
  std::span<const std::uint8_t> bytes;
  toff_t pos = 0;
};

tmsize_t tiff_leer(thandle_t h, void* buf, tmsize_t n) {
  auto* m = static_cast<MemoriaTiff*>(h);
  if (n < 0 || m->pos >= m->bytes.size()) return 0;
  // Copies at most what remains after pos and advances the cursor by that amount.
  const auto k = std::min<std::uint64_t>(static_cast<std::uint64_t>(n), m->bytes.size() - m->pos);
  std::memcpy(buf, m->bytes.data() + m->pos, k);
  m->pos += k;
  return static_cast<tmsize_t>(k);
}
// The file is opened read-only, so writes report 0 bytes.
tmsize_t tiff_escribir(thandle_t, void*, tmsize_t) { return 0; }
toff_t tiff_buscar(thandle_t h, toff_t off, int desde) {
  auto* m = static_cast<MemoriaTiff*>(h);
  // Offsets arrive unsigned; a backward relative seek is a wrapped negative number.
  const std::int64_t base = desde == SEEK_CUR   ? static_cast<std::int64_t>(m->pos)
                            : desde == SEEK_END ? static_cast<std::int64_t>(m->bytes.size())
                                                : 0;
  const std::int64_t destino = base + static_cast<std::int64_t>(off);
  // Negative targets return (toff_t)-1, while positions past the end are accepted.
  if (destino < 0) return static_cast<toff_t>(-1);
  m->pos = static_cast<toff_t>(destino);
  return m->pos;
}
int tiff_cerrar(thandle_t) { return 0; }
toff_t tiff_tamano(thandle_t h) { return static_cast<MemoriaTiff*>(h)->bytes.size(); }
// Exposes the bytes to libtiff as a mapped file; returning 1 reports the mapping as available.
int tiff_mapear(thandle_t h, void** base, toff_t* tam) {
  auto* m = static_cast<MemoriaTiff*>(h);
  *base = const_cast<std::uint8_t*>(m->bytes.data());
  *tam = m->bytes.size();
  return 1;
}
void tiff_desmapear(thandle_t, void*, toff_t) {}

// Turns premultiplied pixels back into unassociated ones. Each colour becomes c × 255 / a, rounded
// and capped at 255, so 64 at alpha 128 becomes 128. Alpha 0 and 255 are skipped.
void despremultiplicar(std::vector<std::uint8_t>& px) {
  for (std::size_t i = 0; i < px.size(); i += 4) {
    const unsigned a = px[i + 3];
    if (a == 0 || a == 255) continue;
    for (int c = 0; c < 3; ++c) px[i + c] = static_cast<std::uint8_t>(std::min(255u, (px[i + c] * 255u + a / 2) / a));
  }
}

// 8-bit strips of grey, grey with alpha, palette, RGB or RGBA, read row by row
// so unassociated alpha stays exact; anything else goes through libtiff's RGBA reader.
bool tiff_por_filas(TIFF* tif, ImagenRgba8& out) {
  std::uint16_t bits = 0, muestras = 0, planar = 0, fotometria = 0, compresion = 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &muestras);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compresion);
  // Without a photometric tag, the row path declines.
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &fotometria)) return false;
  std::uint16_t orientacion = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientacion);
  // Tiled, non-8-bit, planar, reoriented or JPEG-compressed images fall back to libtiff's RGBA
  // reader.
  if (TIFFIsTiled(tif) || bits != 8 || planar != PLANARCONFIG_CONTIG || orientacion != ORIENTATION_TOPLEFT ||
      compresion == COMPRESSION_JPEG || compresion == COMPRESSION_OJPEG) {
    return false;
  }
  const bool gris = fotometria == PHOTOMETRIC_MINISBLACK || fotometria == PHOTOMETRIC_MINISWHITE;
  const bool rgb = fotometria == PHOTOMETRIC_RGB;
  const bool paleta = fotometria == PHOTOMETRIC_PALETTE;
  if (!((gris && (muestras == 1 || muestras == 2)) || (rgb && (muestras == 3 || muestras == 4)) ||
        (paleta && muestras == 1))) {
    return false;
  }
  // Only the first extra sample decides whether alpha is associated.
  bool asociada = false;
  std::uint16_t n_extra = 0;
  std::uint16_t* extra = nullptr;
  if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &n_extra, &extra) && n_extra > 0) {
    asociada = extra[0] == EXTRASAMPLE_ASSOCALPHA;
  }
  std::uint16_t *rojo = nullptr, *verde = nullptr, *azul = nullptr;
  if (paleta && !TIFFGetField(tif, TIFFTAG_COLORMAP, &rojo, &verde, &azul)) return false;
  const tmsize_t largo_fila = TIFFScanlineSize(tif);
  // Each scanline must hold at least width × samples bytes for the per-pixel reads below.
  if (largo_fila < static_cast<tmsize_t>(std::size_t{out.ancho} * muestras)) return false;
  std::vector<std::uint8_t> fila(static_cast<std::size_t>(largo_fila));
  for (std::uint32_t y = 0; y < out.alto; ++y) {
    // Declining after some rows is harmless, because the fallback in tiff() rewrites every byte of
    // out.
    if (TIFFReadScanline(tif, fila.data(), y, 0) < 0) return false;
    std::uint8_t* o = out.bytes.data() + std::size_t{y} * out.ancho * 4;
    for (std::uint32_t x = 0; x < out.ancho; ++x, o += 4) {
      const std::uint8_t* s = fila.data() + std::size_t{x} * muestras;
      if (gris) {
        // MINISWHITE stores 0 as white, so values are inverted.
        const std::uint8_t v = fotometria == PHOTOMETRIC_MINISWHITE ? 255 - s[0] : s[0];
        o[0] = o[1] = o[2] = v;
        o[3] = muestras == 2 ? s[1] : 255;
      } else if (rgb) {
        o[0] = s[0], o[1] = s[1], o[2] = s[2];
        o[3] = muestras == 4 ? s[3] : 255;
      } else {
        // Colormap entries have 16 bits per channel, and only the high byte is kept.
        o[0] = static_cast<std::uint8_t>(rojo[s[0]] >> 8);
        o[1] = static_cast<std::uint8_t>(verde[s[0]] >> 8);
        o[2] = static_cast<std::uint8_t>(azul[s[0]] >> 8);
        o[3] = 255;
      }
    }
  }
  if (asociada) despremultiplicar(out.bytes);
  return true;
}

Resultado tiff(std::span<const std::uint8_t> bytes, const LimitesRaster& limites) {
  // libtiff's handlers are global, so they are cleared once across all threads and decode errors
  // stay silent.
  static std::once_flag silencio;
  std::call_once(silencio, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
  MemoriaTiff mem{bytes, 0};
  // TIFFClose runs on every return once the open succeeds.
  std::unique_ptr<TIFF, void (*)(TIFF*)> tif(
      TIFFClientOpen("imagen", "r", &mem, tiff_leer, tiff_escribir, tiff_buscar, tiff_cerrar, tiff_tamano,
                     tiff_mapear, tiff_desmapear),
      TIFFClose);
  if (!tif) return corrupta("tiff inválido");
  std::uint32_t w = 0, h = 0;
  if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h)) {
    return corrupta("tiff sin tamaño");
  }
  if (auto e = exceso(w, h, limites)) return std::unexpected(*e);
  ImagenRgba8 out{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
  // The row reader goes first, and libtiff's RGBA reader runs only if it declines.
  if (tiff_por_filas(tif.get(), out)) return out;
  char mensaje[1024] = {};
  if (!TIFFRGBAImageOK(tif.get(), mensaje)) return corrupta(mensaje);
  TIFFRGBAImage img;
  if (!TIFFRGBAImageBegin(&img, tif.get(), 0, mensaje)) return corrupta(mensaje);
  // Requests rows top-down, matching the layout of out.
  img.req_orientation = ORIENTATION_TOPLEFT;
  std::vector<std::uint32_t> raster(std::size_t{w} * h);
  const int ok = TIFFRGBAImageGet(&img, raster.data(), w, h);
  // Read before TIFFRGBAImageEnd releases the reader.
  const bool premultiplicada = img.alpha != 0;
  TIFFRGBAImageEnd(&img);
  if (!ok) return corrupta("tiff: píxeles ilegibles");
  // libtiff's channel macros unpack each raster word into four bytes.
  for (std::size_t i = 0; i < raster.size(); ++i) {
    const std::uint32_t p = raster[i];
    out.bytes[i * 4] = static_cast<std::uint8_t>(TIFFGetR(p));
    out.bytes[i * 4 + 1] = static_cast<std::uint8_t>(TIFFGetG(p));
    out.bytes[i * 4 + 2] = static_cast<std::uint8_t>(TIFFGetB(p));
    out.bytes[i * 4 + 3] = static_cast<std::uint8_t>(TIFFGetA(p));
  }
  // libtiff's RGBA reader hands alpha images back premultiplied.
  if (premultiplicada) despremultiplicar(out.bytes);
  return out;
}

}  // namespace

// Signatures are checked in this order. TGA has none, so it is found only by extension; the ICO
// test matches reserved 0 followed by type 1.
std::optional<FormatoRaster> detectar_formato(std::span<const std::uint8_t> b) {
  auto empieza = [&](std::initializer_list<std::uint8_t> firma, std::size_t desde = 0) {
    return b.size() >= desde + firma.size() && std::equal(firma.begin(), firma.end(), b.begin() + desde);
  };
  if (empieza({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return FormatoRaster::Png;
  if (empieza({0xFF, 0xD8, 0xFF})) return FormatoRaster::Jpeg;
  if (empieza({'R', 'I', 'F', 'F'}) && empieza({'W', 'E', 'B', 'P'}, 8)) return FormatoRaster::Webp;
  if (empieza({'G', 'I', 'F', '8', '7', 'a'}) || empieza({'G', 'I', 'F', '8', '9', 'a'})) return FormatoRaster::Gif;
  if (empieza({'q', 'o', 'i', 'f'})) return FormatoRaster::Qoi;
  if (empieza({'I', 'I', 0x2A, 0x00}) || empieza({'M', 'M', 0x00, 0x2A})) return FormatoRaster::Tiff;
  if (empieza({0x00, 0x00, 0x01, 0x00})) return FormatoRaster::Ico;
  if (empieza({'B', 'M'})) return FormatoRaster::Bmp;
  return std::nullopt;
}

// Lowercases ASCII letters only and expects no leading dot, so "JPG" gives Jpeg but ".png" gives
// nothing.
std::optional<FormatoRaster> formato_por_extension(std::string_view ext) {
  std::string e(ext);
  for (char& c : e) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (e == "png") return FormatoRaster::Png;
  if (e == "jpg" || e == "jpeg" || e == "jpe" || e == "jfif") return FormatoRaster::Jpeg;
  if (e == "webp") return FormatoRaster::Webp;
  if (e == "bmp") return FormatoRaster::Bmp;
  if (e == "gif") return FormatoRaster::Gif;
  if (e == "ico") return FormatoRaster::Ico;
  if (e == "qoi") return FormatoRaster::Qoi;
  if (e == "tga") return FormatoRaster::Tga;
  if (e == "tif" || e == "tiff") return FormatoRaster::Tiff;
  return std::nullopt;
}

std::expected<ImagenRgba8, ErrorRaster> decodificar_como(FormatoRaster formato, std::span<const std::uint8_t> bytes,
                                                         const LimitesRaster& limites) {
  switch (formato) {
    case FormatoRaster::Png: return png(bytes, limites);
    case FormatoRaster::Jpeg: return jpeg(bytes, limites);
    case FormatoRaster::Webp: return webp(bytes, limites);
    // BMP, GIF and TGA all go through stb_image.
    case FormatoRaster::Bmp:
    case FormatoRaster::Gif:
    case FormatoRaster::Tga: return stb(bytes, limites);
    case FormatoRaster::Ico: return ico(bytes, limites);
    case FormatoRaster::Qoi: return qoi(bytes, limites);
    case FormatoRaster::Tiff: return tiff(bytes, limites);
  }
  // Reached only for a value outside the listed formats.
  return std::unexpected(ErrorRaster{ErrorRaster::Tipo::FormatoDesconocido, {}});
}

std::expected<ImagenRgba8, ErrorRaster> decodificar_imagen(std::span<const std::uint8_t> bytes,
                                                           std::string_view extension,
                                                           const LimitesRaster& limites) {
  // The content wins, and the extension is consulted only when no signature matches.
  auto formato = detectar_formato(bytes);
  if (!formato) formato = formato_por_extension(extension);
  if (!formato) return std::unexpected(ErrorRaster{ErrorRaster::Tipo::FormatoDesconocido, {}});
  return decodificar_como(*formato, bytes, limites);
}

}  // namespace varnel_render
