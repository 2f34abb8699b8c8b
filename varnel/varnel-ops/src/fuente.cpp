/*
 * Wraps FreeType for one font held in caller memory: abrir creates a private FreeType library plus
 * a face over the bytes, and the resulting Cara owns both handles until it is destroyed. Metrics
 * and advances come back in font units, outlines go through FreeType's decomposer into a Receptor,
 * and rasterizar renders an 8-bit coverage bitmap at a pixel size. The outline callbacks share a
 * Decomposicion so that every contour gets exactly one close. caracteres is a standalone UTF-8
 * decoder used to turn text into code points for glyph lookup.
 */
#include "fuente.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H

#include <cmath>
#include <cstring>

namespace varnel_ops::fuente {
namespace {

// The header stores the handles as void* so FreeType types stay out of it; they are cast back
// here.
FT_Face cara(void* c) { return static_cast<FT_Face>(c); }

// Passed to FreeType as the user pointer; abierto records that a contour has started and still
// needs a close.
struct Decomposicion {
  Receptor* r;
  bool abierto = false;
};

float f(FT_Pos v) { return static_cast<float>(v); }

// FreeType starts every contour with a move, so closing the previous contour here, and the last
// one after decomposition, yields one close per contour.
int mover(const FT_Vector* p, void* u) {
  auto* d = static_cast<Decomposicion*>(u);
  if (d->abierto) d->r->cerrar();
  d->abierto = true;
  d->r->mover(f(p->x), f(p->y));
  return 0;
}
int linea(const FT_Vector* p, void* u) {
  static_cast<Decomposicion*>(u)->r->linea(f(p->x), f(p->y));
  return 0;
}
int conica(const FT_Vector* q, const FT_Vector* p, void* u) {
  static_cast<Decomposicion*>(u)->r->cuadratica(f(q->x), f(q->y), f(p->x), f(p->y));
  return 0;
}
int cubica(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* p, void* u) {
  static_cast<Decomposicion*>(u)->r->cubica(f(c1->x), f(c1->y), f(c2->x), f(c2->y), f(p->x), f(p->y));
  return 0;
}

}  // namespace

std::optional<Cara> Cara::abrir(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::nullopt;
  FT_Library lib = nullptr;
  // Each Cara gets its own FreeType library, so no library state is shared between faces.
  if (FT_Init_FreeType(&lib) != 0) return std::nullopt;
  FT_Face face = nullptr;
  // FreeType reads the face straight from the caller's bytes, so they must outlive the Cara; fonts
  // without scalable outlines are refused because outlines and arbitrary sizes are needed.
  if (FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0 ||
      !FT_IS_SCALABLE(face)) {
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return std::nullopt;
  }
  return Cara(lib, face);
}

// The moved-from object is nulled so its destructor frees nothing; this is what lets abrir return
// the Cara inside an optional.
Cara::Cara(Cara&& o) noexcept : biblioteca_(o.biblioteca_), cara_(o.cara_) {
  o.biblioteca_ = nullptr;
  o.cara_ = nullptr;
}

Cara::~Cara() {
  // The face is released before the library it was created from.
  if (cara_) FT_Done_Face(cara(cara_));
  if (biblioteca_) FT_Done_FreeType(static_cast<FT_Library>(biblioteca_));
}

std::uint32_t Cara::unidades_por_em() const { return cara(cara_)->units_per_EM; }
std::int32_t Cara::ascendente() const { return cara(cara_)->ascender; }
std::int32_t Cara::descendente() const { return cara(cara_)->descender; }
std::int32_t Cara::interlineado() const {
  const FT_Face c = cara(cara_);
  // height covers ascender minus descender (descender is negative) plus the line gap, so the
  // difference is the gap alone: ascender 800, descender −200 and height 1200 give 200.
  return c->height - (c->ascender - c->descender);
}

std::uint32_t Cara::glifo(char32_t c) const { return FT_Get_Char_Index(cara(cara_), c); }

std::optional<float> Cara::avance(std::uint32_t glifo) const {
  FT_Fixed a = 0;
  if (FT_Get_Advance(cara(cara_), glifo, FT_LOAD_NO_SCALE, &a) != 0) return std::nullopt;
  return static_cast<float>(a);
}

bool Cara::contorno(std::uint32_t glifo, Receptor& r) const {
  const FT_Face c = cara(cara_);
  if (FT_Load_Glyph(c, glifo, FT_LOAD_NO_SCALE) != 0) return false;
  if (c->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  // Zero shift and delta keep the coordinates exactly as FreeType stores them, in font units
  // because of FT_LOAD_NO_SCALE.
  const FT_Outline_Funcs funcs{mover, linea, conica, cubica, 0, 0};
  Decomposicion d{&r};
  if (FT_Outline_Decompose(&c->glyph->outline, &funcs, &d) != 0) return false;
  if (d.abierto) r.cerrar();
  // A glyph with no contours, such as a space, never opens one and so reports false.
  return d.abierto;
}

std::optional<Bitmap> Cara::rasterizar(std::uint32_t glifo, float tamano) const {
  const FT_Face c = cara(cara_);
  if (!(tamano > 0) || !std::isfinite(tamano)) return std::nullopt;
  // The size is given in 26.6 fixed point at 72 dpi, where points equal pixels: tamano 12.5
  // becomes 800.
  if (FT_Set_Char_Size(c, 0, static_cast<FT_F26Dot6>(std::lround(tamano * 64.0f)), 72, 72) != 0) return std::nullopt;
  if (FT_Load_Glyph(c, glifo, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return std::nullopt;
  if (FT_Render_Glyph(c->glyph, FT_RENDER_MODE_NORMAL) != 0) return std::nullopt;
  const FT_Bitmap& bm = c->glyph->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return std::nullopt;
  Bitmap b;
  b.xmin = c->glyph->bitmap_left;
  // bitmap_top is the height of the top row above the baseline, so subtracting the row count gives
  // the bottom edge in y-up: top 10 with 12 rows gives ymin −2.
  b.ymin = c->glyph->bitmap_top - static_cast<std::int32_t>(bm.rows);
  b.ancho = bm.width;
  b.alto = bm.rows;
  b.cobertura.resize(static_cast<std::size_t>(bm.width) * bm.rows);
  for (unsigned y = 0; y < bm.rows; ++y) {
    // With a negative pitch FreeType stores the rows bottom first, so visual row y is read from
    // the mirrored row; copying row by row also drops any padding beyond width.
    const unsigned char* fila = bm.pitch >= 0 ? bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch
                                               : bm.buffer + static_cast<std::ptrdiff_t>(bm.rows - 1 - y) * -bm.pitch;
    std::memcpy(b.cobertura.data() + static_cast<std::size_t>(y) * bm.width, fila, bm.width);
  }
  return b;
}

std::vector<char32_t> caracteres(std::span<const char> utf8) {
  std::vector<char32_t> r;
  r.reserve(utf8.size());
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    std::size_t largo = 0;
    char32_t c = 0;
    char32_t minimo = 0;
    if (b < 0x80) {
      r.push_back(b);
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      largo = 2, c = b & 0x1F, minimo = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      largo = 3, c = b & 0x0F, minimo = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      largo = 4, c = b & 0x07, minimo = 0x10000;
    }
    // A sequence cut short by the end of the input is invalid.
    bool valido = largo != 0 && i + largo <= n;
    for (std::size_t k = 1; valido && k < largo; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) valido = false;
      else c = (c << 6) | (s[i + k] & 0x3F);
    }
    // Overlong forms, values past U+10FFFF and surrogates are rejected: C0 80 decodes to 0, which
    // is below minimo 0x80.
    if (valido && (c < minimo || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) valido = false;
    if (valido) {
      r.push_back(c);
      i += largo;
    } else {
      r.push_back(U'\uFFFD');
      // Only one byte is consumed on error, so each bad byte yields its own U+FFFD and decoding
      // resumes at the next byte: E2 82 followed by 'A' gives two U+FFFD and then 'A'.
      ++i;
    }
  }
  return r;
}

}  // namespace varnel_ops::fuente
