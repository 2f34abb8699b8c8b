/*
 * Turns SVG scene nodes into SVG text. exportar_svg wraps each shape in a Path node and passes the
 * list to exportar_svg_arbol. That function walks the tree through emitir and emitir_nodo, which
 * write elements into body and gradient and filter definitions into defs. It then assembles the
 * svg element, the defs block (only when non-empty) and the body. One counter, passed by reference
 * through the whole walk, is taken once by every path and once by every effect, so each g{n} and
 * f{n} number is used once, in document order.
 */
#include "foreign_svg/exportar.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/numeric.h"
#include "base/utf8.h"

namespace foreign_svg {

namespace {

using varnel_core::vector::ComandoPath;
using varnel_core::vector::Gradiente;
using varnel_core::vector::ParamsVector;
using varnel_core::vector::Parada;
using varnel_core::vector::ReglaRelleno;
using varnel_core::vector::Rgba;

// Formats into a 128-byte stack buffer. When snprintf reports a longer result, it formats again
// into a string of n+1 bytes for the terminator, then drops the terminator. An encoding error
// gives an empty string.
template <class... A>
std::string printf_a_texto(const char* formato, A... args) {
  char buf[128];
  const int n = std::snprintf(buf, sizeof buf, formato, args...);
  if (n < 0) return {};
  if (static_cast<std::size_t>(n) < sizeof buf) return std::string(buf, static_cast<std::size_t>(n));
  std::string grande(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(grande.data(), grande.size(), formato, args...);
  grande.resize(static_cast<std::size_t>(n));
  return grande;
}

// Alpha is ignored; {255, 0, 16, x} gives "#ff0010".
std::string color(const Rgba& c) { return printf_a_texto("#%02x%02x%02x", c[0], c[1], c[2]); }

// Fixed 4 decimals, not trimmed; non-finite values write "0".
std::string opacidad(float x) {
  if (!std::isfinite(x)) return "0";
  return printf_a_texto("%.4f", static_cast<double>(x));
}

// For example, 128 gives 0.5020 and 255 gives 1.0000.
std::string opacidad_alfa(std::uint8_t alfa) { return opacidad(static_cast<float>(alfa) / 255.0f); }

// Decodes one UTF-8 sequence at s[i]; returns the code point and advances i, or
// returns nothing and skips one byte for a malformed sequence.
std::optional<char32_t> decodificar(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t largo;
  char32_t c;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    largo = 2, c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    largo = 3, c = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    largo = 4, c = b0 & 0x07;
  } else {
    ++i;
    return std::nullopt;
  }
  // A sequence cut short by the end of the text.
  if (s.size() - i < largo) {
    ++i;
    return std::nullopt;
  }
  for (std::size_t k = 1; k < largo; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    // Only one byte is skipped, so the byte that broke the sequence is read afresh as a new start.
    if ((b & 0xC0) != 0x80) {
      ++i;
      return std::nullopt;
    }
    c = (c << 6) | (b & 0x3F);
  }
  const char32_t minimo = largo == 2 ? 0x80 : largo == 3 ? 0x800 : 0x10000;
  // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values beyond 0x10FFFF that F4
  // leads can reach, and UTF-16 surrogates.
  if (c < minimo || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return std::nullopt;
  }
  i += largo;
  return c;
}

// Attribute text: & < > " escaped, apostrophes kept. Tab, line feed and carriage
// return become character references (an attribute would fold them into spaces);
// characters XML 1.0 cannot hold and malformed UTF-8 bytes are dropped.
std::string escapar(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto c = decodificar(s, i);
    if (!c) continue;
    switch (*c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      case '\t': r += "&#9;"; break;
      case '\n': r += "&#10;"; break;
      case '\r': r += "&#13;"; break;
      default:
        // Other control characters and U+FFFE and U+FFFF are dropped.
        if (*c < 0x20 || *c == 0xFFFE || *c == 0xFFFF) break;
        base::append_utf8(r, *c);
    }
  }
  return r;
}

// Two spaces per level.
void sangria(std::string& s, std::size_t depth) { s.append(2 * depth, ' '); }

// Commands are separated by one space: MoverA becomes M, LineaA becomes L, CurvaA becomes C with
// both control points, and anything else becomes Z, as in "M 0 0 L 10 5 Z".
std::string path_data(const std::vector<ComandoPath>& path) {
  std::string d;
  for (const ComandoPath& c : path) {
    if (!d.empty()) d += ' ';
    if (const auto* m = std::get_if<ComandoPath::MoverA>(&c)) {
      d += "M " + fmt_f(m->x) + ' ' + fmt_f(m->y);
    } else if (const auto* l = std::get_if<ComandoPath::LineaA>(&c)) {
      d += "L " + fmt_f(l->x) + ' ' + fmt_f(l->y);
    } else if (const auto* k = std::get_if<ComandoPath::CurvaA>(&c)) {
      d += "C " + fmt_f(k->c1x) + ' ' + fmt_f(k->c1y) + ' ' + fmt_f(k->c2x) + ' ' + fmt_f(k->c2y) + ' ' +
           fmt_f(k->x) + ' ' + fmt_f(k->y);
    } else {
      d += 'Z';
    }
  }
  return d;
}

// Writes the gradient with id g{n}. The coordinates are canvas pixels (userSpaceOnUse). The third
// form, RadialAfin, adds its matrix as gradientTransform.
std::string definicion_gradiente(const Gradiente& g, std::uint64_t n) {
  const std::string id = std::to_string(n);
  if (const auto* l = std::get_if<Gradiente::Lineal>(&g)) {
    return "    <linearGradient id=\"g" + id + "\" gradientUnits=\"userSpaceOnUse\" x1=\"" + fmt_f(l->x0) +
           "\" y1=\"" + fmt_f(l->y0) + "\" x2=\"" + fmt_f(l->x1) + "\" y2=\"" + fmt_f(l->y1) + "\">\n" +
           stops_svg(l->paradas) + "    </linearGradient>\n";
  }
  if (const auto* r = std::get_if<Gradiente::Radial>(&g)) {
    return "    <radialGradient id=\"g" + id + "\" gradientUnits=\"userSpaceOnUse\" cx=\"" + fmt_f(r->cx) +
           "\" cy=\"" + fmt_f(r->cy) + "\" r=\"" + fmt_f(r->r) + "\">\n" + stops_svg(r->paradas) +
           "    </radialGradient>\n";
  }
  const auto& a = std::get<Gradiente::RadialAfin>(g);
  const auto& m = a.matriz;
  return "    <radialGradient id=\"g" + id + "\" gradientUnits=\"userSpaceOnUse\" cx=\"" + fmt_f(a.cx) +
         "\" cy=\"" + fmt_f(a.cy) + "\" r=\"" + fmt_f(a.r) + "\" gradientTransform=\"matrix(" + fmt_f(m[0]) +
         ' ' + fmt_f(m[1]) + ' ' + fmt_f(m[2]) + ' ' + fmt_f(m[3]) + ' ' + fmt_f(m[4]) + ' ' + fmt_f(m[5]) +
         ")\">\n" + stops_svg(a.paradas) + "    </radialGradient>\n";
}

void emitir_path(const ParamsVector& p, std::size_t depth, std::string& defs, std::string& body,
                 std::uint64_t& counter) {
  // Every path takes a number even without a gradient, so gradient ids can skip numbers.
  const std::uint64_t n = counter++;
  if (p.gradiente) defs += definicion_gradiente(*p.gradiente, n);
  sangria(body, depth);
  body += "<path d=\"" + path_data(p.path) + '"';
  const char* evenodd = p.regla == ReglaRelleno::ParImpar ? " fill-rule=\"evenodd\"" : "";
  // A gradient takes precedence over a flat fill.
  if (p.gradiente) {
    body += " fill=\"url(#g" + std::to_string(n) + ")\"";
    body += evenodd;
  } else if (!p.relleno) {
    body += " fill=\"none\"";
  } else {
    body += " fill=\"" + color(*p.relleno) + '"';
    if ((*p.relleno)[3] < 255) body += " fill-opacity=\"" + opacidad_alfa((*p.relleno)[3]) + '"';
    body += evenodd;
  }
  // A stroke is written only with a positive width and a colour.
  if (p.ancho_trazo > 0 && p.trazo) {
    body += " stroke=\"" + color(*p.trazo) + '"';
    if ((*p.trazo)[3] < 255) body += " stroke-opacity=\"" + opacidad_alfa((*p.trazo)[3]) + '"';
    body += " stroke-width=\"" + fmt_f(p.ancho_trazo) + '"';
  }
  body += "/>\n";
}

void emitir_nodo(const NodoSvg& nodo, std::size_t depth, std::uint32_t ancho, std::uint32_t alto,
                 std::string& defs, std::string& body, std::uint64_t& counter) {
  if (const auto* g = std::get_if<NodoSvg::Grupo>(&nodo)) {
    sangria(body, depth);
    body += "<g";
    if (g->nombre) body += " id=\"" + escapar(*g->nombre) + '"';
    // Opacity is written only when it differs from 1 by more than 0.0001, so 0.99995 is left out.
    if (std::fabs(g->opacidad - 1.0f) > 0.0001f) body += " opacity=\"" + opacidad(g->opacidad) + '"';
    body += ">\n";
    emitir(g->hijos, depth + 1, ancho, alto, defs, body, counter);
    sangria(body, depth);
    body += "</g>\n";
  } else if (const auto* f = std::get_if<NodoSvg::Filtrado>(&nodo)) {
    // All the effect definitions are numbered before the child, so they come before anything
    // inside it. Each effect opens one g, one level deeper: with k=2 and depth d, f{n} opens at d,
    // f{n+1} at d+1, and the child sits at d+2. They close in reverse order.
    const std::size_t k = f->efectos.size();
    std::vector<std::uint64_t> numeros;
    numeros.reserve(k);
    for (const auto& efecto : f->efectos) {
      const std::uint64_t n = counter++;
      defs += filtro_svg(efecto, n, ancho, alto);
      numeros.push_back(n);
    }
    for (std::size_t i = 0; i < k; ++i) {
      sangria(body, depth + i);
      body += "<g filter=\"url(#f" + std::to_string(numeros[i]) + ")\">\n";
    }
    emitir_nodo(*f->hijo, depth + k, ancho, alto, defs, body, counter);
    for (std::size_t i = k; i-- > 0;) {
      sangria(body, depth + i);
      body += "</g>\n";
    }
  } else {
    emitir_path(std::get<NodoSvg::Path>(nodo).params, depth, defs, body, counter);
  }
}

}  // namespace

std::string fmt_f(float x) {
  if (!std::isfinite(x)) return "0";
  // A whole value is one with no fractional part.
  if (x - std::trunc(x) == 0) {
    // Beyond 2^63 a 64-bit integer would saturate; the float's exact value is written instead.
    if (std::fabs(x) < 9.2233720368547758e18f) return std::to_string(static_cast<std::int64_t>(x));
    return printf_a_texto("%.0f", static_cast<double>(x));
  }
  // For example, 1.23456 becomes "1.2346", and 0.5 becomes "0.5000", then "0.5".
  std::string s = printf_a_texto("%.4f", static_cast<double>(x));
  while (s.back() == '0') s.pop_back();
  // When every decimal was a zero, as with 2.00001 giving "2.0000", the point goes too, leaving
  // "2".
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string stops_svg(const std::vector<Parada>& stops) {
  std::string s;
  for (const Parada& p : stops) {
    s += "      <stop offset=\"" + fmt_f(p.offset) + "\" stop-color=\"" + color(p.color) + '"';
    if (p.color[3] < 255) s += " stop-opacity=\"" + opacidad_alfa(p.color[3]) + '"';
    s += "/>\n";
  }
  return s;
}

// The filter region covers the whole canvas in user space, so the blur spreads past the shape's
// box. stdDeviation is half the radius, so radius 6 writes "3".
std::string filtro_svg(const varnel_core::capa::OpLocal& effect, std::uint64_t n, std::uint32_t ancho,
                       std::uint32_t alto) {
  const auto* blur = std::get_if<varnel_core::capa::OpLocal::Blur>(&effect);
  if (!blur) return {};
  return "    <filter id=\"f" + std::to_string(n) + "\" filterUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" width=\"" +
         std::to_string(ancho) + "\" height=\"" + std::to_string(alto) + "\">\n" +
         "      <feGaussianBlur stdDeviation=\"" + fmt_f(blur->radio * 0.5f) + "\"/>\n" + "    </filter>\n";
}

void emitir(const std::vector<NodoSvg>& nodos, std::size_t depth, std::uint32_t ancho, std::uint32_t alto,
            std::string& defs, std::string& body, std::uint64_t& counter) {
  for (const NodoSvg& nodo : nodos) emitir_nodo(nodo, depth, ancho, alto, defs, body, counter);
}

std::string exportar_svg_arbol(const std::vector<NodoSvg>& nodos, std::uint32_t ancho, std::uint32_t alto) {
  std::string defs, body;
  std::uint64_t counter = 0;
  // Depth 1, so top-level elements sit two spaces inside svg.
  emitir(nodos, 1, ancho, alto, defs, body, counter);
  const std::string w = std::to_string(ancho), h = std::to_string(alto);
  std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
                  "\" viewBox=\"0 0 " + w + ' ' + h + "\">\n";
  if (!defs.empty()) s += "  <defs>\n" + defs + "  </defs>\n";
  s += body;
  s += "</svg>\n";
  return s;
}

std::string exportar_svg(const std::vector<ParamsVector>& paths, std::uint32_t ancho, std::uint32_t alto) {
  std::vector<NodoSvg> nodos;
  nodos.reserve(paths.size());
  // Each shape is cloned into its own Path node.
  for (const ParamsVector& p : paths) nodos.emplace_back(NodoSvg::Path{p.clone()});
  return exportar_svg_arbol(nodos, ancho, alto);
}

}  // namespace foreign_svg
