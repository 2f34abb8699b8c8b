/*
 * Finds foldable blocks from indentation. A block is headed by a non-blank line and spans the
 * following deeper-indented lines, ending at the last one before a line at or below the header's
 * width. Blank lines have no width and are skipped. plegables computes every block with a stack,
 * and cadena_de_bloques lists the headers that enclose a line.
 */
#include "brisole_widget_text_editor_core/plegado.h"

#include <algorithm>
#include <utility>

namespace brisole_widget_text_editor_core::plegado {

// A tab advances to the next multiple of 4, so "  \t" is 4 and "    \t" is 8; a line holding only
// spaces, tabs or breaks has no width.
std::optional<std::uint64_t> sangria(std::string_view linea) {
  std::uint64_t ancho = 0;
  for (const char c : linea) {
    if (c == ' ') {
      ++ancho;
    } else if (c == '\t') {
      ancho = ancho / 4 * 4 + 4;
    } else if (c == '\n' || c == '\r') {
      return std::nullopt;
    } else {
      return ancho;
    }
  }
  return std::nullopt;
}

std::optional<Pliegue> plegable_desde(const FuenteDeLineas& fuente, std::uint64_t a) {
  const std::uint64_t n = fuente.num_lineas();
  if (a >= n) return std::nullopt;
  const auto w = sangria(fuente.linea(a));
  if (!w) return std::nullopt;
  std::optional<std::uint64_t> fin;
  for (std::uint64_t i = a + 1; i < n; ++i) {
    const auto wi = sangria(fuente.linea(i));
    if (!wi) continue;
    if (*wi <= *w) break;
    fin = i;
  }
  if (!fin) return std::nullopt;
  return Pliegue{a, *fin};
}

bool hay_plegable_en(const FuenteDeLineas& fuente, std::uint64_t a) {
  const std::uint64_t n = fuente.num_lineas();
  if (a >= n) return false;
  const auto w = sangria(fuente.linea(a));
  if (!w) return false;
  for (std::uint64_t i = a + 1; i < n; ++i) {
    if (const auto wi = sangria(fuente.linea(i))) return *wi > *w;
  }
  return false;
}

// Each line closes the open headers at or deeper than its own width; a closed header folds down to
// the last non-blank line before the current one, if that line lies past it. For "a", "  b", "
// c", "d" only (0, 2) results. The strings are freed once measured.
std::vector<Pliegue> plegables(std::vector<std::string> lineas) {
  std::vector<std::optional<std::uint64_t>> anchos;
  anchos.reserve(lineas.size());
  for (auto& l : lineas) {
    anchos.push_back(sangria(l));
    std::string().swap(l);
  }
  std::vector<Pliegue> out;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> abiertas;  // (header line, width)
  std::uint64_t prev = 0;
  const auto cerrar = [&](std::uint64_t h) {
    if (h < prev) out.push_back({h, prev});
  };
  for (std::uint64_t i = 0; i < anchos.size(); ++i) {
    if (!anchos[i]) continue;
    const std::uint64_t w = *anchos[i];
    while (!abiertas.empty() && abiertas.back().second >= w) {
      cerrar(abiertas.back().first);
      abiertas.pop_back();
    }
    abiertas.emplace_back(i, w);
    prev = i;
  }
  while (!abiertas.empty()) {
    cerrar(abiertas.back().first);
    abiertas.pop_back();
  }
  std::stable_sort(out.begin(), out.end(), [](const Pliegue& x, const Pliegue& y) { return x.cabecera < y.cabecera; });
  return out;
}

std::optional<Pliegue> plegable_en(const std::vector<Pliegue>& pliegues, std::uint64_t linea) {
  const auto it = std::find_if(pliegues.begin(), pliegues.end(), [&](const Pliegue& p) { return p.cabecera == linea; });
  if (it == pliegues.end()) return std::nullopt;
  return *it;
}

// Takes the width of the first non-blank line at or after a, within limite lines, then walks up at
// most limite lines. It keeps each line shallower than the last kept one and stops at width 0, and
// the result runs outermost first.
std::vector<std::uint64_t> cadena_de_bloques(const FuenteDeLineas& fuente, std::uint64_t a, std::uint64_t limite) {
  std::vector<std::uint64_t> out;
  const std::uint64_t n = fuente.num_lineas();
  const std::uint64_t tope = std::min(n, a > UINT64_MAX - limite ? UINT64_MAX : a + limite);
  std::optional<std::uint64_t> r;
  for (std::uint64_t i = a; i < tope && !r; ++i) r = sangria(fuente.linea(i));
  if (!r) return out;
  const std::uint64_t piso = a - std::min(a, limite);
  // Lines past the end are blank, so the upward walk may begin at the last line.
  for (std::uint64_t i = std::min(a, n); i-- > piso;) {
    const auto w = sangria(fuente.linea(i));
    if (!w || *w >= *r) continue;
    out.push_back(i);
    r = w;
    if (*w == 0) break;
  }
  std::reverse(out.begin(), out.end());
  return out;
}

}  // namespace brisole_widget_text_editor_core::plegado
