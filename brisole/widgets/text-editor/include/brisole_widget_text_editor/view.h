// What a code-editor view needs to draw one visual row at a time: highlight runs cut down to a
// wrapped row, the indentation depth that guides follow, a window of visible rows that locates
// positions and splits selections per row, a colour helper and the default palette.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brisole_widget_text_editor/state.h"
#include "brisole_widget_text_editor_core/geometria.h"
#include "brisole_widget_text_editor_highlight/highlight.h"

namespace brisole_widget_text_editor::view {

using geometria::Disposicion;
using geometria::FilaVisual;

// Red, green, blue, alpha in 0..1, straight alpha.
using Color = std::array<float, 4>;

// A run of a line's bytes (the line without its trailing CR and LF), end exclusive, with values
// its painter reads.
struct RunBytes {
  std::uint64_t inicio = 0;
  std::uint64_t fin = 0;
  std::array<float, 4> valores{};
  friend bool operator==(const RunBytes&, const RunBytes&) = default;
};

// A span of columns, end exclusive, with the values its painter reads.
struct StyledSpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::optional<std::string> texto;
  std::array<std::uint32_t, 4> valores{};
  std::optional<std::array<float, 4>> color;
  std::optional<std::array<float, 4>> fondo;
  std::uint16_t peso = 0;
  std::uint8_t estilo = 0;
  friend bool operator==(const StyledSpan&, const StyledSpan&) = default;
};

// A list cut to one row: the caller's own list when the row is the whole line, else a new one.
template <class T>
class Recorte {
 public:
  static Recorte prestar(const std::vector<T>& lista) {
    Recorte r;
    r.prestada_ = &lista;
    return r;
  }
  static Recorte propia(std::vector<T> lista) {
    Recorte r;
    r.propia_ = std::move(lista);
    return r;
  }
  const std::vector<T>& lista() const { return propia_ ? *propia_ : *prestada_; }
  bool es_prestada() const { return !propia_.has_value(); }

 private:
  const std::vector<T>* prestada_ = nullptr;
  std::optional<std::vector<T>> propia_;
};

Recorte<RunBytes> runs_de_fila(const std::vector<RunBytes>& runs, std::string_view linea, const FilaVisual& fila);
Recorte<brisole_widget_text_editor_core::highlight::Span> spans_de_fila(
    const std::vector<brisole_widget_text_editor_core::highlight::Span>& spans, const FilaVisual& fila);
Recorte<StyledSpan> styled_de_fila(const std::vector<StyledSpan>& spans, const FilaVisual& fila);

// The colour with its alpha multiplied, in 8-bit steps (0.5 of opaque gives 127/255).
Color with_alpha(const Color& color, float alpha);

// The indentation width guides show at a line: that of the nearest non-blank line at or above it,
// looking back at most 64 lines; 0 when all of them are blank.
std::uint64_t sangria_efectiva(const state::EditorState& editor, std::uint64_t linea);

// A segment of a column range on one row of a window, in columns relative to the row's start.
struct Tramo {
  std::uint64_t fila = 0;
  std::uint64_t desde = 0;
  std::uint64_t hasta = 0;
  bool ultima = false;  // the row is its line's last
  friend bool operator==(const Tramo&, const Tramo&) = default;
};

// The rows a view shows: `filas` rows from visible row `primera`.
struct Ventana {
  const Disposicion& disposicion;
  std::uint64_t primera = 0;
  std::uint64_t filas = 0;

  std::pair<std::uint64_t, std::uint64_t> rango_lineas() const;
  FilaVisual fila_de(std::uint64_t i) const;
  std::uint64_t linea_de(std::uint64_t i) const;
  // (row in the window, column in the row); none when folded away or outside the window.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> ubicar(std::uint64_t linea, std::uint64_t columna) const;
  std::vector<Tramo> tramos(std::uint64_t linea, std::uint64_t desde, std::uint64_t hasta) const;
};

struct EditorPalette {
  Color fondo;
  Color fondo_margen;
  Color seleccion;
  Color linea_actual;
  Color texto;
  Color numero_linea;
  Color numero_linea_actual;
  Color caret;
  Color guia;
  Color guia_activa;
  Color error;
  Color aviso;
  Color info;
  Color texto_tenue;

  static EditorPalette por_defecto();
};

}  // namespace brisole_widget_text_editor::view
