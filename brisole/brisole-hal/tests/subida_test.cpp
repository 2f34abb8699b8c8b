// The raster's upload into a frame target on a real device: after a whole write,
// writing only the changed rectangles leaves the target as writing everything
// would, and whatever the target may have lost makes the write whole again.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "brisole_hal/subida.h"
#include "gpu_support.h"

namespace brisole_hal {
namespace {

using test_support::pattern;
using test_support::read_back;
using test_support::shared_hal;
using test_support::texture_with;

constexpr std::uint32_t kW = 97, kH = 61;

// `frame` with the rectangles repainted from another seeded pattern.
std::vector<std::uint8_t> repainted(std::vector<std::uint8_t> frame, const std::vector<gpu::Region>& rects,
                                    std::uint32_t seed) {
  const std::vector<std::uint8_t> other = pattern(kW, kH, seed);
  for (const gpu::Region& r : rects)
    for (std::uint32_t y = r.y; y < std::min(r.y + r.height, kH); ++y)
      for (std::uint32_t x = r.x; x < std::min(r.x + r.width, kW); ++x)
        for (int c = 0; c < 4; ++c) frame[(y * kW + x) * 4 + c] = other[(y * kW + x) * 4 + c];
  return frame;
}

TEST(Subida, ChangedRectanglesLeaveTheTargetAsAWholeWriteWould) {
  NEED_VULKAN();
  const Hal& hal = *shared_hal();
  gpu::Texture target = texture_with(hal, kW, kH, pattern(kW, kH, 1));
  gpu::Texture other = texture_with(hal, kW, kH, pattern(kW, kH, 2));
  Subida subida;
  std::vector<std::uint8_t> frame = pattern(kW, kH, 3);

  struct Paso {
    std::string nombre;
    std::optional<std::vector<gpu::Region>> changed;  // none: a whole write asked for
    bool pintado = false;                             // a pass drew on the target before
    bool otro_target = false;
    bool entera = false;                              // the write must be whole
  };
  const std::vector<Paso> pasos = {
      {"first write, rectangles asked", std::vector<gpu::Region>{{3, 4, 10, 10}}, false, false, true},
      {"two rectangles", std::vector<gpu::Region>{{0, 0, 5, 7}, {40, 20, 30, 12}}, false, false, false},
      {"a full-width band", std::vector<gpu::Region>{{0, 30, kW, 9}}, false, false, false},
      {"a rectangle past the corner", std::vector<gpu::Region>{{90, 55, 40, 40}}, false, false, false},
      {"nothing changed", std::vector<gpu::Region>{}, false, false, false},
      {"after a pass drew", std::vector<gpu::Region>{{1, 1, 2, 2}}, true, false, true},
      {"rectangles again", std::vector<gpu::Region>{{60, 2, 20, 50}}, false, false, false},
      {"into another target", std::vector<gpu::Region>{{1, 1, 2, 2}}, false, true, true},
      {"whole asked", std::nullopt, false, true, true},
  };
  std::uint32_t seed = 10;
  for (const Paso& paso : pasos) {
    SCOPED_TRACE(paso.nombre);
    gpu::Texture& into = paso.otro_target ? other : target;
    if (paso.pintado) {
      const std::vector<std::uint8_t> drawn = pattern(kW, kH, 99);
      ASSERT_TRUE(hal.queue.write_texture(into, {0, 0, kW, kH}, std::as_bytes(std::span(drawn)), kW * 4));
      subida.target_pintado();
    }
    // Only the rectangles differ from the frame written before; a whole write gets a new frame.
    frame = paso.entera ? pattern(kW, kH, ++seed) : repainted(frame, *paso.changed, ++seed);
    std::optional<std::span<const gpu::Region>> changed;
    if (paso.changed) changed = std::span<const gpu::Region>(*paso.changed);
    ASSERT_TRUE(subida.escribir(hal, into, frame, kW, kH, changed));
    EXPECT_EQ(subida.ultima_entera(), paso.entera);
    EXPECT_TRUE(read_back(hal, into) == frame);
  }
}

TEST(Subida, RefusesARasterOfAnotherSize) {
  NEED_VULKAN();
  const Hal& hal = *shared_hal();
  gpu::Texture target = texture_with(hal, kW, kH, pattern(kW, kH, 1));
  Subida subida;
  EXPECT_FALSE(subida.escribir(hal, target, pattern(kW, kH, 2), kW + 1, kH));
  EXPECT_FALSE(subida.escribir(hal, target, pattern(kW - 1, kH, 2), kW - 1, kH));
  ASSERT_TRUE(subida.escribir(hal, target, pattern(kW, kH, 2), kW, kH));
}

}  // namespace
}  // namespace brisole_hal
