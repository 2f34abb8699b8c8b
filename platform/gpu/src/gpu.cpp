/*
 * Wraps Vulkan for compute and upload work: it creates an instance with optional validation, turns
 * physical devices into adapters with their limits, opens a device with one queue and one command
 * pool, and builds buffers, textures, samplers and compute pipelines on it. Every batch sent to
 * the queue gets a serial number and a fence. Finished batches are retired from the front of
 * `in_flight`, which frees their command buffers, pools and kept objects. Zeroing and staged
 * uploads are recorded into one shared `pending` command buffer, which the next `submit`,
 * `flush_pending`, `wait` or `Buffer::read` sends ahead of other work. The device's mutex guards
 * this shared state, so callers take it before touching `pending`, `in_flight` or the staging
 * list.
 */
#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "state.h"

namespace gpu {

using namespace detail;

namespace {

// Wraps a label in guillemets for error texts, so an empty label still shows as a visible pair of
// marks.
std::string quoted(std::string_view label) { return "«" + std::string(label) + "»"; }

// Shorthand for the Invalid error kind, used by argument checks that fail before any Vulkan object
// is made.
std::unexpected<Error> invalid(std::string text) {
  return std::unexpected(make_error(Error::Kind::Invalid, std::move(text)));
}

// Debug messenger callback; `user` is the raw InstanceState pointer set in Instance::create. Only
// error-severity messages that carry text reach `on_validation_error`, and messages of any other
// severity are dropped. It returns VK_FALSE, as the Vulkan spec asks, so the call that raised the
// message is not aborted.
VkBool32 VKAPI_PTR on_debug_message(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                    VkDebugUtilsMessageTypeFlagsEXT,
                                    const VkDebugUtilsMessengerCallbackDataEXT* data, void* user) {
  auto* state = static_cast<InstanceState*>(user);
  if ((severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) && state->on_validation_error &&
      data && data->pMessage) {
    state->on_validation_error(data->pMessage);
  }
  return VK_FALSE;
}

// Linear search by exact name; an empty list gives false.
bool has_extension(const std::vector<VkExtensionProperties>& list, const char* name) {
  return std::any_of(list.begin(), list.end(),
                     [&](const VkExtensionProperties& e) { return std::strcmp(e.extensionName, name) == 0; });
}

// Any type not listed, including values added by newer headers, becomes DeviceType::Other.
DeviceType device_type(VkPhysicalDeviceType type) {
  switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return DeviceType::Integrated;
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return DeviceType::Discrete;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return DeviceType::Virtual;
    case VK_PHYSICAL_DEVICE_TYPE_CPU: return DeviceType::Cpu;
    default: return DeviceType::Other;
  }
}

// Builds one AdapterState for each physical device that has Vulkan 1.1 or newer and a queue family
// with both graphics and compute; any other device is skipped without an error. A failed first
// enumeration gives an empty list. Each call builds fresh AdapterState objects that share
// `instance`.
std::vector<std::shared_ptr<AdapterState>> enumerate(const std::shared_ptr<InstanceState>& instance) {
  std::vector<std::shared_ptr<AdapterState>> out;
  std::uint32_t count = 0;
  // First call only asks for the count.
  if (vkEnumeratePhysicalDevices(instance->instance, &count, nullptr) != VK_SUCCESS) return out;
  // The driver's exit handler, which joins its background threads, is registered once the devices
  // have been enumerated; exit handlers run in reverse order, so this one runs before it.
  static std::once_flag exit_hook;
  std::call_once(exit_hook, [] { std::atexit(lift_lowered_threads); });
  std::vector<VkPhysicalDevice> physicals(count);
  // Only negative results are errors: VK_INCOMPLETE still fills `count` entries, and the resize
  // below keeps just the entries written.
  if (vkEnumeratePhysicalDevices(instance->instance, &count, physicals.data()) < 0) return out;
  physicals.resize(count);
  for (VkPhysicalDevice physical : physicals) {
    VkPhysicalDeviceProperties basic;
    vkGetPhysicalDeviceProperties(physical, &basic);
    // The chained query below uses vkGetPhysicalDeviceProperties2 and the maintenance3 properties,
    // which are core only from 1.1, so older devices cannot answer it.
    if (basic.apiVersion < VK_API_VERSION_1_1) continue;
    auto driver = vk_struct<VkPhysicalDeviceDriverProperties>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES);
    auto maintenance3 = vk_struct<VkPhysicalDeviceMaintenance3Properties>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MAINTENANCE_3_PROPERTIES);
    // The driver properties struct is core only from 1.2, so it is chained only then; otherwise
    // `info.driver` keeps its default.
    bool has_driver = basic.apiVersion >= VK_API_VERSION_1_2;
    if (has_driver) maintenance3.pNext = &driver;
    auto properties = vk_struct<VkPhysicalDeviceProperties2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2);
    // Chain: properties2 → maintenance3 → driver (when present); one call fills all of them.
    properties.pNext = &maintenance3;
    vkGetPhysicalDeviceProperties2(physical, &properties);
    const VkPhysicalDeviceLimits& l = properties.properties.limits;

    std::uint32_t families = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &families, nullptr);
    std::vector<VkQueueFamilyProperties> family_list(families);
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &families, family_list.data());
    std::optional<std::uint32_t> family;
    // The first family with both bits wins. With family 0 compute-only and family 1 graphics plus
    // compute, `family` becomes 1.
    for (std::uint32_t i = 0; i < families; ++i) {
      // Blits need a graphics queue; the compute programs need compute.
      VkQueueFlags need = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
      if ((family_list[i].queueFlags & need) == need) {
        family = i;
        break;
      }
    }
    if (!family) continue;

    std::uint32_t extension_count = 0;
    vkEnumerateDeviceExtensionProperties(physical, nullptr, &extension_count, nullptr);
    std::vector<VkExtensionProperties> extensions(extension_count);
    vkEnumerateDeviceExtensionProperties(physical, nullptr, &extension_count, extensions.data());

    auto adapter = std::make_shared<AdapterState>();
    adapter->instance = instance;
    adapter->physical = physical;
    adapter->family = *family;
    // Recorded here; Device::create enables the extension only if the instance was also made with
    // surfaces.
    adapter->swapchain_extension = has_extension(extensions, VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    vkGetPhysicalDeviceMemoryProperties(physical, &adapter->memory);
    AdapterInfo& info = adapter->info;
    info.name = properties.properties.deviceName;
    info.type = device_type(properties.properties.deviceType);
    info.vendor_id = properties.properties.vendorID;
    info.device_id = properties.properties.deviceID;
    info.api_version = properties.properties.apiVersion;
    if (has_driver) info.driver = driver.driverName;
    Limits& limits = info.limits;
    limits.max_texture_dimension_1d = l.maxImageDimension1D;
    limits.max_texture_dimension_2d = l.maxImageDimension2D;
    limits.max_texture_dimension_3d = l.maxImageDimension3D;
    limits.max_storage_buffer_binding_size = l.maxStorageBufferRange;
    limits.max_uniform_buffer_binding_size = l.maxUniformBufferRange;
    // The largest single allocation becomes the largest buffer, which make_buffer checks against.
    limits.max_buffer_size = maintenance3.maxMemoryAllocationSize;
    // A single value for all three dimensions: the smallest of them. Counts of {65535, 65535,
    // 1024} give 1024.
    limits.max_compute_workgroups_per_dimension =
        std::min({l.maxComputeWorkGroupCount[0], l.maxComputeWorkGroupCount[1], l.maxComputeWorkGroupCount[2]});
    limits.max_compute_invocations_per_workgroup = l.maxComputeWorkGroupInvocations;
    limits.max_push_constant_size = l.maxPushConstantsSize;
    limits.min_storage_buffer_offset_alignment = l.minStorageBufferOffsetAlignment;
    limits.min_uniform_buffer_offset_alignment = l.minUniformBufferOffsetAlignment;
    out.push_back(std::move(adapter));
  }
  return out;
}

}  // namespace

// ---- errors and names ----

namespace detail {

Error make_error(Error::Kind kind, std::string text) { return Error{kind, std::move(text)}; }

// Maps a VkResult to an Error kind; any result not listed becomes Other. VK_NOT_READY counts as a
// timeout, like VK_TIMEOUT. The text is `what`, a colon, then result_text:
// vk_error(VK_ERROR_DEVICE_LOST, "wait") gives DeviceLost with "wait: device lost".
Error vk_error(VkResult result, std::string_view what) {
  Error::Kind kind = Error::Kind::Other;
  switch (result) {
    case VK_ERROR_DEVICE_LOST: kind = Error::Kind::DeviceLost; break;
    case VK_ERROR_OUT_OF_HOST_MEMORY:
    case VK_ERROR_OUT_OF_DEVICE_MEMORY:
    case VK_ERROR_OUT_OF_POOL_MEMORY:
    case VK_ERROR_TOO_MANY_OBJECTS: kind = Error::Kind::OutOfMemory; break;
    case VK_TIMEOUT:
    case VK_NOT_READY: kind = Error::Kind::Timeout; break;
    case VK_ERROR_SURFACE_LOST_KHR: kind = Error::Kind::SurfaceLost; break;
    case VK_ERROR_OUT_OF_DATE_KHR: kind = Error::Kind::OutOfDate; break;
    case VK_ERROR_FORMAT_NOT_SUPPORTED:
    case VK_ERROR_FEATURE_NOT_PRESENT:
    case VK_ERROR_EXTENSION_NOT_PRESENT:
    case VK_ERROR_LAYER_NOT_PRESENT:
    case VK_ERROR_INCOMPATIBLE_DRIVER: kind = Error::Kind::Unsupported; break;
    default: break;
  }
  return Error{kind, std::string(what) + ": " + result_text(result)};
}

// Undefined or any value not listed gives VK_FORMAT_UNDEFINED, which create_texture rejects.
// Rgb10a2Unorm maps to the packed A2B10G10R10 layout.
VkFormat vk_format(Format format) {
  switch (format) {
    case Format::Rgba8Unorm: return VK_FORMAT_R8G8B8A8_UNORM;
    case Format::Rgba8UnormSrgb: return VK_FORMAT_R8G8B8A8_SRGB;
    case Format::Bgra8Unorm: return VK_FORMAT_B8G8R8A8_UNORM;
    case Format::Bgra8UnormSrgb: return VK_FORMAT_B8G8R8A8_SRGB;
    case Format::Rgb10a2Unorm: return VK_FORMAT_A2B10G10R10_UNORM_PACK32;
    case Format::Rgba16Float: return VK_FORMAT_R16G16B16A16_SFLOAT;
    case Format::Rgba32Float: return VK_FORMAT_R32G32B32A32_SFLOAT;
    case Format::R8Unorm: return VK_FORMAT_R8_UNORM;
    case Format::R32Float: return VK_FORMAT_R32_SFLOAT;
    case Format::Undefined: break;
  }
  return VK_FORMAT_UNDEFINED;
}

// The inverse of vk_format for the same nine formats; any other Vulkan format becomes
// Format::Undefined.
Format from_vk(VkFormat format) {
  switch (format) {
    case VK_FORMAT_R8G8B8A8_UNORM: return Format::Rgba8Unorm;
    case VK_FORMAT_R8G8B8A8_SRGB: return Format::Rgba8UnormSrgb;
    case VK_FORMAT_B8G8R8A8_UNORM: return Format::Bgra8Unorm;
    case VK_FORMAT_B8G8R8A8_SRGB: return Format::Bgra8UnormSrgb;
    case VK_FORMAT_A2B10G10R10_UNORM_PACK32: return Format::Rgb10a2Unorm;
    case VK_FORMAT_R16G16B16A16_SFLOAT: return Format::Rgba16Float;
    case VK_FORMAT_R32G32B32A32_SFLOAT: return Format::Rgba32Float;
    case VK_FORMAT_R8_UNORM: return Format::R8Unorm;
    case VK_FORMAT_R32_SFLOAT: return Format::R32Float;
    default: return Format::Undefined;
  }
}

// A coarse barrier: every write by commands earlier in submission order is made visible to reads
// and writes by every later command, so no per-resource state has to be tracked.
void global_barrier(VkCommandBuffer commands) {
  auto barrier = vk_struct<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
  barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
  barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
  vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0,
                       1, &barrier, 0, nullptr, 0, nullptr);
}

}  // namespace detail

// Codes not listed come back as "Vulkan result " followed by the decimal code.
std::string result_text(std::int32_t code) {
  switch (static_cast<VkResult>(code)) {
    case VK_SUCCESS: return "success";
    case VK_NOT_READY: return "not ready";
    case VK_TIMEOUT: return "timeout";
    case VK_INCOMPLETE: return "incomplete";
    case VK_SUBOPTIMAL_KHR: return "suboptimal";
    case VK_ERROR_OUT_OF_HOST_MEMORY: return "out of host memory";
    case VK_ERROR_OUT_OF_DEVICE_MEMORY: return "out of device memory";
    case VK_ERROR_INITIALIZATION_FAILED: return "initialization failed";
    case VK_ERROR_DEVICE_LOST: return "device lost";
    case VK_ERROR_MEMORY_MAP_FAILED: return "memory map failed";
    case VK_ERROR_LAYER_NOT_PRESENT: return "layer not present";
    case VK_ERROR_EXTENSION_NOT_PRESENT: return "extension not present";
    case VK_ERROR_FEATURE_NOT_PRESENT: return "feature not present";
    case VK_ERROR_INCOMPATIBLE_DRIVER: return "incompatible driver (no Vulkan driver installed?)";
    case VK_ERROR_TOO_MANY_OBJECTS: return "too many objects";
    case VK_ERROR_FORMAT_NOT_SUPPORTED: return "format not supported";
    case VK_ERROR_FRAGMENTED_POOL: return "fragmented pool";
    case VK_ERROR_OUT_OF_POOL_MEMORY: return "out of pool memory";
    case VK_ERROR_SURFACE_LOST_KHR: return "surface lost";
    case VK_ERROR_NATIVE_WINDOW_IN_USE_KHR: return "native window in use";
    case VK_ERROR_OUT_OF_DATE_KHR: return "surface out of date";
    case VK_ERROR_VALIDATION_FAILED_EXT: return "validation failed";
    case VK_ERROR_UNKNOWN: return "unknown error";
    default: return "Vulkan result " + std::to_string(code);
  }
}

// Reached only for a value outside the enum, which also reads as "Other".
std::string_view device_type_name(DeviceType type) {
  switch (type) {
    case DeviceType::Integrated: return "IntegratedGpu";
    case DeviceType::Discrete: return "DiscreteGpu";
    case DeviceType::Virtual: return "VirtualGpu";
    case DeviceType::Cpu: return "Cpu";
    case DeviceType::Other: return "Other";
  }
  return "Other";
}

std::string_view format_name(Format format) {
  switch (format) {
    case Format::Undefined: return "Undefined";
    case Format::Rgba8Unorm: return "Rgba8Unorm";
    case Format::Rgba8UnormSrgb: return "Rgba8UnormSrgb";
    case Format::Bgra8Unorm: return "Bgra8Unorm";
    case Format::Bgra8UnormSrgb: return "Bgra8UnormSrgb";
    case Format::Rgb10a2Unorm: return "Rgb10a2Unorm";
    case Format::Rgba16Float: return "Rgba16Float";
    case Format::Rgba32Float: return "Rgba32Float";
    case Format::R8Unorm: return "R8Unorm";
    case Format::R32Float: return "R32Float";
  }
  return "Undefined";
}

// The default of 4 bytes covers the 8-bit RGBA and BGRA formats in both variants, Rgb10a2Unorm and
// R32Float.
std::uint32_t bytes_per_pixel(Format format) {
  switch (format) {
    case Format::R8Unorm: return 1;
    case Format::Rgba16Float: return 8;
    case Format::Rgba32Float: return 16;
    case Format::Undefined: return 0;
    default: return 4;
  }
}

// ---- instance and adapters ----

void detail::lift_lowered_threads() {
  // Raises every other thread of this process to the caller's scheduling: a thread on the batch or
  // idle policy goes back to SCHED_OTHER if the caller itself is on neither, and a nice value
  // above the caller's is lowered to it. If the caller's own nice value or the task list cannot be
  // read, nothing is changed.
  const pid_t self = gettid();
  // getpriority can return -1 as a real nice value, so only a cleared errno tells success from
  // failure.
  errno = 0;
  const int own_nice = getpriority(PRIO_PROCESS, 0);  // the calling thread's
  if (errno != 0) return;
  // Masks out the reset-on-fork flag so the policy compares with the plain constants.
  const int own_policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
  const bool own_normal = own_policy != SCHED_BATCH && own_policy != SCHED_IDLE;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return;
  while (const dirent* entry = readdir(tasks)) {
    char* end = nullptr;
    const long tid = std::strtol(entry->d_name, &end, 10);
    // "." and ".." and any other non-numeric name fail the parse, either because nothing was read
    // or because text follows the digits; the calling thread itself is left alone.
    if (end == entry->d_name || *end != '\0' || tid == self) continue;
    // Each step may fail: the thread may have ended, or raising a nice value may be refused.
    const int policy = sched_getscheduler(static_cast<pid_t>(tid));
    if (policy < 0) continue;
    const int base_policy = policy & ~SCHED_RESET_ON_FORK;
    if (own_normal && (base_policy == SCHED_BATCH || base_policy == SCHED_IDLE)) {
      const sched_param normal{};
      // Keeps the thread's own reset-on-fork flag; the zeroed sched_param gives priority 0, the
      // only one SCHED_OTHER takes.
      sched_setscheduler(static_cast<pid_t>(tid), SCHED_OTHER | (policy & SCHED_RESET_ON_FORK), &normal);
    }
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    // Only lowers a nice value, never raises it: with the caller at 0, a thread at 19 goes to 0
    // and a thread at -5 is left as it is.
    if (errno == 0 && nice > own_nice) setpriority(PRIO_PROCESS, static_cast<id_t>(tid), own_nice);
  }
  closedir(tasks);
}

// Destroys the messenger through its looked-up function before the instance it belongs to. When
// vkCreateInstance failed, `instance` is null and no Vulkan call is made here.
InstanceState::~InstanceState() {
  // Destroying the instance joins the driver's background threads: they must not wait at the
  // lowest priority while we wait for them.
  if (instance != VK_NULL_HANDLE) lift_lowered_threads();
  if (messenger != VK_NULL_HANDLE) {
    auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
    if (destroy) destroy(instance, messenger, nullptr);
  }
  if (instance != VK_NULL_HANDLE) vkDestroyInstance(instance, nullptr);
}

// With `surfaces`, both surface extensions are required, and the first one missing fails the call
// as Unsupported. Validation is best effort: the layer is enabled only if installed, and the
// messenger only when both the layer and the debug-utils extension exist; otherwise the instance
// is made without them. The state exists before vkCreateInstance, so a failed create leaves a null
// handle that the destructor skips.
std::expected<Instance, Error> Instance::create(const InstanceOptions& options) {
  std::uint32_t count = 0;
  vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
  std::vector<VkExtensionProperties> available(count);
  vkEnumerateInstanceExtensionProperties(nullptr, &count, available.data());

  std::vector<const char*> extensions;
  if (options.surfaces) {
    // Only the Xlib surface extension is requested besides the generic one.
    for (const char* name : {"VK_KHR_surface", "VK_KHR_xlib_surface"}) {
      if (!has_extension(available, name)) {
        return std::unexpected(make_error(Error::Kind::Unsupported,
                                          std::string("the Vulkan loader lacks ") + name));
      }
      extensions.push_back(name);
    }
  }
  std::vector<const char*> layers;
  bool debug_utils = false;
  if (options.validation) {
    std::uint32_t layer_count = 0;
    vkEnumerateInstanceLayerProperties(&layer_count, nullptr);
    std::vector<VkLayerProperties> layer_list(layer_count);
    vkEnumerateInstanceLayerProperties(&layer_count, layer_list.data());
    for (const auto& layer : layer_list) {
      if (std::strcmp(layer.layerName, "VK_LAYER_KHRONOS_validation") == 0) {
        layers.push_back("VK_LAYER_KHRONOS_validation");
      }
    }
    if (!layers.empty() && has_extension(available, VK_EXT_DEBUG_UTILS_EXTENSION_NAME)) {
      extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
      debug_utils = true;
    }
  }

  auto state = std::make_shared<InstanceState>();
  state->surfaces = options.surfaces;
  state->on_validation_error = options.on_validation_error;

  auto app = vk_struct<VkApplicationInfo>(VK_STRUCTURE_TYPE_APPLICATION_INFO);
  // Points into `options.application`, which outlives vkCreateInstance; Vulkan keeps no pointer
  // from the create info after the call.
  app.pApplicationName = options.application.c_str();
  app.pEngineName = "varnel-gpu";
  // Asks for 1.2, while enumerate still accepts 1.1 devices and reads 1.2-only data only from
  // devices that report 1.2.
  app.apiVersion = VK_API_VERSION_1_2;
  auto info = vk_struct<VkInstanceCreateInfo>(VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO);
  info.pApplicationInfo = &app;
  info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.data();
  info.enabledLayerCount = static_cast<std::uint32_t>(layers.size());
  info.ppEnabledLayerNames = layers.data();
  VkResult result = vkCreateInstance(&info, nullptr, &state->instance);
  if (result != VK_SUCCESS) {
    state->instance = VK_NULL_HANDLE;
    return std::unexpected(vk_error(result, "creating the Vulkan instance"));
  }
  if (debug_utils) {
    auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(state->instance, "vkCreateDebugUtilsMessengerEXT"));
    auto messenger = vk_struct<VkDebugUtilsMessengerCreateInfoEXT>(VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT);
    messenger.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    messenger.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                            VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT;
    messenger.pfnUserCallback = on_debug_message;
    // A raw pointer to the state; the messenger is destroyed in ~InstanceState, so it cannot
    // outlive the state it points at.
    messenger.pUserData = state.get();
    // If the function cannot be found, no messenger is made and `messenger` stays null for the
    // destructor.
    if (create) create(state->instance, &messenger, nullptr, &state->messenger);
  }
  Instance instance;
  instance.state_ = std::move(state);
  return instance;
}

// Each call enumerates again, so the returned Adapters hold new AdapterState objects; all of them
// share this instance's state.
std::vector<Adapter> Instance::adapters() const {
  std::vector<Adapter> out;
  for (auto& state : enumerate(state_)) {
    Adapter adapter;
    adapter.state_ = std::move(state);
    out.push_back(std::move(adapter));
  }
  return out;
}

const AdapterInfo& Adapter::info() const { return state_->info; }

// ---- device ----

DeviceState::~DeviceState() {
  // A null device means Device::create failed at vkCreateDevice and nothing else was made. The
  // order matters: wait until idle so nothing is in flight, free the pending buffer before its
  // pool, and destroy the device last.
  if (device == VK_NULL_HANDLE) return;
  vkDeviceWaitIdle(device);
  release_all();
  if (pending != VK_NULL_HANDLE) vkFreeCommandBuffers(device, pool, 1, &pending);
  pending_keep.clear();
  staging.clear();
  for (VkSemaphore s : free_semaphores) vkDestroySemaphore(device, s, nullptr);
  if (pool != VK_NULL_HANDLE) vkDestroyCommandPool(device, pool, nullptr);
  vkDestroyDevice(device, nullptr);
}

// Runs when the last Device or Queue handle that shares this owner goes away. Under the mutex it
// retires finished work normally if the device went idle, and then release_all frees whatever is
// left, such as batches of a lost device. Clearing `pending_keep` and `staging` drops the kept
// resource states, which point back at this DeviceState through their `device` member.
DeviceOwner::~DeviceOwner() {
  std::lock_guard lock(state->mutex);
  if (vkDeviceWaitIdle(state->device) == VK_SUCCESS) {
    state->retire();
  }
  state->release_all();
  if (state->pending != VK_NULL_HANDLE) {
    vkFreeCommandBuffers(state->device, state->pool, 1, &state->pending);
    state->pending = VK_NULL_HANDLE;
  }
  state->pending_keep.clear();
  state->staging.clear();
}

// Builds the error like vk_error. On device loss, `lost.exchange` returns the previous flag, so
// `on_lost` is called only by the first caller that sees the loss; later losses and
// Device::destroy find the flag already set.
Error DeviceState::fail(VkResult result, std::string_view what) {
  Error error = vk_error(result, what);
  if (result == VK_ERROR_DEVICE_LOST && !lost.exchange(true) && on_lost) on_lost(LostReason::Unknown, error.text);
  return error;
}

// Allocates one primary buffer from the shared pool and begins it for one-time submission; submit
// ends it.
std::expected<VkCommandBuffer, Error> DeviceState::begin_commands() {
  auto info = vk_struct<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
  info.commandPool = pool;
  info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  info.commandBufferCount = 1;
  VkCommandBuffer commands = VK_NULL_HANDLE;
  VkResult result = vkAllocateCommandBuffers(device, &info, &commands);
  if (result != VK_SUCCESS) return std::unexpected(fail(result, "allocating a command buffer"));
  auto begin = vk_struct<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vkBeginCommandBuffer(commands, &begin);
  // Orders these commands after everything submitted before them.
  global_barrier(commands);
  return commands;
}

// Staged uploads and zeroing share one lazily begun buffer. `pending_serial` is the serial it will
// get: any submit consumes `pending` and takes `next_serial`. With `next_serial` at 5, the first
// staged upload sets `pending_serial` to 5, and the batch that carries it is numbered 5.
std::expected<VkCommandBuffer, Error> DeviceState::pending_commands() {
  if (pending == VK_NULL_HANDLE) {
    auto commands = begin_commands();
    if (!commands) return commands;
    pending = *commands;
    pending_serial = next_serial;
  }
  return pending;
}

// Walks `in_flight` from the oldest batch and stops at the first fence that is not ready, so
// `completed` only rises and entries leave in order. Any other fence status goes through fail,
// which may report a loss, and stops the walk.
void DeviceState::retire() {
  while (!in_flight.empty()) {
    InFlight& front = in_flight.front();
    VkResult status = vkGetFenceStatus(device, front.fence);
    if (status == VK_NOT_READY) return;
    if (status != VK_SUCCESS) {
      (void)fail(status, "checking a submission");
      return;
    }
    completed = front.serial;
    vkDestroyFence(device, front.fence, nullptr);
    // Frees the batch's command buffers and descriptor pools, and puts its semaphores back on the
    // free list for reuse by semaphore().
    if (!front.commands.empty()) {
      vkFreeCommandBuffers(device, pool, static_cast<std::uint32_t>(front.commands.size()), front.commands.data());
    }
    for (VkDescriptorPool p : front.pools) vkDestroyDescriptorPool(device, p, nullptr);
    free_semaphores.insert(free_semaphores.end(), front.semaphores.begin(), front.semaphores.end());
    // The entry is moved out and popped before its kept references are dropped, so any destructor
    // run by those drops sees `in_flight` without it.
    InFlight done = std::move(front);
    in_flight.pop_front();
    done.keep.clear();
  }
}

// After the device is idle or lost: nothing in flight can still be touched by the GPU.
void DeviceState::release_all() {
  // Frees every batch without checking fences, for use only when the GPU can no longer touch them.
  // Unlike retire, it destroys the semaphores instead of recycling them. The kept references go
  // when `done` leaves scope at the end of each pass, and `completed` ends at the last serial.
  while (!in_flight.empty()) {
    InFlight done = std::move(in_flight.front());
    in_flight.pop_front();
    completed = done.serial;
    vkDestroyFence(device, done.fence, nullptr);
    if (!done.commands.empty()) {
      vkFreeCommandBuffers(device, pool, static_cast<std::uint32_t>(done.commands.size()), done.commands.data());
    }
    for (VkDescriptorPool p : done.pools) vkDestroyDescriptorPool(device, p, nullptr);
    for (VkSemaphore s : done.semaphores) vkDestroySemaphore(device, s, nullptr);
  }
}

// Takes a semaphore from those recycled by retire, or creates one; a failed create goes through
// fail.
std::expected<VkSemaphore, Error> DeviceState::semaphore() {
  if (!free_semaphores.empty()) {
    VkSemaphore s = free_semaphores.back();
    free_semaphores.pop_back();
    return s;
  }
  auto info = vk_struct<VkSemaphoreCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO);
  VkSemaphore s = VK_NULL_HANDLE;
  VkResult result = vkCreateSemaphore(device, &info, nullptr, &s);
  if (result != VK_SUCCESS) return std::unexpected(fail(result, "creating a semaphore"));
  return s;
}

// Ownership of `commands` and `pools` passes here: on success they join an `in_flight` entry and
// are freed by retire, and on every failure give_back frees them. `keep` holds objects alive until
// that entry retires. The result is the new batch's serial, which wait and Buffer::read use.
std::expected<std::uint64_t, Error> DeviceState::submit(std::vector<VkCommandBuffer> commands,
                                                        std::vector<VkDescriptorPool> pools,
                                                        std::vector<std::shared_ptr<void>> keep,
                                                        VkSemaphore wait_on, VkSemaphore signal,
                                                        std::vector<VkSemaphore> recycle) {
  // Captures `commands` by reference, so once `pending` has been put in front it is freed too by
  // any later failure.
  auto give_back = [&] {
    if (!commands.empty()) {
      vkFreeCommandBuffers(device, pool, static_cast<std::uint32_t>(commands.size()), commands.data());
    }
    for (VkDescriptorPool p : pools) vkDestroyDescriptorPool(device, p, nullptr);
  };
  // Retires first so finished work is recycled and a loss found by a fence check sets `lost`
  // before it is tested.
  retire();
  // On loss, `pending` is left as it is; the destructors free it.
  if (lost) {
    give_back();
    return std::unexpected(make_error(Error::Kind::DeviceLost, "submit: device lost"));
  }
  // Staged uploads go first, in the same batch.
  if (pending != VK_NULL_HANDLE) {
    // Put first so uploads and zeroing run before the caller's commands, and its kept objects join
    // this batch's.
    commands.insert(commands.begin(), pending);
    keep.insert(keep.end(), pending_keep.begin(), pending_keep.end());
    pending = VK_NULL_HANDLE;
    pending_keep.clear();
  }
  // Each buffer, `pending` included, must still be recording; each gets the host-read barrier and
  // is ended here.
  for (VkCommandBuffer c : commands) {
    // Makes every write of the batch visible to the host once the fence signals.
    auto barrier = vk_struct<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
    barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    vkCmdPipelineBarrier(c, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &barrier,
                         0, nullptr, 0, nullptr);
    VkResult ended = vkEndCommandBuffer(c);
    if (ended != VK_SUCCESS) {
      give_back();
      return std::unexpected(fail(ended, "recording commands"));
    }
  }
  auto fence_info = vk_struct<VkFenceCreateInfo>(VK_STRUCTURE_TYPE_FENCE_CREATE_INFO);
  VkFence fence = VK_NULL_HANDLE;
  VkResult result = vkCreateFence(device, &fence_info, nullptr, &fence);
  if (result != VK_SUCCESS) {
    give_back();
    return std::unexpected(fail(result, "creating a fence"));
  }
  // A wait semaphore blocks every stage of the batch until it is signalled.
  VkPipelineStageFlags stage = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
  auto info = vk_struct<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
  info.commandBufferCount = static_cast<std::uint32_t>(commands.size());
  info.pCommandBuffers = commands.data();
  if (wait_on != VK_NULL_HANDLE) {
    info.waitSemaphoreCount = 1;
    info.pWaitSemaphores = &wait_on;
    info.pWaitDstStageMask = &stage;
  }
  if (signal != VK_NULL_HANDLE) {
    info.signalSemaphoreCount = 1;
    info.pSignalSemaphores = &signal;
  }
  result = vkQueueSubmit(queue, 1, &info, fence);
  if (result != VK_SUCCESS) {
    vkDestroyFence(device, fence, nullptr);
    give_back();
    return std::unexpected(fail(result, "submit"));
  }
  // A serial is used up only on success, so failed submissions leave no gaps in the numbering.
  std::uint64_t serial = next_serial++;
  in_flight.push_back(InFlight{serial, fence, std::move(commands), std::move(pools), std::move(recycle),
                               std::move(keep)});
  return serial;
}

// Sends the staged work as a batch of its own; with nothing pending it does nothing.
std::expected<void, Error> DeviceState::flush_pending() {
  if (pending == VK_NULL_HANDLE) return {};
  auto submitted = submit({}, {}, {}, VK_NULL_HANDLE, VK_NULL_HANDLE, {});
  if (!submitted) return std::unexpected(submitted.error());
  return {};
}

// Serial 0 and serials already completed return at once. A serial not yet issued is allowed only
// when it is the pending batch's, which is flushed here. Then it waits on the first in-flight
// batch numbered at least `serial`; a fence is signalled only after all work submitted before it,
// so earlier batches are done too. With `completed` at 3 and batches 4, 5 and 6 in flight, wait(5)
// waits on the fence of batch 5.
std::expected<void, Error> DeviceState::wait(std::uint64_t serial, std::chrono::nanoseconds timeout) {
  if (serial == 0 || serial <= completed) return {};
  if (serial >= next_serial) {
    // Staged uploads wait for a submission of their own.
    if (pending == VK_NULL_HANDLE || serial != pending_serial) {
      return std::unexpected(make_error(Error::Kind::Invalid, "waiting for a submission that was never made"));
    }
    auto flushed = flush_pending();
    if (!flushed) return flushed;
  }
  if (lost) return std::unexpected(make_error(Error::Kind::DeviceLost, "wait: device lost"));
  for (const InFlight& entry : in_flight) {
    if (entry.serial < serial) continue;
    // A negative timeout becomes 0, which only polls the fence.
    std::uint64_t ns = timeout.count() < 0 ? 0 : static_cast<std::uint64_t>(timeout.count());
    VkResult result = vkWaitForFences(device, 1, &entry.fence, VK_TRUE, ns);
    if (result == VK_TIMEOUT) {
      return std::unexpected(make_error(Error::Kind::Timeout, "wait: the submission did not finish in time"));
    }
    if (result != VK_SUCCESS) return std::unexpected(fail(result, "wait"));
    break;
  }
  // Frees everything that finished, which also moves `completed` past `serial`.
  retire();
  return {};
}

// Makes two passes: the first wants the required and preferred flags together, the second only the
// required ones; each pass returns the lowest allowed index. With host-visible required and
// host-cached preferred, a visible but uncached type is chosen only if no allowed type is both.
std::expected<std::uint32_t, Error> DeviceState::memory_type(std::uint32_t bits,
                                                             VkMemoryPropertyFlags required,
                                                             VkMemoryPropertyFlags preferred) const {
  const auto& memory = adapter->memory;
  for (VkMemoryPropertyFlags want : {required | preferred, required}) {
    for (std::uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
      if ((bits & (1u << i)) && (memory.memoryTypes[i].propertyFlags & want) == want) return i;
    }
  }
  return std::unexpected(make_error(Error::Kind::Unsupported, "no suitable memory type"));
}

// Starts from the adapter's limits. Each asked limit of 0 keeps the adapter's value; one above the
// adapter's fails as Unsupported, naming the field; any other value replaces it. With the adapter
// at 128 push-constant bytes, asking 256 fails and asking 64 makes 64 the device's limit, which
// create_compute_pipeline then enforces.
std::expected<Device, Error> Device::create(const Adapter& adapter, const DeviceOptions& options) {
  const Limits& own = adapter.info().limits;
  Limits limits = own;
  if (options.limits) {
    const Limits& asked = *options.limits;
    // One row for each checked limit, with both values widened to 64 bits; exactly one of `out64`
    // and `out32` is set, and it matches the width of the field it writes.
    struct Field {
      const char* name;
      std::uint64_t asked;
      std::uint64_t own;
      std::uint64_t* out64;
      std::uint32_t* out32;
    };
    std::vector<Field> fields = {
        {"max_texture_dimension_1d", asked.max_texture_dimension_1d, own.max_texture_dimension_1d, nullptr, &limits.max_texture_dimension_1d},
        {"max_texture_dimension_2d", asked.max_texture_dimension_2d, own.max_texture_dimension_2d, nullptr, &limits.max_texture_dimension_2d},
        {"max_texture_dimension_3d", asked.max_texture_dimension_3d, own.max_texture_dimension_3d, nullptr, &limits.max_texture_dimension_3d},
        {"max_storage_buffer_binding_size", asked.max_storage_buffer_binding_size, own.max_storage_buffer_binding_size, &limits.max_storage_buffer_binding_size, nullptr},
        {"max_uniform_buffer_binding_size", asked.max_uniform_buffer_binding_size, own.max_uniform_buffer_binding_size, &limits.max_uniform_buffer_binding_size, nullptr},
        {"max_buffer_size", asked.max_buffer_size, own.max_buffer_size, &limits.max_buffer_size, nullptr},
        {"max_compute_workgroups_per_dimension", asked.max_compute_workgroups_per_dimension, own.max_compute_workgroups_per_dimension, nullptr, &limits.max_compute_workgroups_per_dimension},
        {"max_compute_invocations_per_workgroup", asked.max_compute_invocations_per_workgroup, own.max_compute_invocations_per_workgroup, nullptr, &limits.max_compute_invocations_per_workgroup},
        {"max_push_constant_size", asked.max_push_constant_size, own.max_push_constant_size, nullptr, &limits.max_push_constant_size},
    };
    for (const Field& f : fields) {
      if (f.asked == 0) continue;
      if (f.asked > f.own) {
        return std::unexpected(make_error(
            Error::Kind::Unsupported, std::string("limit ") + f.name + " of " + std::to_string(f.asked) +
                                          " exceeds the adapter's " + std::to_string(f.own)));
      }
      if (f.out64) *f.out64 = f.asked;
      // No bits are lost: `asked` is at most `own`, which came from a 32-bit field.
      if (f.out32) *f.out32 = static_cast<std::uint32_t>(f.asked);
    }
    // Alignments only ever get stricter.
    limits.min_storage_buffer_offset_alignment =
        std::max(own.min_storage_buffer_offset_alignment, asked.min_storage_buffer_offset_alignment);
    // As with the storage alignment: with the adapter at 64, asking 256 gives 256, and asking 0 or
    // 16 keeps 64.
    limits.min_uniform_buffer_offset_alignment =
        std::max(own.min_uniform_buffer_offset_alignment, asked.min_uniform_buffer_offset_alignment);
  }

  auto state = std::make_shared<DeviceState>();
  state->adapter = adapter.state_;
  state->limits = limits;
  state->label = options.label;
  // One queue, at full priority, from the family found by enumerate.
  float priority = 1.0f;
  auto queue_info = vk_struct<VkDeviceQueueCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO);
  queue_info.queueFamilyIndex = adapter.state_->family;
  queue_info.queueCount = 1;
  queue_info.pQueuePriorities = &priority;
  std::vector<const char*> extensions;
  // The swapchain extension needs both an instance made with surfaces and an adapter that offers
  // it.
  if (adapter.state_->instance->surfaces && adapter.state_->swapchain_extension) {
    extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
  }
  auto info = vk_struct<VkDeviceCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO);
  info.queueCreateInfoCount = 1;
  info.pQueueCreateInfos = &queue_info;
  info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.data();
  VkResult result = vkCreateDevice(adapter.state_->physical, &info, nullptr, &state->device);
  if (result != VK_SUCCESS) {
    state->device = VK_NULL_HANDLE;
    // Cleared so ~DeviceState returns at once.
    return std::unexpected(vk_error(result, "creating device " + quoted(options.label)));
  }
  vkGetDeviceQueue(state->device, adapter.state_->family, 0, &state->queue);
  auto pool_info = vk_struct<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
  pool_info.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  pool_info.queueFamilyIndex = adapter.state_->family;
  result = vkCreateCommandPool(state->device, &pool_info, nullptr, &state->pool);
  // On this failure `state` is dropped, and its destructor waits on and destroys the device just
  // made.
  if (result != VK_SUCCESS) return std::unexpected(vk_error(result, "creating a command pool"));
  Device device;
  // Every Device copy and every Queue shares this owner; the last one to go runs ~DeviceOwner.
  device.owner_ = std::make_shared<DeviceOwner>(DeviceOwner{std::move(state)});
  return device;
}

const std::string& Device::label() const { return owner_->state->label; }
const Limits& Device::limits() const { return owner_->state->limits; }
const AdapterInfo& Device::adapter_info() const { return owner_->state->adapter->info; }
// The Queue shares the owner, so it keeps the device alive on its own.
Queue Device::queue() const {
  Queue queue;
  queue.owner_ = owner_;
  return queue;
}
// Set under the same mutex that guards the paths that call `on_lost`, so the callback is not
// replaced while one of them is running.
void Device::on_lost(std::function<void(LostReason, std::string_view)> callback) const {
  std::lock_guard lock(owner_->state->mutex);
  owner_->state->on_lost = std::move(callback);
}
bool Device::is_lost() const { return owner_->state->lost.load(); }
// Marks the device lost; only the first of destroy and a detected loss reports, so a second
// destroy does nothing. It then waits for idle, retires finished work and reports Destroyed; later
// submit and wait calls fail with DeviceLost. The Vulkan objects themselves remain until the owner
// goes.
void Device::destroy() const {
  DeviceState& s = *owner_->state;
  std::lock_guard lock(s.mutex);
  if (s.lost.exchange(true)) return;
  if (vkDeviceWaitIdle(s.device) == VK_SUCCESS) s.retire();
  if (s.on_lost) s.on_lost(LostReason::Destroyed, "the device was destroyed");
}

// ---- buffers ----

BufferState::~BufferState() {
  // Unmaps before the memory is freed; buffers without host usage were never mapped.
  if (mapped) vkUnmapMemory(device->device, memory);
  if (buffer != VK_NULL_HANDLE) vkDestroyBuffer(device->device, buffer, nullptr);
  if (memory != VK_NULL_HANDLE) vkFreeMemory(device->device, memory, nullptr);
}

namespace detail {

// Picks the memory from the host usage, zeroes the contents when `zeroed` is set, and returns the
// state; on any failure the partly built state is dropped, and its destructor frees what exists.
// Every buffer can take transfer writes, because zeroing and uploads both use them.
std::expected<std::shared_ptr<BufferState>, Error> make_buffer(const std::shared_ptr<DeviceState>& device,
                                                               const BufferDesc& desc, bool zeroed) {
  std::string name = "buffer " + quoted(desc.label);
  if (desc.size > device->limits.max_buffer_size) {
    return invalid(name + " of " + std::to_string(desc.size) + " bytes exceeds the device's maximum of " +
                   std::to_string(device->limits.max_buffer_size));
  }
  bool host_read = has(desc.usage, BufferUsage::MapRead);
  bool host_write = has(desc.usage, BufferUsage::MapWrite);
  VkBufferUsageFlags usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;  // zeroed and written by copies
  if (has(desc.usage, BufferUsage::Storage)) usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
  if (has(desc.usage, BufferUsage::Uniform)) usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
  if (has(desc.usage, BufferUsage::CopySrc)) usage |= VK_BUFFER_USAGE_TRANSFER_SRC_BIT;

  auto state = std::make_shared<BufferState>();
  state->device = device;
  state->size = desc.size;
  state->usage = desc.usage;
  state->label = desc.label;
  auto info = vk_struct<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
  // Vulkan rejects size 0, so the Vulkan buffer has at least 4 bytes; `state->size` keeps the
  // asked size, and reads and writes check against that.
  info.size = std::max<std::uint64_t>(desc.size, 4);  // Vulkan has no empty buffers
  info.usage = usage;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  VkResult result = vkCreateBuffer(device->device, &info, nullptr, &state->buffer);
  if (result != VK_SUCCESS) {
    state->buffer = VK_NULL_HANDLE;
    return std::unexpected(device->fail(result, "creating " + name));
  }
  VkMemoryRequirements needs;
  vkGetBufferMemoryRequirements(device->device, state->buffer, &needs);
  // Device-only buffers prefer device-local memory; read-back buffers need host-visible memory and
  // prefer cached and coherent; upload buffers need host-visible and prefer coherent.
  VkMemoryPropertyFlags required = 0, preferred = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
  if (host_read) {
    required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    preferred = VK_MEMORY_PROPERTY_HOST_CACHED_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
  } else if (host_write) {
    required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    preferred = VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
  }
  auto type = device->memory_type(needs.memoryTypeBits, required, preferred);
  if (!type) return std::unexpected(type.error());
  const auto& memory = device->adapter->memory;
  // A buffer larger than its whole heap can never fit, so it fails up front as OutOfMemory instead
  // of at vkAllocateMemory.
  if (needs.size > memory.memoryHeaps[memory.memoryTypes[*type].heapIndex].size) {
    return std::unexpected(make_error(Error::Kind::OutOfMemory,
                                      name + " of " + std::to_string(desc.size) + " bytes is larger than the memory"));
  }
  auto allocate = vk_struct<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
  allocate.allocationSize = needs.size;
  allocate.memoryTypeIndex = *type;
  result = vkAllocateMemory(device->device, &allocate, nullptr, &state->memory);
  if (result != VK_SUCCESS) {
    state->memory = VK_NULL_HANDLE;
    return std::unexpected(device->fail(result, "allocating " + name));
  }
  vkBindBufferMemory(device->device, state->buffer, state->memory, 0);
  // Recorded so flushes and invalidates happen only for non-coherent memory.
  state->coherent = (memory.memoryTypes[*type].propertyFlags & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT) != 0;
  if (host_read || host_write) {
    // Host-usable buffers stay mapped for their whole life; the destructor unmaps them.
    result = vkMapMemory(device->device, state->memory, 0, VK_WHOLE_SIZE, 0, &state->mapped);
    if (result != VK_SUCCESS) {
      state->mapped = nullptr;
      return std::unexpected(device->fail(result, "mapping " + name));
    }
    // Mapped buffers are zeroed by the host at once; only non-coherent memory needs the flush that
    // follows.
    if (zeroed) std::memset(state->mapped, 0, desc.size);
    if (zeroed && !state->coherent) {
      VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, nullptr, state->memory, 0, VK_WHOLE_SIZE};
      vkFlushMappedMemoryRanges(device->device, 1, &range);
    }
  } else {
    // Buffers the host cannot map are zeroed by a fill in the pending batch; the barrier orders it
    // before later staged copies, and `pending_keep` keeps the buffer alive until that batch
    // retires.
    auto commands = device->pending_commands();
    if (!commands) return std::unexpected(commands.error());
    vkCmdFillBuffer(*commands, state->buffer, 0, VK_WHOLE_SIZE, 0);
    global_barrier(*commands);
    device->pending_keep.push_back(state);
  }
  return state;
}

namespace {

// Past these, the oldest free kept staging buffers are given back.
constexpr std::uint64_t kStagingBytes = 64ull << 20;
// Caps for the kept staging list: 64 MiB in total and 64 buffers.
constexpr std::size_t kStagingCount = 64;

// The smallest free kept buffer of at least `size` bytes, but not one more than four times that.
std::shared_ptr<BufferState> kept_staging(DeviceState& device, std::uint64_t size) {
  // A use count of 1 means only the staging list holds the buffer, so no pending or in-flight
  // batch uses it. For a request of 1000 bytes, a 4000-byte buffer fits (4000 / 4 = 1000), a
  // 4004-byte one does not (4004 / 4 = 1001) and a 900-byte one is too small; among those that
  // fit, the smallest wins.
  std::shared_ptr<BufferState>* best = nullptr;
  for (std::shared_ptr<BufferState>& b : device.staging) {
    if (b.use_count() != 1 || b->size < size || b->size / 4 > size) continue;
    if (best == nullptr || b->size < (*best)->size) best = &b;
  }
  return best != nullptr ? *best : nullptr;
}

// Keeps `buffer` for later uploads, dropping the oldest free ones past the cap.
void keep_staging(DeviceState& device, std::shared_ptr<BufferState> buffer) {
  // Drops only free buffers, oldest first; busy ones are skipped, so the list can stay over a cap
  // while they are in use. The buffer just added is still held by the caller, so this call cannot
  // drop it.
  device.staging.push_back(std::move(buffer));
  std::uint64_t total = 0;
  for (const auto& b : device.staging) total += b->size;
  auto over = [&] { return total > kStagingBytes || device.staging.size() > kStagingCount; };
  for (auto it = device.staging.begin(); over() && it != device.staging.end();) {
    if (it->use_count() == 1) {
      total -= (*it)->size;
      it = device.staging.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

// Copies `bytes` into a staging buffer and records its copy into the staged uploads.
std::expected<std::shared_ptr<BufferState>, Error> stage(const std::shared_ptr<DeviceState>& device,
                                                         std::span<const std::byte> bytes) {
  // Retiring first lets buffers from finished batches lose the reference `in_flight` held, so
  // kept_staging can see them as free.
  device->retire();
  std::expected<std::shared_ptr<BufferState>, Error> staging = kept_staging(*device, bytes.size());
  // The expected always holds a value at this point; a null pointer means no kept buffer fits.
  if (*staging == nullptr) {
    staging = make_buffer(device, BufferDesc{"staging", bytes.size(), BufferUsage::MapWrite | BufferUsage::CopySrc},
                          /*zeroed=*/false);
    if (!staging) return staging;
    keep_staging(*device, *staging);
  }
  // The bytes go to offset 0; the buffer holds at least `bytes.size()` bytes.
  std::memcpy((*staging)->mapped, bytes.data(), bytes.size());
  if (!(*staging)->coherent) {
    VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, nullptr, (*staging)->memory, 0, VK_WHOLE_SIZE};
    vkFlushMappedMemoryRanges(device->device, 1, &range);
  }
  // Held by `pending_keep`, so its use count stays above 1 and it is neither reused nor dropped
  // until the pending batch retires.
  device->pending_keep.push_back(*staging);
  return staging;
}

}  // namespace detail

// The lock covers the whole build, including any fill added to the pending batch.
std::expected<Buffer, Error> Device::create_buffer(const BufferDesc& desc) const {
  std::lock_guard lock(owner_->state->mutex);
  auto state = make_buffer(owner_->state, desc);
  if (!state) return std::unexpected(state.error());
  Buffer buffer;
  buffer.state_ = std::move(*state);
  return buffer;
}

// The size check runs first, so nothing is created for contents that do not fit. create_buffer
// takes the mutex itself, so it is taken here only after that call returns; contents shorter than
// the buffer leave the rest as creation left it.
std::expected<Buffer, Error> Device::create_buffer_init(const BufferDesc& desc,
                                                        std::span<const std::byte> contents) const {
  if (contents.size() > desc.size) {
    return invalid("buffer " + quoted(desc.label) + ": " + std::to_string(contents.size()) +
                   " bytes of contents for " + std::to_string(desc.size) + " bytes");
  }
  auto buffer = create_buffer(desc);
  if (!buffer) return buffer;
  std::lock_guard lock(owner_->state->mutex);
  auto written = stage_buffer_write(owner_->state, buffer->state_, 0, contents);
  if (!written) return std::unexpected(written.error());
  return buffer;
}

std::uint64_t Buffer::size() const { return state_->size; }
BufferUsage Buffer::usage() const { return state_->usage; }
const std::string& Buffer::label() const { return state_->label; }

// Requires MapRead usage. The bounds test avoids overflow in `offset + size`: for a 16-byte
// buffer, offset 10 with 8 bytes fails because 8 > 16 - 10. If staged work is pending, it is sent
// first and `last_use` is raised to that newest batch, since an upload into this buffer may be in
// it. Then the read waits without a time limit, and invalidates non-coherent memory before
// copying.
std::expected<void, Error> Buffer::read(std::uint64_t offset, std::span<std::byte> out) const {
  if (!has(state_->usage, BufferUsage::MapRead)) {
    return invalid("buffer " + quoted(state_->label) + " cannot be read back (no MapRead usage)");
  }
  if (offset > state_->size || out.size() > state_->size - offset) {
    return invalid("buffer " + quoted(state_->label) + ": read past its end");
  }
  DeviceState& device = *state_->device;
  std::lock_guard lock(device.mutex);
  if (device.pending != VK_NULL_HANDLE) {
    auto flushed = device.flush_pending();
    if (!flushed) return flushed;
    state_->last_use = std::max<std::uint64_t>(state_->last_use, device.next_serial - 1);
  }
  auto waited = device.wait(state_->last_use, std::chrono::nanoseconds::max());
  if (!waited) return waited;
  if (!state_->coherent) {
    VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, nullptr, state_->memory, 0, VK_WHOLE_SIZE};
    VkResult result = vkInvalidateMappedMemoryRanges(device.device, 1, &range);
    if (result != VK_SUCCESS) return std::unexpected(device.fail(result, "reading back " + quoted(state_->label)));
  }
  std::memcpy(out.data(), static_cast<const std::byte*>(state_->mapped) + offset, out.size());
  return {};
}

// Reads the whole buffer; a buffer of size 0 gives an empty vector after the same checks and
// waits.
std::expected<std::vector<std::byte>, Error> Buffer::read_all() const {
  std::vector<std::byte> out(state_->size);
  auto done = read(0, out);
  if (!done) return std::unexpected(done.error());
  return out;
}

// Requires MapWrite usage, with the same overflow-free bounds test as read. It waits for the
// buffer's last batch so the GPU is done with it before the host overwrites the bytes. Pending
// work is not flushed here unless `last_use` is the pending serial, which wait then sends.
std::expected<void, Error> Buffer::write(std::uint64_t offset, std::span<const std::byte> bytes) const {
  if (!has(state_->usage, BufferUsage::MapWrite)) {
    return invalid("buffer " + quoted(state_->label) + " cannot be written by the host (no MapWrite usage)");
  }
  if (offset > state_->size || bytes.size() > state_->size - offset) {
    return invalid("buffer " + quoted(state_->label) + ": write past its end");
  }
  DeviceState& device = *state_->device;
  std::lock_guard lock(device.mutex);
  auto waited = device.wait(state_->last_use, std::chrono::nanoseconds::max());
  if (!waited) return waited;
  std::memcpy(static_cast<std::byte*>(state_->mapped) + offset, bytes.data(), bytes.size());
  if (!state_->coherent) {
    VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, nullptr, state_->memory, 0, VK_WHOLE_SIZE};
    vkFlushMappedMemoryRanges(device.device, 1, &range);
  }
  return {};
}

// ---- textures and samplers ----

TextureState::~TextureState() {
  // Swapchain images belong to their swapchain, so nothing is destroyed here.
  if (swapchain) return;
  if (view != VK_NULL_HANDLE) vkDestroyImageView(device->device, view, nullptr);
  if (image != VK_NULL_HANDLE) vkDestroyImage(device->device, image, nullptr);
  if (memory != VK_NULL_HANDLE) vkFreeMemory(device->device, memory, nullptr);
}

// Checks format, size and driver support before taking the mutex, then builds the image. Every
// texture can take transfer writes, so it can be cleared. A view is made only for sampled or
// storage use. The image is cleared to zero in the pending batch, left in the GENERAL layout, and
// kept alive by `pending_keep` until that batch retires.
std::expected<Texture, Error> Device::create_texture(const TextureDesc& desc) const {
  auto device = owner_->state;
  std::string name = "texture " + quoted(desc.label) + " " + std::to_string(desc.width) + "x" +
                     std::to_string(desc.height);
  VkFormat format = vk_format(desc.format);
  if (format == VK_FORMAT_UNDEFINED) return invalid(name + ": no format");
  if (desc.width == 0 || desc.height == 0) return invalid(name + ": a texture needs at least one pixel");
  std::uint32_t max = device->limits.max_texture_dimension_2d;
  if (desc.width > max || desc.height > max) {
    return invalid(name + " exceeds the device's maximum 2-D size of " + std::to_string(max));
  }
  VkImageUsageFlags usage = VK_IMAGE_USAGE_TRANSFER_DST_BIT;  // zeroed at creation
  if (has(desc.usage, TextureUsage::Sampled)) usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
  if (has(desc.usage, TextureUsage::Storage)) usage |= VK_IMAGE_USAGE_STORAGE_BIT;
  if (has(desc.usage, TextureUsage::RenderAttachment)) usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  if (has(desc.usage, TextureUsage::CopySrc)) usage |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  VkImageFormatProperties properties;
  // Asks the driver whether this format supports this usage with optimal tiling; a refusal becomes
  // Unsupported, and the extent it reports is checked next.
  VkResult result = vkGetPhysicalDeviceImageFormatProperties(device->adapter->physical, format, VK_IMAGE_TYPE_2D,
                                                             VK_IMAGE_TILING_OPTIMAL, usage, 0, &properties);
  if (result != VK_SUCCESS) {
    return std::unexpected(make_error(Error::Kind::Unsupported,
                                      name + ": format " + std::string(format_name(desc.format)) +
                                          " does not support this usage"));
  }
  if (desc.width > properties.maxExtent.width || desc.height > properties.maxExtent.height) {
    return invalid(name + " exceeds the format's maximum of " + std::to_string(properties.maxExtent.width) + "x" +
                   std::to_string(properties.maxExtent.height));
  }

  std::lock_guard lock(device->mutex);
  auto state = std::make_shared<TextureState>();
  state->device = device;
  state->width = desc.width;
  state->height = desc.height;
  state->format = desc.format;
  state->usage = desc.usage;
  state->label = desc.label;
  auto info = vk_struct<VkImageCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO);
  info.imageType = VK_IMAGE_TYPE_2D;
  info.format = format;
  info.extent = {desc.width, desc.height, 1};
  info.mipLevels = 1;
  info.arrayLayers = 1;
  info.samples = VK_SAMPLE_COUNT_1_BIT;
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  info.usage = usage;
  info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  result = vkCreateImage(device->device, &info, nullptr, &state->image);
  if (result != VK_SUCCESS) {
    state->image = VK_NULL_HANDLE;
    return std::unexpected(device->fail(result, "creating " + name));
  }
  VkMemoryRequirements needs;
  vkGetImageMemoryRequirements(device->device, state->image, &needs);
  auto type = device->memory_type(needs.memoryTypeBits, 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  if (!type) return std::unexpected(type.error());
  const auto& memory = device->adapter->memory;
  if (needs.size > memory.memoryHeaps[memory.memoryTypes[*type].heapIndex].size) {
    return std::unexpected(make_error(Error::Kind::OutOfMemory, name + " is larger than the memory"));
  }
  auto allocate = vk_struct<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
  allocate.allocationSize = needs.size;
  allocate.memoryTypeIndex = *type;
  result = vkAllocateMemory(device->device, &allocate, nullptr, &state->memory);
  if (result != VK_SUCCESS) {
    state->memory = VK_NULL_HANDLE;
    return std::unexpected(device->fail(result, "allocating " + name));
  }
  vkBindImageMemory(device->device, state->image, state->memory, 0);
  // Textures used only as render attachments or copy sources get no view here.
  if (usage & (VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_STORAGE_BIT)) {
    auto view = vk_struct<VkImageViewCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO);
    view.image = state->image;
    view.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view.format = format;
    view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    result = vkCreateImageView(device->device, &view, nullptr, &state->view);
    if (result != VK_SUCCESS) {
      state->view = VK_NULL_HANDLE;
      return std::unexpected(device->fail(result, "creating a view of " + name));
    }
  }
  auto commands = device->pending_commands();
  if (!commands) return std::unexpected(commands.error());
  // The move from UNDEFINED discards the old contents; GENERAL serves the clear and stays the
  // layout afterwards.
  auto barrier = vk_struct<VkImageMemoryBarrier>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER);
  barrier.srcAccessMask = 0;
  barrier.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
  barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
  barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.image = state->image;
  barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  vkCmdPipelineBarrier(*commands, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0,
                       nullptr, 0, nullptr, 1, &barrier);
  VkClearColorValue zero{};
  VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  vkCmdClearColorImage(*commands, state->image, VK_IMAGE_LAYOUT_GENERAL, &zero, 1, &range);
  global_barrier(*commands);
  device->pending_keep.push_back(state);
  Texture texture;
  texture.state_ = std::move(state);
  return texture;
}

std::uint32_t Texture::width() const { return state_->width; }
std::uint32_t Texture::height() const { return state_->height; }
Format Texture::format() const { return state_->format; }
TextureUsage Texture::usage() const { return state_->usage; }
const std::string& Texture::label() const { return state_->label; }

SamplerState::~SamplerState() { vkDestroySampler(device->device, sampler, nullptr); }

// Takes no mutex, and errors go through vk_error rather than fail, so a device loss seen here does
// not call `on_lost`. Minification and magnification share one filter, every axis clamps to the
// edge, and a maxLod of 32 cuts off no mip level.
std::expected<Sampler, Error> Device::create_sampler(const SamplerDesc& desc) const {
  auto state = std::make_shared<SamplerState>();
  state->device = owner_->state;
  VkFilter filter = desc.filter == Filter::Linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
  auto info = vk_struct<VkSamplerCreateInfo>(VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO);
  info.magFilter = info.minFilter = filter;
  info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
  info.addressModeU = info.addressModeV = info.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  info.minLod = 0;
  info.maxLod = 32;
  info.maxAnisotropy = 1;
  VkResult result = vkCreateSampler(state->device->device, &info, nullptr, &state->sampler);
  if (result != VK_SUCCESS) {
    state->sampler = VK_NULL_HANDLE;
    return std::unexpected(vk_error(result, "creating sampler " + quoted(desc.label)));
  }
  Sampler sampler;
  sampler.state_ = std::move(state);
  return sampler;
}

// ---- compute pipelines ----

PipelineState::~PipelineState() {
  // Destroys in reverse order of creation; each handle is checked because a failed
  // create_compute_pipeline sets the failing handle to null and never makes the later ones.
  VkDevice d = device->device;
  if (pipeline != VK_NULL_HANDLE) vkDestroyPipeline(d, pipeline, nullptr);
  if (layout != VK_NULL_HANDLE) vkDestroyPipelineLayout(d, layout, nullptr);
  if (set_layout != VK_NULL_HANDLE) vkDestroyDescriptorSetLayout(d, set_layout, nullptr);
  if (module != VK_NULL_HANDLE) vkDestroyShaderModule(d, module, nullptr);
}

const std::string& ComputePipeline::label() const { return state_->label; }

namespace {

// Read-only storage buffers use the same descriptor type as writable ones; the layout does not
// mark a binding as read-only.
VkDescriptorType descriptor_type(BindingKind kind) {
  switch (kind) {
    case BindingKind::StorageBuffer:
    case BindingKind::ReadOnlyStorageBuffer: return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    case BindingKind::UniformBuffer: return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    case BindingKind::StorageTexture: return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
    case BindingKind::SampledTexture: return VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
  }
  return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
}

}  // namespace

// Rejects a malformed module, or push constants that are not a multiple of 4 or exceed the
// device's limit, before any Vulkan call. Binding i of the descriptor set layout is entry i of
// `desc.bindings`, and the entry point is always "main". Errors go through vk_error, and a partly
// built state is freed by ~PipelineState.
std::expected<ComputePipeline, Error> Device::create_compute_pipeline(const ComputePipelineDesc& desc) const {
  std::string name = "compute pipeline " + quoted(desc.label);
  std::span<const std::uint8_t> code = desc.spirv;
  // A driver handed a malformed module may crash rather than answer; the
  // header at least must be SPIR-V.
  if (code.size() < 20 || code.size() % 4 != 0) return invalid(name + ": not a SPIR-V module (bad size)");
  // Copied into 32-bit words because the byte span need not be 4-byte aligned and `pCode` takes a
  // word pointer; the magic word is then read in host byte order, so a module in the other byte
  // order is rejected.
  std::vector<std::uint32_t> words(code.size() / 4);
  std::memcpy(words.data(), code.data(), code.size());
  if (words[0] != 0x07230203u) return invalid(name + ": not a SPIR-V module (bad magic number)");
  // The limit is the device's, which Device::create may have lowered below the adapter's.
  if (desc.push_constant_size % 4 != 0 || desc.push_constant_size > limits().max_push_constant_size) {
    return invalid(name + ": push constants of " + std::to_string(desc.push_constant_size) + " bytes");
  }
  auto state = std::make_shared<PipelineState>();
  state->device = owner_->state;
  state->bindings = desc.bindings;
  state->push_constant_size = desc.push_constant_size;
  state->label = desc.label;
  VkDevice d = state->device->device;

  auto module = vk_struct<VkShaderModuleCreateInfo>(VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO);
  module.codeSize = code.size();
  module.pCode = words.data();
  VkResult result = vkCreateShaderModule(d, &module, nullptr, &state->module);
  if (result != VK_SUCCESS) {
    state->module = VK_NULL_HANDLE;
    return std::unexpected(vk_error(result, name));
  }
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  for (std::size_t i = 0; i < desc.bindings.size(); ++i) {
    VkDescriptorSetLayoutBinding b{};
    b.binding = static_cast<std::uint32_t>(i);
    b.descriptorType = descriptor_type(desc.bindings[i]);
    b.descriptorCount = 1;
    b.stageFlags = VK_SHADER_STAGE_COMPUTE_BIT;
    bindings.push_back(b);
  }
  auto set = vk_struct<VkDescriptorSetLayoutCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO);
  set.bindingCount = static_cast<std::uint32_t>(bindings.size());
  set.pBindings = bindings.data();
  result = vkCreateDescriptorSetLayout(d, &set, nullptr, &state->set_layout);
  if (result != VK_SUCCESS) {
    state->set_layout = VK_NULL_HANDLE;
    return std::unexpected(vk_error(result, name));
  }
  VkPushConstantRange push{VK_SHADER_STAGE_COMPUTE_BIT, 0, desc.push_constant_size};
  auto layout = vk_struct<VkPipelineLayoutCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
  layout.setLayoutCount = 1;
  layout.pSetLayouts = &state->set_layout;
  // The range is attached only for a nonzero size, because Vulkan rejects a push-constant range of
  // size 0.
  if (desc.push_constant_size > 0) {
    layout.pushConstantRangeCount = 1;
    layout.pPushConstantRanges = &push;
  }
  result = vkCreatePipelineLayout(d, &layout, nullptr, &state->layout);
  if (result != VK_SUCCESS) {
    state->layout = VK_NULL_HANDLE;
    return std::unexpected(vk_error(result, name));
  }
  auto info = vk_struct<VkComputePipelineCreateInfo>(VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO);
  info.stage = vk_struct<VkPipelineShaderStageCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO);
  info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
  info.stage.module = state->module;
  info.stage.pName = "main";
  info.layout = state->layout;
  result = vkCreateComputePipelines(d, VK_NULL_HANDLE, 1, &info, nullptr, &state->pipeline);
  if (result != VK_SUCCESS) {
    state->pipeline = VK_NULL_HANDLE;
    return std::unexpected(vk_error(result, name));
  }
  ComputePipeline pipeline;
  pipeline.state_ = std::move(state);
  return pipeline;
}

}  // namespace gpu
