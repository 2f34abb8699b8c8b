// Folds, guard lines, diagnostics, soft wrap and scrolling.

#include <algorithm>

#include "brisole_widget_text_editor/state.h"

namespace brisole_widget_text_editor::state {

namespace plegado = brisole_widget_text_editor_core::plegado;

// Copies every buffer line to find the fold ranges, so the cost grows with the whole buffer.
std::vector<Pliegue> EditorState::plegables() const {
  std::vector<std::string> lineas;
  lineas.reserve(buffer.len_lines());
  for (std::uint64_t i = 0; i < buffer.len_lines(); ++i) lineas.push_back(buffer.line(i));
  return plegado::plegables(std::move(lineas));
}

bool EditorState::hay_plegable_en(std::uint64_t line) const {
  return plegado::hay_plegable_en(plegado::FuenteBuffer(buffer), line);
}

std::optional<Pliegue> EditorState::plegable_en_linea(std::uint64_t line) const {
  return plegado::plegable_desde(plegado::FuenteBuffer(buffer), line);
}

bool EditorState::esta_plegado(std::uint64_t line) const {
  // plegados holds the header lines of collapsed folds, kept sorted by alternar_pliegue.
  return std::find(plegados.begin(), plegados.end(), line) != plegados.end();
}

// Removing a collapsed header always succeeds. Adding one needs a fold that starts at h, and the
// caret may end up hidden, so it is rescued; unfolding needs no rescue.
bool EditorState::alternar_pliegue(std::uint64_t h) {
  if (const auto it = std::find(plegados.begin(), plegados.end(), h); it != plegados.end()) {
    plegados.erase(it);
    return true;
  }
  if (!plegable_en_linea(h)) return false;
  plegados.push_back(h);
  std::sort(plegados.begin(), plegados.end());
  rescatar_caret();
  return true;
}

void EditorState::plegar_todo() {
  std::vector<std::uint64_t> kept;
  std::optional<std::uint64_t> fin_anterior;
  for (const Pliegue& p : plegables()) {
    // Keeps only folds whose header lies after the end of the last kept fold, so nested folds
    // inside a kept one are skipped. With folds 1..9, 3..5 and 10..12 in that order, headers 1 and
    // 10 are kept.
    if (!fin_anterior || p.cabecera > *fin_anterior) {
      kept.push_back(p.cabecera);
      fin_anterior = p.fin;
    }
  }
  plegados = std::move(kept);
  rescatar_caret();
}

void EditorState::revelar(std::uint64_t l) {
  const plegado::FuenteBuffer fuente(buffer);
  std::erase_if(plegados, [&](std::uint64_t h) {
    const auto p = plegado::plegable_desde(fuente, h);
    // The header stays visible, so only a fold whose hidden body, h+1 through fin, holds l is
    // opened; h < l rules out the header itself.
    return p && h < l && l <= p->fin;
  });
}

void EditorState::revelar_caret() { revelar(cursor.caret.line); }

void EditorState::rescatar_caret() {
  const Disposicion d = disposicion(kMetricasPorDefecto);
  // The layout is built with the default metrics; this only asks which fold, if any, hides the
  // caret's line.
  const auto tramo = d.pliegue_que_oculta(cursor.caret.line);
  if (!tramo) return;
  // The caret moves to the line just before the hidden range, which is the fold's header, at
  // column 0, then off any guard line downward.
  cursor.set_caret(buffer, tramo->first == 0 ? 0 : tramo->first - 1, 0);
  snap_cursor_off_guard(cursor, buffer, guard_lines, 0);
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> EditorState::tramos_plegados() const {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
  const plegado::FuenteBuffer fuente(buffer);
  for (std::uint64_t h : plegados) {
    const auto p = plegado::plegable_desde(fuente, h);
    // A header hides lines h+1 through fin; a header whose fold no longer exists or ends at h
    // hides nothing and is skipped while staying in plegados.
    if (p && p->fin > h) out.emplace_back(h + 1, p->fin);
  }
  return out;
}

std::vector<std::uint64_t> EditorState::lineas_pegajosas(std::uint64_t line, std::uint64_t max) const {
  if (max == 0) return {};
  // The chain of enclosing block headers is searched within 2000 lines; when longer than max, only
  // the last max entries are kept, e.g. 5 headers with max 3 keep the final 3.
  std::vector<std::uint64_t> chain = plegado::cadena_de_bloques(plegado::FuenteBuffer(buffer), line, 2000);
  if (chain.size() > max) chain.erase(chain.begin(), chain.end() - static_cast<std::ptrdiff_t>(max));
  return chain;
}

void EditorState::set_guard_lines(std::vector<std::uint64_t> lines) {
  // Sorting and removing duplicates is what lets is_guard_line and snap_cursor_off_guard use
  // binary search.
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  guard_lines = std::move(lines);
}

bool EditorState::is_guard_line(std::uint64_t line) const {
  return std::binary_search(guard_lines.begin(), guard_lines.end(), line);
}

void snap_cursor_off_guard(Cursor& c, const Buffer& buf, const std::vector<std::uint64_t>& guards,
                           std::int8_t direction) {
  if (guards.empty()) return;
  const std::int64_t n = static_cast<std::int64_t>(buf.len_lines());
  // A caret past the last line is checked against the last line; this relies on the buffer having
  // at least one line.
  const std::int64_t line = static_cast<std::int64_t>(std::min<std::uint64_t>(c.caret.line, buf.len_lines() - 1));
  auto guard = [&](std::int64_t l) {
    return std::binary_search(guards.begin(), guards.end(), static_cast<std::uint64_t>(l));
  };
  if (!guard(line)) return;
  // A negative direction searches upward first; zero and positive search downward first. If no
  // line in either direction is free, the cursor is left on the guard line.
  const std::int64_t step = direction < 0 ? -1 : 1;
  auto buscar = [&](std::int64_t s) -> std::optional<std::int64_t> {
    for (std::int64_t cand = line + s; cand >= 0 && cand < n; cand += s)
      if (!guard(cand)) return cand;
    return std::nullopt;
  };
  std::optional<std::int64_t> t = buscar(step);
  if (!t) t = buscar(-step);
  if (!t) return;
  const auto target = static_cast<std::uint64_t>(*t);
  // The column comes from preferred_col clamped to the target line's length, and the selection is
  // dropped.
  c.caret = {target, std::min(c.preferred_col, buf.line_len_chars(target))};
  c.anchor.reset();
}

void EditorState::snap_off_guards(std::int8_t direction) {
  snap_cursor_off_guard(cursor, buffer, guard_lines, direction);
  for (Cursor& c : extra_cursors) snap_cursor_off_guard(c, buffer, guard_lines, direction);
}

void EditorState::set_diagnostics(std::vector<Diagnostic> list) { diagnostics = std::move(list); }

void EditorState::set_ajuste(bool on) {
  if (on == ajuste) return;
  ajuste = on;
  // Turning wrap off drops both map and key, so turning it on again always rebuilds the map.
  if (!on) {
    mapa_ajuste.reset();
    clave_ajuste.reset();
  }
}

bool EditorState::alternar_ajuste() {
  set_ajuste(!ajuste);
  return ajuste;
}

void EditorState::preparar_ajuste(float ancho, const EditorMetrics& m) {
  if (!ajuste) return;
  // The horizontal offset is zeroed whenever wrap is on.
  scroll_offset.second = 0.0f;
  const std::optional<std::uint64_t> columnas = geometria::ancho_ajuste_cols(ancho, m);
  if (!columnas) return;
  const ClaveAjuste clave{*columnas, revision, buffer.len_lines()};
  // The map is rebuilt only when the column count, the revision or the line count changes. The key
  // is stored even when construction fails, so a failed build is not retried until the key
  // changes.
  if (clave_ajuste == clave) return;
  std::optional<MapaAjuste> mapa = MapaAjuste::construir(*columnas, buffer.len_lines(), buffer.line_lens(), buffer);
  mapa_ajuste = mapa ? std::make_shared<const MapaAjuste>(std::move(*mapa)) : nullptr;
  clave_ajuste = clave;
}

Disposicion EditorState::disposicion(const EditorMetrics& m) const {
  Disposicion d;
  d.lineas = buffer.len_lines();
  // The row height is floored at 0.1 so the layout never divides by zero.
  d.alto_fila = std::max(m.line_height, 0.1f);
  d.reindexar();
  // Wrap is applied before folds, so folds hide whole wrapped rows.
  d = d.con_ajuste(mapa_ajuste);
  if (!plegados.empty()) d = d.con_pliegues(tramos_plegados());
  return d;
}

void EditorState::desplazar_px(const Viewport& v, float dy) {
  preparar_ajuste(v.ancho, v.metricas);
  const Disposicion d = disposicion(v.metricas);
  const geometria::Desplazamiento s = v.desplazar_y(d, dy);
  scroll_row = s.fila;
  scroll_offset = {s.desfase, s.x};
}

void EditorState::scroll_by(std::int32_t n) {
  // Only the low 32 bits of scroll_row take part as a signed value; the sum is then held to [0,
  // lines - 1]. Scroll row 3 with n = -5 gives -2, then 0.
  std::int64_t row = static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(scroll_row))) + n;
  if (row < 0) row = 0;
  scroll_row = std::min<std::uint64_t>(static_cast<std::uint64_t>(row), buffer.len_lines() - 1);
  scroll_offset.first = 0.0f;
}

void EditorState::ensure_caret_visible(std::uint64_t v) {
  if (v == 0) return;
  const std::uint64_t line = cursor.caret.line;
  if (line < scroll_row) {
    scroll_row = line;
  } else if (line >= scroll_row + v) {
    scroll_row = line + 1 - v;
  }
  scroll_row = std::min(scroll_row, buffer.len_lines() - 1);
  scroll_offset.first = 0.0f;
}

void EditorState::asegurar_caret_visible(const Viewport& v) {
  preparar_ajuste(v.ancho, v.metricas);
  const Disposicion d = disposicion(v.metricas);
  // Goes through the layout, so wrapped rows and folds are taken into account, unlike
  // ensure_caret_visible.
  const std::uint64_t row = d.fila_de_pos(cursor.caret.line, cursor.caret.column);
  const geometria::Desplazamiento s = v.asegurar_fila_visible(d, row);
  scroll_row = s.fila;
  scroll_offset = {s.desfase, s.x};
}

std::optional<std::string> EditorState::linea_o_nada(std::uint64_t line) const {
  if (line >= buffer.len_lines()) return std::nullopt;
  return buffer.line(line);
}

}  // namespace brisole_widget_text_editor::state
