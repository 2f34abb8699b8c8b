#version 450
// One direction of the separable Gaussian blur: every pixel of the band is the
// weighted mean of 2·radius + 1 source texels along `dir`, with weights
// exp(-i² / 2σ²) normalised by their sum, on all four channels (premultiplied
// content stays premultiplied). Taps past the target's edge repeat the edge texel.
layout(local_size_x = 16, local_size_y = 16, local_size_z = 1) in;

layout(set = 0, binding = 0) uniform sampler2D src;
layout(set = 0, binding = 1, rgba8) uniform writeonly image2D dst;

layout(push_constant) uniform Params {
  ivec2 origin;  // first pixel written
  ivec2 extent;  // pixels written from there
  ivec2 size;    // the target's width and height
  ivec2 dir;     // (1, 0) or (0, 1)
  float sigma;
  int radius;
} P;

void main() {
  ivec2 local = ivec2(gl_GlobalInvocationID.xy);
  if (local.x >= P.extent.x || local.y >= P.extent.y) return;
  ivec2 pos = P.origin + local;
  float two_sigma_sq = 2.0 * P.sigma * P.sigma;
  vec4 acc = vec4(0.0);
  float weights = 0.0;
  for (int i = -P.radius; i <= P.radius; ++i) {
    float w = exp(-float(i * i) / two_sigma_sq);
    ivec2 q = clamp(pos + P.dir * i, ivec2(0), P.size - 1);
    acc += w * texelFetch(src, q, 0);
    weights += w;
  }
  imageStore(dst, pos, acc / weights);
}
