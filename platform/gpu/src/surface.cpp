// Adapter choice (which may depend on a surface) and the X11 surface with its swapchain.
#include "state.h"

// After our own headers: the X headers define macros (None, Status) that clash with ordinary names.
#include <X11/Xlib.h>
#include <vulkan/vulkan_xlib.h>

#include <algorithm>

namespace gpu {

using namespace detail;

namespace {

// Wraps `make_error` in `std::unexpected`, so a helper can return it directly from a function
// whose `std::expected` holds any value type.
std::unexpected<Error> failure(Error::Kind kind, std::string text) {
  return std::unexpected(make_error(kind, std::move(text)));
}

// Ranks a device type for the adapter sort; lower ranks come first. With HighPerformance a
// discrete GPU gets 0 and an integrated one 1; with any other preference the two swap. Virtual,
// Other and Cpu follow in that fixed order, and a value outside the enum gets 5, last of all.
int preference(DeviceType type, PowerPreference power) {
  switch (type) {
    case DeviceType::Discrete: return power == PowerPreference::HighPerformance ? 0 : 1;
    case DeviceType::Integrated: return power == PowerPreference::HighPerformance ? 1 : 0;
    case DeviceType::Virtual: return 2;
    case DeviceType::Other: return 3;
    case DeviceType::Cpu: return 4;
  }
  return 5;
}

// Sets `known` to false for any mode without a counterpart here; the Fifo returned in that case is
// only a placeholder, and `query` drops such modes.
PresentMode from_vk(VkPresentModeKHR mode, bool& known) {
  known = true;
  switch (mode) {
    case VK_PRESENT_MODE_IMMEDIATE_KHR: return PresentMode::Immediate;
    case VK_PRESENT_MODE_MAILBOX_KHR: return PresentMode::Mailbox;
    case VK_PRESENT_MODE_FIFO_KHR: return PresentMode::Fifo;
    case VK_PRESENT_MODE_FIFO_RELAXED_KHR: return PresentMode::FifoRelaxed;
    default: known = false; return PresentMode::Fifo;
  }
}

// The FIFO fallback is reached only for a value outside the enum.
VkPresentModeKHR vk_mode(PresentMode mode) {
  switch (mode) {
    case PresentMode::Immediate: return VK_PRESENT_MODE_IMMEDIATE_KHR;
    case PresentMode::Mailbox: return VK_PRESENT_MODE_MAILBOX_KHR;
    case PresentMode::Fifo: return VK_PRESENT_MODE_FIFO_KHR;
    case PresentMode::FifoRelaxed: return VK_PRESENT_MODE_FIFO_RELAXED_KHR;
  }
  return VK_PRESENT_MODE_FIFO_KHR;
}

// Used both to test bits of `supportedCompositeAlpha` in `query` and to fill the swapchain's
// `compositeAlpha`, so the two always agree on the mapping.
VkCompositeAlphaFlagBitsKHR vk_alpha(AlphaMode mode) {
  switch (mode) {
    case AlphaMode::Opaque: return VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    case AlphaMode::PreMultiplied: return VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR;
    case AlphaMode::PostMultiplied: return VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR;
    case AlphaMode::Inherit: return VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR;
  }
  return VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
}

// An adapter can present only if it was found with the swapchain extension and its chosen queue
// family supports this surface; a failed support query counts as no.
bool can_present(const AdapterState& adapter, const SurfaceState& surface) {
  if (!adapter.swapchain_extension) return false;
  VkBool32 supported = VK_FALSE;
  VkResult result =
      vkGetPhysicalDeviceSurfaceSupportKHR(adapter.physical, adapter.family, surface.surface, &supported);
  return result == VK_SUCCESS && supported == VK_TRUE;
}

}  // namespace

// Filters the instance's adapters by the software policy and the optional surface, keeping a
// reason for each one passed over, then returns the best-ranked survivor. `stable_sort` keeps the
// enumeration order among adapters of equal rank, so the first-listed of two discrete GPUs wins.
std::expected<Adapter, Error> Instance::request_adapter(const AdapterRequest& request) const {
  std::vector<Adapter> candidates;
  std::vector<std::string> refused;
  for (Adapter& adapter : adapters()) {
    bool software = adapter.is_software();
    if ((software && request.software == SoftwareAdapters::Refuse) ||
        (!software && request.software == SoftwareAdapters::Only)) {
      refused.push_back(adapter.info().name + (software ? " (software)" : " (hardware)"));
      continue;
    }
    // A surface with no state, or made by a different instance, is treated like one the adapter
    // cannot present to.
    if (request.compatible_surface && (!request.compatible_surface->state_ ||
                                       request.compatible_surface->state_->instance != state_ ||
                                       !can_present(*adapter.state_, *request.compatible_surface->state_))) {
      refused.push_back(adapter.info().name + " (cannot present to the surface)");
      continue;
    }
    candidates.push_back(std::move(adapter));
  }
  if (candidates.empty()) {
    std::string text = "no GPU adapter available";
    if (!refused.empty()) {
      text += "; passed over:";
      // For refusals "A (software)" and "B (hardware)" the text becomes "no GPU adapter available;
      // passed over: A (software), B (hardware)".
      for (std::size_t i = 0; i < refused.size(); ++i) text += (i ? ", " : " ") + refused[i];
    }
    return failure(Error::Kind::Unsupported, text);
  }
  std::stable_sort(candidates.begin(), candidates.end(), [&](const Adapter& a, const Adapter& b) {
    return preference(a.info().type, request.power) < preference(b.info().type, request.power);
  });
  return std::move(candidates.front());
}

// The swapchain goes first because it needs the device; the surface is then destroyed through the
// instance, which the shared `instance` pointer keeps alive until this point.
SurfaceState::~SurfaceState() {
  destroy_swapchain();
  if (surface != VK_NULL_HANDLE) vkDestroySurfaceKHR(instance->instance, surface, nullptr);
}

// Without a device no swapchain was ever created, since `configure_state` sets both together. The
// device stays referenced afterwards; only the swapchain, its image textures and its present
// semaphores are dropped.
void SurfaceState::destroy_swapchain() {
  if (!device) return;
  std::lock_guard lock(device->mutex);
  // Nothing may still use the images or their semaphores.
  vkDeviceWaitIdle(device->device);
  device->retire();
  images.clear();
  for (VkSemaphore s : present_semaphores) vkDestroySemaphore(device->device, s, nullptr);
  present_semaphores.clear();
  if (swapchain != VK_NULL_HANDLE) vkDestroySwapchainKHR(device->device, swapchain, nullptr);
  swapchain = VK_NULL_HANDLE;
}

// The display and window arrive untyped and are cast here to Xlib's `Display*` and `Window`. Fails
// with Invalid when the instance lacks surface support or either value is empty.
std::expected<Surface, Error> Instance::create_x11_surface(void* display, std::uint64_t window) const {
  if (!state_->surfaces) {
    return failure(Error::Kind::Invalid, "the GPU instance was made without surface support");
  }
  if (display == nullptr || window == 0) return failure(Error::Kind::Invalid, "no X11 display or window");
  auto state = std::make_shared<SurfaceState>();
  state->instance = state_;
  auto info = vk_struct<VkXlibSurfaceCreateInfoKHR>(VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR);
  info.dpy = static_cast<Display*>(display);
  info.window = static_cast<::Window>(window);
  VkResult result = vkCreateXlibSurfaceKHR(state_->instance, &info, nullptr, &state->surface);
  if (result != VK_SUCCESS) {
    // Reset so the destructor never passes a handle from a failed create to `vkDestroySurfaceKHR`.
    state->surface = VK_NULL_HANDLE;
    return std::unexpected(vk_error(result, "creating the window surface"));
  }
  Surface surface;
  surface.state_ = std::move(state);
  return surface;
}

namespace {

// Each list uses the count-then-fill enumeration. Only formats this library knows, in the sRGB
// nonlinear colour space, are kept, deduplicated because a driver may list one format with several
// colour spaces. Present modes without a counterpart are dropped, and alpha modes are read bit by
// bit from the capabilities.
std::expected<SurfaceCapabilities, Error> query(VkPhysicalDevice physical, VkSurfaceKHR surface) {
  SurfaceCapabilities out;
  std::uint32_t count = 0;
  VkResult result = vkGetPhysicalDeviceSurfaceFormatsKHR(physical, surface, &count, nullptr);
  if (result != VK_SUCCESS) return std::unexpected(vk_error(result, "asking the surface for formats"));
  std::vector<VkSurfaceFormatKHR> formats(count);
  vkGetPhysicalDeviceSurfaceFormatsKHR(physical, surface, &count, formats.data());
  for (const auto& f : formats) {
    // Qualified because, inside this unnamed namespace, the unqualified name finds only the
    // present-mode overload.
    Format format = detail::from_vk(f.format);
    if (format != Format::Undefined && f.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR &&
        std::find(out.formats.begin(), out.formats.end(), format) == out.formats.end()) {
      out.formats.push_back(format);
    }
  }
  result = vkGetPhysicalDeviceSurfacePresentModesKHR(physical, surface, &count, nullptr);
  if (result != VK_SUCCESS) return std::unexpected(vk_error(result, "asking the surface for present modes"));
  std::vector<VkPresentModeKHR> modes(count);
  vkGetPhysicalDeviceSurfacePresentModesKHR(physical, surface, &count, modes.data());
  for (VkPresentModeKHR m : modes) {
    bool known = false;
    PresentMode mode = from_vk(m, known);
    if (known) out.present_modes.push_back(mode);
  }
  VkSurfaceCapabilitiesKHR caps;
  result = vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical, surface, &caps);
  if (result != VK_SUCCESS) return std::unexpected(vk_error(result, "asking the surface for its capabilities"));
  for (AlphaMode mode : {AlphaMode::Opaque, AlphaMode::PreMultiplied, AlphaMode::PostMultiplied, AlphaMode::Inherit}) {
    if (caps.supportedCompositeAlpha & vk_alpha(mode)) out.alpha_modes.push_back(mode);
  }
  return out;
}

}  // namespace

// A null surface handle is reported as SurfaceLost.
std::expected<SurfaceCapabilities, Error> Surface::capabilities(const Adapter& adapter) const {
  if (state_->surface == VK_NULL_HANDLE) return failure(Error::Kind::SurfaceLost, "the surface was released");
  return query(adapter.state_->physical, state_->surface);
}

// Empty until a `configure` call has succeeded.
std::optional<SurfaceConfig> Surface::config() const { return state_->config; }

namespace {

// Validates the request against the surface's current capabilities, then builds a new swapchain,
// passing the old one as `oldSwapchain` when it belongs to the same device. It replaces the
// per-image textures and present semaphores, and clears `stale`. `acquire` also calls it with the
// stored config to rebuild after a dropped frame.
std::expected<void, Error> configure_state(SurfaceState& s, const std::shared_ptr<DeviceState>& d,
                                           const SurfaceConfig& config) {
  if (s.surface == VK_NULL_HANDLE) return failure(Error::Kind::SurfaceLost, "the surface was released");
  if (d->adapter->instance != s.instance) return failure(Error::Kind::Invalid, "device of another instance");
  if (config.width == 0 || config.height == 0) {
    return failure(Error::Kind::Invalid, "a surface of " + std::to_string(config.width) + "x" +
                                             std::to_string(config.height) + " cannot be configured");
  }
  if (!can_present(*d->adapter, s)) return failure(Error::Kind::Unsupported, "the device cannot present to this surface");
  auto caps = query(d->adapter->physical, s.surface);
  if (!caps) return std::unexpected(caps.error());
  if (std::find(caps->formats.begin(), caps->formats.end(), config.format) == caps->formats.end()) {
    return failure(Error::Kind::Unsupported,
                   "the surface does not offer the format " + std::string(format_name(config.format)));
  }
  if (std::find(caps->present_modes.begin(), caps->present_modes.end(), config.present_mode) ==
      caps->present_modes.end()) {
    return failure(Error::Kind::Unsupported, "the surface does not offer that present mode");
  }
  if (std::find(caps->alpha_modes.begin(), caps->alpha_modes.end(), config.alpha_mode) == caps->alpha_modes.end()) {
    return failure(Error::Kind::Unsupported, "the surface does not offer that alpha mode");
  }
  VkSurfaceCapabilitiesKHR vk_caps;
  VkResult result = vkGetPhysicalDeviceSurfaceCapabilitiesKHR(d->adapter->physical, s.surface, &vk_caps);
  if (result != VK_SUCCESS) return std::unexpected(vk_error(result, "configuring the surface"));
  if (!(vk_caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_DST_BIT)) {
    return failure(Error::Kind::Unsupported, "the surface's images cannot be copied into");
  }
  // The window may already have another size than the one asked for; the
  // swapchain takes the nearest size the surface allows, and the frame's
  // texture tells which.
  VkExtent2D extent{
      std::clamp(config.width, vk_caps.minImageExtent.width, std::max(vk_caps.minImageExtent.width, vk_caps.maxImageExtent.width)),
      std::clamp(config.height, vk_caps.minImageExtent.height, std::max(vk_caps.minImageExtent.height, vk_caps.maxImageExtent.height))};
  // A surface whose allowed extent is zero in a dimension has nothing to show, so this is reported
  // as Occluded rather than as an error in the request.
  if (extent.width == 0 || extent.height == 0) {
    return failure(Error::Kind::Occluded, "the window has no area to present to");
  }
  // One image more than the desired frame latency, but no fewer than the surface's minimum; a
  // maximum of 0 means no upper limit. Latency 2, minimum 2, maximum 8 gives 3 images.
  std::uint32_t images = std::max(vk_caps.minImageCount, config.desired_maximum_frame_latency + 1);
  if (vk_caps.maxImageCount > 0) images = std::min(images, vk_caps.maxImageCount);

  VkSwapchainKHR old = s.swapchain;
  // Work still in flight may use the old images, so the old device is drained before they are
  // replaced.
  if (s.device && old != VK_NULL_HANDLE) {
    std::lock_guard lock(s.device->mutex);
    vkDeviceWaitIdle(s.device->device);
    s.device->retire();
  }
  // An old swapchain made on another device cannot serve as `oldSwapchain`, so it is destroyed
  // outright and the new one starts fresh.
  if (s.device && s.device != d) {
    s.destroy_swapchain();
    old = VK_NULL_HANDLE;
  }
  auto info = vk_struct<VkSwapchainCreateInfoKHR>(VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR);
  info.surface = s.surface;
  info.minImageCount = images;
  info.imageFormat = vk_format(config.format);
  info.imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
  info.imageExtent = extent;
  info.imageArrayLayers = 1;
  // Transfer-destination use was checked above and is always requested; colour-attachment use is
  // added only when the surface offers it.
  info.imageUsage = VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                    (vk_caps.supportedUsageFlags & VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT);
  info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
  info.preTransform = vk_caps.currentTransform;
  info.compositeAlpha = vk_alpha(config.alpha_mode);
  info.presentMode = vk_mode(config.present_mode);
  info.clipped = VK_TRUE;
  info.oldSwapchain = old;
  VkSwapchainKHR swapchain = VK_NULL_HANDLE;
  // Held until return, so swapchain creation and the rebuild of images and semaphores happen under
  // the device lock.
  std::lock_guard lock(d->mutex);
  result = vkCreateSwapchainKHR(d->device, &info, nullptr, &swapchain);
  if (result != VK_SUCCESS) return std::unexpected(d->fail(result, "creating the swapchain"));
  // The old swapchain is retired by the new one; its images go with it.
  s.images.clear();
  for (VkSemaphore sem : s.present_semaphores) vkDestroySemaphore(d->device, sem, nullptr);
  s.present_semaphores.clear();
  if (old != VK_NULL_HANDLE) vkDestroySwapchainKHR(d->device, old, nullptr);
  s.swapchain = swapchain;
  s.device = d;
  s.config = config;
  s.stale = false;

  std::uint32_t count = 0;
  vkGetSwapchainImagesKHR(d->device, swapchain, &count, nullptr);
  std::vector<VkImage> vk_images(count);
  vkGetSwapchainImagesKHR(d->device, swapchain, &count, vk_images.data());
  // One texture per image, in the UNDEFINED layout because a fresh image has no defined contents.
  // Each also gets a present semaphore at the same index, so `present_semaphores[i]` belongs to
  // image `i`.
  for (VkImage image : vk_images) {
    auto texture = std::make_shared<TextureState>();
    texture->device = d;
    texture->image = image;
    texture->width = extent.width;
    texture->height = extent.height;
    texture->format = config.format;
    texture->usage = TextureUsage::CopyDst | TextureUsage::RenderAttachment;
    texture->label = "swapchain";
    texture->swapchain = true;
    texture->layout = VK_IMAGE_LAYOUT_UNDEFINED;
    s.images.push_back(std::move(texture));
    auto sem_info = vk_struct<VkSemaphoreCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO);
    VkSemaphore sem = VK_NULL_HANDLE;
    result = vkCreateSemaphore(d->device, &sem_info, nullptr, &sem);
    if (result != VK_SUCCESS) return std::unexpected(d->fail(result, "creating a semaphore"));
    s.present_semaphores.push_back(sem);
  }
  return {};
}

}  // namespace

std::expected<void, Error> Surface::configure(const Device& device, const SurfaceConfig& config) {
  return configure_state(*state_, device.owner_->state, config);
}

// Rebuilds a stale swapchain first, then takes a semaphore from the device and acquires the next
// image. A negative timeout becomes 0, a poll that does not wait. A suboptimal result still yields
// a usable image and is only recorded on the frame.
std::expected<SurfaceTexture, Error> Surface::acquire(std::chrono::nanoseconds timeout) {
  SurfaceState& s = *state_;
  if (s.surface == VK_NULL_HANDLE) return failure(Error::Kind::SurfaceLost, "the surface was released");
  if (!s.device || s.swapchain == VK_NULL_HANDLE || !s.config) {
    return failure(Error::Kind::Invalid, "the surface is not configured");
  }
  if (s.stale) {
    auto rebuilt = configure_state(s, s.device, *s.config);
    if (!rebuilt) return std::unexpected(rebuilt.error());
  }
  DeviceState& d = *s.device;
  if (d.lost) return failure(Error::Kind::DeviceLost, "acquire: device lost");
  std::lock_guard lock(d.mutex);
  d.retire();
  auto semaphore = d.semaphore();
  if (!semaphore) return std::unexpected(semaphore.error());
  std::uint32_t index = 0;
  std::uint64_t ns = timeout.count() < 0 ? 0 : static_cast<std::uint64_t>(timeout.count());
  VkResult result = vkAcquireNextImageKHR(d.device, s.swapchain, ns, *semaphore, VK_NULL_HANDLE, &index);
  if (result != VK_SUCCESS && result != VK_SUBOPTIMAL_KHR) {
    // A failed acquire leaves the semaphore unsignalled, so it can go straight back to the free
    // list.
    d.free_semaphores.push_back(*semaphore);
    return std::unexpected(d.fail(result, "acquiring a swapchain image"));
  }
  SurfaceTexture frame;
  frame.state_ = std::make_unique<FrameState>();
  frame.state_->surface = state_;
  frame.state_->index = index;
  frame.state_->acquired = *semaphore;
  frame.state_->suboptimal = result == VK_SUBOPTIMAL_KHR;
  // Marking the layout UNDEFINED lets the next barrier discard whatever the image held from an
  // earlier frame.
  s.images[index]->layout = VK_IMAGE_LAYOUT_UNDEFINED;
  frame.texture_.state_ = s.images[index];
  return frame;
}

namespace {

// Makes sure the frame's image is ready to present and its acquire semaphore consumed.
std::expected<void, Error> settle(FrameState& frame) {
  // Returns at once when another submission has already waited on the acquire semaphore. Otherwise
  // it records one barrier to the present layout and submits it. That submission waits on the
  // acquire signal, signals the image's present semaphore and returns the acquire semaphore for
  // reuse once its fence signals.
  if (frame.submitted) return {};
  SurfaceState& surface = *frame.surface;
  DeviceState& d = *surface.device;
  std::lock_guard lock(d.mutex);
  auto commands = d.begin_commands();
  if (!commands) return std::unexpected(commands.error());
  TextureState& image = *surface.images[frame.index];
  auto barrier = vk_struct<VkImageMemoryBarrier>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER);
  // A memory-write source mask over all commands makes any earlier write to the image visible
  // before the layout change; an image nothing drew to moves from UNDEFINED, so its contents are
  // discarded.
  barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
  barrier.oldLayout = image.layout;
  barrier.newLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
  barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.image = image.image;
  barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  vkCmdPipelineBarrier(*commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0, 0,
                       nullptr, 0, nullptr, 1, &barrier);
  image.layout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
  auto submitted = d.submit({*commands}, {}, {}, frame.acquired, surface.present_semaphores[frame.index],
                            {frame.acquired});
  if (!submitted) return std::unexpected(submitted.error());
  frame.submitted = true;
  frame.acquired = VK_NULL_HANDLE;
  return {};
}

}  // namespace

// Takes the frame's state out of the handle, so a second present of the same frame is refused.
// When settling fails, the surface is marked stale so the next acquire rebuilds the swapchain. The
// frame also counts as presented, so nothing more is done with it.
std::expected<void, Error> Surface::present(SurfaceTexture&& frame) {
  if (!frame.state_) return failure(Error::Kind::Invalid, "the frame was already presented");
  std::unique_ptr<FrameState> f = std::move(frame.state_);
  if (f->surface != state_) return failure(Error::Kind::Invalid, "the frame belongs to another surface");
  SurfaceState& s = *state_;
  auto settled = settle(*f);
  if (!settled) {
    s.stale = true;
    f->presented = true;
    return settled;
  }
  f->presented = true;
  DeviceState& d = *s.device;
  std::lock_guard lock(d.mutex);
  auto info = vk_struct<VkPresentInfoKHR>(VK_STRUCTURE_TYPE_PRESENT_INFO_KHR);
  info.waitSemaphoreCount = 1;
  info.pWaitSemaphores = &s.present_semaphores[f->index];
  info.swapchainCount = 1;
  info.pSwapchains = &s.swapchain;
  info.pImageIndices = &f->index;
  // Waits on the present semaphore that `settle`'s submission signals, so presentation follows the
  // layout change.
  VkResult result = vkQueuePresentKHR(d.queue, &info);
  // A suboptimal present still showed the image and counts as success.
  if (result != VK_SUCCESS && result != VK_SUBOPTIMAL_KHR) return std::unexpected(d.fail(result, "present"));
  return {};
}

SurfaceTexture::SurfaceTexture(SurfaceTexture&&) noexcept = default;
SurfaceTexture& SurfaceTexture::operator=(SurfaceTexture&&) noexcept = default;

// Dropping a frame unpresented marks the surface stale. When the acquire signal is still pending,
// an empty submission waits on it, so its semaphore can be recycled. The result is discarded
// because a destructor cannot report it.
SurfaceTexture::~SurfaceTexture() {
  if (!state_ || state_->presented) return;
  // There is no handing an image back unpresented: consume its acquire
  // signal, and rebuild the swapchain before the next acquire.
  state_->surface->stale = true;
  if (!state_->submitted && state_->surface->device) {
    DeviceState& d = *state_->surface->device;
    std::lock_guard lock(d.mutex);
    auto submitted = d.submit({}, {}, {}, state_->acquired, VK_NULL_HANDLE, {state_->acquired});
    (void)submitted;
  }
}

const Texture& SurfaceTexture::texture() const { return texture_; }
// False once the frame has been handed to `present`, which takes its state.
bool SurfaceTexture::suboptimal() const { return state_ && state_->suboptimal; }

}  // namespace gpu
