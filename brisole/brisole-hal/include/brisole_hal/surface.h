// Window surfaces: the swapchain of one window with two intermediate targets of
// its size. A frame is acquired, drawn into its intermediate target, and copied
// to the swapchain at present. The surface repairs what it can (reconfigure,
// re-create) and turns the rest into a SurfaceError that tells the frame
// pipeline to skip, retry, or rebuild the GPU stack.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "brisole_hal/hal.h"
#include "brisole_hal/swapchain.h"
#include "gpu/gpu.h"

namespace window {
class Window;
}

namespace brisole_hal {

struct SurfaceError {
  enum class Kind : std::uint8_t { Lost, Outdated, OutOfMemory, Timeout, Occluded, DeviceLost, Other };
  Kind kind = Kind::Other;
  std::string text;  // Other only

  std::string display() const;
  // The variant's name; Other("<text>").
  std::string debug() const;
};

// One acquired frame. Dropping it unpresented releases the swapchain texture.
struct Frame {
  gpu::SurfaceTexture surface_texture;
  gpu::Texture surface_view;  // the swapchain texture, target of the final copy
  gpu::Texture target_view;   // the scene is rasterized here; this is what the window gets
  gpu::Texture aux_view;      // a second target of the same size and format
  std::uint32_t width = 0;    // the configured size, even when the window already has another
  std::uint32_t height = 0;
};

class Surface {
 public:
  virtual ~Surface() = default;
  virtual void resize(std::uint32_t width, std::uint32_t height) = 0;
  virtual std::expected<Frame, SurfaceError> acquire() = 0;
  virtual void present(Frame&& frame, const Hal& hal) = 0;
};

class WindowSurface final : public Surface {
 public:
  static std::expected<WindowSurface, HalError> create(const Hal& hal, std::shared_ptr<window::Window> window);
  // `maker` makes the replacement surface when reconfiguring fails.
  static std::expected<WindowSurface, HalError> from_surface(const Hal& hal, std::shared_ptr<window::Window> window,
                                                             std::unique_ptr<PlatformSurface> surface,
                                                             SurfaceMaker maker = vulkan_surface_maker());

  WindowSurface(WindowSurface&&) noexcept = default;
  WindowSurface& operator=(WindowSurface&&) noexcept = default;

  // Sizes of 0 count as 1. Never fails: without new targets the old size stays.
  void resize(std::uint32_t width, std::uint32_t height) override;
  std::expected<Frame, SurfaceError> acquire() override;
  // Copies the frame's target to the swapchain texture and presents it; after a
  // device loss the copy is submitted but nothing is presented.
  void present(Frame&& frame, const Hal& hal) override;
  // Releases the platform surface now; the surface stays absent until rebuilt.
  void soltar_vk_surface();

  const gpu::SurfaceConfig& config() const { return config_; }
  bool device_lost() const { return device_lost_; }
  bool has_surface() const { return surface_ != nullptr; }
  const IntermediateTarget& target() const { return target_; }
  const IntermediateTarget& aux() const { return aux_; }

 private:
  WindowSurface() = default;
  std::expected<gpu::SurfaceTexture, SurfaceError> recover(std::string_view answer);

  std::unique_ptr<PlatformSurface> surface_;
  SurfaceMaker maker_;
  IntermediateTarget target_;
  IntermediateTarget aux_;
  std::shared_ptr<window::Window> window_;
  gpu::Device device_;
  gpu::Instance instance_;
  gpu::SurfaceConfig config_;
  bool device_lost_ = false;
};

// Makes a platform surface from raw display and window handles on the instance.
using RawSurfaceMaker = std::function<std::expected<std::unique_ptr<PlatformSurface>, std::string>(
    const gpu::Instance& instance, void* display, std::uint64_t window)>;
// The X11 surface of a Display* and a Window.
RawSurfaceMaker vulkan_raw_surface_maker();

// A surface made from raw platform handles rather than from a window of our
// window library (a layer of another compositor, for instance). It has no
// device-lost state of its own and always presents after the copy.
class RawSurface final : public Surface {
 public:
  static std::expected<RawSurface, HalError> from_surface(const Hal& hal, std::unique_ptr<PlatformSurface> surface,
                                                          void* display_handle, std::uint64_t window_handle,
                                                          std::uint32_t width, std::uint32_t height,
                                                          RawSurfaceMaker maker = vulkan_raw_surface_maker());

  RawSurface(RawSurface&&) noexcept = default;
  RawSurface& operator=(RawSurface&&) noexcept = default;

  // A new surface from the raw handles, configured as now; the old one is
  // released only once the new one works. None on success, the failure otherwise.
  std::optional<std::string> recreate();

  // Sizes of 0 count as 1. A failed configuration re-creates the surface;
  // the targets follow the new size in every case.
  void resize(std::uint32_t width, std::uint32_t height) override;
  std::expected<Frame, SurfaceError> acquire() override;
  void present(Frame&& frame, const Hal& hal) override;

  const gpu::SurfaceConfig& config() const { return config_; }
  const IntermediateTarget& target() const { return target_; }
  const IntermediateTarget& aux() const { return aux_; }
  void* display_handle() const { return display_handle_; }
  std::uint64_t window_handle() const { return window_handle_; }

 private:
  RawSurface() = default;
  void replace_targets();

  std::unique_ptr<PlatformSurface> surface_;
  RawSurfaceMaker maker_;
  IntermediateTarget target_;
  IntermediateTarget aux_;
  gpu::Device device_;
  gpu::Instance instance_;
  gpu::SurfaceConfig config_;
  void* display_handle_ = nullptr;
  std::uint64_t window_handle_ = 0;
};

}  // namespace brisole_hal
