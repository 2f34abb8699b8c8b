/*
 * Manages presentation surfaces for a window or for a raw X11 display and window handle. Each
 * surface configures its swapchain and owns two intermediate textures, target and aux, that the
 * frame is drawn into. acquire() hands out a Frame that pairs a swapchain texture with those
 * textures, and present() blits target into it, submits and presents. An outdated or lost
 * swapchain is repaired by reconfiguring and, if that fails, by recreating the platform surface;
 * what cannot be repaired becomes DeviceLost so the caller rebuilds the GPU stack. A WindowSurface
 * can be left without a platform surface, while a RawSurface keeps its old one when recreation
 * fails.
 */
#include "brisole_hal/surface.h"

#include <algorithm>
#include <array>

#include "brisole_hal/aviso.h"
#include "brisole_hal/device_loss.h"
#include "window/window.h"

namespace brisole_hal {

// User-facing text for each kind; only Other carries its own text.
std::string SurfaceError::display() const {
  switch (kind) {
    case Kind::Lost: return "surface lost";
    case Kind::Outdated: return "surface outdated";
    case Kind::OutOfMemory: return "surface out of memory";
    case Kind::Timeout: return "surface timeout";
    case Kind::Occluded: return "ventana tapada (no es falla: saltear el cuadro)";
    case Kind::DeviceLost: return "device lost (full GPU-stack rebuild required)";
    case Kind::Other: return "surface error: " + text;
  }
  // Reached only for a value outside the listed kinds; it yields an empty string.
  return {};
}

// Short kind names for logs. Other's text goes through texto_debug.
std::string SurfaceError::debug() const {
  switch (kind) {
    case Kind::Lost: return "Lost";
    case Kind::Outdated: return "Outdated";
    case Kind::OutOfMemory: return "OutOfMemory";
    case Kind::Timeout: return "Timeout";
    case Kind::Occluded: return "Occluded";
    case Kind::DeviceLost: return "DeviceLost";
    case Kind::Other: return "Other(" + texto_debug(text) + ")";
  }
  return {};
}

namespace {

// A zero dimension becomes 1, so a 0x0 window still gets a 1x1 configuration.
std::uint32_t at_least_one(std::uint32_t n) { return n == 0 ? 1 : n; }

SurfaceError error(SurfaceError::Kind kind, std::string text = {}) { return SurfaceError{kind, std::move(text)}; }

// The acquire answers the ladder repairs, by name; none for every other answer.
std::optional<std::string_view> repairable(const gpu::Error& e) {
  if (e.kind == gpu::Error::Kind::OutOfDate) return "Outdated";
  if (e.kind == gpu::Error::Kind::SurfaceLost) return "Lost";
  return std::nullopt;
}

// What an acquire answer that is neither a texture nor repairable means to the caller.
SurfaceError unrepaired(const gpu::Error& e) {
  switch (e.kind) {
    case gpu::Error::Kind::Timeout: return error(SurfaceError::Kind::Timeout);
    // A window without area (minimized) is not a failure: the frame is skipped.
    case gpu::Error::Kind::Occluded: return error(SurfaceError::Kind::Occluded);
    case gpu::Error::Kind::DeviceLost: return error(SurfaceError::Kind::DeviceLost);
    // Invalid is reported as Other with the text "Validation" in place of the error's own text.
    case gpu::Error::Kind::Invalid: return error(SurfaceError::Kind::Other, "Validation");
    default: return error(SurfaceError::Kind::Other, e.text);
  }
}

// What both surfaces start from: the format found, at least 1×1, the chosen present mode, two
// frames of latency, and the first alpha mode listed (opaque, the platform's default, when none is).
gpu::SurfaceConfig first_config(gpu::Format format, std::uint32_t width, std::uint32_t height,
                                const gpu::SurfaceCapabilities& caps) {
  gpu::SurfaceConfig config;
  config.format = format;
  config.width = at_least_one(width);
  config.height = at_least_one(height);
  config.present_mode = choose_present_mode(caps.present_modes);
  config.desired_maximum_frame_latency = 2;
  config.alpha_mode = caps.alpha_modes.empty() ? gpu::AlphaMode::Opaque : caps.alpha_modes.front();
  return config;
}

// The two intermediate textures every surface draws into: target holds the frame, and aux holds a
// separately drawn overlay.
struct Targets {
  IntermediateTarget target;
  IntermediateTarget aux;
};

// Both intermediate targets at the configured size; the first failure's text.
std::expected<Targets, std::string> create_targets(const gpu::Device& device, const gpu::SurfaceConfig& config) {
  auto target = create_intermediate(device, config.width, config.height);
  if (!target) return std::unexpected(target.error());
  auto aux = create_intermediate(device, config.width, config.height);
  if (!aux) return std::unexpected(aux.error());
  return Targets{std::move(*target), std::move(*aux)};
}

// The view is taken before the swapchain texture is moved into the Frame. The Frame also carries
// the surface's target and aux textures and the configured size.
Frame frame_of(gpu::SurfaceTexture&& texture, const IntermediateTarget& target, const IntermediateTarget& aux,
               const gpu::SurfaceConfig& config) {
  gpu::Texture surface_view = texture.texture();
  return Frame{std::move(texture), std::move(surface_view), target.texture, aux.texture, config.width,
               config.height};
}

// Copies the frame's target into its swapchain texture and submits the copy.
void blit_and_submit(Frame& frame, const Hal& hal, std::string label) {
  gpu::CommandEncoder encoder = hal.device.create_encoder(std::move(label));
  const gpu::Texture& dst = frame.surface_view;
  // The whole target is stretched onto the whole swapchain texture with linear filtering, so a
  // size mismatch is scaled rather than cropped.
  auto copied = encoder.blit(frame.target_view, {0, 0, frame.target_view.width(), frame.target_view.height()}, dst,
                             {0, 0, dst.width(), dst.height()}, gpu::Filter::Linear);
  // A failed blit is only reported; the encoder is still submitted with the swapchain texture.
  if (!copied) reportar_error_no_capturado(copied.error());
  auto submitted = hal.queue.submit(std::move(encoder), frame.surface_texture);
  // Device loss is not reported here; the callers check for it after submitting.
  if (!submitted && submitted.error().kind != gpu::Error::Kind::DeviceLost) {
    reportar_error_no_capturado(submitted.error());
  }
}

// An outdated or lost surface is repaired by the next acquire; other failures are reported.
void present_and_report(PlatformSurface& surface, gpu::SurfaceTexture&& texture) {
  auto presented = surface.present(std::move(texture));
  if (!presented && !repairable(presented.error()) && presented.error().kind != gpu::Error::Kind::DeviceLost) {
    reportar_error_no_capturado(presented.error());
  }
}

}  // namespace

// The Vulkan maker is kept so that recover() can make a new surface for the same window.
std::expected<WindowSurface, HalError> WindowSurface::create(const Hal& hal, std::shared_ptr<window::Window> window) {
  SurfaceMaker maker = vulkan_surface_maker();
  auto surface = maker(hal.instance, *window);
  if (!surface) return std::unexpected(HalError{HalError::Kind::CreateSurface, surface.error()});
  return from_surface(hal, std::move(window), std::move(*surface), std::move(maker));
}

std::expected<WindowSurface, HalError> WindowSurface::from_surface(const Hal& hal,
                                                                   std::shared_ptr<window::Window> window,
                                                                   std::unique_ptr<PlatformSurface> surface,
                                                                   SurfaceMaker maker) {
  auto fail = [](std::string text) { return std::unexpected(HalError{HalError::Kind::CreateSurface, std::move(text)}); };
  // A zero size from a minimized window is raised to 1 by first_config.
  const window::PhysicalSize size = window->inner_size();
  auto caps = surface->capabilities(hal.adapter);
  if (!caps) return fail(caps.error().text);
  auto format = formato_de_swapchain(caps->formats, "ventana");
  if (!format) return fail("la superficie de la ventana no expone formatos");

  WindowSurface out;
  out.config_ = first_config(*format, size.width, size.height, *caps);
  // The swapchain is configured before the targets are created. Either failure returns an error,
  // and the partly built value is discarded.
  if (auto e = configure_checked(hal.device, *surface, out.config_)) return fail(*e);

  auto targets = create_targets(hal.device, out.config_);
  if (!targets) return fail(targets.error());
  out.target_ = std::move(targets->target);
  out.aux_ = std::move(targets->aux);
  out.surface_ = std::move(surface);
  out.maker_ = std::move(maker);
  out.window_ = std::move(window);
  out.device_ = hal.device;
  out.instance_ = hal.instance;
  // present() sets this when the device is found lost; from then on, every acquire returns
  // DeviceLost.
  out.device_lost_ = false;
  return out;
}

// Once released, resize does nothing and acquire returns DeviceLost until a rebuild.
void WindowSurface::soltar_vk_surface() { surface_.reset(); }

void WindowSurface::resize(std::uint32_t width, std::uint32_t height) {
  // Without a surface there is nothing to size; the rebuild makes a new one.
  if (!surface_) return;
  const std::uint32_t w = at_least_one(width), h = at_least_one(height);
  // Clamping comes first, so resize(0, 0) on a 1x1 surface changes nothing.
  if (w == config_.width && h == config_.height) return;

  // Both textures are made before any state changes, so a failure leaves the size, configuration
  // and targets as they were.
  auto target = create_intermediate_checked(device_, w, h);
  auto aux = create_intermediate_checked(device_, w, h);
  if (!target || !aux) {
    const std::string& why = !target ? target.error() : aux.error();
    aviso::escribir("brisole-hal: no se pudo crear la textura intermedia " + std::to_string(w) + "x" +
                    std::to_string(h) + " (" + why + "); me quedo en " + std::to_string(config_.width) + "x" +
                    std::to_string(config_.height));
    return;
  }
  config_.width = w;
  config_.height = h;
  // A configure failure is only warned. The new size is kept either way, and later repairs
  // reconfigure with it.
  if (auto e = configure_checked(device_, *surface_, config_)) {
    aviso::escribir("brisole-hal: configure en resize falló (surface perdida?): " + *e);
  }
  target_ = std::move(*target);
  aux_ = std::move(*aux);
}

// Repairs the swapchain after an outdated or lost answer, then acquires once more. answer names
// that answer for the warnings.
std::expected<gpu::SurfaceTexture, SurfaceError> WindowSurface::recover(std::string_view answer) {
  // A minimized window reports its swapchain out of date and cannot be
  // configured until it has an area again: skip the frame, keep the surface.
  auto configured = surface_->configure(device_, config_);
  if (!configured && configured.error().kind == gpu::Error::Kind::Occluded) {
    return std::unexpected(error(SurfaceError::Kind::Occluded));
  }
  std::optional<std::string> e1;
  if (!configured) e1 = configured.error().text;
  // Reached only when reconfiguring failed for a reason other than occlusion.
  if (e1) {
    // The old surface goes first: a window holds one surface at a time.
    surface_.reset();
    std::string e2;
    auto made = maker_(instance_, *window_);
    if (!made) {
      e2 = "create_surface: " + made.error();
    } else if (auto e = configure_checked(device_, **made, config_)) {
      e2 = *e;
    } else {
      surface_ = std::move(*made);
      aviso::escribir("brisole-hal: surface de ventana RECREADA tras " + std::string(answer) +
                      " (reconfigure falló: " + *e1 + ")");
    }
    // surface_ is still empty if creating or configuring the new surface failed. It stays empty,
    // so later acquires also return DeviceLost until a rebuild.
    if (!surface_) {
      aviso::escribir("brisole-hal: reconfigurar tras " + std::string(answer) + " falló (" + *e1 +
                      "); recrear también falló (" + e2 + ") → DeviceLost");
      return std::unexpected(error(SurfaceError::Kind::DeviceLost));
    }
  }
  auto texture = surface_->acquire();
  if (texture) return std::move(*texture);
  // A second outdated or lost answer right after the repair becomes DeviceLost instead of another
  // repair round.
  if (repairable(texture.error())) return std::unexpected(error(SurfaceError::Kind::DeviceLost));
  return std::unexpected(unrepaired(texture.error()));
}

std::expected<Frame, SurfaceError> WindowSurface::acquire() {
  // Checked in order: the flag set by present, the simulated trip, then a missing surface.
  if (device_lost_) return std::unexpected(error(SurfaceError::Kind::DeviceLost));
  if (simulate_device_loss_trip()) return std::unexpected(error(SurfaceError::Kind::DeviceLost));
  // Released, or lost by a failed re-creation: only a rebuild brings it back.
  if (!surface_) return std::unexpected(error(SurfaceError::Kind::DeviceLost));

  auto texture = surface_->acquire();
  if (!texture) {
    std::optional<std::string_view> answer = repairable(texture.error());
    // Timeout, occlusion, device loss and other errors are mapped directly, without repair.
    if (!answer) return std::unexpected(unrepaired(texture.error()));
    auto recovered = recover(*answer);
    if (!recovered) return std::unexpected(recovered.error());
    texture = std::move(*recovered);
  }
  return frame_of(std::move(*texture), target_, aux_, config_);
}

void WindowSurface::present(Frame&& frame, const Hal& hal) {
  blit_and_submit(frame, hal, "brisole-blit");

  // The device is checked after the blit is submitted. When it is lost, the flag makes every later
  // acquire fail fast.
  if (device_perdido()) {
    device_lost_ = true;
    aviso::escribir("brisole-hal: device perdido — no presento este frame; DeviceLost en el próximo acquire");
    return;  // the frame is dropped unpresented
  }
  // With no surface to present to, the swapchain texture is dropped with the frame.
  if (!surface_) return;
  present_and_report(*surface_, std::move(frame.surface_texture));
}

// ---- raw surfaces ----

RawSurfaceMaker vulkan_raw_surface_maker() {
  // Makes an X11 surface from the display pointer and window id, the same pair that recreate()
  // passes again later.
  return [](const gpu::Instance& instance, void* display,
            std::uint64_t window) -> std::expected<std::unique_ptr<PlatformSurface>, std::string> {
    auto surface = instance.create_x11_surface(display, window);
    if (!surface) return std::unexpected(surface.error().text);
    return std::make_unique<VulkanSurface>(std::move(*surface));
  };
}

std::expected<RawSurface, HalError> RawSurface::from_surface(const Hal& hal, std::unique_ptr<PlatformSurface> surface,
                                                             void* display_handle, std::uint64_t window_handle,
                                                             std::uint32_t width, std::uint32_t height,
                                                             RawSurfaceMaker maker) {
  auto fail = [](std::string text) { return std::unexpected(HalError{HalError::Kind::CreateSurface, std::move(text)}); };
  auto caps = surface->capabilities(hal.adapter);
  if (!caps) return fail(caps.error().text);
  auto format = formato_de_swapchain(caps->formats, "layer");
  if (!format) {
    // Our layer has one backend only.
    const std::string backend = "Vulkan";
    return fail("la superficie no expone formatos (adapter " + backend + "/" +
                std::string(gpu::device_type_name(hal.adapter.info().type)) + "): el compositor no la soporta por " +
                backend + " WSI");
  }

  RawSurface out;
  // The alpha mode from first_config is kept only if none of the three preferred modes is listed.
  // For example, with caps [Opaque, PostMultiplied], PostMultiplied is chosen; with only [Opaque],
  // it stays Opaque.
  out.config_ = first_config(*format, width, height, *caps);
  // Pre-multiplied, post-multiplied, inherit, then the first listed.
  for (gpu::AlphaMode mode : {gpu::AlphaMode::PreMultiplied, gpu::AlphaMode::PostMultiplied, gpu::AlphaMode::Inherit}) {
    if (std::find(caps->alpha_modes.begin(), caps->alpha_modes.end(), mode) != caps->alpha_modes.end()) {
      out.config_.alpha_mode = mode;
      break;
    }
  }
  if (auto e = configure_checked(hal.device, *surface, out.config_)) return fail(*e);
  auto targets = create_targets(hal.device, out.config_);
  if (!targets) return fail(targets.error());
  out.target_ = std::move(targets->target);
  out.aux_ = std::move(targets->aux);
  out.surface_ = std::move(surface);
  out.maker_ = std::move(maker);
  out.device_ = hal.device;
  out.instance_ = hal.instance;
  out.display_handle_ = display_handle;
  out.window_handle_ = window_handle;
  return out;
}

std::optional<std::string> RawSurface::recreate() {
  // Unlike a window surface, the new one is made while the old one still exists.
  auto made = maker_(instance_, display_handle_, window_handle_);
  if (!made) return "create_surface_unsafe: " + made.error();
  // On a configure failure the new surface is discarded, and surface_ keeps the old one.
  if (auto e = configure_checked(device_, **made, config_)) return e;
  surface_ = std::move(*made);
  return std::nullopt;
}

// Each texture is replaced on its own, so when only one is created the other keeps its previous
// size.
void RawSurface::replace_targets() {
  auto target = create_intermediate(device_, config_.width, config_.height);
  auto aux = create_intermediate(device_, config_.width, config_.height);
  // A failure was reported as an uncaptured error; the old target stays rather than none.
  if (target) target_ = std::move(*target);
  if (aux) aux_ = std::move(*aux);
}

void RawSurface::resize(std::uint32_t width, std::uint32_t height) {
  const std::uint32_t w = at_least_one(width), h = at_least_one(height);
  if (w == config_.width && h == config_.height) return;
  // Unlike WindowSurface::resize, the new size is stored before configuring, and the targets are
  // rebuilt whatever the configure result.
  config_.width = w;
  config_.height = h;
  if (auto e1 = configure_checked(device_, *surface_, config_)) {
    if (auto e2 = recreate()) {
      aviso::escribir("brisole-hal: configure en resize falló (" + *e1 + "); recrear también falló (" + *e2 + ")");
    } else {
      aviso::escribir("brisole-hal: surface RECREADA en resize (reconfigure falló: " + *e1 + ")");
    }
  }
  replace_targets();
}

std::expected<Frame, SurfaceError> RawSurface::acquire() {
  if (simulate_device_loss_trip()) return std::unexpected(error(SurfaceError::Kind::DeviceLost));
  // There is no stored device-loss flag or empty-surface check here; surface_ is always
  // dereferenced.
  auto texture = surface_->acquire();
  if (!texture) {
    std::optional<std::string_view> answer = repairable(texture.error());
    if (!answer) return std::unexpected(unrepaired(texture.error()));
    // The swapchain is reconfigured in place first; the surface is recreated only if that fails
    // for a reason other than occlusion.
    auto configured = surface_->configure(device_, config_);
    if (!configured) {
      if (configured.error().kind == gpu::Error::Kind::Occluded) {
        return std::unexpected(error(SurfaceError::Kind::Occluded));
      }
      const std::string e1 = configured.error().text;
      if (auto e2 = recreate()) {
        aviso::escribir("brisole-hal: reconfigurar tras " + std::string(*answer) + " falló (" + e1 +
                        "); recrear también falló (" + *e2 + ") → DeviceLost");
        return std::unexpected(error(SurfaceError::Kind::DeviceLost));
      }
      aviso::escribir("brisole-hal: surface RECREADA tras " + std::string(*answer) + " (reconfigure falló: " + e1 + ")");
    }
    // One more acquire after the repair. Occlusion is still passed through, and any other failure
    // becomes DeviceLost.
    texture = surface_->acquire();
    if (!texture) {
      if (texture.error().kind == gpu::Error::Kind::Occluded) return std::unexpected(error(SurfaceError::Kind::Occluded));
      return std::unexpected(error(SurfaceError::Kind::DeviceLost));
    }
  }
  return frame_of(std::move(*texture), target_, aux_, config_);
}

void RawSurface::present(Frame&& frame, const Hal& hal) {
  blit_and_submit(frame, hal, "brisole-blit-raw");
  // Presents without checking for device loss after the submit.
  present_and_report(*surface_, std::move(frame.surface_texture));
}

}  // namespace brisole_hal
