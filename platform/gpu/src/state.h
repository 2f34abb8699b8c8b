// What the public handles point at. Vulkan appears here and in the .cpp files only.
#pragma once

#include <vulkan/vulkan.h>

#include <atomic>
#include <deque>
#include <mutex>

#include "gpu/gpu.h"

namespace gpu::detail {

// A zeroed Vulkan record with its type tag set.
template <class T>
T vk_struct(VkStructureType type) {
  T value{};
  value.sType = type;
  return value;
}

Error make_error(Error::Kind kind, std::string text);
// "what: result text", with the kind the result implies.
Error vk_error(VkResult result, std::string_view what);
VkFormat vk_format(Format format);
Format from_vk(VkFormat format);

// Drivers run their housekeeping threads at the lowest priority (Mesa's shader-cache writer runs at
// nice 19 under SCHED_BATCH), yet destroying an instance joins them, and so does the driver's own
// exit handler. On a machine whose cores are all busy such a thread gets a sliver of a core, and
// the waiting thread, and with it the end of the process, waited minutes. Before such a wait the
// waiter lends its priority: every other thread of the process below the calling thread's level
// (a larger nice value; SCHED_BATCH or SCHED_IDLE while the caller is normal) is raised to it.
// Nothing is ever lowered. Raising a nice value needs CAP_SYS_NICE or a high enough RLIMIT_NICE;
// where it is refused, a thread keeps the priority it had.
void lift_lowered_threads();

struct InstanceState {
  VkInstance instance = VK_NULL_HANDLE;
  VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
  bool surfaces = false;
  std::function<void(std::string_view)> on_validation_error;
  ~InstanceState();
};

struct AdapterState {
  std::shared_ptr<InstanceState> instance;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  AdapterInfo info;
  std::uint32_t family = 0;
  bool swapchain_extension = false;
  VkPhysicalDeviceMemoryProperties memory{};
};

struct InFlight {
  std::uint64_t serial = 0;
  VkFence fence = VK_NULL_HANDLE;
  std::vector<VkCommandBuffer> commands;
  std::vector<VkDescriptorPool> pools;
  std::vector<VkSemaphore> semaphores;  // back to the free list once the fence signals
  std::vector<std::shared_ptr<void>> keep;
};

struct DeviceState {
  std::shared_ptr<AdapterState> adapter;
  VkDevice device = VK_NULL_HANDLE;
  VkQueue queue = VK_NULL_HANDLE;
  VkCommandPool pool = VK_NULL_HANDLE;
  Limits limits;
  std::string label;

  // Guards everything below: the queue, the submissions in flight and the
  // staged uploads. A device is still used from one thread at a time (its
  // command pool is shared by every encoder); the lock keeps the bookkeeping
  // whole when a lost-device report comes from inside a call.
  std::recursive_mutex mutex;
  std::uint64_t next_serial = 1;
  std::uint64_t completed = 0;
  std::deque<InFlight> in_flight;
  VkCommandBuffer pending = VK_NULL_HANDLE;
  std::vector<std::shared_ptr<void>> pending_keep;
  std::uint64_t pending_serial = 0;  // the serial the staged uploads will go out with
  std::vector<VkSemaphore> free_semaphores;
  // Staging buffers kept for the next uploads: one is free again once only this list holds it.
  // Fresh host memory costs a page fault per page on first touch, and a full frame's upload is
  // megabytes.
  std::vector<std::shared_ptr<BufferState>> staging;

  std::atomic<bool> lost{false};
  std::function<void(LostReason, std::string_view)> on_lost;

  ~DeviceState();

  // Builds the error for a failed call; a lost device is marked lost and reported once.
  Error fail(VkResult result, std::string_view what);
  std::expected<VkCommandBuffer, Error> begin_commands();
  std::expected<VkCommandBuffer, Error> pending_commands();
  std::expected<std::uint64_t, Error> submit(std::vector<VkCommandBuffer> commands,
                                             std::vector<VkDescriptorPool> pools,
                                             std::vector<std::shared_ptr<void>> keep,
                                             VkSemaphore wait, VkSemaphore signal,
                                             std::vector<VkSemaphore> recycle);
  std::expected<void, Error> flush_pending();
  void retire();
  void release_all();
  std::expected<void, Error> wait(std::uint64_t serial, std::chrono::nanoseconds timeout);
  std::expected<std::uint32_t, Error> memory_type(std::uint32_t bits, VkMemoryPropertyFlags required,
                                                  VkMemoryPropertyFlags preferred) const;
  std::expected<VkSemaphore, Error> semaphore();
};

// The device as its users hold it: when the last user lets go, outstanding
// work is waited for and released, which breaks the cycle between the device
// and the objects its submissions keep alive.
struct DeviceOwner {
  std::shared_ptr<DeviceState> state;
  ~DeviceOwner();
};

void global_barrier(VkCommandBuffer commands);

struct BufferState {
  std::shared_ptr<DeviceState> device;
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  void* mapped = nullptr;
  bool coherent = true;
  std::uint64_t size = 0;
  BufferUsage usage = BufferUsage::None;
  std::string label;
  std::atomic<std::uint64_t> last_use{0};
  ~BufferState();
};

struct TextureState {
  std::shared_ptr<DeviceState> device;
  VkImage image = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkImageView view = VK_NULL_HANDLE;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Format format = Format::Undefined;
  TextureUsage usage = TextureUsage::None;
  std::string label;
  // Swapchain images are owned by their swapchain and change layout around
  // acquire and present; every other texture stays in the general layout.
  bool swapchain = false;
  VkImageLayout layout = VK_IMAGE_LAYOUT_GENERAL;
  ~TextureState();
};

struct SamplerState {
  std::shared_ptr<DeviceState> device;
  VkSampler sampler = VK_NULL_HANDLE;
  ~SamplerState();
};

struct PipelineState {
  std::shared_ptr<DeviceState> device;
  VkShaderModule module = VK_NULL_HANDLE;
  VkDescriptorSetLayout set_layout = VK_NULL_HANDLE;
  VkPipelineLayout layout = VK_NULL_HANDLE;
  VkPipeline pipeline = VK_NULL_HANDLE;
  std::vector<BindingKind> bindings;
  std::uint32_t push_constant_size = 0;
  std::string label;
  ~PipelineState();
};

struct EncoderState {
  std::shared_ptr<DeviceState> device;
  std::string label;
  VkCommandBuffer commands = VK_NULL_HANDLE;
  std::vector<VkDescriptorPool> pools;
  std::vector<std::shared_ptr<void>> keep;
  std::vector<std::shared_ptr<BufferState>> buffers;
  std::optional<Error> error;
  ~EncoderState();
};

struct SurfaceState {
  std::shared_ptr<InstanceState> instance;
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  std::shared_ptr<DeviceState> device;
  VkSwapchainKHR swapchain = VK_NULL_HANDLE;
  std::vector<std::shared_ptr<TextureState>> images;
  std::vector<VkSemaphore> present_semaphores;  // one per image
  std::optional<SurfaceConfig> config;
  bool stale = false;  // a frame was dropped unpresented: rebuild before the next acquire
  void destroy_swapchain();
  ~SurfaceState();
};

struct FrameState {
  std::shared_ptr<SurfaceState> surface;
  std::uint32_t index = 0;
  VkSemaphore acquired = VK_NULL_HANDLE;  // signalled when the image is ours
  bool submitted = false;                 // `acquired` has been waited on
  bool presented = false;
  bool suboptimal = false;
};

// Both expect the caller to hold the device lock.
// A mapped buffer is zeroed unless `zeroed` is false, for a caller that writes all of what it uses.
std::expected<std::shared_ptr<BufferState>, Error> make_buffer(const std::shared_ptr<DeviceState>& device,
                                                               const BufferDesc& desc, bool zeroed = true);
// A host-written buffer holding `bytes` at its start, kept alive by the staged uploads; reused
// from `DeviceState::staging` when one there is free and large enough.
std::expected<std::shared_ptr<BufferState>, Error> stage(const std::shared_ptr<DeviceState>& device,
                                                         std::span<const std::byte> bytes);
std::expected<void, Error> stage_buffer_write(const std::shared_ptr<DeviceState>& device,
                                              const std::shared_ptr<BufferState>& buffer, std::uint64_t offset,
                                              std::span<const std::byte> bytes);

}  // namespace gpu::detail
