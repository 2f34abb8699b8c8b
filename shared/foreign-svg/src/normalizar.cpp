/*
 * Converts SVG bytes into an Arbol of groups and paths with absolute transforms, refusing
 * documents it cannot bound. ejecutar parses with pugixml, then walks the tree once without
 * recursion to count elements and depth, index ids and feed each text/css style element to
 * HojaCss; only then does it fix the viewport vw_/vh_ and run peso to size the use expansion. The
 * recursive walk through elemento, hijos, usar and forma follows, taking each element's
 * declarations from the per-node cache in declaraciones, so every sheet must be read before the
 * first lookup. A refusal is stored once in error_, after which the walking methods return early.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <pugixml.hpp>

#include "arbol.h"

namespace foreign_svg::arbol {

namespace {

// ---------------------------------------------------------------------------
// Lexing of attribute values

bool es_espacio(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Trims only the five ASCII blanks es_espacio knows; other Unicode spaces stay in the value.
std::string_view recortar(std::string_view s) {
  while (!s.empty() && es_espacio(s.front())) s.remove_prefix(1);
  while (!s.empty() && es_espacio(s.back())) s.remove_suffix(1);
  return s;
}

// ASCII-only lowercasing, so property names, colour keywords and preserveAspectRatio values
// compare case-insensitively while bytes above 0x7F pass through unchanged.
std::string minusculas(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return r;
}

// A cursor over one attribute value: callers read tokens in order, and a failed number or flag
// read leaves the position just past any whitespace it skipped, so a caller can stop and keep what
// it already has. The viewed text must outlive the Lector.
class Lector {
 public:
  explicit Lector(std::string_view s) : s_(s) {}
  bool fin() const { return i_ >= s_.size(); }
  // Returns '\0' at the end so lookahead comparisons need no separate bounds check.
  char actual() const { return fin() ? '\0' : s_[i_]; }
  void avanzar() { ++i_; }
  // The min keeps substr from throwing should avanzar have moved the position past the end.
  std::string_view resto() const { return s_.substr(std::min(i_, s_.size())); }
  void saltar_espacios() {
    while (!fin() && es_espacio(s_[i_])) ++i_;
  }
  // Whitespace with at most one comma.
  void saltar_separador() {
    saltar_espacios();
    if (actual() == ',') {
      ++i_;
      saltar_espacios();
    }
  }
  // An SVG number: sign, digits, optional fraction, optional exponent. No inf or nan.
  bool numero(double& out) {
    saltar_espacios();
    // The scan advances j and commits to i_ only on success; inicio keeps the position of any
    // sign.
    const std::size_t inicio = i_;
    std::size_t j = i_;
    if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) ++j;
    const std::size_t cifras = j;
    while (j < s_.size() && s_[j] >= '0' && s_[j] <= '9') ++j;
    bool hay_cifras = j > cifras;
    if (j < s_.size() && s_[j] == '.') {
      ++j;
      const std::size_t f = j;
      while (j < s_.size() && s_[j] >= '0' && s_[j] <= '9') ++j;
      hay_cifras = hay_cifras || j > f;
    }
    // A lone sign or dot such as "-" or "." has no digits and fails here without moving; "5." and
    // ".5" both pass.
    if (!hay_cifras) return false;
    if (j < s_.size() && (s_[j] == 'e' || s_[j] == 'E')) {
      std::size_t k = j + 1;
      if (k < s_.size() && (s_[k] == '+' || s_[k] == '-')) ++k;
      const std::size_t e = k;
      while (k < s_.size() && s_[k] >= '0' && s_[k] <= '9') ++k;
      if (k > e) j = k;  // "1em": the e starts a unit, not an exponent
    }
    // std::from_chars rejects a leading '+', so it is skipped; a '-' is left for from_chars to
    // read.
    std::size_t desde = inicio;
    if (s_[desde] == '+') ++desde;
    double v = 0;
    const auto r = std::from_chars(s_.data() + desde, s_.data() + j, v);
    // Example: "1e-400" underflows and becomes 0, while "1e400" is refused. The character right
    // after the e decides which case applies.
    if (r.ec == std::errc::result_out_of_range) {
      // Too small for a double after a negative exponent reads as zero; too
      // large is not a number the drawing can use.
      const std::string_view texto = s_.substr(desde, j - desde);
      const auto e = texto.find_first_of("eE");
      if (e == std::string_view::npos || texto[e + 1] != '-') return false;
      v = 0;
    } else if (r.ec != std::errc{} || r.ptr != s_.data() + j) {
      return false;
    }
    if (!std::isfinite(v)) return false;
    // Only here does the cursor move past the number.
    i_ = j;
    out = v;
    return true;
  }
  // An arc flag: a single 0 or 1, which may be followed directly by the next number.
  bool bandera(bool& out) {
    saltar_espacios();
    // Flags are single characters, so "a10 10 0 1120 20" reads large = 1 and sweep = 1, then 20
    // and 20 as the end point.
    if (actual() != '0' && actual() != '1') return false;
    out = actual() == '1';
    ++i_;
    return true;
  }
  bool prefijo(std::string_view p) {
    // Compares against the remaining text and advances only on a full match, so a partial prefix
    // leaves the cursor untouched.
    if (resto().substr(0, p.size()) != p) return false;
    i_ += p.size();
    return true;
  }
  // A run of ASCII letters or '%'.
  std::string_view unidad() {
    const std::size_t inicio = i_;
    while (!fin() && ((s_[i_] >= 'a' && s_[i_] <= 'z') || (s_[i_] >= 'A' && s_[i_] <= 'Z') || s_[i_] == '%')) ++i_;
    return s_.substr(inicio, i_ - inicio);
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

// A list of numbers separated by whitespace and commas; nothing on any error.
std::optional<std::vector<double>> lista_numeros(std::string_view s) {
  // Example: "0,0 100 50" gives four values; "" gives an empty list rather than nothing; "1 2 x"
  // gives nothing because x is not a number. Two commas in a row also fail, since saltar_separador
  // eats only one.
  std::vector<double> r;
  Lector l(s);
  l.saltar_espacios();
  while (!l.fin()) {
    double v;
    if (!l.numero(v)) return std::nullopt;
    r.push_back(v);
    l.saltar_separador();
  }
  return r;
}

// ---------------------------------------------------------------------------
// Colours

struct ColorNombrado {
  const char* nombre;
  std::uint8_t r, g, b;
};
// std::lower_bound below needs these entries sorted by name in byte order, with lowercase names to
// match the lowered lookup key.
constexpr ColorNombrado kColores[] = {
#include "colores.inc"
};

// A parsed colour with its own alpha in 0..1, kept apart so paint can hand the alpha back for
// multiplying into fill, stroke or stop opacity.
struct ColorAlfa {
  Color color;
  float alfa = 1;
};

// A NaN input fails both comparisons and comes back unchanged.
double limitar(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Clamps before rounding so out-of-range channels saturate: 300 becomes 255, -5 becomes 0, and
// 127.5 rounds to 128.
std::uint8_t canal_de(double v) { return static_cast<std::uint8_t>(std::lround(limitar(v, 0, 255))); }

// Digit value of a hex character, or -1, which parsear_color uses both to validate and to convert.
int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<ColorAlfa> parsear_color(std::string_view texto) {
  // Surrounding blanks are ignored; an empty value is no colour.
  const std::string_view s = recortar(texto);
  if (s.empty()) return std::nullopt;
  if (s[0] == '#') {
    const std::string_view h = s.substr(1);
    // Every character after '#' must be a hex digit before the length is checked, so "#12g" fails
    // even though its length would be valid.
    for (char c : h) {
      if (hex(c) < 0) return std::nullopt;
    }
    // Short forms repeat each digit: hex('f') * 17 is 255 and hex('8') * 17 is 136, so "#f80" is
    // (255, 136, 0).
    auto corto = [&](std::size_t i) { return static_cast<std::uint8_t>(hex(h[i]) * 17); };
    auto largo = [&](std::size_t i) { return static_cast<std::uint8_t>(hex(h[i]) * 16 + hex(h[i + 1])); };
    switch (h.size()) {
      case 3: return ColorAlfa{{corto(0), corto(1), corto(2)}, 1};
      // Four and eight digit forms carry alpha last: "#0000ff80" has alpha 128 / 255, about 0.5.
      case 4: return ColorAlfa{{corto(0), corto(1), corto(2)}, corto(3) / 255.0f};
      case 6: return ColorAlfa{{largo(0), largo(2), largo(4)}, 1};
      case 8: return ColorAlfa{{largo(0), largo(2), largo(4)}, largo(6) / 255.0f};
      default: return std::nullopt;
    }
  }
  const std::string bajo = minusculas(s);
  // Function names match in any case because the text was lowered; rgb and rgba accept the same
  // arguments.
  if (bajo.starts_with("rgb(") || bajo.starts_with("rgba(")) {
    Lector l(std::string_view(bajo).substr(bajo.find('(') + 1));
    double v[4] = {0, 0, 0, 1};
    int n = 0;
    // Up to four numbers, each after the first optionally preceded by one comma or slash, so both
    // "rgb(255,0,0)" and "rgb(255 0 0 / 50%)" parse. A number that fails stops the loop with n
    // counting those read.
    for (; n < 4; ++n) {
      if (n > 0) {
        l.saltar_espacios();
        if (l.actual() == ',' || l.actual() == '/') l.avanzar();
      }
      if (!l.numero(v[n])) break;
      if (l.actual() == '%') {
        l.avanzar();
        // A channel percentage scales to 0..255 (50% gives 127.5, later rounded to 128); an alpha
        // percentage becomes a fraction (50% gives 0.5). A plain alpha is already a fraction.
        v[n] = n < 3 ? v[n] * 2.55 : v[n] / 100;
      }
    }
    l.saltar_espacios();
    // Three channels are required and the closing parenthesis must follow; alpha stays 1 from v[3]
    // when not given.
    if (n < 3 || l.actual() != ')') return std::nullopt;
    return ColorAlfa{{canal_de(v[0]), canal_de(v[1]), canal_de(v[2])}, static_cast<float>(limitar(v[3], 0, 1))};
  }
  if (bajo == "transparent") return ColorAlfa{{0, 0, 0}, 0};
  // Binary search over the named table with the lowered std::string as key.
  const auto it = std::lower_bound(std::begin(kColores), std::end(kColores), bajo,
                                   [](const ColorNombrado& c, const std::string& n) { return c.nombre < n; });
  // lower_bound returns the first name not less than the key, so equality must still be checked.
  if (it != std::end(kColores) && it->nombre == bajo) return ColorAlfa{{it->r, it->g, it->b}, 1};
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Transforms

std::optional<Transform> parsear_transform(std::string_view s) {
  // Functions compose in the order written: each one is multiplied onto the right of the running
  // product total. An empty or all-blank attribute yields the default Transform.
  Transform total;
  Lector l(s);
  l.saltar_separador();
  while (!l.fin()) {
    // The function name is read as a run of letters, so "translate(" and "skewX(" are found; a
    // digit or other character where a name should be refuses the whole attribute.
    const std::string nombre(l.unidad());
    l.saltar_espacios();
    if (nombre.empty() || l.actual() != '(') return std::nullopt;
    l.avanzar();
    std::vector<double> a;
    l.saltar_espacios();
    while (l.actual() != ')') {
      double v;
      // Arguments stop at ')'; a seventh argument or a non-number refuses the attribute. Running
      // out of text before ')' also lands here, since numero fails at the end.
      if (a.size() >= 6 || !l.numero(v)) return std::nullopt;
      a.push_back(v);
      l.saltar_separador();
    }
    l.avanzar();
    Transform t;
    const std::size_t n = a.size();
    // Each function accepts only its listed argument counts; anything else, such as rotate with
    // two values, refuses the attribute.
    if (nombre == "matrix" && n == 6) {
      t = {a[0], a[1], a[2], a[3], a[4], a[5]};
    } else if (nombre == "translate" && (n == 1 || n == 2)) {
      // translate(5) means translate(5, 0); scale(2) means scale(2, 2).
      t = Transform::traslacion(a[0], n == 2 ? a[1] : 0);
    } else if (nombre == "scale" && (n == 1 || n == 2)) {
      t = Transform::escala(a[0], n == 2 ? a[1] : a[0]);
    } else if (nombre == "rotate" && (n == 1 || n == 3)) {
      // Angles are degrees. The rotation uses the same six-value order as matrix(), so rotate(90)
      // gives {0, 1, -1, 0, 0, 0} up to rounding.
      const double r = a[0] * std::numbers::pi / 180;
      const Transform giro{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
      // rotate(a, cx, cy) turns about (cx, cy) by placing the rotation between
      // Transform::traslacion(cx, cy) and Transform::traslacion(-cx, -cy).
      t = n == 3 ? Transform::traslacion(a[1], a[2]) * giro * Transform::traslacion(-a[1], -a[2]) : giro;
    } else if (nombre == "skewX" && n == 1) {
      t = {1, 0, std::tan(a[0] * std::numbers::pi / 180), 1, 0, 0};
    } else if (nombre == "skewY" && n == 1) {
      t = {1, std::tan(a[0] * std::numbers::pi / 180), 0, 1, 0, 0};
    } else {
      return std::nullopt;
    }
    total = total * t;
    l.saltar_separador();
  }
  return total;
}

// ---------------------------------------------------------------------------
// Path data

void agregar_arco(std::vector<Segmento>& out, double x0, double y0, double rx, double ry, double rot_grados,
                  bool grande, bool barrido, double x, double y) {
  // An arc to its own start point draws nothing, and a zero radius draws a straight line to the
  // end.
  if (x0 == x && y0 == y) return;
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  if (rx == 0 || ry == 0) {
    out.push_back(seg::Linea{x, y});
    return;
  }
  // First the chord midpoint is moved to the origin and the ellipse rotation undone, giving (x1p,
  // y1p).
  const double phi = rot_grados * std::numbers::pi / 180;
  const double cp = std::cos(phi), sp = std::sin(phi);
  const double dx = (x0 - x) / 2, dy = (y0 - y) / 2;
  const double x1p = cp * dx + sp * dy;
  const double y1p = -sp * dx + cp * dy;
  const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
  // Radii too small to reach the end point are scaled up uniformly until the ellipse just fits.
  // Example: rx = ry = 1 from (0, 0) to (4, 0) gives x1p = -2 and lambda = 4, so both radii become
  // 2 and the arc is a half circle.
  if (lambda > 1) {
    const double s = std::sqrt(lambda);
    rx *= s;
    ry *= s;
  }
  const double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
  const double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
  // After scaling, num can dip slightly below zero from rounding, hence the max; den is zero only
  // when x1p and y1p are both zero.
  double coef = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
  // Of the two possible centres, the flags pick the side: equal flags take the negative root.
  if (grande == barrido) coef = -coef;
  const double cxp = coef * rx * y1p / ry;
  const double cyp = -coef * ry * x1p / rx;
  const double cx = cp * cxp - sp * cyp + (x0 + x) / 2;
  const double cy = sp * cxp + cp * cyp + (y0 + y) / 2;
  auto angulo = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  const double ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry;
  const double vx = (-x1p - cxp) / rx, vy = (-y1p - cyp) / ry;
  // theta1 is the start angle on the unit circle and delta the signed angle from start to end
  // vector, both from atan2 so they lie in -pi..pi before adjustment.
  const double theta1 = angulo(1, 0, ux, uy);
  double delta = angulo(ux, uy, vx, vy);
  // With sweep set delta must be positive, otherwise negative; a mismatch is corrected by one full
  // turn.
  if (!barrido && delta > 0) delta -= 2 * std::numbers::pi;
  if (barrido && delta < 0) delta += 2 * std::numbers::pi;
  // Non-finite angles, from overflowing input, fall back to a straight line so no NaN reaches the
  // output.
  if (!std::isfinite(delta) || !std::isfinite(theta1)) {
    out.push_back(seg::Linea{x, y});
    return;
  }
  // One cubic per quarter turn or less: delta = pi gives two pieces, 3pi/2 gives three. The 1e-9
  // keeps an exact quarter turn that rounds slightly over at one piece.
  const int piezas = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (std::numbers::pi / 2) - 1e-9)));
  const double paso = delta / piezas;
  // Control-arm length for a circular arc of angle paso: for a quarter turn k = 4/3 * tan(pi/8),
  // about 0.5523.
  const double k = 4.0 / 3.0 * std::tan(paso / 4);
  double t = theta1;
  for (int i = 0; i < piezas; ++i) {
    const double t2 = t + paso;
    const double c1 = std::cos(t), s1 = std::sin(t), c2 = std::cos(t2), s2 = std::sin(t2);
    // Points on the unit circle, then scaled, rotated and moved to the centre.
    auto mapa_x = [&](double ex, double ey) { return cp * rx * ex - sp * ry * ey + cx; };
    auto mapa_y = [&](double ex, double ey) { return sp * rx * ex + cp * ry * ey + cy; };
    // Control points are the start and end tangents scaled by k, computed on the unit circle
    // before mapping.
    const double ax = c1 - k * s1, ay = s1 + k * c1;
    const double bx = c2 + k * s2, by = s2 - k * c2;
    // The last piece ends exactly at the requested (x, y) instead of the computed point, so
    // rounding cannot open a gap before the next segment.
    const bool ultima = i + 1 == piezas;
    out.push_back(seg::Cubica{mapa_x(ax, ay), mapa_y(ax, ay), mapa_x(bx, by), mapa_y(bx, by),
                              ultima ? x : mapa_x(c2, s2), ultima ? y : mapa_y(c2, s2)});
    t = t2;
  }
}

// The path-data grammar; on an error, the segments read so far are kept.
std::vector<Segmento> parsear_path(std::string_view d) {
  // Absolute coordinates are stored: relative commands are resolved against the current point, S
  // and T against the remembered control points, and H and V keep the other coordinate.
  std::vector<Segmento> out;
  Lector l(d);
  double cx = 0, cy = 0;     // current point
  double sx = 0, sy = 0;     // subpath start
  double qx = 0, qy = 0;     // last quadratic control, for T
  double kx = 0, ky = 0;     // last cubic second control, for S
  char previo = 0;
  char comando = 0;
  bool hay_inicio = false;
  l.saltar_espacios();
  while (!l.fin()) {
    const char c = l.actual();
    // A command letter switches the mode; otherwise the numbers repeat the current command, as in
    // "L 1 2 3 4" drawing two lines.
    if (std::strchr("MmLlHhVvCcSsQqTtAaZz", c) != nullptr) {
      comando = c;
      l.avanzar();
    } else if (comando == 0 || comando == 'Z' || comando == 'z') {
      break;  // numbers without a command
    } else if (comando == 'M') {
      // Extra pairs after a moveto are implicit lineto, relative if the moveto was.
      comando = 'L';  // repeated coordinates after a move are lines
    } else if (comando == 'm') {
      comando = 'l';
    }
    const bool rel = comando >= 'a' && comando <= 'z';
    const char C = static_cast<char>(rel ? comando - 'a' + 'A' : comando);
    // Drawing commands before the first moveto end parsing; Z is let through and then draws
    // nothing.
    if (C != 'M' && C != 'Z' && !hay_inicio) break;
    // Relative commands add the current point from before the command; for a first relative m this
    // is (0, 0).
    const double ox = rel ? cx : 0, oy = rel ? cy : 0;
    double v[6];
    // Reads n numbers into v with optional separators between them; a failure anywhere stops the
    // whole path, keeping earlier segments.
    auto leer = [&](int n) {
      for (int i = 0; i < n; ++i) {
        if (i > 0) l.saltar_separador();
        if (!l.numero(v[i])) return false;
      }
      return true;
    };
    bool ok = true;
    switch (C) {
      case 'M':
        if (!(ok = leer(2))) break;
        // A moveto also starts a subpath, whose start Z returns to.
        cx = sx = v[0] + ox;
        cy = sy = v[1] + oy;
        out.push_back(seg::Mover{cx, cy});
        hay_inicio = true;
        break;
      case 'L':
        if (!(ok = leer(2))) break;
        cx = v[0] + ox, cy = v[1] + oy;
        out.push_back(seg::Linea{cx, cy});
        break;
      case 'H':
        if (!(ok = leer(1))) break;
        cx = v[0] + ox;
        out.push_back(seg::Linea{cx, cy});
        break;
      case 'V':
        if (!(ok = leer(1))) break;
        cy = v[0] + oy;
        out.push_back(seg::Linea{cx, cy});
        break;
      case 'C':
        if (!(ok = leer(6))) break;
        // The second control point is remembered for a following S.
        kx = v[2] + ox, ky = v[3] + oy;
        cx = v[4] + ox, cy = v[5] + oy;
        out.push_back(seg::Cubica{v[0] + ox, v[1] + oy, kx, ky, cx, cy});
        break;
      case 'S': {
        if (!(ok = leer(4))) break;
        // S reflects the previous cubic's second control through the current point, but only right
        // after C or S; otherwise the first control is the current point. Example: current point
        // (10, 0) and previous control (6, 0) give (14, 0).
        const bool suave = std::strchr("CcSs", previo) != nullptr;
        const double x1 = suave ? 2 * cx - kx : cx, y1 = suave ? 2 * cy - ky : cy;
        kx = v[0] + ox, ky = v[1] + oy;
        cx = v[2] + ox, cy = v[3] + oy;
        out.push_back(seg::Cubica{x1, y1, kx, ky, cx, cy});
        break;
      }
      case 'Q':
        if (!(ok = leer(4))) break;
        qx = v[0] + ox, qy = v[1] + oy;
        cx = v[2] + ox, cy = v[3] + oy;
        out.push_back(seg::Cuad{qx, qy, cx, cy});
        break;
      case 'T': {
        if (!(ok = leer(2))) break;
        const bool suave = std::strchr("QqTt", previo) != nullptr;
        // T reflects the previous quadratic control the same way after Q or T, and stores the
        // reflected point so a chain of T commands keeps reflecting.
        qx = suave ? 2 * cx - qx : cx, qy = suave ? 2 * cy - qy : cy;
        cx = v[0] + ox, cy = v[1] + oy;
        out.push_back(seg::Cuad{qx, qy, cx, cy});
        break;
      }
      case 'A': {
        // Arc arguments: three numbers, two single-character flags, then the end point, each with
        // an optional separator before it.
        bool grande = false, barrido = false;
        ok = leer(3);
        if (ok) {
          l.saltar_separador();
          ok = l.bandera(grande);
        }
        if (ok) {
          l.saltar_separador();
          ok = l.bandera(barrido);
        }
        if (ok) {
          l.saltar_separador();
          ok = l.numero(v[3]);
        }
        if (ok) {
          l.saltar_separador();
          ok = l.numero(v[4]);
        }
        if (!ok) break;
        const double x = v[3] + ox, y = v[4] + oy;
        // Arcs become one or more cubics, a line, or nothing when the end equals the start; the
        // current point moves to the end in every case.
        agregar_arco(out, cx, cy, v[0], v[1], v[2], grande, barrido, x, y);
        cx = x, cy = y;
        break;
      }
      case 'Z':
        // Z closes and returns the current point to the subpath start.
        if (hay_inicio) out.push_back(seg::Cerrar{});
        cx = sx, cy = sy;
        break;
    }
    if (!ok) break;
    // The command just completed, implicit lineto included, decides whether the next S or T
    // reflects.
    previo = comando;
    // Skipping a separator here allows a comma between one argument group and the next.
    l.saltar_separador();
  }
  return out;
}

// Exact bounds of the path data (curve extrema included); nothing for an empty path.
struct CajaLimite {
  // Axis-aligned box: x0, y0 the minimum corner, x1, y1 the maximum.
  double x0, y0, x1, y1;
};

// Widens [lo, hi] to cover one coordinate of a cubic from p0 to p3 over t in [0, 1]. The start p0
// is taken as already in the range; the end p3 is added, and interior extrema are found where the
// derivative divided by 3, a t^2 + b t + c, is zero.
void extremos_cubica(double p0, double p1, double p2, double p3, double& lo, double& hi) {
  auto en = [&](double t) {
    const double u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
  };
  lo = std::min({lo, p3});
  hi = std::max({hi, p3});
  const double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
  auto probar = [&](double t) {
    if (t > 0 && t < 1) {
      const double v = en(t);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  };
  // With a near zero the derivative is linear and its root is -c / b; with b also near zero the
  // coordinate is monotone or constant and the ends suffice.
  if (std::fabs(a) < 1e-12) {
    if (std::fabs(b) > 1e-12) probar(-c / b);
    return;
  }
  const double disc = b * b - 4 * a * c;
  // No real root means no interior turning point; roots outside (0, 1) are ignored by probar.
  if (disc < 0) return;
  const double r = std::sqrt(disc);
  probar((-b + r) / (2 * a));
  probar((-b - r) / (2 * a));
}

// Walks the segments with a current point. Curves first add their start point, so a curve without
// a preceding moveto still creates the box before caja is dereferenced. Cerrar adds nothing: it
// returns to a point already counted.
std::optional<CajaLimite> limites(const std::vector<Segmento>& datos) {
  std::optional<CajaLimite> caja;
  double cx = 0, cy = 0;
  auto punto = [&](double x, double y) {
    if (!caja) caja = CajaLimite{x, y, x, y};
    caja->x0 = std::min(caja->x0, x), caja->x1 = std::max(caja->x1, x);
    caja->y0 = std::min(caja->y0, y), caja->y1 = std::max(caja->y1, y);
  };
  for (const Segmento& s : datos) {
    if (const auto* m = std::get_if<seg::Mover>(&s)) {
      punto(m->x, m->y);
      cx = m->x, cy = m->y;
    } else if (const auto* l = std::get_if<seg::Linea>(&s)) {
      punto(l->x, l->y);
      cx = l->x, cy = l->y;
    } else if (const auto* q = std::get_if<seg::Cuad>(&s)) {
      punto(cx, cy);
      // A quadratic with control q is the same curve as a cubic with controls p0 + 2/3 (q - p0)
      // and p + 2/3 (q - p), so the cubic routine serves both.
      extremos_cubica(cx, cx + 2.0 / 3 * (q->x1 - cx), q->x + 2.0 / 3 * (q->x1 - q->x), q->x, caja->x0, caja->x1);
      extremos_cubica(cy, cy + 2.0 / 3 * (q->y1 - cy), q->y + 2.0 / 3 * (q->y1 - q->y), q->y, caja->y0, caja->y1);
      cx = q->x, cy = q->y;
    } else if (const auto* k = std::get_if<seg::Cubica>(&s)) {
      punto(cx, cy);
      extremos_cubica(cx, k->x1, k->x2, k->x, caja->x0, caja->x1);
      extremos_cubica(cy, k->y1, k->y2, k->y, caja->y0, caja->y1);
      cx = k->x, cy = k->y;
    }
  }
  return caja;
}

// ---------------------------------------------------------------------------
// Styles

// Inherited properties as declared text; empty means "not declared anywhere above".
struct Heredado {
  // Initial values: fill black and stroke none; the other fields stay empty until some element
  // declares them, and each user of a field supplies its own default.
  std::string fill = "black", fill_opacity, fill_rule, stroke = "none", stroke_opacity, stroke_width,
              stroke_linecap, stroke_linejoin, stroke_dasharray, color, visibility;
};

struct Declaraciones {
  std::vector<std::pair<std::string, std::string>> lista;  // each property once
  // Searches from the back, so with duplicates the later entry would win; poner keeps names
  // unique.
  const std::string* buscar(std::string_view nombre) const {
    for (auto it = lista.rbegin(); it != lista.rend(); ++it) {
      if (it->first == nombre) return &it->second;
    }
    return nullptr;
  }
};

// Drops any namespace prefix, so "svg:rect" and "rect" compare the same.
std::string_view nombre_local(const char* nombre) {
  std::string_view n(nombre);
  const auto dos_puntos = n.find(':');
  return dos_puntos == std::string_view::npos ? n : n.substr(dos_puntos + 1);
}

// Only these properties are kept from attributes, style attributes and sheets; filter, display,
// opacity and the stop properties are read from an element's own declarations and are not passed
// down by heredar.
const char* const kPropiedades[] = {
    "fill", "fill-opacity", "fill-rule", "stroke", "stroke-opacity", "stroke-width", "stroke-linecap",
    "stroke-linejoin", "stroke-dasharray", "color", "visibility", "opacity", "filter", "display",
    "stop-color", "stop-opacity"};

bool es_propiedad(std::string_view n) {
  return std::any_of(std::begin(kPropiedades), std::end(kPropiedades), [&](const char* p) { return n == p; });
}

using ListaDecl = std::vector<std::pair<std::string, std::string>>;

// Sets a property, replacing an earlier value: a list holds each property once,
// so its length is bounded by the number of properties read.
void poner(ListaDecl& lista, std::string_view nombre, std::string_view valor) {
  for (auto& [n, v] : lista) {
    if (n == nombre) {
      v = valor;
      return;
    }
  }
  lista.emplace_back(nombre, valor);
}

// The declarations of a style attribute or a rule body ("name: value; ..."),
// the properties the import reads only; those marked "!important" go to
// `importantes` when given, else with the others.
void agregar_declaraciones(std::string_view texto, ListaDecl& out, ListaDecl* importantes = nullptr) {
  // Splits on ';'; pieces without a ':' are skipped.
  while (!texto.empty()) {
    const auto fin = texto.find(';');
    const std::string_view decl = texto.substr(0, fin);
    texto = fin == std::string_view::npos ? std::string_view{} : texto.substr(fin + 1);
    const auto dos = decl.find(':');
    if (dos == std::string_view::npos) continue;
    // Names are lowered and trimmed; values are only trimmed, and parsear_color lowers colour text
    // itself.
    const std::string nombre = minusculas(recortar(decl.substr(0, dos)));
    std::string_view valor = recortar(decl.substr(dos + 1));
    bool importante = false;
    // Example: "fill: red ! IMPORTANT" gives valor "red" and importante true, since the text after
    // the last '!' is trimmed and lowered before comparing.
    if (const auto bang = valor.rfind('!'); bang != std::string_view::npos &&
                                            minusculas(recortar(valor.substr(bang + 1))) == "important") {
      valor = recortar(valor.substr(0, bang));
      importante = true;
    }
    if (!es_propiedad(nombre)) continue;
    // Without an importantes list, important declarations merge with the normal ones.
    poner(importante && importantes ? *importantes : out, nombre, valor);
  }
}

// The rules of the document's style sheets whose selectors are compound
// selectors (a type or "*", classes, an id, attribute presence [a] or
// equality [a=v]) joined by descendant (blank) and child (">") combinators;
// rules with any other selector, and at-rules, are skipped. The cascade:
// important declarations over normal ones, then specificity, then order.
class HojaCss {
 public:
  // Caps the number of stored rules across all sheets; selectors beyond it are dropped.
  static constexpr std::size_t kReglasMaximas = 10000;
  // Selector steps tried over the whole document.
  static constexpr std::size_t kTrabajoMaximo = 1000000;

  struct Regla;

  // Comments are removed first so braces or semicolons inside them cannot end a rule; an unclosed
  // comment swallows the rest.
  void agregar(std::string_view css) {
    std::string t;
    t.reserve(css.size());
    for (std::size_t i = 0; i < css.size();) {
      if (css.substr(i, 2) == "/*") {
        const auto fin = css.find("*/", i + 2);
        i = fin == std::string_view::npos ? css.size() : fin + 2;
      } else {
        t += css[i++];
      }
    }
    std::size_t i = 0;
    while (i < t.size()) {
      while (i < t.size() && es_espacio(t[i])) ++i;
      if (i >= t.size()) break;
      // At-rules are skipped whole: a statement one up to its ';', a block one through its
      // matching '}' with nesting counted, so @media content is never read.
      if (t[i] == '@') {
        const auto llave = t.find_first_of("{;", i);
        if (llave == std::string::npos) break;
        i = llave + 1;
        if (t[llave] == '{') {
          for (int nivel = 1; i < t.size() && nivel > 0; ++i) nivel += t[i] == '{' ? 1 : t[i] == '}' ? -1 : 0;
        }
        continue;
      }
      const auto llave = t.find('{', i);
      if (llave == std::string::npos) break;
      // A rule body ends at the first '}' after its '{'; a missing '}' takes the rest of the
      // sheet.
      auto cierre = t.find('}', llave);
      if (cierre == std::string::npos) cierre = t.size();
      ListaDecl normales, importantes;
      agregar_declaraciones(std::string_view(t).substr(llave + 1, cierre - llave - 1), normales, &importantes);
      std::string_view selectores = std::string_view(t).substr(i, llave - i);
      // A body with no property the import reads produces no rules at all.
      const bool con_decls = !normales.empty() || !importantes.empty();
      // Each comma-separated selector becomes its own Regla sharing the same declarations; the cap
      // is checked before each one.
      while (con_decls && !selectores.empty() && reglas_.size() < kReglasMaximas) {
        const auto coma = selectores.find(',');
        agregar_regla(recortar(selectores.substr(0, coma)), normales, importantes);
        selectores = coma == std::string_view::npos ? std::string_view{} : selectores.substr(coma + 1);
      }
      i = cierre + 1;
    }
  }

  // The rules matching n, least specific first, equal ones in source order;
  // false when the document's matching work passes its bound.
  bool aplicables(const pugi::xml_node& n, std::vector<const Regla*>& out) const {
    // Candidates come from the index buckets for the element's id, each of its classes and its
    // local name, plus the universal bucket; each candidate is then matched in full. Indices into
    // reglas_ follow source order, which the sort below relies on.
    out.clear();
    if (reglas_.empty()) return true;
    std::vector<std::size_t> candidatas;
    // The budget is charged before any candidate is gathered.
    int fuentes = 0;
    // Adds a bucket's size to the document-wide work count before copying; once over the limit
    // nothing more is gathered, and the check after the universal bucket reports the overrun.
    auto juntar = [&](const auto& mapa, const std::string& clave) {
      if (const auto it = mapa.find(clave); it != mapa.end()) {
        ++fuentes;
        trabajo_ += it->second.size();
        if (trabajo_ <= kTrabajoMaximo) candidatas.insert(candidatas.end(), it->second.begin(), it->second.end());
      }
    };
    const std::string id = n.attribute("id").value();
    if (!id.empty()) juntar(por_id_, id);
    for (std::string_view c : clases_de(n)) juntar(por_clase_, std::string(c));
    juntar(por_tipo_, std::string(nombre_local(n.name())));
    trabajo_ += universales_.size();
    if (trabajo_ > kTrabajoMaximo) return false;
    candidatas.insert(candidatas.end(), universales_.begin(), universales_.end());
    if (!universales_.empty()) ++fuentes;
    // One bucket is already in source order without repeats.
    if (fuentes > 1) {
      // Sorting by index restores source order across buckets; unique removes repeats that appear
      // when a class is listed twice in the class attribute.
      std::sort(candidatas.begin(), candidatas.end());
      candidatas.erase(std::unique(candidatas.begin(), candidatas.end()), candidatas.end());
    }
    for (const std::size_t k : candidatas) {
      const Regla& r = reglas_[k];
      // Matching starts from the rightmost compound, the one that must describe n itself.
      if (coincide(r, r.compuestos.size() - 1, n)) out.push_back(&r);
      if (trabajo_ > kTrabajoMaximo) return false;
    }
    const auto menos_especifica = [](const Regla* a, const Regla* b) { return a->especificidad < b->especificidad; };
    // stable_sort keeps source order among rules of equal specificity, so later rules override
    // earlier ones when declarations are applied in this order.
    if (!std::is_sorted(out.begin(), out.end(), menos_especifica)) {
      std::stable_sort(out.begin(), out.end(), menos_especifica);
    }
    return true;
  }

  // One [name] or [name=value] test; a value must equal the attribute text exactly.
  struct Atributo {
    std::string nombre;
    std::optional<std::string> valor;  // none: presence only
  };
  struct Compuesto {
    std::string tipo;  // empty: any element
    std::string id;
    std::vector<std::string> clases;
    std::vector<Atributo> atributos;
  };
  struct Regla {
    // Left to right; hijo[k] tells whether compuestos[k + 1] must be a child
    // (">") of compuestos[k] rather than any descendant.
    std::vector<Compuesto> compuestos;
    std::vector<bool> hijo;
    // Ids, then classes and attributes, then types, 10 bits each.
    std::uint32_t especificidad = 0;
    // Shared with every other selector of the same rule body; the lists are const once built.
    std::shared_ptr<const ListaDecl> normales, importantes;
  };

 private:
  // Splits the class attribute on the five blank characters; the views point into the node's
  // attribute text and stay valid while the document does.
  static std::vector<std::string_view> clases_de(const pugi::xml_node& n) {
    std::vector<std::string_view> propias;
    std::string_view clases = n.attribute("class").value();
    while (!clases.empty()) {
      const auto inicio = clases.find_first_not_of(" \t\n\r\f");
      if (inicio == std::string_view::npos) break;
      clases = clases.substr(inicio);
      const auto fin = clases.find_first_of(" \t\n\r\f");
      propias.push_back(clases.substr(0, fin));
      clases = fin == std::string_view::npos ? std::string_view{} : clases.substr(fin);
    }
    return propias;
  }

  // Each compound test counts one unit of work, so the descendant search in coincide is bounded by
  // kTrabajoMaximo.
  bool coincide_compuesto(const Compuesto& c, const pugi::xml_node& n) const {
    ++trabajo_;
    if (!c.tipo.empty() && c.tipo != nombre_local(n.name())) return false;
    // An element with no id has an empty value, which never equals a stored non-empty id.
    if (!c.id.empty() && c.id != n.attribute("id").value()) return false;
    if (!c.clases.empty()) {
      const auto propias = clases_de(n);
      for (const std::string& k : c.clases)
        if (std::find(propias.begin(), propias.end(), k) == propias.end()) return false;
    }
    for (const Atributo& a : c.atributos) {
      const pugi::xml_attribute at = n.attribute(a.nombre.c_str());
      if (!at || (a.valor && *a.valor != at.value())) return false;
    }
    return true;
  }

  // Stops at the document node, so the root svg element has no element parent and a selector
  // needing one fails there.
  static pugi::xml_node padre_elemento(const pugi::xml_node& n) {
    const pugi::xml_node p = n.parent();
    return p.type() == pugi::node_element ? p : pugi::xml_node{};
  }

  // Whether compuestos[0..k] match with compuestos[k] at n, right to left.
  bool coincide(const Regla& r, std::size_t k, const pugi::xml_node& n) const {
    // Right to left: compound k must match n, then compounds 0..k-1 must match above it under the
    // combinator between them.
    if (!coincide_compuesto(r.compuestos[k], n)) return false;
    if (k == 0) return true;
    // A child combinator allows only the direct parent.
    if (r.hijo[k - 1]) {
      const pugi::xml_node p = padre_elemento(n);
      return p && coincide(r, k - 1, p);
    }
    // A descendant combinator tries each ancestor in turn, nearest first, which can revisit the
    // same nodes for every compound; the work bound cuts this off.
    for (pugi::xml_node p = padre_elemento(n); p; p = padre_elemento(p)) {
      if (trabajo_ > kTrabajoMaximo) return false;
      if (coincide(r, k - 1, p)) return true;
    }
    return false;
  }

  // Bytes at or above 0x80 are accepted so UTF-8 names pass through as opaque bytes.
  static bool caracter_de_nombre(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
  }

  // Parses one selector; false for anything outside the supported forms.
  static bool leer_selector(std::string_view sel, Regla& r) {
    // Reads compound, combinator, compound and so on to the end, counting ids, classes with
    // attributes, and type names for specificity. Example: "g > .a[fill]" gives two compounds,
    // hijo = {true}, and counts 0 ids, 2 classes, 1 type.
    std::size_t i = 0;
    auto nombre = [&](bool con_dos_puntos = false) {
      const std::size_t inicio = i;
      while (i < sel.size() && (caracter_de_nombre(sel[i]) || (con_dos_puntos && sel[i] == ':'))) ++i;
      return std::string(sel.substr(inicio, i - inicio));
    };
    auto blancos = [&] {
      const std::size_t inicio = i;
      while (i < sel.size() && es_espacio(sel[i])) ++i;
      return i > inicio;
    };
    std::uint32_t ids = 0, clases = 0, tipos = 0;
    while (true) {
      Compuesto c;
      bool algo = false;
      // '*' matches any element and adds nothing to specificity.
      if (i < sel.size() && sel[i] == '*') {
        ++i;
        algo = true;
      } else {
        c.tipo = nombre();
        if (!c.tipo.empty()) ++tipos, algo = true;
      }
      while (i < sel.size() && (sel[i] == '.' || sel[i] == '#' || sel[i] == '[')) {
        const char marca = sel[i++];
        if (marca == '[') {
          blancos();
          Atributo a;
          // Attribute names may contain ':', so [xlink:href] is one name, looked up on the element
          // by that full text.
          a.nombre = nombre(true);
          blancos();
          if (a.nombre.empty() || i >= sel.size()) return false;
          if (sel[i] == '=') {
            ++i;
            blancos();
            // A quoted value runs to the next matching quote with no escapes; an unquoted one must
            // be a non-empty name.
            if (i < sel.size() && (sel[i] == '"' || sel[i] == '\'')) {
              const auto fin = sel.find(sel[i], i + 1);
              if (fin == std::string_view::npos) return false;
              a.valor = std::string(sel.substr(i + 1, fin - i - 1));
              i = fin + 1;
            } else {
              a.valor = nombre();
              if (a.valor->empty()) return false;
            }
            blancos();
          }
          if (i >= sel.size() || sel[i] != ']') return false;
          ++i;
          c.atributos.push_back(std::move(a));
          // An attribute test counts like a class for specificity.
          ++clases;
        } else {
          const std::string n = nombre();
          if (n.empty()) return false;
          if (marca == '.') {
            c.clases.push_back(n);
            ++clases;
          } else {
            if (!c.id.empty() && c.id != n) return false;  // two different ids match nothing
            c.id = n;
            ++ids;
          }
        }
        algo = true;
      }
      // A compound with neither a type, '*', nor any '.', '#' or '[' part, such as after a stray
      // combinator, rejects the selector.
      if (!algo) return false;
      r.compuestos.push_back(std::move(c));
      // Blanks alone mean descendant; '>' with or without blanks means child. Anything else after
      // a compound, like ':hover' or '+', rejects the rule.
      const bool espacio = blancos();
      if (i >= sel.size()) break;
      if (sel[i] == '>') {
        ++i;
        blancos();
        r.hijo.push_back(true);
      } else if (espacio) {
        r.hijo.push_back(false);
      } else {
        return false;  // a pseudo-class, another combinator or stray text
      }
    }
    const auto tope = [](std::uint32_t v) { return std::min<std::uint32_t>(v, 1023); };
    // Each count is capped at 1023 so it cannot spill into the next 10-bit field. Example: "#a .b
    // c" gives 1 << 20 | 1 << 10 | 1.
    r.especificidad = tope(ids) << 20 | tope(clases) << 10 | tope(tipos);
    return true;
  }

  // Stores a parsed rule and indexes it under the most selective key of its last compound: its id,
  // else its first class, else its type, else the universal list, so each rule lives in exactly
  // one bucket.
  void agregar_regla(std::string_view sel, const ListaDecl& normales, const ListaDecl& importantes) {
    if (sel.empty()) return;
    Regla r;
    if (!leer_selector(sel, r)) return;
    // Consecutive selectors reuse the last shared list when its contents are equal, so a long
    // selector list costs one copy of the declarations.
    if (!ultimas_ || *ultimas_ != normales) ultimas_ = std::make_shared<const ListaDecl>(normales);
    if (!ultimas_imp_ || *ultimas_imp_ != importantes) ultimas_imp_ = std::make_shared<const ListaDecl>(importantes);
    r.normales = ultimas_;
    r.importantes = ultimas_imp_;
    const std::size_t k = reglas_.size();
    const Compuesto& ultimo = r.compuestos.back();
    if (!ultimo.id.empty()) por_id_[ultimo.id].push_back(k);
    else if (!ultimo.clases.empty()) por_clase_[ultimo.clases[0]].push_back(k);
    else if (!ultimo.tipo.empty()) por_tipo_[ultimo.tipo].push_back(k);
    else universales_.push_back(k);
    reglas_.push_back(std::move(r));
  }

  std::vector<Regla> reglas_;
  std::unordered_map<std::string, std::vector<std::size_t>> por_id_, por_clase_, por_tipo_;
  std::vector<std::size_t> universales_;
  std::shared_ptr<const ListaDecl> ultimas_, ultimas_imp_;
  // Charged by aplicables and coincide_compuesto across the whole document and never reset, so the
  // bound limits the total selector work of one import.
  mutable std::size_t trabajo_ = 0;
};

// Copies each inherited property an element declares onto its copy of the parent's values; an
// undeclared property or the value "inherit" leaves the parent's value.
void heredar(Heredado& h, const Declaraciones& d) {
  auto poner = [&](const char* nombre, std::string& campo) {
    if (const std::string* v = d.buscar(nombre); v && *v != "inherit") campo = *v;
  };
  poner("fill", h.fill);
  poner("fill-opacity", h.fill_opacity);
  poner("fill-rule", h.fill_rule);
  poner("stroke", h.stroke);
  poner("stroke-opacity", h.stroke_opacity);
  poner("stroke-width", h.stroke_width);
  poner("stroke-linecap", h.stroke_linecap);
  poner("stroke-linejoin", h.stroke_linejoin);
  poner("stroke-dasharray", h.stroke_dasharray);
  poner("color", h.color);
  poner("visibility", h.visibility);
}

// An opacity value: a number or a percentage, clamped to 0..1; 1 when absent or invalid.
float opacidad(const std::string* texto) {
  // Only a leading number counts: "50%" gives 0.5, "2" gives 1, "-1" gives 0, and "abc" gives 1.
  if (!texto) return 1;
  Lector l(*texto);
  double v;
  if (!l.numero(v)) return 1;
  if (l.actual() == '%') v /= 100;
  return static_cast<float>(limitar(v, 0, 1));
}

// ---------------------------------------------------------------------------
// The walk

enum class Eje { X, Y, Diagonal };

struct Fallo {
  std::string texto;
};

// State for one import, used through a single ejecutar call: its parsed document, caches and
// counters are never cleared.
class Normalizador {
 public:
  // The drawing, or the reason it was refused.
  std::variant<Arbol, std::string> ejecutar(std::string_view bytes);

 private:
  std::optional<double> longitud(std::string_view s, Eje eje) const;
  double atributo_longitud(const pugi::xml_node& n, const char* nombre, Eje eje, double defecto) const;
  std::optional<Transform> transform_de(const pugi::xml_node& n) const;
  Transform viewbox(const pugi::xml_node& n, double ancho, double alto) const;

  void elemento(const pugi::xml_node& n, const Heredado& padre, const Transform& abs, std::size_t prof,
                std::vector<Nodo>& out);
  void hijos(const pugi::xml_node& n, const Heredado& h, const Transform& abs, std::size_t prof,
             std::vector<Nodo>& out);
  void forma(const pugi::xml_node& n, std::string_view nombre, const Heredado& h, const Declaraciones& d,
             const Transform& abs, std::vector<Nodo>& out);
  void usar(const pugi::xml_node& n, const Heredado& h, const Declaraciones& d, const Transform& abs,
            std::size_t prof, std::vector<Nodo>& out);
  std::vector<Filtro> filtros(const Declaraciones& d) const;
  std::optional<Paint> paint(const std::string& valor, const Heredado& h, const std::optional<CajaLimite>& caja,
                             float& opacidad_color) const;
  std::optional<Paint> gradiente(const pugi::xml_node& g, const std::optional<CajaLimite>& caja,
                                 float& opacidad_color) const;
  pugi::xml_node referencia(std::string_view href) const;
  const char* atributo_gradiente(const pugi::xml_node& g, const char* nombre) const;
  std::vector<Parada> paradas(const pugi::xml_node& g) const;
  std::vector<Segmento> datos_de(const pugi::xml_node& n, std::string_view nombre) const;
  // Presentation attributes, then the style sheets' rules, then the style attribute, the later winning.
  // Computed once per element: a `use` may repeat an element many times.
  const Declaraciones& declaraciones(const pugi::xml_node& n) const;

  // How many element instances the walk from n would visit and how deep it would go,
  // found without building anything, so that a `use` chain that multiplies its
  // content or refers back to itself is refused before any work is done.
  struct Peso {
    std::size_t instancias = 0;
    std::size_t altura = 0;
  };
  Peso peso(const pugi::xml_node& n, std::size_t prof);
  // Memoised weights keyed by pugixml node object, so a subtree referenced by many uses is weighed
  // once.
  std::unordered_map<const void*, Peso> pesos_;
  // Nodes whose weight is being computed; meeting one again means a use cycle.
  std::unordered_set<const void*> en_curso_;

  pugi::xml_document doc_;
  // First element carrying each id, filled before the walk; referencia looks up here.
  std::unordered_map<std::string, pugi::xml_node> ids_;
  // The viewport for percentage lengths and default sizes, set from the root's viewBox or drawing
  // size before the walk.
  double vw_ = 100, vh_ = 100;
  // Elements visited by the walk, use copies included, checked against kInstanciasMaximas.
  std::size_t instancias_ = 0;
  // References currently being expanded by usar; a use whose target is already here is refused.
  std::vector<pugi::xml_node> pila_use_;
  // The first refusal; mutable because const lookups such as declaraciones can set it.
  mutable std::optional<std::string> error_;
  HojaCss hoja_;
  // Keyed by the node's internal object, which stays stable while doc_ lives.
  mutable std::unordered_map<const void*, Declaraciones> decl_cache_;
};

const Declaraciones& Normalizador::declaraciones(const pugi::xml_node& n) const {
  // try_emplace inserts an empty entry on first sight; later calls, including those from use
  // copies, return the cached cascade unchanged.
  const auto [it, nuevo] = decl_cache_.try_emplace(n.internal_object());
  Declaraciones& d = it->second;
  if (!nuevo) return d;
  for (const pugi::xml_attribute& a : n.attributes()) {
    // Presentation attributes are weakest and entered first; later poner calls overwrite their
    // values.
    if (es_propiedad(a.name())) poner(d.lista, a.name(), recortar(a.value()));
  }
  // The cascade, weakest first: presentation attributes, the sheets' normal
  // declarations, the style attribute's, the sheets' important ones, the
  // style attribute's important ones.
  std::vector<const HojaCss::Regla*> reglas;
  // A sheet that exceeds its work bound marks the import failed; the declarations found so far are
  // still returned and the walk stops at its next error check.
  if (!hoja_.aplicables(n, reglas) && !error_) error_ = "hoja de estilo demasiado costosa";
  ListaDecl estilo, estilo_importante;
  agregar_declaraciones(n.attribute("style").value(), estilo, &estilo_importante);
  for (const HojaCss::Regla* r : reglas)
    for (const auto& [nombre, valor] : *r->normales) poner(d.lista, nombre, valor);
  for (const auto& [nombre, valor] : estilo) poner(d.lista, nombre, valor);
  for (const HojaCss::Regla* r : reglas)
    for (const auto& [nombre, valor] : *r->importantes) poner(d.lista, nombre, valor);
  for (const auto& [nombre, valor] : estilo_importante) poner(d.lista, nombre, valor);
  return d;
}

// Accepts a number, an optional unit and nothing else but trailing blanks, converting to user
// units at 96 per inch. em and ex use fixed sizes of 16 and 8 because no font is known.
std::optional<double> Normalizador::longitud(std::string_view s, Eje eje) const {
  Lector l(s);
  double v;
  if (!l.numero(v)) return std::nullopt;
  const std::string u = minusculas(l.unidad());
  l.saltar_espacios();
  if (!l.fin()) return std::nullopt;
  double f;
  if (u.empty() || u == "px") f = 1;
  else if (u == "pt") f = 4.0 / 3.0;
  else if (u == "pc") f = 16;
  else if (u == "mm") f = 96 / 25.4;
  else if (u == "cm") f = 96 / 2.54;
  else if (u == "in") f = 96;
  else if (u == "em") f = 16;
  else if (u == "ex") f = 8;
  else if (u == "%") {
    // A diagonal percentage refers to sqrt((w^2 + h^2) / 2). Example: vw_ 300 and vh_ 400 give
    // about 353.55, so "10%" is about 35.36.
    const double ref = eje == Eje::X ? vw_ : eje == Eje::Y ? vh_ : std::sqrt((vw_ * vw_ + vh_ * vh_) / 2);
    f = ref / 100;
  } else return std::nullopt;
  return v * f;
}

double Normalizador::atributo_longitud(const pugi::xml_node& n, const char* nombre, Eje eje, double defecto) const {
  const pugi::xml_attribute a = n.attribute(nombre);
  if (!a) return defecto;
  return longitud(a.value(), eje).value_or(defecto);
}

std::optional<Transform> Normalizador::transform_de(const pugi::xml_node& n) const {
  const pugi::xml_attribute a = n.attribute("transform");
  if (!a) return Transform{};
  return parsear_transform(a.value());
}

// The viewBox mapping onto a viewport of the given size under preserveAspectRatio.
Transform Normalizador::viewbox(const pugi::xml_node& n, double ancho, double alto) const {
  // A missing or malformed viewBox, or one with a zero or negative size, yields the default
  // Transform.
  const auto vb = lista_numeros(n.attribute("viewBox").value());
  if (!vb || vb->size() != 4 || (*vb)[2] <= 0 || (*vb)[3] <= 0) return Transform{};
  const double x = (*vb)[0], y = (*vb)[1], w = (*vb)[2], h = (*vb)[3];
  double sx = ancho / w, sy = alto / h;
  std::string par = minusculas(recortar(n.attribute("preserveAspectRatio").value()));
  // A leading "defer" is dropped before reading the alignment.
  if (par.starts_with("defer")) par = std::string(recortar(std::string_view(par).substr(5)));
  // none stretches each axis independently.
  if (par.starts_with("none")) return Transform{sx, 0, 0, sy, -x * sx, -y * sy};
  const bool slice = par.find("slice") != std::string::npos;
  // meet takes the smaller scale so the whole viewBox shows; slice the larger so the viewport is
  // covered.
  const double s = slice ? std::max(sx, sy) : std::min(sx, sy);
  // An empty value means xMidYMid meet; otherwise only the first word is the alignment, and xMin
  // or yMin add no offset.
  const std::string alin = par.empty() ? "xmidymid" : par.substr(0, par.find(' '));
  double tx = -x * s, ty = -y * s;
  // Example: viewBox 0 0 50 100 on 200 x 200 with meet gives s = 2; xMid adds (200 - 100) / 2 =
  // 50, so tx = 50 and ty = 0.
  if (alin.find("xmid") != std::string::npos) tx += (ancho - w * s) / 2;
  if (alin.find("xmax") != std::string::npos) tx += ancho - w * s;
  if (alin.find("ymid") != std::string::npos) ty += (alto - h * s) / 2;
  if (alin.find("ymax") != std::string::npos) ty += alto - h * s;
  return Transform{s, 0, 0, s, tx, ty};
}

// Resolves "#id" to the element indexed by ejecutar, or a null node; blanks around the reference
// are allowed.
pugi::xml_node Normalizador::referencia(std::string_view href) const {
  href = recortar(href);
  // Only references into this document are followed.
  if (href.size() < 2 || href[0] != '#') return {};
  const auto it = ids_.find(std::string(href.substr(1)));
  return it == ids_.end() ? pugi::xml_node{} : it->second;
}

const char* href_texto(const pugi::xml_node& n) {
  // A plain href wins over xlink:href when both are present; neither gives an empty string.
  if (const auto a = n.attribute("href")) return a.value();
  return n.attribute("xlink:href").value();
}

// url(#id) inside a paint or filter value; the rest after the closing parenthesis.
std::optional<std::string_view> url_de(std::string_view v, std::string_view& resto) {
  // The returned view keeps its leading '#', which referencia expects. Example: "url(#g) red"
  // returns "#g" and sets resto to "red"; matching quotes inside the parentheses are removed.
  v = recortar(v);
  if (!v.starts_with("url(")) return std::nullopt;
  const auto cierre = v.find(')');
  if (cierre == std::string_view::npos) return std::nullopt;
  std::string_view dentro = recortar(v.substr(4, cierre - 4));
  if (dentro.size() >= 2 && (dentro.front() == '"' || dentro.front() == '\'') && dentro.back() == dentro.front()) {
    dentro = dentro.substr(1, dentro.size() - 2);
  }
  resto = recortar(v.substr(cierre + 1));
  return dentro;
}

// An attribute of a gradient, following its href chain (at most 16 links, no loops).
const char* Normalizador::atributo_gradiente(const pugi::xml_node& g, const char* nombre) const {
  // Looks for the attribute on the gradient, then on each gradient its href names; a target that
  // is missing or not a gradient ends the chain. Returns null when none declares it.
  pugi::xml_node actual = g;
  std::vector<pugi::xml_node> vistos;
  for (int i = 0; i < 16 && actual; ++i) {
    if (std::find(vistos.begin(), vistos.end(), actual) != vistos.end()) break;
    vistos.push_back(actual);
    if (const auto a = actual.attribute(nombre)) return a.value();
    actual = referencia(href_texto(actual));
    const std::string_view n = actual ? nombre_local(actual.name()) : "";
    if (n != "linearGradient" && n != "radialGradient") break;
  }
  return nullptr;
}

// Stops come from the first gradient in the href chain that has any stop element, with the same
// 16-link and loop limits as atributo_gradiente.
std::vector<Parada> Normalizador::paradas(const pugi::xml_node& g) const {
  pugi::xml_node actual = g;
  std::vector<pugi::xml_node> vistos;
  for (int i = 0; i < 16 && actual; ++i) {
    if (std::find(vistos.begin(), vistos.end(), actual) != vistos.end()) break;
    vistos.push_back(actual);
    std::vector<Parada> r;
    for (const pugi::xml_node& s : actual.children()) {
      if (s.type() != pugi::node_element || nombre_local(s.name()) != "stop") continue;
      Parada p;
      double off = 0;
      Lector l(s.attribute("offset").value());
      // Offsets may be fractions or percentages; an unreadable offset is 0.
      if (l.numero(off) && l.actual() == '%') off /= 100;
      off = limitar(off, 0, 1);
      // Offsets are clamped to 0..1 and never decrease: 0.5 followed by 0.3 makes the second stop
      // 0.5.
      if (!r.empty()) off = std::max(off, static_cast<double>(r.back().offset));
      p.offset = a_f32(off);
      const Declaraciones& d = declaraciones(s);
      // stop-color and stop-opacity come through the cascade, so attributes, sheets and style all
      // count; a missing or invalid colour gives Color{}.
      const std::string* sc = d.buscar("stop-color");
      const auto c = sc ? parsear_color(*sc) : std::nullopt;
      p.color = c ? c->color : Color{};
      // The colour's own alpha multiplies stop-opacity: rgba(0,0,0,0.5) with stop-opacity 0.5
      // gives 0.25.
      p.opacidad = opacidad(d.buscar("stop-opacity")) * (c ? c->alfa : 1);
      r.push_back(p);
    }
    if (!r.empty()) return r;
    actual = referencia(href_texto(actual));
    const std::string_view n = actual ? nombre_local(actual.name()) : "";
    if (n != "linearGradient" && n != "radialGradient") break;
  }
  return {};
}

std::optional<Paint> Normalizador::gradiente(const pugi::xml_node& g, const std::optional<CajaLimite>& caja,
                                            float& opacidad_color) const {
  // Fewer than two stops collapse: none means no paint, one means a solid colour whose opacity is
  // passed back through opacidad_color.
  std::vector<Parada> ps = paradas(g);
  if (ps.empty()) return std::nullopt;
  if (ps.size() == 1) {
    opacidad_color = ps[0].opacidad;
    return ps[0].color;
  }
  const char* unidades = atributo_gradiente(g, "gradientUnits");
  // Bounding-box units apply when gradientUnits is absent or any value other than userSpaceOnUse.
  const bool caja_objeto = !unidades || std::string_view(unidades) != "userSpaceOnUse";
  Transform propio;
  if (const char* t = atributo_gradiente(g, "gradientTransform")) propio = parsear_transform(t).value_or(Transform{});
  if (caja_objeto) {
    if (!caja || caja->x1 - caja->x0 <= 0 || caja->y1 - caja->y0 <= 0) return std::nullopt;
    // In bounding-box units a zero-width or zero-height shape, such as a horizontal line, gets no
    // paint; otherwise the mapping of the unit square onto the box is composed with
    // gradientTransform.
    propio = Transform{caja->x1 - caja->x0, 0, 0, caja->y1 - caja->y0, caja->x0, caja->y0} * propio;
  }
  // In bounding-box units a percentage is a fraction of the box.
  auto coord = [&](const char* nombre, Eje eje, double defecto) {
    const char* v = atributo_gradiente(g, nombre);
    if (!v) return defecto;
    // Bounding-box coordinates take the leading number as written, dividing by 100 only for '%':
    // "50%" and "0.5" are the same.
    if (caja_objeto) {
      Lector l(v);
      double x;
      if (!l.numero(x)) return defecto;
      if (l.actual() == '%') x /= 100;
      return x;
    }
    return longitud(v, eje).value_or(defecto);
  };
  Spread spread = Spread::Pad;
  if (const char* s = atributo_gradiente(g, "spreadMethod")) {
    if (std::string_view(s) == "reflect") spread = Spread::Reflect;
    if (std::string_view(s) == "repeat") spread = Spread::Repeat;
  }
  // Defaults: a linear gradient runs from (0, 0) to (w, 0), left to right across the box or
  // viewport; a radial one is centred at half of w and h.
  const double w = caja_objeto ? 1 : vw_, h = caja_objeto ? 1 : vh_;
  if (nombre_local(g.name()) == "linearGradient") {
    Lineal l{coord("x1", Eje::X, 0), coord("y1", Eje::Y, 0), coord("x2", Eje::X, w), coord("y2", Eje::Y, 0),
             propio, spread, std::move(ps)};
    // Coincident end points paint the last stop's colour as a solid.
    if (l.x1 == l.x2 && l.y1 == l.y2) {
      opacidad_color = l.paradas.back().opacidad;
      return l.paradas.back().color;
    }
    return l;
  }
  Radial r;
  r.cx = coord("cx", Eje::X, 0.5 * w);
  r.cy = coord("cy", Eje::Y, 0.5 * h);
  // The default radius is 0.5 of the box, or half the viewport's diagonal reference in user space;
  // fx and fy default to the centre.
  r.r = coord("r", Eje::Diagonal, caja_objeto ? 0.5 : 0.5 * std::sqrt((vw_ * vw_ + vh_ * vh_) / 2));
  r.fx = coord("fx", Eje::X, r.cx);
  r.fy = coord("fy", Eje::Y, r.cy);
  r.transform = propio;
  r.spread = spread;
  r.paradas = std::move(ps);
  // A negative radius gives no paint; a zero one paints the last stop's colour.
  if (r.r < 0) return std::nullopt;
  if (r.r == 0) {
    opacidad_color = r.paradas.back().opacidad;
    return r.paradas.back().color;
  }
  return r;
}

std::optional<Paint> Normalizador::paint(const std::string& valor, const Heredado& h,
                                         const std::optional<CajaLimite>& caja, float& opacidad_color) const {
  // Resolves a fill or stroke value to a paint; the colour's alpha comes back separately in
  // opacidad_color, reset to 1 first so a gradient or pattern leaves it at 1 unless a single stop
  // sets it.
  opacidad_color = 1;
  const std::string_view v = recortar(valor);
  if (v.empty() || v == "none") return std::nullopt;
  std::string_view resto;
  if (const auto id = url_de(v, resto)) {
    const pugi::xml_node ref = referencia(*id);
    const std::string_view n = ref ? nombre_local(ref.name()) : "";
    if (n == "linearGradient" || n == "radialGradient") return gradiente(ref, caja, opacidad_color);
    // A pattern becomes an empty Patron; its content is not read.
    if (n == "pattern") return Patron{};
    // The fallback is a colour; a second url is not followed.
    if (resto.empty() || resto == "none" || resto.starts_with("url(")) return std::nullopt;
    return paint(std::string(resto), h, caja, opacidad_color);
  }
  if (v == "currentColor" || v == "currentcolor") {
    // currentColor uses the inherited color property, black when none is declared; an invalid
    // color gives Color{} with opacidad_color left at 1.
    const auto c = parsear_color(h.color.empty() ? "black" : h.color);
    if (!c) return Color{};
    opacidad_color = c->alfa;
    return c->color;
  }
  const auto c = parsear_color(v);
  // An unparseable colour gives no paint rather than a default.
  if (!c) return std::nullopt;
  opacidad_color = c->alfa;
  return c->color;
}

std::vector<Filtro> Normalizador::filtros(const Declaraciones& d) const {
  // Each url(#id) in the filter list gives one Filtro, in order.
  const std::string* f = d.buscar("filter");
  if (!f || recortar(*f).empty() || recortar(*f) == "none") return {};
  std::vector<Filtro> r;
  std::string_view resto = *f;
  while (!resto.empty()) {
    std::string_view siguiente;
    const auto id = url_de(resto, siguiente);
    Filtro filtro;
    if (!id) {
      r.push_back(filtro);  // a filter function the editor does not know
      break;
    }
    // An id that is missing or names something other than a filter still yields an empty Filtro,
    // keeping the count.
    const pugi::xml_node ref = referencia(*id);
    if (ref && nombre_local(ref.name()) == "filter") {
      for (const pugi::xml_node& p : ref.children()) {
        if (p.type() != pugi::node_element) continue;
        if (nombre_local(p.name()) == "feGaussianBlur") {
          const auto sd = lista_numeros(p.attribute("stdDeviation").value());
          // A blur with one or two stdDeviation values is kept as Blur, one value used for both
          // axes; every other primitive, or a blur with other counts, becomes OtraPrimitiva, so
          // primitive count and order are kept.
          if (sd && (sd->size() == 1 || sd->size() == 2)) {
            filtro.primitivas.push_back(Blur{(*sd)[0], sd->size() == 2 ? (*sd)[1] : (*sd)[0]});
            continue;
          }
        }
        filtro.primitivas.push_back(OtraPrimitiva{});
      }
    }
    r.push_back(std::move(filtro));
    resto = siguiente;
  }
  return r;
}

std::vector<Segmento> Normalizador::datos_de(const pugi::xml_node& n, std::string_view nombre) const {
  std::vector<Segmento> d;
  // Lengths read through L default to 0 when missing or invalid.
  auto L = [&](const char* a, Eje e) { return atributo_longitud(n, a, e, 0); };
  if (nombre == "path") return parsear_path(n.attribute("d").value());
  if (nombre == "rect") {
    const double x = L("x", Eje::X), y = L("y", Eje::Y), w = L("width", Eje::X), h = L("height", Eje::Y);
    // Non-positive sizes draw nothing.
    if (!(w > 0 && h > 0)) return d;
    std::optional<double> rx, ry;
    if (n.attribute("rx")) rx = longitud(n.attribute("rx").value(), Eje::X);
    if (n.attribute("ry")) ry = longitud(n.attribute("ry").value(), Eje::Y);
    if (rx && *rx < 0) rx.reset();
    if (ry && *ry < 0) ry.reset();
    // A missing or negative radius copies the other one; both missing means square corners.
    if (!rx) rx = ry;
    if (!ry) ry = rx;
    // Radii are capped at half the side: width 10 with rx 8 gives r1 = 5.
    const double r1 = std::min(rx.value_or(0), w / 2), r2 = std::min(ry.value_or(0), h / 2);
    if (r1 <= 0 || r2 <= 0) {
      d = {seg::Mover{x, y}, seg::Linea{x + w, y}, seg::Linea{x + w, y + h}, seg::Linea{x, y + h}, seg::Cerrar{}};
      return d;
    }
    // The outline starts just after the top-left corner and runs clockwise on screen, with a
    // quarter arc, sweep set, at each corner.
    d.push_back(seg::Mover{x + r1, y});
    d.push_back(seg::Linea{x + w - r1, y});
    agregar_arco(d, x + w - r1, y, r1, r2, 0, false, true, x + w, y + r2);
    d.push_back(seg::Linea{x + w, y + h - r2});
    agregar_arco(d, x + w, y + h - r2, r1, r2, 0, false, true, x + w - r1, y + h);
    d.push_back(seg::Linea{x + r1, y + h});
    agregar_arco(d, x + r1, y + h, r1, r2, 0, false, true, x, y + h - r2);
    d.push_back(seg::Linea{x, y + r2});
    agregar_arco(d, x, y + r2, r1, r2, 0, false, true, x + r1, y);
    d.push_back(seg::Cerrar{});
    return d;
  }
  if (nombre == "circle" || nombre == "ellipse") {
    const double cx = L("cx", Eje::X), cy = L("cy", Eje::Y);
    double rx, ry;
    if (nombre == "circle") {
      rx = ry = L("r", Eje::Diagonal);
    } else {
      rx = L("rx", Eje::X), ry = L("ry", Eje::Y);
    }
    if (!(rx > 0 && ry > 0)) return d;
    d.push_back(seg::Mover{cx + rx, cy});
    // Four quarter arcs starting at the rightmost point; each becomes one cubic.
    agregar_arco(d, cx + rx, cy, rx, ry, 0, false, true, cx, cy + ry);
    agregar_arco(d, cx, cy + ry, rx, ry, 0, false, true, cx - rx, cy);
    agregar_arco(d, cx - rx, cy, rx, ry, 0, false, true, cx, cy - ry);
    agregar_arco(d, cx, cy - ry, rx, ry, 0, false, true, cx + rx, cy);
    d.push_back(seg::Cerrar{});
    return d;
  }
  if (nombre == "line") {
    // A line always yields two segments, even when both ends are equal or missing.
    d = {seg::Mover{L("x1", Eje::X), L("y1", Eje::Y)}, seg::Linea{L("x2", Eje::X), L("y2", Eje::Y)}};
    return d;
  }
  if (nombre == "polyline" || nombre == "polygon") {
    // Read pairs until the first error; an odd last number is ignored.
    Lector l(n.attribute("points").value());
    l.saltar_espacios();
    while (!l.fin()) {
      double x, y;
      if (!l.numero(x)) break;
      l.saltar_separador();
      if (!l.numero(y)) break;
      l.saltar_separador();
      if (d.empty()) d.push_back(seg::Mover{x, y});
      else d.push_back(seg::Linea{x, y});
    }
    // A single point draws nothing; Cerrar is added only for polygon.
    if (d.size() < 2) return {};
    if (nombre == "polygon") d.push_back(seg::Cerrar{});
    return d;
  }
  return d;
}

void Normalizador::forma(const pugi::xml_node& n, std::string_view nombre, const Heredado& h,
                         const Declaraciones& d, const Transform& abs, std::vector<Nodo>& out) {
  // hidden and collapse draw nothing; the value comes through heredar, so it is inherited.
  if (h.visibility == "hidden" || h.visibility == "collapse") return;
  const auto local = transform_de(n);
  // An unparseable transform drops just this shape.
  if (!local) return;
  Path p;
  p.abs = abs * *local;
  p.datos = datos_de(n, nombre);
  if (p.datos.empty()) return;
  const auto caja = limites(p.datos);
  // alfa receives each paint's colour alpha; paint resets it, so the fill's value cannot leak into
  // the stroke.
  float alfa = 1;
  if (auto paint_relleno = paint(h.fill, h, caja, alfa)) {
    const float o = opacidad(h.fill_opacity.empty() ? nullptr : &h.fill_opacity) * alfa;
    // fill-rule is evenodd only for that exact text; anything else means nonzero.
    p.relleno = Relleno{std::move(*paint_relleno), o, h.fill_rule == "evenodd"};
  }
  if (auto paint_trazo = paint(h.stroke, h, caja, alfa)) {
    // A missing or invalid stroke-width is 1; zero or negative removes the stroke.
    const double ancho = h.stroke_width.empty() ? 1 : longitud(h.stroke_width, Eje::Diagonal).value_or(1);
    if (ancho > 0) {
      Trazo t;
      t.paint = std::move(*paint_trazo);
      t.opacidad = opacidad(h.stroke_opacity.empty() ? nullptr : &h.stroke_opacity) * alfa;
      t.ancho = a_f32(ancho);
      // Unrecognised cap and join values leave Trazo's defaults.
      if (h.stroke_linecap == "round") t.cap = Cap::Round;
      if (h.stroke_linecap == "square") t.cap = Cap::Square;
      if (h.stroke_linejoin == "miter-clip") t.join = Join::MiterClip;
      if (h.stroke_linejoin == "round") t.join = Join::Round;
      if (h.stroke_linejoin == "bevel") t.join = Join::Bevel;
      if (!h.stroke_dasharray.empty() && h.stroke_dasharray != "none") {
        std::vector<float> g;
        bool valido = true;
        double suma = 0;
        std::string_view resto = h.stroke_dasharray;
        while (valido) {
          // Entries are split on commas and blanks and each read as a length.
          const auto inicio = resto.find_first_not_of(", \t\n\r\f");
          if (inicio == std::string_view::npos) break;
          resto = resto.substr(inicio);
          const auto fin = resto.find_first_of(", \t\n\r\f");
          const auto v = longitud(resto.substr(0, fin), Eje::Diagonal);
          valido = v && *v >= 0;
          if (valido) {
            g.push_back(a_f32(*v));
            suma += *v;
          }
          resto = fin == std::string_view::npos ? std::string_view{} : resto.substr(fin);
        }
        // Any invalid or negative entry, or a zero total, leaves the stroke solid.
        if (valido && suma > 0 && !g.empty()) {
          // An odd list is repeated to make it even: 5 3 2 becomes 5 3 2 5 3 2.
          if (g.size() % 2 == 1) g.insert(g.end(), g.begin(), g.end());
          t.guiones = std::move(g);
        }
      }
      p.trazo = std::move(t);
    }
  }
  // opacity and filter are not inherited: they come from this element's own declarations and, when
  // present, wrap the path in a Grupo with the same transform.
  const float op = opacidad(d.buscar("opacity"));
  std::vector<Filtro> fs = filtros(d);
  if (op != 1 || !fs.empty()) {
    Grupo g;
    g.id = n.attribute("id").value();
    g.opacidad = op;
    g.abs = p.abs;
    g.filtros = std::move(fs);
    g.hijos.emplace_back(std::move(p));
    out.emplace_back(std::move(g));
    return;
  }
  out.emplace_back(std::move(p));
}

void Normalizador::hijos(const pugi::xml_node& n, const Heredado& h, const Transform& abs, std::size_t prof,
                         std::vector<Nodo>& out) {
  for (const pugi::xml_node& c : n.children()) {
    // Once error_ is set the remaining children are skipped.
    if (error_) return;
    if (c.type() == pugi::node_element) elemento(c, h, abs, prof + 1, out);
  }
}

void Normalizador::usar(const pugi::xml_node& n, const Heredado& h, const Declaraciones& d, const Transform& abs,
                        std::size_t prof, std::vector<Nodo>& out) {
  // A missing or external reference makes the use draw nothing, without error.
  const pugi::xml_node ref = referencia(href_texto(n));
  if (!ref) return;
  // Refusing here stops endless expansion of a use that reaches itself through its target's
  // descendants.
  if (std::find(pila_use_.begin(), pila_use_.end(), ref) != pila_use_.end()) {
    error_ = "referencia circular en use";
    return;
  }
  const auto local = transform_de(n);
  if (!local) return;
  Grupo g;
  g.id = n.attribute("id").value();
  g.opacidad = opacidad(d.buscar("opacity"));
  // The use's own transform is composed first, then its x and y offset.
  g.abs = abs * *local * Transform::traslacion(atributo_longitud(n, "x", Eje::X, 0), atributo_longitud(n, "y", Eje::Y, 0));
  g.filtros = filtros(d);
  pila_use_.push_back(ref);
  const std::string_view nombre = nombre_local(ref.name());
  if (nombre == "symbol" || nombre == "svg") {
    const Declaraciones& dr = declaraciones(ref);
    const std::string* disp = dr.buscar("display");
    if (!disp || *disp != "none") {
      // Properties inherit from the use, then the referenced element's own declarations apply on
      // top.
      Heredado hr = h;
      heredar(hr, dr);
      // The use's width and height override the referenced element's; either missing falls back to
      // vw_ and vh_.
      const double w = n.attribute("width") ? atributo_longitud(n, "width", Eje::X, vw_)
                                             : atributo_longitud(ref, "width", Eje::X, vw_);
      const double alto = n.attribute("height") ? atributo_longitud(n, "height", Eje::Y, vh_)
                                                 : atributo_longitud(ref, "height", Eje::Y, vh_);
      // The symbol or svg element itself is not walked: its children go straight into the use
      // group under its viewBox mapping.
      hijos(ref, hr, g.abs * viewbox(ref, w, alto), prof + 1, g.hijos);
    }
  } else {
    // Other targets are walked as a normal element under the use, so their own display and
    // transform apply.
    elemento(ref, h, g.abs, prof + 1, g.hijos);
  }
  // Popped after the whole expansion, so sibling uses may refer to the same target.
  pila_use_.pop_back();
  out.emplace_back(std::move(g));
}

// Follows the same elements the walk descends into: containers count their element children, a use
// counts its target, or a symbol's children. Depth overruns and cycles are reported in error_.
Normalizador::Peso Normalizador::peso(const pugi::xml_node& n, std::size_t prof) {
  if (error_) return {};
  if (prof > kProfundidadMaxima) {
    error_ = "anidamiento de más de " + std::to_string(kProfundidadMaxima) + " niveles";
    return {};
  }
  const void* clave = n.internal_object();
  if (const auto it = pesos_.find(clave); it != pesos_.end()) {
    // A cached subtree is reused at any depth, but its height is rechecked against the current
    // depth.
    if (prof + it->second.altura > kProfundidadMaxima) {
      error_ = "anidamiento de más de " + std::to_string(kProfundidadMaxima) + " niveles";
    }
    return it->second;
  }
  if (!en_curso_.insert(clave).second) {
    error_ = "referencia circular en use";
    return {};
  }
  // Each element counts itself once; altura is the longest chain of descendants below it.
  Peso p{1, 0};
  auto sumar = [&](const pugi::xml_node& hijo) {
    const Peso h = peso(hijo, prof + 1);
    // The sum saturates at one past the limit, so huge fan-out cannot overflow and still reads as
    // too many.
    p.instancias = std::min(p.instancias + h.instancias, kInstanciasMaximas + 1);
    p.altura = std::max(p.altura, h.altura + 1);
  };
  const std::string_view nombre = nombre_local(n.name());
  if (nombre == "g" || nombre == "a" || nombre == "switch" || nombre == "svg") {
    for (const pugi::xml_node& c : n.children()) {
      if (c.type() == pugi::node_element && !error_) sumar(c);
    }
  } else if (nombre == "use") {
    const pugi::xml_node ref = referencia(href_texto(n));
    const std::string_view r = ref ? nombre_local(ref.name()) : "";
    // A symbol is counted by its children only, as usar walks them directly.
    if (r == "symbol") {
      for (const pugi::xml_node& c : ref.children()) {
        if (c.type() == pugi::node_element && !error_) sumar(c);
      }
    } else if (ref) {
      sumar(ref);
    }
  }
  en_curso_.erase(clave);
  pesos_[clave] = p;
  return p;
}

void Normalizador::elemento(const pugi::xml_node& n, const Heredado& padre, const Transform& abs,
                            std::size_t prof, std::vector<Nodo>& out) {
  if (error_) return;
  // The counter covers every element visited, use copies included, across the whole walk.
  if (++instancias_ > kInstanciasMaximas) {
    error_ = "más de " + std::to_string(kInstanciasMaximas) + " elementos al expandir use";
    return;
  }
  if (prof > kProfundidadMaxima) {
    error_ = "anidamiento de más de " + std::to_string(kProfundidadMaxima) + " niveles";
    return;
  }
  const std::string_view nombre = nombre_local(n.name());
  const Declaraciones& d = declaraciones(n);
  // display none skips the element and all it contains; other values are ignored.
  if (const std::string* disp = d.buscar("display"); disp && *disp == "none") return;
  Heredado h = padre;
  heredar(h, d);

  if (nombre == "g" || nombre == "a" || nombre == "switch" || nombre == "svg") {
    const auto local = transform_de(n);
    if (!local) return;
    Grupo g;
    g.id = n.attribute("id").value();
    g.opacidad = opacidad(d.buscar("opacity"));
    g.abs = abs * *local;
    if (nombre == "svg") {
      // A nested svg applies its x and y offset, then maps its viewBox onto its own width and
      // height, which default to vw_ and vh_.
      g.abs = g.abs * Transform::traslacion(atributo_longitud(n, "x", Eje::X, 0), atributo_longitud(n, "y", Eje::Y, 0)) *
              viewbox(n, atributo_longitud(n, "width", Eje::X, vw_), atributo_longitud(n, "height", Eje::Y, vh_));
    }
    g.filtros = filtros(d);
    if (nombre == "switch") {
      // The first child element is the one drawn.
      for (const pugi::xml_node& c : n.children()) {
        if (c.type() == pugi::node_element) {
          elemento(c, h, g.abs, prof + 1, g.hijos);
          break;
        }
      }
    } else {
      // prof, not prof + 1, because hijos adds one for the children.
      hijos(n, h, g.abs, prof, g.hijos);
    }
    out.emplace_back(std::move(g));
  } else if (nombre == "use") {
    usar(n, h, d, abs, prof, out);
  } else if (nombre == "path" || nombre == "rect" || nombre == "circle" || nombre == "ellipse" || nombre == "line" ||
             nombre == "polyline" || nombre == "polygon") {
    forma(n, nombre, h, d, abs, out);
  } else if (nombre == "image") {
    // Images become an empty Imagen; nothing about them is read.
    out.emplace_back(Imagen{});
  }
  // Text needs fonts, which the import does not load; definitions, metadata and
  // unknown elements draw nothing.
}

std::variant<Arbol, std::string> Normalizador::ejecutar(std::string_view bytes) {
  // No DTD is processed and no entity but the five predefined ones is expanded;
  // the doctype node is kept only to refuse documents that declare entities.
  const unsigned opciones = pugi::parse_default | pugi::parse_doctype;
  // pugi::parse_doctype keeps the doctype as a node so it can be inspected below.
  const pugi::xml_parse_result r = doc_.load_buffer(bytes.data(), bytes.size(), opciones);
  if (!r) return std::string(std::string(r.description()) + " en el byte " + std::to_string(r.offset));

  pugi::xml_node raiz;
  for (const pugi::xml_node& c : doc_.children()) {
    // A doctype containing an entity declaration refuses the whole document.
    if (c.type() == pugi::node_doctype && std::string_view(c.value()).find("<!ENTITY") != std::string_view::npos) {
      return std::string("el DTD declara entidades");
    }
    if (c.type() == pugi::node_element && !raiz) raiz = c;
  }
  if (!raiz || nombre_local(raiz.name()) != "svg") return std::string("el elemento raíz no es svg");

  // Count and index the elements without recursion, refusing deep or huge documents.
  std::size_t elementos = 0;
  std::size_t prof = 0;
  // Pre-order traversal of elements only, using sibling and parent links instead of recursion, so
  // deep documents are measured without a deep stack.
  for (pugi::xml_node n = raiz; n;) {
    if (++elementos > kElementosMaximos) {
      return std::string("más de " + std::to_string(kElementosMaximos) + " elementos");
    }
    if (prof > kProfundidadMaxima) {
      return std::string("anidamiento de más de " + std::to_string(kProfundidadMaxima) + " niveles");
    }
    // emplace keeps the first element for a repeated id.
    if (const char* id = n.attribute("id").value(); *id) ids_.emplace(id, n);
    if (nombre_local(n.name()) == "style") {
      const std::string_view tipo = recortar(n.attribute("type").value());
      if (tipo.empty() || tipo == "text/css") {
        for (const pugi::xml_node& t : n.children()) {
          // Every style element in the document is read here, before any declarations are
          // computed, so a sheet also applies to elements that come before it.
          if (t.type() == pugi::node_pcdata || t.type() == pugi::node_cdata) hoja_.agregar(t.value());
        }
      }
    }
    pugi::xml_node siguiente = n.first_child();
    while (siguiente && siguiente.type() != pugi::node_element) siguiente = siguiente.next_sibling();
    if (siguiente) {
      ++prof;
      n = siguiente;
      continue;
    }
    // No element child: move to the next element sibling, climbing and decrementing prof while
    // there is none, until back at the root.
    while (n && n != raiz) {
      pugi::xml_node hermano = n.next_sibling();
      while (hermano && hermano.type() != pugi::node_element) hermano = hermano.next_sibling();
      if (hermano) {
        n = hermano;
        break;
      }
      n = n.parent();
      --prof;
    }
    if (n == raiz) break;
  }

  // The size: width and height, a percentage of the viewBox, else the viewBox, else 100.
  const auto vb = lista_numeros(raiz.attribute("viewBox").value());
  const bool hay_vb = vb && vb->size() == 4 && (*vb)[2] > 0 && (*vb)[3] > 0;
  auto lado = [&](const char* nombre, std::size_t i) {
    const double defecto = hay_vb ? (*vb)[i] : 100;
    const std::string_view v = recortar(raiz.attribute(nombre).value());
    if (v.empty()) return defecto;
    // A percentage width or height refers to the viewBox size, or 100: width 50% with viewBox 0 0
    // 200 100 gives 100.
    if (v.back() == '%') {
      Lector l(v);
      double p;
      return l.numero(p) ? defecto * p / 100 : defecto;
    }
    return longitud(v, Eje::X).value_or(defecto);
  };
  Arbol arbol;
  arbol.ancho = lado("width", 2);
  arbol.alto = lado("height", 3);
  if (!(arbol.ancho > 0 && arbol.alto > 0) || !std::isfinite(arbol.ancho) || !std::isfinite(arbol.alto)) {
    return std::string("tamaño de dibujo inválido");
  }
  // Percentages during the walk refer to the viewBox size when there is one, else the drawing
  // size.
  vw_ = hay_vb ? (*vb)[2] : arbol.ancho;
  vh_ = hay_vb ? (*vb)[3] : arbol.alto;

  // Weighing the whole document first refuses use chains that would multiply content or loop,
  // before any tree is built.
  const Peso total = peso(raiz, 0);
  if (error_) return std::string(*error_);
  if (total.instancias > kInstanciasMaximas) {
    return std::string("más de " + std::to_string(kInstanciasMaximas) + " elementos al expandir use");
  }

  // The root's own declarations and its viewBox mapping form the top group.
  const Declaraciones& d = declaraciones(raiz);
  Heredado h;
  heredar(h, d);
  Grupo g;
  g.id = raiz.attribute("id").value();
  g.opacidad = opacidad(d.buscar("opacity"));
  g.abs = viewbox(raiz, arbol.ancho, arbol.alto);
  g.filtros = filtros(d);
  // declaraciones or filtros may already have set error_, for example from the sheet work bound.
  if (error_) return std::string(*error_);
  hijos(raiz, h, g.abs, 0, g.hijos);
  if (error_) return std::string(*error_);
  // A root without opacity or filters is the drawing's top level itself.
  if (g.opacidad == 1 && g.filtros.empty()) {
    arbol.raiz.hijos = std::move(g.hijos);
  } else {
    arbol.raiz.hijos.emplace_back(std::move(g));
  }
  return arbol;
}

}  // namespace

// Runs one Normalizador over the bytes, filling either out or error.
bool normalizar(std::string_view bytes, Arbol& out, std::string& error) {
  Normalizador n;
  auto r = n.ejecutar(bytes);
  if (auto* e = std::get_if<std::string>(&r)) {
    error = std::move(*e);
    return false;
  }
  out = std::move(std::get<Arbol>(r));
  return true;
}

// Maps every stored point of every segment through t in place. Returns false at the first
// non-finite coordinate; segments before it are already transformed.
bool transformar(std::vector<Segmento>& datos, const Transform& t) {
  auto mapa = [&](double& x, double& y) {
    const double nx = t.x(x, y), ny = t.y(x, y);
    x = nx, y = ny;
    return std::isfinite(x) && std::isfinite(y);
  };
  for (Segmento& s : datos) {
    bool ok = true;
    if (auto* m = std::get_if<seg::Mover>(&s)) ok = mapa(m->x, m->y);
    else if (auto* l = std::get_if<seg::Linea>(&s)) ok = mapa(l->x, l->y);
    else if (auto* q = std::get_if<seg::Cuad>(&s)) ok = mapa(q->x1, q->y1) && mapa(q->x, q->y);
    else if (auto* c = std::get_if<seg::Cubica>(&s)) ok = mapa(c->x1, c->y1) && mapa(c->x2, c->y2) && mapa(c->x, c->y);
    if (!ok) return false;
  }
  return true;
}

}  // namespace foreign_svg::arbol
