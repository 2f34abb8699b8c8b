#version 450
// One texture stretched over a rectangle of the target and blended "over" it.
// The pixels written are those whose centre lies in the rectangle; each takes
// the source texel nearest to its texture coordinate, (0, 0) being the
// rectangle's first corner and (1, 1) its opposite one.
layout(local_size_x = 16, local_size_y = 16, local_size_z = 1) in;

layout(set = 0, binding = 0) uniform sampler2D src;
layout(set = 0, binding = 1, rgba8) uniform image2D dst;

layout(push_constant) uniform Params {
  ivec2 origin;
  ivec2 extent;
  vec4 quad;      // x0, y0, x1, y1 in target pixels
  uint straight;  // 0: premultiplied source, 1: straight alpha
} P;

void main() {
  ivec2 local = ivec2(gl_GlobalInvocationID.xy);
  if (local.x >= P.extent.x || local.y >= P.extent.y) return;
  ivec2 pos = P.origin + local;
  vec2 uv = (vec2(pos) + 0.5 - P.quad.xy) / (P.quad.zw - P.quad.xy);
  ivec2 size = textureSize(src, 0);
  ivec2 t = clamp(ivec2(floor(uv * vec2(size))), ivec2(0), size - 1);
  vec4 s = texelFetch(src, t, 0);
  vec4 d = imageLoad(dst, pos);
  vec4 o;
  if (P.straight != 0u) {
    o = vec4(s.rgb * s.a + d.rgb * (1.0 - s.a), s.a + d.a * (1.0 - s.a));
  } else {
    o = s + d * (1.0 - s.a);
  }
  imageStore(dst, pos, clamp(o, 0.0, 1.0));
}
