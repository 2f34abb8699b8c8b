#version 450
// The blend program: one layer (or a group's float result) blended onto the
// band's accumulator with the layer's mode, opacity, mask and clip; writes
// the layer's coverage. Same formulas, same order of operations as the CPU.
#extension GL_GOOGLE_include_directive : require
#include "comun.glsl"
#include "capa.glsl"

// Separable modes 0..19 on one channel; s the source, d the accumulator.
precise float mezclar_canal(uint modo, float s, float d) {
  precise float r;
  switch (modo) {
    case 1u: r = s * d; break;
    case 2u: r = 1.0 - (1.0 - s) * (1.0 - d); break;
    case 3u:
    case 11u: {
      // Superponer tests the backdrop, LuzFuerte the source.
      const float t = modo == 3u ? d : s;
      if (t < 0.5) {
        r = 2.0 * s * d;
      } else {
        r = 1.0 - 2.0 * (1.0 - s) * (1.0 - d);
      }
      break;
    }
    case 4u: r = max_(s, d); break;
    case 5u: r = min_(s, d); break;
    case 6u: r = abs(s - d); break;
    case 7u: r = clamp01(s + d); break;
    case 8u:
      if (s <= EPS) {
        r = 0.0;
      } else {
        r = clamp01(1.0 - (1.0 - d) / s);
      }
      break;
    case 9u: r = clamp01(s + d - 1.0); break;
    case 10u:
      if (s >= 1.0 - EPS) {
        r = 1.0;
      } else {
        r = clamp01(d / (1.0 - s));
      }
      break;
    case 12u:
      if (s <= 0.5) {
        r = clamp01(d - (1.0 - 2.0 * s) * d * (1.0 - d));
      } else {
        precise float g;
        if (d <= 0.25) {
          g = ((16.0 * d - 12.0) * d + 4.0) * d;
        } else {
          g = sqrt(d);
        }
        r = clamp01(d + (2.0 * s - 1.0) * (g - d));
      }
      break;
    case 13u:
      if (s < 0.5) {
        precise float t = 2.0 * s;
        if (t <= EPS) {
          r = 0.0;
        } else {
          r = clamp01(1.0 - (1.0 - d) / t);
        }
      } else {
        precise float t = 2.0 * s - 1.0;
        if (t >= 1.0 - EPS) {
          r = 1.0;
        } else {
          r = clamp01(d / (1.0 - t));
        }
      }
      break;
    case 14u: r = clamp01(d + 2.0 * s - 1.0); break;
    case 15u:
      if (s < 0.5) {
        r = min_(d, 2.0 * s);
      } else {
        r = max_(d, 2.0 * s - 1.0);
      }
      break;
    case 16u: r = s + d >= 1.0 ? 1.0 : 0.0; break;
    case 17u: r = clamp01(s + d - 2.0 * s * d); break;
    case 18u: r = clamp01(d - s); break;
    case 19u:
      if (s <= EPS) {
        r = 1.0;
      } else {
        r = clamp01(d / s);
      }
      break;
    default: r = s; break;
  }
  return r;
}

precise float lum(vec3 c) { return (0.3 * c.r + 0.59 * c.g) + 0.11 * c.b; }

precise float minimo3(vec3 c) { return c.r < c.g ? (c.r < c.b ? c.r : c.b) : (c.g < c.b ? c.g : c.b); }
precise float maximo3(vec3 c) { return c.r > c.g ? (c.r > c.b ? c.r : c.b) : (c.g > c.b ? c.g : c.b); }

precise float sat(vec3 c) { return maximo3(c) - minimo3(c); }

precise vec3 clip_color(vec3 c) {
  precise vec3 r = c;
  precise float l = lum(c);
  // Both extremes are taken before either step changes the colour.
  precise float n = minimo3(c);
  precise float x = maximo3(c);
  if (n < 0.0) {
    precise float k = l / (l - n);
    r = vec3((r.r - l) * k + l, (r.g - l) * k + l, (r.b - l) * k + l);
  }
  if (x > 1.0) {
    precise float k = (1.0 - l) / (x - l);
    r = vec3((r.r - l) * k + l, (r.g - l) * k + l, (r.b - l) * k + l);
  }
  return r;
}

precise vec3 set_lum(vec3 c, float l) {
  precise float d = l - lum(c);
  return clip_color(vec3(c.r + d, c.g + d, c.b + d));
}

precise vec3 set_sat(vec3 c, float s) {
  // Stable ascending order of the channel indices: equal values keep R, G, B order.
  int lo = 0, mid = 1, hi = 2;
  if (c[mid] < c[lo]) { int t = lo; lo = mid; mid = t; }
  if (c[hi] < c[mid]) { int t = mid; mid = hi; hi = t; }
  if (c[mid] < c[lo]) { int t = lo; lo = mid; mid = t; }
  precise vec3 r = vec3(0.0);
  if (c[hi] > c[lo]) {
    r[mid] = ((c[mid] - c[lo]) * s) / (c[hi] - c[lo]);
    r[hi] = s;
  }
  return r;
}

// Modes 20..25 on the colour triple.
precise vec3 mezclar_color(uint modo, vec3 s, vec3 d) {
  precise vec3 r;
  switch (modo) {
    case 20u: r = set_lum(set_sat(s, sat(d)), lum(d)); break;
    case 21u: r = set_lum(set_sat(d, sat(s)), lum(d)); break;
    case 22u: r = set_lum(s, lum(d)); break;
    case 23u: r = set_lum(d, lum(s)); break;
    case 24u: r = lum(s) < lum(d) ? s : d; break;
    default: r = lum(s) > lum(d) ? s : d; break;
  }
  return r;
}

void main() {
  const uint i = pixel_de_invocacion();
  if (i >= P.n) {
    return;
  }
  precise vec4 s = fuente(i);
  precise vec4 d = acc[i];
  precise float a = alfa_efectiva(s.a, i);
  cobertura[i] = a;

  precise vec3 b;
  if (P.modo >= 20u && P.modo <= 25u) {
    b = mezclar_color(P.modo, s.rgb, d.rgb);
  } else {
    b = vec3(mezclar_canal(P.modo, s.r, d.r), mezclar_canal(P.modo, s.g, d.g), mezclar_canal(P.modo, s.b, d.b));
  }

  precise float oa = (1.0 - a) * d.a + a;
  precise vec3 rgb = vec3(0.0);
  if (oa > EPS) {
    precise float resto = 1.0 - a;
    rgb = vec3((b.r * a + (d.r * d.a) * resto) / oa,
               (b.g * a + (d.g * d.a) * resto) / oa,
               (b.b * a + (d.b * d.a) * resto) / oa);
  }
  acc[i] = vec4(rgb, oa);
}
