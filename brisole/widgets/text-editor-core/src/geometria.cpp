/*
 * Converts between buffer positions and screen geometry. Soft wrap cuts long lines at whitespace
 * into visual rows, which a MapaAjuste records. Disposicion then lays folded line ranges over
 * those rows, so rows are counted three ways: as buffer lines, as global rows after wrapping and
 * as visible rows after folding. Desplazamiento stores a scroll position as a row plus a pixel
 * remainder. Viewport uses a Disposicion to clamp scrolling, choose the rows to draw and map a
 * pointer to a line and column. Changing the wrap map or the folds needs reindexar to rebuild the
 * fold tables, and con_ajuste and con_pliegues both run it.
 */
#include "brisole_widget_text_editor_core/geometria.h"

#include <algorithm>

#include "base/numeric.h"
#include "base/utf8.h"
#include "brisole_widget_text_editor_core/ops.h"
#include "brisole_widget_text_editor_core/unicode.h"

namespace brisole_widget_text_editor::geometria {

namespace {

using brisole_widget_text_editor_core::buffer::Buffer;
namespace unicode = brisole_widget_text_editor_core::unicode;

std::uint64_t trunc_u64(float v) { return base::saturate_cast<std::uint64_t>(v); }

std::uint64_t sat_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

// Drops every trailing \n and \r, so break chars never count as columns.
std::string_view sin_saltos(std::string_view s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

float Monoespaciada::ancho(std::string_view texto) const {
  return static_cast<float>(brisole_widget_text_editor_core::ops::char_count(texto)) * avance;
}

float Monoespaciada::x_de_columna(std::string_view, std::uint64_t columna) const {
  return static_cast<float>(columna) * avance;
}

// Zero, negative and NaN x give column 0; the added half column sends an x past a cell's midpoint
// to the next column.
std::uint64_t Monoespaciada::columna_en_x(std::string_view, float x) const {
  if (!(x > 0.0f)) return 0;
  return trunc_u64(x / avance + 0.5f);
}

// The usable width is the area less 20 px, and the result is never below 8 columns: at 8 px per
// char, 500 px gives 60 and 60 px gives 8.
std::optional<std::uint64_t> ancho_ajuste_cols(float ancho, const EditorMetrics& metricas) {
  const float util = ancho - 20.0f;
  if (!(util > 0.0f) || !(metricas.char_width > 0.01f)) return std::nullopt;
  return std::max<std::uint64_t>(8, trunc_u64(util / metricas.char_width));
}

// Returns the start column of each continuation row. A row of at most w chars ends just after its
// last whitespace, or at exactly w chars if it has none, so "aaa bbb ccc" with w 5 gives cuts 4
// and 8. Every cut lies past the row start, so the loop always advances.
std::vector<std::uint64_t> cortes_de_linea(std::string_view linea, std::uint64_t w) {
  std::vector<std::uint64_t> cortes;
  // A width of 0 would never advance; there is nothing to cut into.
  if (w == 0) return cortes;
  const std::u32string chars = base::decode_utf8_all(sin_saltos(linea));
  const std::uint64_t n = chars.size();
  std::uint64_t inicio = 0;
  while (n - inicio > w) {
    const std::uint64_t fin = inicio + w;
    std::uint64_t corte = fin;
    for (std::uint64_t i = fin; i-- > inicio;) {
      if (unicode::is_white_space(chars[i])) {
        corte = i + 1;
        break;
      }
    }
    cortes.push_back(corte);
    inicio = corte;
  }
  return cortes;
}

std::uint64_t byte_de_columna(std::string_view texto, std::uint64_t columna) {
  return base::utf8_byte_of_char(texto, columna);
}

// hasta is raised to at least desde, so a reversed span yields an empty string.
std::string texto_de_fila(std::string_view linea, const FilaVisual& fila) {
  const std::string_view t = sin_saltos(linea);
  const std::uint64_t desde = byte_de_columna(t, fila.desde);
  const std::uint64_t hasta = fila.hasta ? std::max(desde, byte_de_columna(t, *fila.hasta)) : t.size();
  return std::string(t.substr(desde, hasta - desde));
}

std::optional<MapaAjuste> MapaAjuste::construir(std::uint64_t columnas, std::uint64_t lineas,
                                                const std::vector<std::uint64_t>& largos, const Buffer& buf) {
  if (columnas == 0 || lineas == 0) return std::nullopt;
  MapaAjuste m;
  m.inicio_de_linea.reserve(lineas + 1);
  m.inicios_de_fila.reserve(lineas);
  bool cortada = false;
  for (std::uint64_t i = 0; i < lineas; ++i) {
    m.inicio_de_linea.push_back(static_cast<std::uint32_t>(m.inicios_de_fila.size()));
    m.inicios_de_fila.push_back(0);
    if (i < largos.size() && largos[i] > columnas) {
      for (const std::uint64_t c : cortes_de_linea(buf.line(i), columnas)) {
        m.inicios_de_fila.push_back(static_cast<std::uint32_t>(c));
        cortada = true;
      }
    }
  }
  m.inicio_de_linea.push_back(static_cast<std::uint32_t>(m.inicios_de_fila.size()));
  if (!cortada) return std::nullopt;
  m.columnas = columnas;
  m.lineas = lineas;
  return m;
}

// A map built for another line count is dropped; the fold tables are rebuilt because wrapping
// renumbers the rows.
Disposicion Disposicion::con_ajuste(std::shared_ptr<const MapaAjuste> m) const {
  Disposicion d = *this;
  d.mapa = m && m->lineas == lineas ? std::move(m) : nullptr;
  d.reindexar();
  return d;
}

// A fold (s, e) hides lines s..e under header line s-1, so folds that start at 0, run backwards or
// start past the last line are dropped. Overlapping or touching folds merge, so (2,4) and (5,7)
// become (2,7), which leaves the sorted, disjoint list that pliegue_que_oculta searches.
Disposicion Disposicion::con_pliegues(std::vector<std::pair<std::uint64_t, std::uint64_t>> ps) const {
  const std::uint64_t ultima = sat_sub(lineas, 1);
  std::erase_if(ps, [&](const auto& p) { return p.second < p.first || p.first == 0 || p.first > ultima; });
  for (auto& p : ps) p.second = std::min(p.second, ultima);
  std::sort(ps.begin(), ps.end());
  Disposicion d = *this;
  d.pliegues.clear();
  for (const auto& p : ps) {
    if (!d.pliegues.empty() && p.first <= d.pliegues.back().second + 1) {
      d.pliegues.back().second = std::max(d.pliegues.back().second, p.second);
    } else {
      d.pliegues.push_back(p);
    }
  }
  d.reindexar();
  return d;
}

// For each fold, records its first global row, the rows it hides, the rows hidden before it and
// its visible row. Unwrapped folds (2,3) and (6,6) give starts 2 and 6, hidden 2 and 1, before 0
// and 2, and visible 2 and 4.
void Disposicion::reindexar() {
  ocultas_antes.clear();
  fila_de_inicio.clear();
  filas_ocultas.clear();
  fila_visible.clear();
  std::uint64_t suma = 0;
  for (const auto& [s, e] : pliegues) {
    std::uint64_t primera, tope;
    if (mapa) {
      primera = mapa->inicio_de_linea[std::min(s, mapa->lineas)];
      tope = mapa->inicio_de_linea[std::min(e + 1, mapa->lineas)];
    } else {
      primera = std::min(s, lineas);
      tope = std::min(e + 1, lineas);
    }
    ocultas_antes.push_back(suma);
    fila_de_inicio.push_back(primera);
    filas_ocultas.push_back(sat_sub(tope, primera));
    fila_visible.push_back(sat_sub(primera, suma));
    suma += filas_ocultas.back();
  }
}

std::uint64_t Disposicion::filas_totales() const { return mapa ? mapa->inicio_de_linea.back() : lineas; }

std::uint64_t Disposicion::filas_visibles() const {
  const std::uint64_t ocultas = pliegues.empty() ? 0 : ocultas_antes.back() + filas_ocultas.back();
  return sat_sub(filas_totales(), ocultas);
}

std::uint64_t Disposicion::filas() const { return std::max<std::uint64_t>(filas_visibles(), 1); }

float Disposicion::alto_total() const { return alto_fila * static_cast<float>(filas()); }

float Disposicion::y_de(std::uint64_t fila) const {
  return alto_fila * static_cast<float>(std::min(fila, filas()));
}

std::uint64_t Disposicion::fila_en_y(float y) const {
  if (!(y > 0.0f)) return 0;
  // The allowance keeps y = k x alto_fila, computed in f32, on row k.
  return std::min(trunc_u64(y / alto_fila + 0.0001f), sat_sub(filas_visibles(), 1));
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> Disposicion::pliegue_que_oculta(std::uint64_t linea) const {
  auto it = std::upper_bound(pliegues.begin(), pliegues.end(), linea,
                             [](std::uint64_t l, const auto& p) { return l < p.first; });
  if (it == pliegues.begin()) return std::nullopt;
  --it;
  if (linea > it->second) return std::nullopt;
  return *it;
}

bool Disposicion::esta_oculta(std::uint64_t linea) const { return pliegue_que_oculta(linea).has_value(); }

std::uint64_t Disposicion::fila_de_pos(std::uint64_t linea, std::uint64_t columna) const {
  linea = std::min(linea, sat_sub(lineas, 1));
  if (const auto p = pliegue_que_oculta(linea)) {
    linea = sat_sub(p->first, 1);
    columna = 0;
  }
  std::uint64_t fila = linea;
  if (mapa) {
    const std::uint64_t l = std::min(linea, sat_sub(mapa->lineas, 1));
    const auto primera = mapa->inicios_de_fila.begin() + mapa->inicio_de_linea[l];
    const auto tope = mapa->inicios_de_fila.begin() + mapa->inicio_de_linea[l + 1];
    // A column equal to a cut belongs to the row that starts there.
    const auto it = std::upper_bound(primera, tope, columna, [](std::uint64_t c, std::uint32_t s) { return c < s; });
    fila = static_cast<std::uint64_t>(std::max(it, primera + 1) - mapa->inicios_de_fila.begin()) - 1;
  }
  const auto it = std::upper_bound(fila_de_inicio.begin(), fila_de_inicio.end(), fila);
  if (it != fila_de_inicio.begin()) {
    const auto k = static_cast<std::size_t>(it - fila_de_inicio.begin()) - 1;
    fila = sat_sub(fila, ocultas_antes[k] + std::min(fila - fila_de_inicio[k], filas_ocultas[k]));
  }
  return std::min(fila, sat_sub(filas_visibles(), 1));
}

// Inverse of fila_de_pos: the last fold whose visible row is at or before r adds back every row
// hidden up to and including it, so with the folds above, visible row 4 is global row 7.
FilaVisual Disposicion::linea_de_fila(std::uint64_t r) const {
  r = std::min(r, sat_sub(filas_visibles(), 1));
  if (!pliegues.empty()) {
    const auto it = std::upper_bound(fila_visible.begin(), fila_visible.end(), r);
    if (it != fila_visible.begin()) {
      const auto k = static_cast<std::size_t>(it - fila_visible.begin()) - 1;
      r += ocultas_antes[k] + filas_ocultas[k];
    }
    r = std::min(r, sat_sub(filas_totales(), 1));
  }
  return linea_de_fg(r);
}

FilaVisual Disposicion::linea_de_fg(std::uint64_t r) const {
  if (!mapa) return FilaVisual{std::min(r, sat_sub(lineas, 1)), 0, std::nullopt};
  const auto& m = *mapa;
  r = std::min<std::uint64_t>(r, sat_sub(m.inicios_de_fila.size(), 1));
  const auto primeras_end = m.inicio_de_linea.begin() + static_cast<std::ptrdiff_t>(m.lineas);
  const auto it = std::upper_bound(m.inicio_de_linea.begin(), primeras_end, r,
                                   [](std::uint64_t f, std::uint32_t s) { return f < s; });
  const auto linea = static_cast<std::uint64_t>(std::max(it, m.inicio_de_linea.begin() + 1) -
                                                m.inicio_de_linea.begin()) - 1;
  FilaVisual f{linea, m.inicios_de_fila[r], std::nullopt};
  if (r + 1 < m.inicio_de_linea[linea + 1]) f.hasta = m.inicios_de_fila[r + 1];
  return f;
}

// With 20 px rows, y 50 is row 2 with offset 10; the row is capped at the last visible row, so any
// excess y stays in desfase.
Desplazamiento Desplazamiento::desde_y(const Disposicion& d, float y, float x) {
  // A NaN y (from a 0/0 upstream) scrolls to the top rather than poisoning the offset.
  if (!(y > 0.0f)) y = 0.0f;
  Desplazamiento s;
  s.fila = y <= 0.0f ? 0 : std::min(trunc_u64(y / d.alto_fila + 0.0001f), sat_sub(d.filas_visibles(), 1));
  s.desfase = std::max(y - static_cast<float>(s.fila) * d.alto_fila, 0.0f);
  s.x = x;
  return s;
}

float Desplazamiento::y_documento(const Disposicion& d) const {
  return desfase + d.alto_fila * static_cast<float>(std::min(fila, d.filas()));
}

Desplazamiento Desplazamiento::normalizar(const Disposicion& d) const {
  return desde_y(d, std::max(y_documento(d), 0.0f), x);
}

Viewport Viewport::por_lineas(std::uint64_t n, const EditorMetrics& metricas) {
  Viewport v;
  v.alto = std::max(static_cast<float>(std::max<std::uint64_t>(n, 1)) * metricas.line_height, 0.0f);
  v.metricas = metricas;
  return v;
}

// Without a positive height it assumes 200 rows, the same fallback that max_y and
// asegurar_fila_visible use.
std::uint64_t Viewport::filas_completas(const Disposicion& d) const {
  if (!(alto > 0.0f)) return 200;
  return std::max<std::uint64_t>(trunc_u64(alto / d.alto_fila), 1);
}

std::uint64_t Viewport::filas_a_materializar(const Disposicion& d) const { return filas_completas(d) + 2; }

float Viewport::max_y(const Disposicion& d) const {
  const float h = alto > 0.0f ? alto : 200.0f * d.alto_fila;
  return std::max(static_cast<float>(d.filas()) * d.alto_fila - h, 0.0f);
}

Desplazamiento Viewport::desplazar_y(const Disposicion& d, float dy) const {
  const float y = std::clamp(desplazamiento.y_documento(d) + dy, 0.0f, max_y(d));
  return Desplazamiento::desde_y(d, y, desplazamiento.x);
}

std::tuple<std::uint64_t, std::uint64_t, float> Viewport::rango_visible(const Disposicion& d) const {
  const Desplazamiento s = desplazamiento.normalizar(d);
  const std::uint64_t primera = std::min(s.fila, sat_sub(d.filas_visibles(), 1));
  const std::uint64_t fin = std::min(d.filas(), primera + filas_a_materializar(d));
  return {primera, fin, -s.desfase};
}

// Keeps margen rows between fila and the view's edges. If fila's top less the margin is above the
// view, it scrolls up to it; otherwise it scrolls down just enough to show fila's bottom plus the
// margin, and never up. With 20 px rows, a 200 px view at the top, margen 2 and fila 12, y is 40 +
// 240 + 20 - 200 = 100.
Desplazamiento Viewport::asegurar_fila_visible(const Disposicion& d, std::uint64_t fila) const {
  const float h = d.alto_fila;
  const float alto_vista = alto > 0.0f ? alto : 200.0f * h;
  const float arriba = static_cast<float>(std::min(desplazamiento.fila, d.filas())) * h + desplazamiento.desfase;
  const float tope_fila = static_cast<float>(std::min(fila, d.filas())) * h;
  const float m = static_cast<float>(margen) * h;
  float y;
  if (tope_fila - m < arriba) {
    y = tope_fila - m;
  } else {
    y = std::max(m + tope_fila + h - alto_vista, arriba);
  }
  y = std::clamp(y, 0.0f, max_y(d));
  return Desplazamiento::desde_y(d, y, desplazamiento.x);
}

// The row's start column is added to the measured column without overflow, and the sum is held to
// the row's hasta.
std::pair<std::uint64_t, std::uint64_t> Viewport::pos_en(const Disposicion& d, const Buffer& buf,
                                                         const MedidorTexto& medidor, float x, float y) const {
  const float h = d.alto_fila;
  // The text starts 7 px below the area's top and 10 px right of its left edge.
  const float yd =
      std::max(y - 7.0f + static_cast<float>(std::min(desplazamiento.fila, d.filas())) * h + desplazamiento.desfase,
               0.0f);
  const std::uint64_t fila =
      yd <= 0.0f ? 0 : std::min(trunc_u64(yd / h + 0.0001f), sat_sub(d.filas_visibles(), 1));
  const FilaVisual f = d.linea_de_fila(fila);
  const std::string t = texto_de_fila(buf.line(f.linea), f);
  const float xd = std::max(desplazamiento.x + x - 10.0f, 0.0f);
  const std::uint64_t k = medidor.columna_en_x(t, xd);
  std::uint64_t columna = k > UINT64_MAX - f.desde ? UINT64_MAX : f.desde + k;
  if (f.hasta) columna = std::min(columna, *f.hasta);
  return {f.linea, columna};
}

}  // namespace brisole_widget_text_editor::geometria
