// Resampling of straight-alpha RGBA8 images.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace varnel_render {

// Separable Lanczos resize with a radius of 3 lobes (widened by the scale when
// shrinking), each channel filtered on its own, rounded and clamped to 0..255.
// Empty when a size is 0 or the bytes are fewer than ancho × alto × 4.
std::vector<std::uint8_t> redimensionar_lanczos3(std::span<const std::uint8_t> rgba, std::uint32_t ancho,
                                                 std::uint32_t alto, std::uint32_t nuevo_ancho,
                                                 std::uint32_t nuevo_alto);

}  // namespace varnel_render

namespace varnel_render {

// Separable Gaussian blur of each channel on its own, σ = sigma pixels, the
// kernel cut at 3σ, edges extended. A sigma that is not positive (or not a
// number) leaves the image as it is; the bytes must be ancho × alto × 4.
void desenfoque_gaussiano(std::span<std::uint8_t> rgba, std::uint32_t ancho, std::uint32_t alto, float sigma);

}  // namespace varnel_render
