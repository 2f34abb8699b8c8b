/*
 * Picks a backend set, power preference and memory hint from the environment, opens a GPU
 * instance, adapter and device, and installs the device-loss handler. Each parse_* function
 * returns a value plus an optional notice text, and the wrappers that read the environment print
 * that notice. Hal::new_inner and Hal::recreate_for_window both try the requested backend set, or
 * the primary one, first, and fall back to every backend only when nothing was requested and no
 * adapter was found. The window variant also makes the platform surface in each attempt, requires
 * an adapter that can present to it, and wraps it in a WindowSurface.
 */
#include "brisole_hal/hal.h"

#include <cstdio>

#include "brisole_hal/aviso.h"
#include "brisole_hal/device_loss.h"
#include "brisole_hal/surface.h"
#include "brisole_hal/switches.h"

namespace brisole_hal {

std::string texto_debug(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[12];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

// Normalises a switch value for matching: trims Unicode space and lowers ASCII letters only, so "
// Vulkan " becomes "vulkan" while bytes outside ASCII stay as they are.
std::string limpiar_valor(std::string_view value) {
  std::string out(trim_unicode_space(value));
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string HalError::display() const {
  switch (kind) {
    case Kind::NoAdapter: return "no GPU adapter available";
    case Kind::RequestDevice: return "request_device failed: " + text;
    case Kind::CreateSurface: return "create_surface failed: " + text;
  }
  // Reached only when kind holds a value outside the three cases.
  return {};
}

std::string HalError::debug() const {
  switch (kind) {
    case Kind::NoAdapter: return "NoAdapter";
    case Kind::RequestDevice: return "RequestDevice(" + texto_debug(text) + ")";
    case Kind::CreateSurface: return "CreateSurface(" + texto_debug(text) + ")";
  }
  return {};
}

namespace {

bool any_of(std::string_view word, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words)
    if (w == word) return true;
  return false;
}

// The view points into `text`; in the callers below, the temporary from read_env lives to the end
// of the full expression, which covers the whole parse.
std::optional<std::string_view> view(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

// Keeps printing out of the parsers: they only return the notice text, and this prints it, if any,
// before yielding the value.
template <class T>
T with_notice(Eleccion<T> eleccion) {
  if (eleccion.aviso) aviso::escribir(*eleccion.aviso);
  return std::move(eleccion.valor);
}

}  // namespace

// Unset gives none with no notice. Any other value, the empty one included, is normalised and
// matched against the aliases; unknown text gives none plus a notice, so the caller falls back as
// if nothing was set. For example "dx12" yields none and the notice.
Eleccion<std::optional<Backends>> parse_backend(const std::optional<std::string_view>& value) {
  if (!value) return {std::nullopt, std::nullopt};
  std::string v = limpiar_valor(*value);
  if (any_of(v, {"gl", "gles", "opengl", "egl"})) return {kBackendsGl, std::nullopt};
  if (any_of(v, {"vulkan", "vk"})) return {kBackendsVulkan, std::nullopt};
  if (v == "primary") return {kBackendsPrimary, std::nullopt};
  if (v == "all") return {kBackendsAll, std::nullopt};
  return {std::nullopt, "brisole-hal: BRISOLE_WGPU_BACKEND=«" + v + "» no reconocido; uso el default (PRIMARY)"};
}

// Unlike the backend, an empty value counts as unset here and gives HighPerformance silently;
// unknown text also gives HighPerformance, but with a notice.
Eleccion<gpu::PowerPreference> parse_power(const std::optional<std::string_view>& value) {
  const auto high = gpu::PowerPreference::HighPerformance;
  if (!value) return {high, std::nullopt};
  std::string v = limpiar_valor(*value);
  if (v.empty()) return {high, std::nullopt};
  if (any_of(v, {"low", "ahorro", "integrada"})) return {gpu::PowerPreference::LowPower, std::nullopt};
  if (any_of(v, {"high", "alto", "discreta"})) return {high, std::nullopt};
  return {high, "brisole-hal: BRISOLE_WGPU_POWER=«" + v + "» no reconocido; uso HighPerformance"};
}

// The default depends on the adapter: a Cpu device type gets MemoryUsage, any other type
// Performance. An explicit value overrides it, and unknown text keeps the detected default and
// adds a notice.
Eleccion<MemoryHints> parse_memory_hint(const std::optional<std::string_view>& value, gpu::DeviceType type) {
  const MemoryHints detected = type == gpu::DeviceType::Cpu ? MemoryHints::MemoryUsage : MemoryHints::Performance;
  if (!value) return {detected, std::nullopt};
  std::string v = limpiar_valor(*value);
  if (v.empty()) return {detected, std::nullopt};
  if (any_of(v, {"low", "min", "ram", "memoria"})) return {MemoryHints::MemoryUsage, std::nullopt};
  if (any_of(v, {"perf", "performance", "velocidad"})) return {MemoryHints::Performance, std::nullopt};
  return {detected, "brisole-hal: BRISOLE_WGPU_MEM=«" + v + "» no reconocido; autodetecto"};
}

// Reads the environment on every call, so each call can print the notice again.
std::optional<Backends> backend_override() {
  return with_notice(parse_backend(view(read_env("BRISOLE_WGPU_BACKEND"))));
}

gpu::PowerPreference power_preference_override() {
  return with_notice(parse_power(view(read_env("BRISOLE_WGPU_POWER"))));
}

MemoryHints resolver_memory_hint(const gpu::Adapter& adapter) {
  return with_notice(parse_memory_hint(view(read_env("BRISOLE_WGPU_MEM")), adapter.info().type));
}

// Largest power of two not above n: 6000 gives 4096, 4096 stays 4096, 1 gives 1. The loop stops
// once p exceeds n/2, so p never overflows.
std::uint32_t potencia_de_dos_abajo(std::uint32_t n) {
  if (n == 0) return 0;
  std::uint32_t p = 1;
  while (p <= n / 2) p *= 2;
  return p;
}

// Requested device limits: the texture sizes come from the adapter, with the 2D size rounded down
// to a power of two, while the buffer, compute and alignment fields are fixed values that do not
// depend on the adapter. Fields not assigned keep gpu::Limits' defaults.
gpu::Limits limites_para(const gpu::Limits& adapter) {
  gpu::Limits l;
  l.max_texture_dimension_1d = adapter.max_texture_dimension_1d;
  l.max_texture_dimension_2d = potencia_de_dos_abajo(adapter.max_texture_dimension_2d);
  l.max_texture_dimension_3d = adapter.max_texture_dimension_3d;
  l.max_storage_buffer_binding_size = 134217728;
  l.max_uniform_buffer_binding_size = 65536;
  l.max_buffer_size = 268435456;
  l.max_compute_workgroups_per_dimension = 65535;
  l.max_compute_invocations_per_workgroup = 256;
  // 0 keeps the adapter's push-constant size: our layer cannot ask for none.
  l.max_push_constant_size = 0;
  l.min_storage_buffer_offset_alignment = 256;
  l.min_uniform_buffer_offset_alignment = 256;
  return l;
}

// A backend set without Vulkan gives none, which request then reports as NoAdapter.
std::optional<gpu::Instance> instancia(Backends backends) {
  if (!backends.contains_vulkan()) return std::nullopt;
  gpu::InstanceOptions options;
  options.application = "brisole";
  options.surfaces = true;
  auto made = gpu::Instance::create(options);
  if (!made) {
    // Offscreen work still needs a device where the loader cannot make surfaces.
    options.surfaces = false;
    made = gpu::Instance::create(options);
  }
  if (!made) return std::nullopt;
  return std::move(*made);
}

void instalar_handler_errores(const gpu::Device& device) {
  // Clears the lost flag before registering, so a loss from an earlier device does not carry over;
  // the callback maps the GPU layer's reason, anything other than Destroyed becoming Unknown.
  limpiar_device_perdido();
  device.on_lost([](gpu::LostReason reason, std::string_view message) {
    on_device_lost(reason == gpu::LostReason::Destroyed ? DeviceLostReason::Destroyed : DeviceLostReason::Unknown,
                   message);
  });
}

void reportar_error_no_capturado(const gpu::Error& error) { on_uncaptured_error(error.text); }

namespace {

// A missing instance and a refused adapter request both become NoAdapter, the one error the
// callers answer with a retry on every backend. new_inner passes null for `compatible`.
std::expected<gpu::Adapter, HalError> request(const std::optional<gpu::Instance>& instance, gpu::PowerPreference power,
                                              const gpu::Surface* compatible) {
  if (!instance) return std::unexpected(HalError{HalError::Kind::NoAdapter, {}});
  // The toolkit must show its window on a machine without a GPU: a software
  // adapter is taken when it is the only one that fits.
  auto adapter = instance->request_adapter({power, gpu::SoftwareAdapters::Allow, compatible});
  if (!adapter) return std::unexpected(HalError{HalError::Kind::NoAdapter, {}});
  return std::move(*adapter);
}

std::expected<Hal, HalError> open_device(gpu::Instance instance, gpu::Adapter adapter) {
  gpu::Limits limits = limites_para(adapter.info().limits);
  // The hint is resolved here, possibly printing its notice, and only stored in the Hal; it is not
  // passed to Device::create.
  MemoryHints hints = resolver_memory_hint(adapter);
  auto device = gpu::Device::create(adapter, {std::string(kDeviceLabel), limits});
  if (!device) return std::unexpected(HalError{HalError::Kind::RequestDevice, device.error().text});
  // The loss handler is installed before the queue is taken and the Hal is assembled.
  instalar_handler_errores(*device);
  gpu::Queue queue = device->queue();
  return Hal{std::move(instance), std::move(adapter), std::move(*device), std::move(queue), hints};
}

}  // namespace

// Power is read before the backend, so their notices print in that order. With no override, a
// failure on the primary set is retried once with all backends; with an override the first failure
// is returned as it is, so BRISOLE_WGPU_BACKEND=vulkan with no usable adapter gives NoAdapter at
// once.
std::expected<Hal, HalError> Hal::new_inner() {
  const gpu::PowerPreference power = power_preference_override();
  const std::optional<Backends> override_set = backend_override();
  std::optional<gpu::Instance> instance = instancia(override_set.value_or(kBackendsPrimary));
  auto adapter = request(instance, power, nullptr);
  if (!adapter) {
    if (override_set) return std::unexpected(adapter.error());
    instance = instancia(kBackendsAll);
    adapter = request(instance, power, nullptr);
    if (!adapter) return std::unexpected(adapter.error());
  }
  // request returns an adapter only when `instance` holds a value, so `*instance` here always has
  // one.
  return open_device(std::move(*instance), std::move(*adapter));
}

// Each attempt builds its own instance, surface and adapter, so a failed attempt's objects are
// dropped before the next. Only a NoAdapter failure with no override retries with all backends; a
// surface-creation failure returns at once.
std::expected<std::pair<Hal, WindowSurface>, HalError> Hal::recreate_for_window(
    const std::shared_ptr<window::Window>& window) {
  const std::optional<Backends> override_set = backend_override();
  const SurfaceMaker maker = vulkan_surface_maker();

  // Keeps one attempt's instance, surface and adapter together so they move as a unit into the
  // device and the WindowSurface.
  struct Attempt {
    gpu::Instance instance;
    std::unique_ptr<PlatformSurface> surface;
    gpu::Adapter adapter;
  };
  // Read on the first attempt that gets as far as a surface and reused by the retry, so within one
  // call its notice prints at most once.
  std::optional<gpu::PowerPreference> power;
  auto attempt = [&](Backends backends) -> std::expected<Attempt, HalError> {
    std::optional<gpu::Instance> instance = instancia(backends);
    if (!instance) return std::unexpected(HalError{HalError::Kind::NoAdapter, {}});
    auto surface = maker(*instance, *window);
    if (!surface) return std::unexpected(HalError{HalError::Kind::CreateSurface, surface.error()});
    if (!power) power = power_preference_override();
    // The adapter must be able to present to this very surface.
    const gpu::Surface* compatible = nullptr;
    // Only a VulkanSurface exposes a gpu::Surface; any other PlatformSurface, such as a scripted
    // one, leaves `compatible` null.
    if (auto* vulkan = dynamic_cast<const VulkanSurface*>(surface->get())) compatible = &vulkan->surface();
    auto adapter = request(instance, *power, compatible);
    if (!adapter) return std::unexpected(adapter.error());
    return Attempt{std::move(*instance), std::move(*surface), std::move(*adapter)};
  };

  auto made = attempt(override_set.value_or(kBackendsPrimary));
  if (!made && made.error().kind == HalError::Kind::NoAdapter && !override_set) {
    made = attempt(kBackendsAll);
  }
  if (!made) return std::unexpected(made.error());
  auto hal = open_device(std::move(made->instance), std::move(made->adapter));
  if (!hal) return std::unexpected(hal.error());
  auto surface = WindowSurface::from_surface(*hal, window, std::move(made->surface), maker);
  if (!surface) return std::unexpected(surface.error());
  return std::pair<Hal, WindowSurface>(std::move(*hal), std::move(*surface));
}

}  // namespace brisole_hal
