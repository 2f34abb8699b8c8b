#version 450
// Writes out[i] = i * scale + offset for i < n: enough to tell a dispatch that
// ran, one that ran twice, and one that missed elements.
layout(local_size_x = 64) in;
layout(std430, set = 0, binding = 0) buffer Out { uint values[]; } out_buffer;
layout(std140, set = 0, binding = 1) uniform Params { uint n; uint scale; } params;
layout(push_constant) uniform Push { uint offset; } push;

void main() {
  uint i = gl_GlobalInvocationID.x;
  if (i >= params.n) return;
  out_buffer.values[i] = i * params.scale + push.offset;
}
