/*
 * Chooses the swapchain colour format and present mode from the formats and modes a surface offers
 * and from the BRISOLE_COLOR and BRISOLE_PRESENT_MODE environment values. It also wraps a Vulkan
 * surface and builds the intermediate render target. A colour request goes through parse_color,
 * then elegir_formato walks a fallback chain from the requested target down to Srgb8, and
 * informe_formato reports whether the request was granted or degraded. The environment is read
 * afresh on every call here, with nothing cached. Surface creation accepts only X11 handles, and
 * configure or texture failures come back as error text.
 */
#include "brisole_hal/swapchain.h"

#include <algorithm>
#include <array>
#include <vector>

#include "brisole_hal/aviso.h"
#include "brisole_hal/device_loss.h"
#include "brisole_hal/switches.h"
#include "window/window.h"

namespace brisole_hal {

namespace {

// Exact, case-sensitive match; callers pass values already passed through limpiar_valor, so
// spellings in the lists must be lowercase and untrimmed-free.
bool any_of(std::string_view word, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// The view borrows from `text`; given read_env's temporary, it is valid only until the end of that
// full expression, which is where every caller here uses it.
std::optional<std::string_view> view(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

constexpr std::array<gpu::Format, 2> kSrgb8{gpu::Format::Bgra8Unorm, gpu::Format::Rgba8Unorm};
constexpr std::array<gpu::Format, 1> kRgb10{gpu::Format::Rgb10a2Unorm};
constexpr std::array<gpu::Format, 1> kFloat16{gpu::Format::Rgba16Float};

// Returns the suffix of the Float16, Rgb10, Srgb8 chain that starts at the requested target, so a
// request only ever degrades downward: Rgb10 yields {Rgb10, Srgb8}, Srgb8 yields just itself.
std::span<const ObjetivoColor> cadena(ObjetivoColor objetivo) {
  static constexpr std::array<ObjetivoColor, 3> chain{ObjetivoColor::Float16, ObjetivoColor::Rgb10,
                                                      ObjetivoColor::Srgb8};
  switch (objetivo) {
    case ObjetivoColor::Float16: return {chain.data(), 3};
    case ObjetivoColor::Rgb10: return {chain.data() + 1, 2};
    case ObjetivoColor::Srgb8: return {chain.data() + 2, 1};
  }
  // Reached only for a value outside the three enumerators; the empty span makes elegir_formato
  // find nothing.
  return {};
}

// Renders a span as "[A, B]" for notices; an empty span gives "[]".
std::string lista(std::span<const gpu::Format> formats) {
  std::string out = "[";
  for (std::size_t i = 0; i < formats.size(); ++i) {
    if (i) out += ", ";
    out += gpu::format_name(formats[i]);
  }
  return out + "]";
}

bool contains(std::span<const gpu::Format> formats, gpu::Format f) {
  return std::find(formats.begin(), formats.end(), f) != formats.end();
}

}  // namespace

std::string_view nombre(ObjetivoColor objetivo) {
  switch (objetivo) {
    case ObjetivoColor::Srgb8: return "srgb8";
    case ObjetivoColor::Rgb10: return "rgb10";
    case ObjetivoColor::Float16: return "float16";
  }
  return "";
}

// The formats that count as granting each target; for Srgb8, Bgra8Unorm is preferred over
// Rgba8Unorm because elegir_formato tries them in this order.
std::span<const gpu::Format> candidatos(ObjetivoColor objetivo) {
  switch (objetivo) {
    case ObjetivoColor::Srgb8: return kSrgb8;
    case ObjetivoColor::Rgb10: return kRgb10;
    case ObjetivoColor::Float16: return kFloat16;
  }
  return {};
}

// Unset or blank means no request and no notice; a known spelling maps to its target; anything
// else becomes Srgb8 with a notice quoting the cleaned value, so "12bit" yields Srgb8 plus «12bit»
// no reconocido.
Eleccion<std::optional<ObjetivoColor>> parse_color(const std::optional<std::string_view>& value) {
  if (!value) return {std::nullopt, std::nullopt};
  std::string v = limpiar_valor(*value);
  if (v.empty()) return {std::nullopt, std::nullopt};
  if (any_of(v, {"8", "srgb", "srgb8"})) return {ObjetivoColor::Srgb8, std::nullopt};
  if (any_of(v, {"10", "rgb10", "10bit"})) return {ObjetivoColor::Rgb10, std::nullopt};
  if (any_of(v, {"f16", "hdr", "float16"})) return {ObjetivoColor::Float16, std::nullopt};
  return {ObjetivoColor::Srgb8, "brisole-hal: BRISOLE_COLOR=«" + v + "» no reconocido; uso srgb8"};
}

// Any parse notice is printed here, before the caller prints its own report; nullopt means the
// variable was unset or blank.
std::optional<ObjetivoColor> objetivo_pedido() {
  auto eleccion = parse_color(view(read_env("BRISOLE_COLOR")));
  if (eleccion.aviso) aviso::escribir(*eleccion.aviso);
  return eleccion.valor;
}

// Tries each chain step in order and, within a step, its candidates in order. Example: Float16 on
// {Bgra8Unorm, Rgb10a2Unorm}: Rgba16Float is absent, the Rgb10 step finds Rgb10a2Unorm, so that is
// returned. sRGB-encoded formats are never candidates.
std::optional<gpu::Format> elegir_formato(std::span<const gpu::Format> formats, ObjetivoColor objetivo) {
  for (ObjetivoColor step : cadena(objetivo))
    for (gpu::Format candidate : candidatos(step))
      if (contains(formats, candidate)) return candidate;
  return std::nullopt;
}

// Granted only when the chosen format is one of the requested target's own candidates; a format
// reached further down the chain, or through the front-of-list fallback, is reported as DEGRADADO
// with both the wanted and the offered lists.
std::string informe_formato(ObjetivoColor objetivo, std::optional<gpu::Format> elegido,
                            std::span<const gpu::Format> formats) {
  const std::string name(nombre(objetivo));
  if (!elegido) return "BRISOLE_COLOR=" + name + ": la surface no ofrece ningún formato";
  if (contains(candidatos(objetivo), *elegido)) {
    return "BRISOLE_COLOR=" + name + " concedido: " + std::string(gpu::format_name(*elegido));
  }
  return "BRISOLE_COLOR=" + name + " DEGRADADO a " + std::string(gpu::format_name(*elegido)) +
         ": la surface no ofrece ninguno de " + lista(candidatos(objetivo)) + "; ofrece " + lista(formats);
}

// With no request, Srgb8 is assumed and nothing is printed; with one, one report line follows any
// parse notice. The result is nullopt only when `formats` is empty.
std::optional<gpu::Format> formato_de_swapchain(std::span<const gpu::Format> formats, std::string_view fuente) {
  const std::optional<ObjetivoColor> pedido = objetivo_pedido();
  const ObjetivoColor objetivo = pedido.value_or(ObjetivoColor::Srgb8);
  std::optional<gpu::Format> result;
  // When no chain candidate is offered, the surface's first format is used; rgb10 on
  // {Bgra8UnormSrgb} therefore returns Bgra8UnormSrgb, reported as degraded.
  if (!formats.empty()) result = elegir_formato(formats, objetivo).value_or(formats.front());
  if (pedido) {
    aviso::escribir("brisole-hal[" + std::string(fuente) + "]: " + informe_formato(objetivo, result, formats));
  }
  return result;
}

gpu::PresentMode present_mode_para(const std::optional<std::string_view>& value,
                                   std::span<const gpu::PresentMode> supported) {
  // An unrecognised value, or a recognised mode the surface does not offer, is ignored without a
  // notice and falls through to the default.
  auto offered = [&](gpu::PresentMode m) { return std::find(supported.begin(), supported.end(), m) != supported.end(); };
  if (value) {
    std::string v = limpiar_valor(*value);
    std::optional<gpu::PresentMode> asked;
    if (any_of(v, {"fifo", "vsync"})) asked = gpu::PresentMode::Fifo;
    if (any_of(v, {"fifo_relaxed", "fiforelaxed"})) asked = gpu::PresentMode::FifoRelaxed;
    if (v == "mailbox") asked = gpu::PresentMode::Mailbox;
    if (any_of(v, {"immediate", "novsync"})) asked = gpu::PresentMode::Immediate;
    // At most one branch sets `asked` because the spelling lists share no entries.
    if (asked && offered(*asked)) return *asked;
  }
  // Mailbox when offered, otherwise Fifo, which is returned even if `supported` is empty, as with
  // "fifo" and no modes.
  return offered(gpu::PresentMode::Mailbox) ? gpu::PresentMode::Mailbox : gpu::PresentMode::Fifo;
}

gpu::PresentMode choose_present_mode(std::span<const gpu::PresentMode> supported) {
  return present_mode_para(view(read_env("BRISOLE_PRESENT_MODE")), supported);
}

std::expected<gpu::SurfaceCapabilities, gpu::Error> VulkanSurface::capabilities(const gpu::Adapter& adapter) const {
  return surface_.capabilities(adapter);
}
std::expected<void, gpu::Error> VulkanSurface::configure(const gpu::Device& device, const gpu::SurfaceConfig& config) {
  return surface_.configure(device, config);
}
std::expected<gpu::SurfaceTexture, gpu::Error> VulkanSurface::acquire() { return surface_.acquire(); }
// The frame is moved into the wrapped surface, so the caller's SurfaceTexture is consumed by
// presenting.
std::expected<void, gpu::Error> VulkanSurface::present(gpu::SurfaceTexture&& frame) {
  return surface_.present(std::move(frame));
}

// The returned callable builds one surface per call for the given instance and window; non-X11
// handle kinds and creation failures both return plain error text, which callers wrap as a
// create-surface error.
SurfaceMaker vulkan_surface_maker() {
  return [](const gpu::Instance& instance,
            const window::Window& window) -> std::expected<std::unique_ptr<PlatformSurface>, std::string> {
    window::NativeHandles handles = window.native_handles();
    if (handles.kind != window::NativeHandles::Kind::X11) {
      return std::unexpected(std::string("the window has no X11 handles"));
    }
    auto surface = instance.create_x11_surface(handles.display, handles.window);
    if (!surface) return std::unexpected(surface.error().text);
    return std::make_unique<VulkanSurface>(std::move(*surface));
  };
}

// nullopt on success, otherwise the gpu error's text.
std::optional<std::string> configure_checked(const gpu::Device& device, PlatformSurface& surface,
                                             const gpu::SurfaceConfig& config) {
  auto configured = surface.configure(device, config);
  if (!configured) return configured.error().text;
  return std::nullopt;
}

// Always Rgba8Unorm under kIntermediateLabel; a failed creation, for example a side above the
// device's 2D limit, returns the error text instead of a texture.
std::expected<IntermediateTarget, std::string> create_intermediate_checked(const gpu::Device& device,
                                                                           std::uint32_t width, std::uint32_t height) {
  using gpu::TextureUsage;
  // Copy usages on top of the drawing ones: the raster arrives by a queue
  // write, and present copies the target to the swapchain.
  auto texture = device.create_texture({std::string(kIntermediateLabel), width, height, gpu::Format::Rgba8Unorm,
                                        TextureUsage::Sampled | TextureUsage::Storage |
                                            TextureUsage::RenderAttachment | TextureUsage::CopySrc |
                                            TextureUsage::CopyDst});
  if (!texture) return std::unexpected(texture.error().text);
  return IntermediateTarget{std::move(*texture), width, height};
}

// Returns the same result as the checked form, but a failure is also handed to
// on_uncaptured_error, which prints a non-fatal notice.
std::expected<IntermediateTarget, std::string> create_intermediate(const gpu::Device& device, std::uint32_t width,
                                                                   std::uint32_t height) {
  auto target = create_intermediate_checked(device, width, height);
  if (!target) on_uncaptured_error(target.error());
  return target;
}

}  // namespace brisole_hal
