// Editor geometry: buffer lines to visual rows (soft wrap, folds) and rows to pixels, the scroll
// position and the viewport that keeps the caret in sight and maps a pointer back to a (line,
// column). Pure computations over values; text width comes from a `MedidorTexto`.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "brisole_widget_text_editor_core/buffer.h"

namespace brisole_widget_text_editor::geometria {

class MedidorTexto {
 public:
  virtual ~MedidorTexto() = default;
  virtual float ancho(std::string_view texto) const = 0;
  virtual float x_de_columna(std::string_view texto, std::uint64_t columna) const = 0;
  virtual std::uint64_t columna_en_x(std::string_view texto, float x) const = 0;
};

// Every char `avance` px wide. The column answers ignore the text, so they may lie past its end.
class Monoespaciada final : public MedidorTexto {
 public:
  explicit Monoespaciada(float avance) : avance(avance) {}
  float ancho(std::string_view texto) const override;
  float x_de_columna(std::string_view texto, std::uint64_t columna) const override;
  // The nearest column boundary: x / avance + 0.5 truncated, 0 for x <= 0, saturating.
  std::uint64_t columna_en_x(std::string_view texto, float x) const override;

  float avance;
};

// Lengths in px. The geometry reads only line_height and char_width.
struct EditorMetrics {
  float font_size = 12.0f;
  float line_height = 16.8f;
  float char_width = 7.2f;
  float gutter_width = 42.0f;
  float gutter_padding = 0.0f;
};

// Soft-wrap map: row starts of every line. Line i has rows inicio_de_linea[i] up to
// inicio_de_linea[i + 1] - 1; the last entry is the total row count. Each line's first row
// starts at column 0.
struct MapaAjuste {
  std::vector<std::uint32_t> inicio_de_linea;
  std::vector<std::uint32_t> inicios_de_fila;
  std::uint64_t columnas = 0;
  std::uint64_t lineas = 0;

  // None when w or n is 0 or no line is longer than w (one row per line then).
  static std::optional<MapaAjuste> construir(std::uint64_t columnas, std::uint64_t lineas,
                                             const std::vector<std::uint64_t>& largos,
                                             const brisole_widget_text_editor_core::buffer::Buffer& buf);
};

struct FilaVisual {
  std::uint64_t linea = 0;
  std::uint64_t desde = 0;
  std::optional<std::uint64_t> hasta;  // where the line's next row starts; absent on its last row
  friend bool operator==(const FilaVisual&, const FilaVisual&) = default;
};

// None when width - 20 <= 0 or char_width <= 0.01; else at least 8 columns.
std::optional<std::uint64_t> ancho_ajuste_cols(float ancho, const EditorMetrics& metricas);
// Start columns of the rows after the first: after the last white space that fits in w chars,
// else a hard cut after w chars. Trailing CR and LF are not counted; w = 0 cuts nothing.
std::vector<std::uint64_t> cortes_de_linea(std::string_view linea, std::uint64_t columnas);
// Byte offset of the column's char; the byte length at or past the end.
std::uint64_t byte_de_columna(std::string_view texto, std::uint64_t columna);
// Chars [desde, hasta) of the line without its trailing CR and LF chars.
std::string texto_de_fila(std::string_view linea, const FilaVisual& fila);

// Visual layout of one buffer state. Invariant: the four per-fold lists have one entry per fold
// and match `pliegues` and `mapa` (rebuilt by `reindexar`).
struct Disposicion {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> pliegues;  // hidden lines, inclusive
  std::vector<std::uint64_t> ocultas_antes;
  std::vector<std::uint64_t> fila_de_inicio;
  std::vector<std::uint64_t> filas_ocultas;
  std::vector<std::uint64_t> fila_visible;
  std::uint64_t lineas = 0;
  std::shared_ptr<const MapaAjuste> mapa;
  float alto_fila = 16.8f;

  // A map built for another line count is dropped.
  Disposicion con_ajuste(std::shared_ptr<const MapaAjuste> mapa) const;
  // Drops empty, header-less and out-of-range pairs, clamps, sorts and merges.
  Disposicion con_pliegues(std::vector<std::pair<std::uint64_t, std::uint64_t>> pliegues) const;
  void reindexar();

  std::uint64_t filas_totales() const;    // T
  std::uint64_t filas_visibles() const;   // V
  std::uint64_t filas() const;            // V1 = max(V, 1)
  float alto_total() const;
  float y_de(std::uint64_t fila) const;
  std::uint64_t fila_en_y(float y) const;
  bool esta_oculta(std::uint64_t linea) const;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> pliegue_que_oculta(std::uint64_t linea) const;
  std::uint64_t fila_de_pos(std::uint64_t linea, std::uint64_t columna) const;
  std::uint64_t fila_de_linea(std::uint64_t linea) const { return fila_de_pos(linea, 0); }
  FilaVisual linea_de_fila(std::uint64_t fila) const;

 private:
  FilaVisual linea_de_fg(std::uint64_t fila) const;
};

struct Desplazamiento {
  std::uint64_t fila = 0;
  float desfase = 0.0f;  // px into `fila`, never negative
  float x = 0.0f;        // horizontal scroll, carried through vertical operations

  friend bool operator==(const Desplazamiento&, const Desplazamiento&) = default;

  static Desplazamiento desde_y(const Disposicion& d, float y, float x);
  float y_documento(const Disposicion& d) const;
  Desplazamiento normalizar(const Disposicion& d) const;
};

// None of the operations changes the viewport: the caller stores the returned scroll.
struct Viewport {
  Desplazamiento desplazamiento;
  std::uint64_t margen = 0;
  float ancho = 0.0f;
  float alto = 0.0f;  // <= 0: not known yet, counts as 200 rows
  EditorMetrics metricas;

  static Viewport por_lineas(std::uint64_t n, const EditorMetrics& metricas);
  std::uint64_t filas_completas(const Disposicion& d) const;
  std::uint64_t filas_a_materializar(const Disposicion& d) const;
  float max_y(const Disposicion& d) const;
  Desplazamiento desplazar_y(const Disposicion& d, float dy) const;
  // (first row, end row exclusive, y shift of the first row)
  std::tuple<std::uint64_t, std::uint64_t, float> rango_visible(const Disposicion& d) const;
  Desplazamiento asegurar_fila_visible(const Disposicion& d, std::uint64_t fila) const;
  // (line, column) under a point of the editor area; the column is not clamped to the line.
  std::pair<std::uint64_t, std::uint64_t> pos_en(const Disposicion& d,
                                                 const brisole_widget_text_editor_core::buffer::Buffer& buf,
                                                 const MedidorTexto& medidor, float x, float y) const;
};

}  // namespace brisole_widget_text_editor::geometria
