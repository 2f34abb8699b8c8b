#version 450
// A 4×5 colour matrix on each pixel of a rectangle: out.c = dot(row_c, texel)
// + bias.c, clamped to 0..1. Each output pixel reads only its own source pixel.
layout(local_size_x = 16, local_size_y = 16, local_size_z = 1) in;

layout(set = 0, binding = 0) uniform sampler2D src;
layout(set = 0, binding = 1, rgba8) uniform writeonly image2D dst;

layout(push_constant) uniform Params {
  ivec2 origin;
  ivec2 extent;
  vec4 r;
  vec4 g;
  vec4 b;
  vec4 a;
  vec4 bias;
} P;

void main() {
  ivec2 local = ivec2(gl_GlobalInvocationID.xy);
  if (local.x >= P.extent.x || local.y >= P.extent.y) return;
  ivec2 pos = P.origin + local;
  vec4 c = texelFetch(src, pos, 0);
  vec4 o = vec4(dot(P.r, c), dot(P.g, c), dot(P.b, c), dot(P.a, c)) + P.bias;
  imageStore(dst, pos, clamp(o, 0.0, 1.0));
}
