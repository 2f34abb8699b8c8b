// A backdrop blur over a whole 1180x720 frame at sigma 11 (the kernel's cap:
// 65 taps a pass), on the GPU device the toolkit opens (lavapipe here) and with
// the CPU reference of the same arithmetic (the baseline). A 60 Hz frame has
// 16.7 ms for everything; run under `taskset -c 0,1` to see a 2-core machine.
#include <cstdint>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "brisole_hal/hal.h"
#include "brisole_hal/pasadas.h"

namespace {

using brisole_hal::RectF;

constexpr std::uint32_t kW = 1180, kH = 720;
constexpr float kSigma = 11.0f;
constexpr RectF kWhole{0, 0, static_cast<float>(kW), static_cast<float>(kH)};

std::vector<std::uint8_t> frame_pixels() {
  std::vector<std::uint8_t> v(std::size_t{kW} * kH * 4);
  std::uint32_t x = 12345;
  for (std::size_t i = 0; i < v.size(); i += 4) {
    x = x * 1664525u + 1013904223u;
    v[i] = static_cast<std::uint8_t>(x >> 24);
    v[i + 1] = static_cast<std::uint8_t>(x >> 16);
    v[i + 2] = static_cast<std::uint8_t>(x >> 8);
    v[i + 3] = 255;
  }
  return v;
}

void BM_BackdropBlurCpu(benchmark::State& state) {
  const std::vector<std::uint8_t> original = frame_pixels();
  std::vector<std::uint8_t> frame = original;
  std::vector<std::uint8_t> scratch;
  for (auto _ : state) {
    brisole_hal::referencia::blur(frame, kW, kH, kWhole, kSigma, scratch);
    benchmark::DoNotOptimize(frame.data());
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_BackdropBlurCpu)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BackdropBlurGpu(benchmark::State& state) {
  auto hal = brisole_hal::Hal::new_inner();
  if (!hal) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  auto blur = brisole_hal::BlurCompositor::create(hal->device);
  using U = gpu::TextureUsage;
  auto target = hal->device.create_texture(
      {"bench-target", kW, kH, gpu::Format::Rgba8Unorm, U::Sampled | U::Storage | U::CopyDst});
  if (!blur || !target) {
    state.SkipWithError("cannot make the pass");
    return;
  }
  const std::vector<std::uint8_t> pixels = frame_pixels();
  (void)hal->queue.write_texture(*target, {0, 0, kW, kH}, std::as_bytes(std::span(pixels)), kW * 4);
  state.SetLabel(hal->adapter.info().name);
  for (auto _ : state) {
    auto encoder = hal->device.create_encoder("bench-blur");
    blur->blur(hal->device, hal->queue, encoder, *target, kW, kH, kWhole, kSigma);
    auto submitted = hal->queue.submit(std::move(encoder));
    if (!submitted || !hal->queue.wait(*submitted)) {
      state.SkipWithError("submission failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_BackdropBlurGpu)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
