// Helpers shared by the tests that run passes on a real device: the device
// (lavapipe will do; none when the machine has no Vulkan), textures filled
// from bytes and read back, and a seeded pattern of pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "brisole_hal/hal.h"
#include "gpu/gpu.h"

namespace brisole_hal::test_support {

inline std::optional<Hal>& shared_hal() {
  static std::optional<Hal> hal = [] {
    if (!std::getenv("XDG_RUNTIME_DIR")) setenv("XDG_RUNTIME_DIR", "/tmp", 0);
    auto made = Hal::new_inner();
    return made ? std::optional<Hal>(std::move(*made)) : std::nullopt;
  }();
  return hal;
}

#define NEED_VULKAN()                                                          \
  do {                                                                         \
    if (!::brisole_hal::test_support::shared_hal())                            \
      GTEST_SKIP() << "no Vulkan device on this machine (set BRISOLE_GPU_SOFTWARE=1 with lavapipe installed)"; \
  } while (false)

// An Rgba8Unorm texture usable as a frame target, holding `pixels`.
inline gpu::Texture texture_with(const Hal& hal, std::uint32_t w, std::uint32_t h,
                                 std::span<const std::uint8_t> pixels, const char* label = "test-target") {
  using U = gpu::TextureUsage;
  auto texture = hal.device.create_texture(
      {label, w, h, gpu::Format::Rgba8Unorm, U::Sampled | U::Storage | U::CopySrc | U::CopyDst});
  EXPECT_TRUE(texture.has_value());
  EXPECT_TRUE(hal.queue.write_texture(*texture, {0, 0, w, h}, std::as_bytes(pixels), w * 4));
  return std::move(*texture);
}

// The texture's pixels as tightly packed RGBA8, after everything submitted before.
inline std::vector<std::uint8_t> read_back(const Hal& hal, const gpu::Texture& texture) {
  const std::uint32_t w = texture.width(), h = texture.height();
  auto buffer = hal.device.create_buffer(
      {"readback", std::uint64_t{w} * h * 4, gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
  EXPECT_TRUE(buffer.has_value());
  if (!buffer) return {};
  auto encoder = hal.device.create_encoder("readback");
  EXPECT_TRUE(encoder.copy_texture_to_buffer(texture, {0, 0, w, h}, *buffer, 0, w * 4));
  EXPECT_TRUE(hal.queue.submit(std::move(encoder)).has_value());
  auto bytes = buffer->read_all();
  EXPECT_TRUE(bytes.has_value());
  if (!bytes) return {};
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes->data());
  return {p, p + bytes->size()};
}

// Seeded pixels; with `premultiplied` every colour channel is at most its alpha.
inline std::vector<std::uint8_t> pattern(std::uint32_t w, std::uint32_t h, std::uint32_t seed,
                                         bool premultiplied = true) {
  std::vector<std::uint8_t> out(std::size_t{w} * h * 4);
  std::uint32_t s = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < out.size(); i += 4) {
    for (int c = 0; c < 4; ++c) {
      s = s * 1664525u + 1013904223u;
      out[i + static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(s >> 24);
    }
    if (premultiplied) {
      for (int c = 0; c < 3; ++c) out[i + static_cast<std::size_t>(c)] = std::min(out[i + static_cast<std::size_t>(c)], out[i + 3]);
    }
  }
  return out;
}

// The largest per-channel difference, and where it is.
struct Diferencia {
  int max = 0;
  std::size_t at = 0;
};
inline Diferencia max_diff(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  Diferencia d;
  if (a.size() != b.size()) return {256, 0};
  for (std::size_t i = 0; i < a.size(); ++i) {
    int v = std::abs(int{a[i]} - int{b[i]});
    if (v > d.max) d = {v, i};
  }
  return d;
}

}  // namespace brisole_hal::test_support
