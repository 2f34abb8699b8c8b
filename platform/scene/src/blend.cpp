/*
 * Per-pixel colour blending in two stages. `mix_source` turns premultiplied source and backdrop
 * into straight colours and mixes them with a separable or a non-separable (hue, saturation,
 * colour, luminosity) function. It then returns a source premultiplied by its own alpha. `compose`
 * combines premultiplied source and destination with Porter-Duff factors.
 */
#include "scene/blend.h"

#include <algorithm>
#include <cmath>

namespace scene::blend {

namespace {

struct Rgb {
  float r, g, b;
};

float multiply(float cb, float cs) { return cb * cs; }
float screen(float cb, float cs) { return cb + cs - cb * cs; }
float hard_light(float cb, float cs) {
  // Source at most 0.5 multiplies by 2·cs, above it screens with 2·cs−1: cb 0.5, cs 0.75 gives
  // screen(0.5, 0.5) = 0.75.
  return cs <= 0.5f ? multiply(cb, 2 * cs) : screen(cb, 2 * cs - 1);
}
float color_dodge(float cb, float cs) {
  // A black backdrop stays black even under a white source; the next check keeps cs = 1 from
  // dividing by zero.
  if (cb == 0) return 0;
  if (cs >= 1) return 1;
  return std::min(1.0f, cb / (1 - cs));
}
float color_burn(float cb, float cs) {
  if (cb >= 1) return 1;
  if (cs <= 0) return 0;
  return 1 - std::min(1.0f, (1 - cb) / cs);
}
float soft_light(float cb, float cs) {
  if (cs <= 0.5f) return cb - (1 - 2 * cs) * cb * (1 - cb);
  // The cubic below 0.25 and the square root above are the two halves of the curve the bright
  // branch pulls toward.
  float d = cb <= 0.25f ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
  return cb + (2 * cs - 1) * (d - cb);
}

float separable(Mix mix, float cb, float cs) {
  switch (mix) {
    case Mix::Multiply: return multiply(cb, cs);
    case Mix::Screen: return screen(cb, cs);
    // Overlay is hard light with the roles swapped, so the backdrop picks the branch.
    case Mix::Overlay: return hard_light(cs, cb);
    case Mix::Darken: return std::min(cb, cs);
    case Mix::Lighten: return std::max(cb, cs);
    case Mix::ColorDodge: return color_dodge(cb, cs);
    case Mix::ColorBurn: return color_burn(cb, cs);
    case Mix::HardLight: return hard_light(cb, cs);
    case Mix::SoftLight: return soft_light(cb, cs);
    case Mix::Difference: return std::fabs(cb - cs);
    case Mix::Exclusion: return cb + cs - 2 * cb * cs;
    // Normal and the non-separable mixes reach here only by mistake and keep the source.
    default: return cs;
  }
}

float lum(Rgb c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

Rgb clip_color(Rgb c) {
  float l = lum(c);
  float n = std::min({c.r, c.g, c.b});
  float x = std::max({c.r, c.g, c.b});
  // A grey colour (zero spread) collapses to its luminance instead of dividing by zero.
  auto scale = [&](float v, float num, float den) { return den == 0 ? l : l + (v - l) * num / den; };
  if (n < 0) c = {scale(c.r, l, l - n), scale(c.g, l, l - n), scale(c.b, l, l - n)};
  if (x > 1) c = {scale(c.r, 1 - l, x - l), scale(c.g, 1 - l, x - l), scale(c.b, 1 - l, x - l)};
  return c;
}

Rgb set_lum(Rgb c, float l) {
  float d = l - lum(c);
  return clip_color({c.r + d, c.g + d, c.b + d});
}

float sat(Rgb c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); }

Rgb set_sat(Rgb c, float s) {
  float* v[3] = {&c.r, &c.g, &c.b};
  // Sorting pointers lets the min, mid and max channels be rewritten in place whatever their
  // order.
  std::sort(v, v + 3, [](float* a, float* b) { return *a < *b; });
  float& mn = *v[0];
  float& mid = *v[1];
  float& mx = *v[2];
  if (mx > mn) {
    mid = (mid - mn) * s / (mx - mn);
    mx = s;
  } else {
    mid = mx = 0;
  }
  mn = 0;
  return c;
}

Rgb mix_colors(Mix mix, Rgb cb, Rgb cs) {
  switch (mix) {
    case Mix::Normal: return cs;
    case Mix::Hue: return set_lum(set_sat(cs, sat(cb)), lum(cb));
    case Mix::Saturation: return set_lum(set_sat(cb, sat(cs)), lum(cb));
    case Mix::Color: return set_lum(cs, lum(cb));
    case Mix::Luminosity: return set_lum(cb, lum(cs));
    default:
      return {separable(mix, cb.r, cs.r), separable(mix, cb.g, cs.g), separable(mix, cb.b, cs.b)};
  }
}

Rgb unpremultiply(Rgba c) {
  // Fully transparent gives black; the clamps guard channels larger than alpha.
  if (c.a <= 0) return {0, 0, 0};
  return {std::clamp(c.r / c.a, 0.0f, 1.0f), std::clamp(c.g / c.a, 0.0f, 1.0f),
          std::clamp(c.b / c.a, 0.0f, 1.0f)};
}

}  // namespace

Rgba mix_source(Mix mix, Rgba src, Rgba backdrop) {
  // An invisible source or Normal mixing needs no straight colours and is returned as given.
  if (mix == Mix::Normal || src.a <= 0) return src;
  Rgb cs = unpremultiply(src), cb = unpremultiply(backdrop);
  Rgb m = mix_colors(mix, cb, cs);
  float ab = std::clamp(backdrop.a, 0.0f, 1.0f);
  // Transparent backdrop shows the unmixed source, opaque backdrop the mixed colour; ab 0.5, cs 1,
  // m 0.2, src.a 1 gives 0.6.
  auto out = [&](float s, float b) { return src.a * ((1 - ab) * s + ab * b); };
  return {out(cs.r, m.r), out(cs.g, m.g), out(cs.b, m.b), src.a};
}

Rgba compose(Compose op, Rgba s, Rgba d) {
  // Result = s·Fa + d·Fb with the operator's factors.
  float fa = 0, fb = 0;
  switch (op) {
    case Compose::Clear: fa = 0, fb = 0; break;
    case Compose::Copy: fa = 1, fb = 0; break;
    case Compose::Dest: fa = 0, fb = 1; break;
    case Compose::SrcOver: fa = 1, fb = 1 - s.a; break;
    case Compose::DestOver: fa = 1 - d.a, fb = 1; break;
    case Compose::SrcIn: fa = d.a, fb = 0; break;
    case Compose::DestIn: fa = 0, fb = s.a; break;
    case Compose::SrcOut: fa = 1 - d.a, fb = 0; break;
    case Compose::DestOut: fa = 0, fb = 1 - s.a; break;
    case Compose::SrcAtop: fa = d.a, fb = 1 - s.a; break;
    case Compose::DestAtop: fa = 1 - d.a, fb = s.a; break;
    case Compose::Xor: fa = 1 - d.a, fb = 1 - s.a; break;
    case Compose::Plus:
    case Compose::PlusLighter: fa = 1, fb = 1; break;
  }
  // Each channel, alpha included, is capped at 1, so Plus saturates rather than overflowing.
  auto c = [&](float x, float y) { return std::min(1.0f, x * fa + y * fb); };
  return {c(s.r, d.r), c(s.g, d.g), c(s.b, d.b), c(s.a, d.a)};
}

}  // namespace scene::blend
