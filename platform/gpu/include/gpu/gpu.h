// A small GPU layer of our own over Vulkan: instance and adapter choice,
// device and queue, buffers, 2-D textures, samplers, compute pipelines from
// SPIR-V, one command encoder per submission, fences, read-back, and the
// window surface with its swapchain. Callers never see a Vulkan header.
//
// Synchronisation is kept simple on purpose: every texture lives in one
// general layout, and every recorded command is followed by a full memory
// barrier, so commands of one queue see each other's results in recording
// order. Objects used by a submission stay alive until it has completed, so a
// caller may drop them right after recording.
//
// A device and everything made from it are used from one thread at a time.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gpu {

struct Error {
  enum class Kind : std::uint8_t {
    Unsupported,  // the adapter or the format cannot do what was asked
    Invalid,      // the request breaks a rule or a limit; nothing was sent to the GPU
    OutOfMemory,
    DeviceLost,   // the device is gone for good: build a new one
    Timeout,
    SurfaceLost,
    OutOfDate,    // the surface changed: configure it again
    Occluded,     // the window has no area to present to (minimized): skip the frame
    Other,
  };
  Kind kind = Kind::Other;
  std::string text;
};

// Readable text of a Vulkan result code ("device lost", "out of device memory").
std::string result_text(std::int32_t code);

// Why a device was lost: the driver lost it, or its owner destroyed it.
enum class LostReason : std::uint8_t { Unknown, Destroyed };

enum class DeviceType : std::uint8_t { Other, Integrated, Discrete, Virtual, Cpu };
std::string_view device_type_name(DeviceType type);  // "IntegratedGpu", "DiscreteGpu", "Cpu", ...
enum class PowerPreference : std::uint8_t { LowPower, HighPerformance };
// A CPU-type device (lavapipe) renders in software: callers decide whether it will do.
enum class SoftwareAdapters : std::uint8_t { Refuse, Allow, Only };

struct Limits {
  std::uint32_t max_texture_dimension_1d = 0;
  std::uint32_t max_texture_dimension_2d = 0;
  std::uint32_t max_texture_dimension_3d = 0;
  std::uint64_t max_storage_buffer_binding_size = 0;
  std::uint64_t max_uniform_buffer_binding_size = 0;
  std::uint64_t max_buffer_size = 0;
  std::uint32_t max_compute_workgroups_per_dimension = 0;
  std::uint32_t max_compute_invocations_per_workgroup = 0;
  std::uint32_t max_push_constant_size = 0;
  std::uint64_t min_storage_buffer_offset_alignment = 0;
  std::uint64_t min_uniform_buffer_offset_alignment = 0;
};

struct AdapterInfo {
  std::string name;
  DeviceType type = DeviceType::Other;
  std::uint32_t vendor_id = 0;
  std::uint32_t device_id = 0;
  std::string driver;
  std::uint32_t api_version = 0;
  Limits limits;
};

enum class Format : std::uint8_t {
  Undefined, Rgba8Unorm, Rgba8UnormSrgb, Bgra8Unorm, Bgra8UnormSrgb, Rgb10a2Unorm, Rgba16Float,
  Rgba32Float, R8Unorm, R32Float,
};
std::string_view format_name(Format format);  // "Rgba8Unorm", "Rgb10a2Unorm", ...
std::uint32_t bytes_per_pixel(Format format);

enum class PresentMode : std::uint8_t { Immediate, Mailbox, Fifo, FifoRelaxed };
enum class AlphaMode : std::uint8_t { Opaque, PreMultiplied, PostMultiplied, Inherit };

namespace detail {
struct InstanceState;
struct AdapterState;
struct DeviceState;
struct DeviceOwner;
struct BufferState;
struct TextureState;
struct SamplerState;
struct PipelineState;
struct EncoderState;
struct SurfaceState;
struct FrameState;
}  // namespace detail

enum class BufferUsage : std::uint32_t {
  None = 0, Storage = 1, Uniform = 2, CopySrc = 4, CopyDst = 8,
  MapRead = 16,   // host-readable: read() after the GPU wrote it
  MapWrite = 32,  // host-writable: write() before the GPU reads it
};
enum class TextureUsage : std::uint32_t {
  None = 0, Sampled = 1, Storage = 2, RenderAttachment = 4, CopySrc = 8, CopyDst = 16,
};
constexpr BufferUsage operator|(BufferUsage a, BufferUsage b) {
  return static_cast<BufferUsage>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr TextureUsage operator|(TextureUsage a, TextureUsage b) {
  return static_cast<TextureUsage>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool has(BufferUsage set, BufferUsage flag) {
  return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(flag)) != 0;
}
constexpr bool has(TextureUsage set, TextureUsage flag) {
  return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(flag)) != 0;
}

class Adapter;
class Surface;

struct InstanceOptions {
  std::string application = "varnel";
  // Loads the window-system extensions; without them no surface can be made.
  bool surfaces = false;
  // Turns on the Khronos validation layer when it is installed; its error
  // messages go to `on_validation_error` (any thread).
  bool validation = false;
  std::function<void(std::string_view message)> on_validation_error;
};

struct AdapterRequest {
  PowerPreference power = PowerPreference::HighPerformance;
  SoftwareAdapters software = SoftwareAdapters::Refuse;
  const Surface* compatible_surface = nullptr;  // only adapters that can present to it
};

class Instance {
 public:
  static std::expected<Instance, Error> create(const InstanceOptions& options = {});
  // Every device with a queue that can compute, copy and blit, in the driver's order.
  std::vector<Adapter> adapters() const;
  // The best adapter for the request: a discrete device first under high
  // performance, an integrated one first under low power; a software adapter
  // only when allowed, and then only when nothing else fits.
  std::expected<Adapter, Error> request_adapter(const AdapterRequest& request = {}) const;
  // A surface on an X11 window (Display* and Window).
  std::expected<Surface, Error> create_x11_surface(void* display, std::uint64_t window) const;

 private:
  std::shared_ptr<detail::InstanceState> state_;
  friend class Surface;
};

class Adapter {
 public:
  const AdapterInfo& info() const;
  bool is_software() const { return info().type == DeviceType::Cpu; }

 private:
  friend class Instance;
  friend class Device;
  friend class Surface;
  std::shared_ptr<detail::AdapterState> state_;
};

struct DeviceOptions {
  std::string label = "gpu-device";
  // Lower limits to enforce than the adapter's own (a field of 0 keeps the
  // adapter's value; a value above the adapter's is refused at creation).
  std::optional<Limits> limits;
};

struct BufferDesc {
  std::string label;
  std::uint64_t size = 0;
  BufferUsage usage = BufferUsage::None;
};

struct TextureDesc {
  std::string label;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Format format = Format::Rgba8Unorm;
  TextureUsage usage = TextureUsage::None;
};

enum class Filter : std::uint8_t { Nearest, Linear };

// Samplers always clamp to the edge.
struct SamplerDesc {
  std::string label;
  Filter filter = Filter::Nearest;
};

enum class BindingKind : std::uint8_t {
  StorageBuffer, ReadOnlyStorageBuffer, UniformBuffer, StorageTexture, SampledTexture,
};

struct ComputePipelineDesc {
  std::string label;
  std::span<const std::uint8_t> spirv;  // entry point "main"
  std::vector<BindingKind> bindings;    // set 0, binding i has kind bindings[i]
  std::uint32_t push_constant_size = 0;
};

class Buffer {
 public:
  std::uint64_t size() const;
  BufferUsage usage() const;
  const std::string& label() const;
  // MapRead buffers: waits for the GPU work that used the buffer, then copies
  // `out.size()` bytes from `offset`.
  std::expected<void, Error> read(std::uint64_t offset, std::span<std::byte> out) const;
  std::expected<std::vector<std::byte>, Error> read_all() const;
  // MapWrite buffers: waits for the GPU work that used the buffer, then copies in.
  std::expected<void, Error> write(std::uint64_t offset, std::span<const std::byte> bytes) const;

 private:
  friend class Device;
  friend class Queue;
  friend class CommandEncoder;
  friend struct Binding;
  std::shared_ptr<detail::BufferState> state_;
};

class Texture {
 public:
  std::uint32_t width() const;
  std::uint32_t height() const;
  Format format() const;
  TextureUsage usage() const;
  const std::string& label() const;
  // The same GPU texture (copies of a handle share it).
  friend bool operator==(const Texture& a, const Texture& b) { return a.state_ == b.state_; }

 private:
  friend class Device;
  friend class Queue;
  friend class CommandEncoder;
  friend class SurfaceTexture;
  friend class Surface;
  friend struct Binding;
  std::shared_ptr<detail::TextureState> state_;
};

class Sampler {
 private:
  friend class Device;
  friend struct Binding;
  std::shared_ptr<detail::SamplerState> state_;
};

class ComputePipeline {
 public:
  const std::string& label() const;

 private:
  friend class Device;
  friend class CommandEncoder;
  std::shared_ptr<detail::PipelineState> state_;
};

// One resource bound to one binding of a dispatch.
struct Binding {
  static Binding buffer(const Buffer& buffer, std::uint64_t offset = 0, std::uint64_t size = 0);
  static Binding texture(const Texture& texture);
  static Binding sampled(const Texture& texture, const Sampler& sampler);

  std::shared_ptr<detail::BufferState> buffer_;
  std::uint64_t offset_ = 0;
  std::uint64_t size_ = 0;  // 0: to the end of the buffer
  std::shared_ptr<detail::TextureState> texture_;
  std::shared_ptr<detail::SamplerState> sampler_;
};

struct Region {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Records the commands of one submission. A command that breaks a rule is not
// recorded: it returns the error, and the encoder keeps the first one and
// refuses to be submitted.
class CommandEncoder {
 public:
  CommandEncoder(CommandEncoder&&) noexcept;
  CommandEncoder& operator=(CommandEncoder&&) noexcept;
  ~CommandEncoder();

  std::expected<void, Error> dispatch(const ComputePipeline& pipeline, std::span<const Binding> bindings,
                                      std::uint32_t x, std::uint32_t y = 1, std::uint32_t z = 1,
                                      std::span<const std::byte> push_constants = {});
  std::expected<void, Error> copy_buffer(const Buffer& src, std::uint64_t src_offset, const Buffer& dst,
                                         std::uint64_t dst_offset, std::uint64_t size);
  std::expected<void, Error> fill_buffer(const Buffer& dst, std::uint64_t offset, std::uint64_t size,
                                         std::uint32_t value);
  std::expected<void, Error> copy_buffer_to_texture(const Buffer& src, std::uint64_t offset,
                                                    std::uint32_t bytes_per_row, const Texture& dst,
                                                    Region region);
  std::expected<void, Error> copy_texture_to_buffer(const Texture& src, Region region, const Buffer& dst,
                                                    std::uint64_t offset, std::uint32_t bytes_per_row);
  // Scales and converts between formats; the destination may be a swapchain image.
  std::expected<void, Error> blit(const Texture& src, Region src_region, const Texture& dst,
                                  Region dst_region, Filter filter = Filter::Nearest);
  std::expected<void, Error> clear_texture(const Texture& texture, std::array<float, 4> color);

  const std::optional<Error>& error() const;

 private:
  friend class Device;
  friend class Queue;
  explicit CommandEncoder(std::unique_ptr<detail::EncoderState> state);
  std::unique_ptr<detail::EncoderState> state_;
};

// Identifies one submission, for waiting on it.
struct Submission {
  std::uint64_t serial = 0;
};

class SurfaceTexture;

class Queue {
 public:
  // Stages bytes that reach the buffer or texture before the commands of the
  // next submission run (the GPU may still be reading the old contents now).
  std::expected<void, Error> write_buffer(const Buffer& buffer, std::uint64_t offset,
                                          std::span<const std::byte> bytes) const;
  std::expected<void, Error> write_texture(const Texture& texture, Region region,
                                           std::span<const std::byte> bytes,
                                           std::uint32_t bytes_per_row) const;
  std::expected<Submission, Error> submit(CommandEncoder&& encoder) const;
  // Submits work that draws into an acquired swapchain image; present it afterwards.
  std::expected<Submission, Error> submit(CommandEncoder&& encoder, SurfaceTexture& frame) const;
  std::expected<void, Error> wait(Submission submission,
                                  std::chrono::nanoseconds timeout = std::chrono::nanoseconds::max()) const;
  std::expected<void, Error> wait_idle() const;

 private:
  friend class Device;
  std::shared_ptr<detail::DeviceOwner> owner_;
};

class Device {
 public:
  static std::expected<Device, Error> create(const Adapter& adapter, const DeviceOptions& options = {});

  const std::string& label() const;
  const Limits& limits() const;  // the limits enforced on this device
  const AdapterInfo& adapter_info() const;
  Queue queue() const;

  std::expected<Buffer, Error> create_buffer(const BufferDesc& desc) const;
  // A buffer whose first bytes are `contents` (the rest zero), ready for the next submission.
  std::expected<Buffer, Error> create_buffer_init(const BufferDesc& desc,
                                                  std::span<const std::byte> contents) const;
  std::expected<Texture, Error> create_texture(const TextureDesc& desc) const;
  std::expected<Sampler, Error> create_sampler(const SamplerDesc& desc) const;
  std::expected<ComputePipeline, Error> create_compute_pipeline(const ComputePipelineDesc& desc) const;
  CommandEncoder create_encoder(std::string label = {}) const;

  // Called once, when a call first meets the loss of the device (reason
  // Unknown, with that call's error text) or when destroy() ends it (reason
  // Destroyed). It runs inside the call and must not use the device.
  void on_lost(std::function<void(LostReason reason, std::string_view message)> callback) const;
  bool is_lost() const;
  // Waits for the device's work and ends it: from now on it behaves as lost.
  void destroy() const;

 private:
  friend class Surface;
  std::shared_ptr<detail::DeviceOwner> owner_;
};

struct SurfaceCapabilities {
  std::vector<Format> formats;  // in the surface's order of preference; formats we do not name are left out
  std::vector<PresentMode> present_modes;
  std::vector<AlphaMode> alpha_modes;
};

struct SurfaceConfig {
  Format format = Format::Bgra8Unorm;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  PresentMode present_mode = PresentMode::Fifo;
  AlphaMode alpha_mode = AlphaMode::Opaque;
  std::uint32_t desired_maximum_frame_latency = 2;
};

// An acquired swapchain image. Draw into texture() (blits and clears), submit
// with the frame, then present it. Dropping it unpresented returns the image
// when the surface is next acquired from.
class SurfaceTexture {
 public:
  SurfaceTexture(SurfaceTexture&&) noexcept;
  SurfaceTexture& operator=(SurfaceTexture&&) noexcept;
  ~SurfaceTexture();
  const Texture& texture() const;
  // The swapchain no longer matches the surface exactly; it still presents.
  bool suboptimal() const;

 private:
  friend class Surface;
  friend class Queue;
  SurfaceTexture() = default;
  std::unique_ptr<detail::FrameState> state_;
  Texture texture_;
};

class Surface {
 public:
  std::expected<SurfaceCapabilities, Error> capabilities(const Adapter& adapter) const;
  // (Re)creates the swapchain for the device. Sizes of 0 are refused.
  std::expected<void, Error> configure(const Device& device, const SurfaceConfig& config);
  std::optional<SurfaceConfig> config() const;
  std::expected<SurfaceTexture, Error> acquire(
      std::chrono::nanoseconds timeout = std::chrono::seconds(1));
  std::expected<void, Error> present(SurfaceTexture&& frame);

 private:
  friend class Instance;
  friend class Adapter;
  std::shared_ptr<detail::SurfaceState> state_;
};

}  // namespace gpu
