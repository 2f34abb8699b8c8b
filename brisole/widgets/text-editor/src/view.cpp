/*
 * Clips per-line byte runs and highlight spans to one visual row of a soft-wrapped line, derives
 * colors with a new alpha, measures the indentation that applies at a line, and maps line and
 * column positions onto the rows of a visible window. The three row functions lend the caller's
 * vector when the row is the whole line. Otherwise they return an owned copy cut by recortar, with
 * offsets made relative to the row start. Byte runs first have the row's columns turned into byte
 * offsets. Ventana asks its layout for absolute rows and turns them into window rows by
 * subtracting primera and rejecting any row at or past filas.
 */
#include "brisole_widget_text_editor/view.h"

#include <algorithm>
#include <cmath>

namespace brisole_widget_text_editor::view {

namespace hl = brisole_widget_text_editor_core::highlight;

namespace {

// Drops every trailing LF and CR, so an open-ended row's byte end stops before the line break;
// "ab\r\n" becomes "ab".
std::string_view sin_saltos(std::string_view s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A row covers its whole line only when it starts at column 0 and has no end column; only then can
// the unclipped vector be lent instead of copied.
bool linea_entera(const FilaVisual& f) { return f.desde == 0 && !f.hasta; }

// Keeps the part of each element inside [desde, hasta), made relative to desde.
template <class T, class Inicio, class Fin>
std::vector<T> recortar(const std::vector<T>& v, std::uint64_t desde, std::optional<std::uint64_t> hasta, Inicio inicio,
                        Fin fin) {
  std::vector<T> out;
  for (const T& e : v) {
    // Example: an element [3, 9) cut to desde 5, hasta 8 gives s 5 and t 8, stored as [0, 3). With
    // no hasta the end is only shifted, never cut.
    const std::uint64_t s = std::max<std::uint64_t>(inicio(e), desde);
    const std::uint64_t t = hasta ? std::min<std::uint64_t>(fin(e), *hasta) : fin(e);
    // Elements wholly outside the range, or empty after the cut, give s >= t and are dropped.
    if (s >= t) continue;
    // The copy keeps every other field of the element; inicio and fin must return references so
    // the assignments land in the copy.
    T c = e;
    inicio(c) = s - desde;
    fin(c) = t - desde;
    out.push_back(std::move(c));
  }
  return out;
}

Color rgb(int r, int g, int b) {
  // Turns 8-bit channels into 0..1 floats with full opacity; 255 gives 1.0.
  return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f, 1.0f};
}

std::uint32_t a_8_bits(float c) {
  // Rounds to the nearest 8-bit step: 0.5 gives 128.0, then 128.
  const float v = c * 255.0f + 0.5f;
  // The negated test also catches NaN, which maps to 0; anything above 1.0 saturates at 255.
  if (!(v > 0.0f)) return 0;
  return static_cast<std::uint32_t>(std::min(v, 255.0f));
}

}  // namespace

Recorte<RunBytes> runs_de_fila(const std::vector<RunBytes>& runs, std::string_view linea, const FilaVisual& fila) {
  // Runs count bytes, so the row's start and end columns are first turned into byte offsets within
  // the line without its break; an open-ended row runs to the end of that text.
  if (linea_entera(fila)) return Recorte<RunBytes>::prestar(runs);
  const std::string_view t = sin_saltos(linea);
  const std::uint64_t desde = geometria::byte_de_columna(t, fila.desde);
  const std::uint64_t hasta = fila.hasta ? geometria::byte_de_columna(t, *fila.hasta) : t.size();
  return Recorte<RunBytes>::propia(recortar(
      runs, desde, hasta, [](auto& r) -> auto& { return r.inicio; }, [](auto& r) -> auto& { return r.fin; }));
}

Recorte<hl::Span> spans_de_fila(const std::vector<hl::Span>& spans, const FilaVisual& fila) {
  if (linea_entera(fila)) return Recorte<hl::Span>::prestar(spans);
  // Spans are clipped by the row's columns directly, with no byte conversion.
  return Recorte<hl::Span>::propia(recortar(
      spans, fila.desde, fila.hasta, [](auto& s) -> auto& { return s.start; }, [](auto& s) -> auto& { return s.end; }));
}

Recorte<StyledSpan> styled_de_fila(const std::vector<StyledSpan>& spans, const FilaVisual& fila) {
  if (linea_entera(fila)) return Recorte<StyledSpan>::prestar(spans);
  return Recorte<StyledSpan>::propia(recortar(
      spans, fila.desde, fila.hasta, [](auto& s) -> auto& { return s.start; }, [](auto& s) -> auto& { return s.end; }));
}

Color with_alpha(const Color& color, float alpha) {
  // A NaN factor gives a fully transparent result; other factors are held to [0, 1].
  const float a = std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f);
  // The new alpha is the old 8-bit alpha times the factor, truncated: an opaque color with factor
  // 0.5 gives 127.5, then 127, then 127/255. The color channels are snapped to 8-bit steps too.
  const float nuevo = std::clamp(static_cast<float>(a_8_bits(color[3])) * a, 0.0f, 255.0f);
  return {static_cast<float>(a_8_bits(color[0])) / 255.0f, static_cast<float>(a_8_bits(color[1])) / 255.0f,
          static_cast<float>(a_8_bits(color[2])) / 255.0f, std::trunc(nuevo) / 255.0f};
}

std::uint64_t sangria_efectiva(const state::EditorState& editor, std::uint64_t l) {
  // Looks back at most 64 lines above l, so a long run of blank lines yields 0 instead of a long
  // scan.
  const std::uint64_t low = l > 64 ? l - 64 : 0;
  // The post-decrement visits l down to low inclusive without wrapping below zero when low is 0.
  for (std::uint64_t line = l + 1; line-- > low;) {
    const std::string text = editor.buffer.line(line);
    std::uint64_t width = 0;
    bool blanca = true;
    for (char c : text) {
      if (c == ' ') {
        width += 1;
      } else if (c == '\t') {
        // A tab jumps to the next multiple of 4: width 5 becomes 8, width 8 becomes 12.
        width = width / 4 * 4 + 4;
      } else if (c == '\n' || c == '\r') {
        break;
      } else {
        blanca = false;
        break;
      }
    }
    // Lines made only of spaces, tabs and line breaks are skipped; the first line with other
    // content gives the width.
    if (!blanca) return width;
  }
  return 0;
}

std::pair<std::uint64_t, std::uint64_t> Ventana::rango_lineas() const {
  if (filas == 0) return {0, 0};
  return {disposicion.linea_de_fila(primera).linea, disposicion.linea_de_fila(primera + filas - 1).linea};
}

FilaVisual Ventana::fila_de(std::uint64_t i) const { return disposicion.linea_de_fila(primera + i); }

std::uint64_t Ventana::linea_de(std::uint64_t i) const { return fila_de(i).linea; }

std::optional<std::pair<std::uint64_t, std::uint64_t>> Ventana::ubicar(std::uint64_t linea,
                                                                       std::uint64_t columna) const {
  // A line hidden inside a fold has no row to place it on.
  if (disposicion.esta_oculta(linea)) return std::nullopt;
  const std::uint64_t row = disposicion.fila_de_pos(linea, columna);
  if (row < primera || row - primera >= filas) return std::nullopt;
  const FilaVisual f = disposicion.linea_de_fila(row);
  // The column is made relative to the start of its wrapped row; a column before that start is
  // clamped to 0.
  return std::pair{row - primera, columna > f.desde ? columna - f.desde : 0};
}

// Splits the column range [s, e) of one line into one piece per visual row it crosses, keeping
// only rows inside the window. The last flag is set on a row with no end column. Example: rows [0,
// 10) and [10, end) with s 8 and e 14 give (row 0, 8, 10, false) and (row 1, 0, 4, true).
std::vector<Tramo> Ventana::tramos(std::uint64_t linea, std::uint64_t s, std::uint64_t e) const {
  std::vector<Tramo> out;
  if (s >= e || disposicion.esta_oculta(linea)) return out;
  const std::uint64_t first = disposicion.fila_de_pos(linea, s);
  const std::uint64_t last = disposicion.fila_de_pos(linea, e - 1);
  for (std::uint64_t r = first; r <= last; ++r) {
    const FilaVisual f = disposicion.linea_de_fila(r);
    // The row search may step into the next line's rows; the loop stops there.
    if (f.linea != linea) break;
    const std::uint64_t a = std::max(s, f.desde);
    const std::uint64_t b = f.hasta ? std::min(e, *f.hasta) : e;
    if (a < b && r >= primera && r - primera < filas) out.push_back({r - primera, a - f.desde, b - f.desde, !f.hasta});
  }
  return out;
}

EditorPalette EditorPalette::por_defecto() {
  // Fourteen colors, in the order of EditorPalette's fields.
  return EditorPalette{rgb(16, 20, 28),    rgb(22, 26, 36),    rgb(58, 78, 128),   rgb(18, 22, 30),
                       rgb(214, 222, 232), rgb(140, 152, 170), rgb(214, 222, 232), rgb(110, 140, 220),
                       rgb(54, 64, 86),    rgb(54, 64, 86),    rgb(220, 110, 110), rgb(229, 192, 123),
                       rgb(97, 175, 239),  rgb(140, 152, 170)};
}

}  // namespace brisole_widget_text_editor::view
