// The root of the toolkit's GPU layer: the instance, adapter, device and queue
// that every GPU user of the toolkit shares, chosen from the backend, power and
// memory switches, with the device's notice handlers installed.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "gpu/gpu.h"

namespace window {
class Window;
}

namespace brisole_hal {

// The text between quotes with backslash escapes, as diagnostic texts print a string.
std::string texto_debug(std::string_view text);

// A switch value made comparable: Unicode white space trimmed, ASCII letters lowered.
std::string limpiar_valor(std::string_view value);

struct HalError {
  enum class Kind : std::uint8_t { NoAdapter, RequestDevice, CreateSurface };
  Kind kind = Kind::NoAdapter;
  std::string text;  // the GPU API's error text; empty for NoAdapter

  // "no GPU adapter available", "request_device failed: <text>", "create_surface failed: <text>".
  std::string display() const;
  // NoAdapter, RequestDevice("<text>"), CreateSurface("<text>").
  std::string debug() const;
};

// A set of backend bits: null 0, Vulkan 1, Metal 2, Direct3D 12 3, OpenGL/GLES 4,
// browser WebGPU 5. Only Vulkan exists on this platform: a set without it finds no adapter.
struct Backends {
  std::uint8_t bits = 0;
  bool contains_vulkan() const { return (bits & 2u) != 0; }
  bool operator==(const Backends&) const = default;
};
inline constexpr Backends kBackendsVulkan{2};
inline constexpr Backends kBackendsGl{16};
inline constexpr Backends kBackendsPrimary{46};
inline constexpr Backends kBackendsAll{63};

enum class MemoryHints : std::uint8_t { Performance, MemoryUsage };

// What a switch asks for, and the notice its value calls for (none when it is clean).
template <class T>
struct Eleccion {
  T valor;
  std::optional<std::string> aviso;
};

// BRISOLE_WGPU_BACKEND; `value` is the variable's text (none: unset).
Eleccion<std::optional<Backends>> parse_backend(const std::optional<std::string_view>& value);
// BRISOLE_WGPU_POWER.
Eleccion<gpu::PowerPreference> parse_power(const std::optional<std::string_view>& value);
// BRISOLE_WGPU_MEM; autodetection gives the memory-usage hint to a software adapter.
Eleccion<MemoryHints> parse_memory_hint(const std::optional<std::string_view>& value, gpu::DeviceType type);

// The same, read from the environment at every call, with their notices printed.
std::optional<Backends> backend_override();
gpu::PowerPreference power_preference_override();
MemoryHints resolver_memory_hint(const gpu::Adapter& adapter);

// The largest power of two not above `n` (0 stays 0).
std::uint32_t potencia_de_dos_abajo(std::uint32_t n);

// The limits every device is asked for: the standard defaults of a portable
// GPU API, with the adapter's own texture maxima (the 2-D one rounded down to
// a power of two). Fields our layer has no counterpart for are not represented.
gpu::Limits limites_para(const gpu::Limits& adapter);

// A new instance able to make window surfaces (plain when the loader cannot);
// none when the set lacks Vulkan or no Vulkan instance can be made.
std::optional<gpu::Instance> instancia(Backends backends);

// Installs the device-lost callback, and clears the process-wide device-lost
// mark: a new device does not inherit the loss of the one it replaces.
void instalar_handler_errores(const gpu::Device& device);

// Where a GPU error that no caller can return goes: the uncaptured-error notice.
void reportar_error_no_capturado(const gpu::Error& error);

class WindowSurface;

struct Hal {
  gpu::Instance instance;
  gpu::Adapter adapter;
  gpu::Device device;
  gpu::Queue queue;
  // What the device was asked for. Our layer allocates memory per resource,
  // so the hint is recorded but changes nothing in the allocator.
  MemoryHints memory_hints = MemoryHints::Performance;

  // Power and backend switches, adapter (a software one only when nothing else
  // fits; with no override, a second try on all backends), limits, memory
  // hint, the device "brisole-hal-device", its handlers.
  static std::expected<Hal, HalError> new_inner();
  // A new Hal and a new window surface for the window, the adapter chosen for
  // that surface. The caller releases the old surface first.
  static std::expected<std::pair<Hal, WindowSurface>, HalError> recreate_for_window(
      const std::shared_ptr<window::Window>& window);
};

inline constexpr std::string_view kDeviceLabel = "brisole-hal-device";

}  // namespace brisole_hal
