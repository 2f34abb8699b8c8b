// How a window's swapchain is configured and what a frame is drawn into: the
// swapchain format (BRISOLE_COLOR and its report), the present mode
// (BRISOLE_PRESENT_MODE), configuration that reports failures as text, and the
// fixed-format intermediate targets the frame is rendered into before the
// final copy to the swapchain.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "brisole_hal/hal.h"
#include "gpu/gpu.h"

namespace window {
class Window;
}

namespace brisole_hal {

enum class ObjetivoColor : std::uint8_t { Srgb8, Rgb10, Float16 };

std::string_view nombre(ObjetivoColor objetivo);  // "srgb8", "rgb10", "float16"
std::span<const gpu::Format> candidatos(ObjetivoColor objetivo);

// BRISOLE_COLOR; none when nothing was asked for.
Eleccion<std::optional<ObjetivoColor>> parse_color(const std::optional<std::string_view>& value);
// The same read from the environment, its notice printed.
std::optional<ObjetivoColor> objetivo_pedido();

// The first candidate along the target's fallback chain that the surface offers.
std::optional<gpu::Format> elegir_formato(std::span<const gpu::Format> formats, ObjetivoColor objetivo);
// The format to configure ("ventana" or "layer" as the source), with the report
// notice when a colour target was requested.
std::optional<gpu::Format> formato_de_swapchain(std::span<const gpu::Format> formats, std::string_view fuente);
std::string informe_formato(ObjetivoColor objetivo, std::optional<gpu::Format> elegido,
                            std::span<const gpu::Format> formats);

// BRISOLE_PRESENT_MODE as a requested mode, taken only when supported;
// otherwise Mailbox when offered, else Fifo. Never prints.
gpu::PresentMode present_mode_para(const std::optional<std::string_view>& value,
                                   std::span<const gpu::PresentMode> supported);
gpu::PresentMode choose_present_mode(std::span<const gpu::PresentMode> supported);

// The platform surface under a window surface: Vulkan's in production, a
// scripted one in tests.
class PlatformSurface {
 public:
  virtual ~PlatformSurface() = default;
  virtual std::expected<gpu::SurfaceCapabilities, gpu::Error> capabilities(const gpu::Adapter& adapter) const = 0;
  virtual std::expected<void, gpu::Error> configure(const gpu::Device& device, const gpu::SurfaceConfig& config) = 0;
  virtual std::expected<gpu::SurfaceTexture, gpu::Error> acquire() = 0;
  virtual std::expected<void, gpu::Error> present(gpu::SurfaceTexture&& frame) = 0;
};

class VulkanSurface final : public PlatformSurface {
 public:
  explicit VulkanSurface(gpu::Surface surface) : surface_(std::move(surface)) {}
  const gpu::Surface& surface() const { return surface_; }
  std::expected<gpu::SurfaceCapabilities, gpu::Error> capabilities(const gpu::Adapter& adapter) const override;
  std::expected<void, gpu::Error> configure(const gpu::Device& device, const gpu::SurfaceConfig& config) override;
  std::expected<gpu::SurfaceTexture, gpu::Error> acquire() override;
  std::expected<void, gpu::Error> present(gpu::SurfaceTexture&& frame) override;

 private:
  gpu::Surface surface_;
};

// Makes a platform surface for the window on the instance; the GPU API's text on failure.
using SurfaceMaker = std::function<std::expected<std::unique_ptr<PlatformSurface>, std::string>(
    const gpu::Instance& instance, const window::Window& window)>;
// The X11 surface of the window's native handles.
SurfaceMaker vulkan_surface_maker();

// None on success, the failure's text otherwise.
std::optional<std::string> configure_checked(const gpu::Device& device, PlatformSurface& surface,
                                             const gpu::SurfaceConfig& config);

// An 8-bit RGBA texture of the frame's size that the scene is rasterized into
// and the passes draw on; the window receives a copy of it.
struct IntermediateTarget {
  gpu::Texture texture;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

inline constexpr std::string_view kIntermediateLabel = "brisole-intermediate";

// A failure is also reported through the uncaptured-error notice.
std::expected<IntermediateTarget, std::string> create_intermediate(const gpu::Device& device, std::uint32_t width,
                                                                   std::uint32_t height);
// A failure comes back as text only.
std::expected<IntermediateTarget, std::string> create_intermediate_checked(const gpu::Device& device,
                                                                           std::uint32_t width, std::uint32_t height);

}  // namespace brisole_hal
