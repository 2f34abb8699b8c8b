// A FreeType face over font bytes held by the caller, one per call: nothing is cached.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace varnel_ops::fuente {

// One glyph rendered at a pixel size: bitmap bounds relative to the pen and baseline (y up).
struct Bitmap {
  std::int32_t xmin = 0;
  std::int32_t ymin = 0;
  std::uint32_t ancho = 0;
  std::uint32_t alto = 0;
  std::vector<std::uint8_t> cobertura;  // ancho × alto, row-major from the top row
};

// Receives an outline in font units, y up.
class Receptor {
 public:
  virtual ~Receptor() = default;
  virtual void mover(float x, float y) = 0;
  virtual void linea(float x, float y) = 0;
  virtual void cuadratica(float qx, float qy, float x, float y) = 0;
  virtual void cubica(float c1x, float c1y, float c2x, float c2y, float x, float y) = 0;
  virtual void cerrar() = 0;
};

class Cara {
 public:
  // Absent when the bytes are not a font FreeType can read (face 0).
  static std::optional<Cara> abrir(std::span<const std::uint8_t> bytes);
  Cara(Cara&& o) noexcept;
  Cara& operator=(Cara&&) = delete;
  ~Cara();

  std::uint32_t unidades_por_em() const;
  std::int32_t ascendente() const;
  std::int32_t descendente() const;
  std::int32_t interlineado() const;
  // 0 when the font does not map the character.
  std::uint32_t glifo(char32_t c) const;
  // In font units; absent when the font gives none.
  std::optional<float> avance(std::uint32_t glifo) const;
  // Reports every contour, each ended by a close; false when the glyph has no outline.
  bool contorno(std::uint32_t glifo, Receptor& r) const;
  // Absent when the glyph cannot be rendered at that size.
  std::optional<Bitmap> rasterizar(std::uint32_t glifo, float tamano) const;

 private:
  Cara(void* biblioteca, void* cara) : biblioteca_(biblioteca), cara_(cara) {}
  void* biblioteca_ = nullptr;
  void* cara_ = nullptr;
};

// Unicode scalar values of UTF-8 text; each invalid byte gives U+FFFD.
std::vector<char32_t> caracteres(std::span<const char> utf8);

}  // namespace varnel_ops::fuente
