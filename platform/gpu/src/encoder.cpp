/*
 * Records and checks GPU commands for a CommandEncoder and hands them to the queue. Each command
 * method first refuses a moved-from or already failed encoder, then checks device ownership, usage
 * flags and ranges, records the Vulkan command followed by global_barrier, and appends what it
 * touched to the encoder's keep list, with buffers also going to its buffers list. submit_encoder
 * moves the state out of the encoder, moves an acquired swapchain image into present layout,
 * passes the command buffer, descriptor pools and kept objects to DeviceState::submit, and stamps
 * each used buffer with the serial. Queue writes bypass encoders: they stage bytes and record
 * copies into the device's pending commands under the device mutex.
 */
#include <algorithm>
#include <cstring>

#include "state.h"

namespace gpu {

using namespace detail;

namespace {

// Labels appear in error texts wrapped in guillemets, as «atlas».
std::string quoted(std::string_view label) { return "«" + std::string(label) + "»"; }

// Formats a region as "WxH at (x, y)", e.g. "10x4 at (2, 3)".
std::string region_text(Region r) {
  return std::to_string(r.width) + "x" + std::to_string(r.height) + " at (" + std::to_string(r.x) + ", " +
         std::to_string(r.y) + ")";
}

// True only for a non-empty region wholly inside the texture. Comparing r.width with t.width -
// r.x, after checking r.x <= t.width, keeps unsigned arithmetic from wrapping: in a 100-wide
// texture, x 90 with width 20 fails because 20 > 10.
bool inside(Region r, const TextureState& t) {
  return r.width > 0 && r.height > 0 && r.x <= t.width && r.width <= t.width - r.x && r.y <= t.height &&
         r.height <= t.height - r.y;
}

// Same wrap-free form for byte ranges; a zero size passes at any offset up to total, so offset 256
// with size 0 in a 256-byte buffer is in range, while offset 257 is not.
bool in_range(std::uint64_t offset, std::uint64_t size, std::uint64_t total) {
  return offset <= total && size <= total - offset;
}

// A swapchain image enters the general layout on its first use in a frame.
void touch(VkCommandBuffer commands, TextureState& texture) {
  // Only swapchain images track a layout other than general; regular textures, and swapchain
  // images already moved in this recording, need no barrier.
  if (!texture.swapchain || texture.layout == VK_IMAGE_LAYOUT_GENERAL) return;
  auto barrier = vk_struct<VkImageMemoryBarrier>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER);
  barrier.srcAccessMask = 0;
  barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
  barrier.oldLayout = texture.layout;
  barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
  barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.image = texture.image;
  barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0,
                       nullptr, 0, nullptr, 1, &barrier);
  // The layout is updated at record time, so a later blit or clear on the same image in this
  // encoder skips the barrier.
  texture.layout = VK_IMAGE_LAYOUT_GENERAL;
}

// Builds a copy for mip 0, layer 0. bufferRowLength counts texels, so the byte pitch is divided by
// the pixel size: 64 bytes per row of Rgba8Unorm (4 bytes) gives 16. bufferImageHeight 0 takes the
// region's height.
VkBufferImageCopy image_copy(std::uint64_t offset, std::uint32_t bytes_per_row, Format format, Region region) {
  VkBufferImageCopy copy{};
  copy.bufferOffset = offset;
  copy.bufferRowLength = bytes_per_row / bytes_per_pixel(format);
  copy.bufferImageHeight = 0;
  copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  copy.imageOffset = {static_cast<std::int32_t>(region.x), static_cast<std::int32_t>(region.y), 0};
  copy.imageExtent = {region.width, region.height, 1};
  return copy;
}

// The bytes a row-pitched image of `region` occupies, or an error text.
std::optional<std::string> check_layout(const TextureState& texture, Region region, std::uint64_t offset,
                                        std::uint32_t bytes_per_row, std::uint64_t available) {
  // Returns nullopt when the layout fits; checks run in order: region inside the texture, row
  // pitch, offset alignment, then total size.
  std::uint32_t bpp = bytes_per_pixel(texture.format);
  if (!inside(region, texture)) {
    return "region " + region_text(region) + " is not inside texture " + quoted(texture.label) + " (" +
           std::to_string(texture.width) + "x" + std::to_string(texture.height) + ")";
  }
  std::uint64_t row = std::uint64_t{region.width} * bpp;
  // The pitch must hold a whole row and be a whole number of pixels, since image_copy turns it
  // into a texel count.
  if (bytes_per_row < row || bytes_per_row % bpp != 0) {
    return "bytes per row " + std::to_string(bytes_per_row) + " for rows of " + std::to_string(row) + " bytes";
  }
  if (offset % bpp != 0) return "offset " + std::to_string(offset) + " is not a whole pixel";
  // The last row needs only its own pixels, not a full pitch: a 10x4 Rgba8 region with 64 bytes
  // per row needs 64*3 + 40 = 232 bytes. region.height is at least 1 here because inside() refused
  // empty regions, so height - 1 cannot wrap.
  std::uint64_t needed = std::uint64_t{bytes_per_row} * (region.height - 1) + row;
  if (!in_range(offset, needed, available)) {
    return std::to_string(needed) + " bytes at offset " + std::to_string(offset) + " but only " +
           std::to_string(available) + " available";
  }
  return std::nullopt;
}

}  // namespace

// ---- encoder ----

EncoderState::~EncoderState() {
  // An encoder whose begin failed, or whose command buffer and pools were handed over at submit,
  // has nothing to free and returns without taking the device mutex.
  if (commands == VK_NULL_HANDLE && pools.empty()) return;
  // The command pool belongs to the device, so freeing into it happens under the device mutex.
  std::lock_guard lock(device->mutex);
  if (commands != VK_NULL_HANDLE) vkFreeCommandBuffers(device->device, device->pool, 1, &commands);
  for (VkDescriptorPool p : pools) vkDestroyDescriptorPool(device->device, p, nullptr);
}

// A failed begin still yields an encoder: the error is stored as its first error, so every command
// and any submit on it return that error.
CommandEncoder Device::create_encoder(std::string label) const {
  auto state = std::make_unique<EncoderState>();
  state->device = owner_->state;
  state->label = std::move(label);
  std::lock_guard lock(owner_->state->mutex);
  auto commands = owner_->state->begin_commands();
  if (commands) {
    state->commands = *commands;
  } else {
    state->error = commands.error();
  }
  return CommandEncoder(std::move(state));
}

CommandEncoder::CommandEncoder(std::unique_ptr<EncoderState> state) : state_(std::move(state)) {}
CommandEncoder::CommandEncoder(CommandEncoder&&) noexcept = default;
CommandEncoder& CommandEncoder::operator=(CommandEncoder&&) noexcept = default;
CommandEncoder::~CommandEncoder() = default;

// A moved-from or submitted encoder has no state; a static error is returned then, so the returned
// reference stays valid.
const std::optional<Error>& CommandEncoder::error() const {
  static const std::optional<Error> submitted =
      make_error(Error::Kind::Invalid, "the encoder was already submitted");
  return state_ ? state_->error : submitted;
}

namespace {

// The first broken rule sticks to the encoder.
std::unexpected<Error> refuse(EncoderState& state, Error::Kind kind, std::string text) {
  // The caller gets the new error, while state.error keeps only the first one, which unusable
  // returns to every later command.
  Error error = make_error(kind, std::move(text));
  if (!state.error) state.error = error;
  return std::unexpected(std::move(error));
}

// Checked at the top of every command: no state means the encoder was submitted or moved from; a
// stored error is returned again as it is.
std::optional<std::unexpected<Error>> unusable(const std::unique_ptr<EncoderState>& state) {
  if (!state) return std::unexpected(make_error(Error::Kind::Invalid, "the encoder was already submitted"));
  if (state->error) return std::unexpected(*state->error);
  return std::nullopt;
}

// Compares shared_ptr identity: resources share a device only if they hold the very same
// DeviceState.
bool same_device(const EncoderState& state, const std::shared_ptr<DeviceState>& other) {
  return state.device == other;
}

}  // namespace

// Offset and size are checked only at dispatch, against the pipeline's binding kind; size 0 means
// from the offset to the buffer's end.
Binding Binding::buffer(const Buffer& buffer, std::uint64_t offset, std::uint64_t size) {
  Binding b;
  b.buffer_ = buffer.state_;
  b.offset_ = offset;
  b.size_ = size;
  return b;
}

// For StorageTexture bindings; the sampler stays empty.
Binding Binding::texture(const Texture& texture) {
  Binding b;
  b.texture_ = texture.state_;
  return b;
}

// For SampledTexture bindings, which become combined image-sampler descriptors.
Binding Binding::sampled(const Texture& texture, const Sampler& sampler) {
  Binding b;
  b.texture_ = texture.state_;
  b.sampler_ = sampler.state_;
  return b;
}

std::expected<void, Error> CommandEncoder::dispatch(const ComputePipeline& pipeline,
                                                    std::span<const Binding> bindings, std::uint32_t x,
                                                    std::uint32_t y, std::uint32_t z,
                                                    std::span<const std::byte> push_constants) {
  if (auto bad = unusable(state_)) return *bad;
  EncoderState& s = *state_;
  const PipelineState& p = *pipeline.state_;
  const std::string name = "dispatch of " + quoted(p.label);
  const Limits& limits = s.device->limits;
  // All checks run before any Vulkan call, so a refused dispatch leaves the command buffer
  // untouched.
  if (!same_device(s, p.device)) return refuse(s, Error::Kind::Invalid, name + ": pipeline of another device");
  if (bindings.size() != p.bindings.size()) {
    return refuse(s, Error::Kind::Invalid,
                  name + ": " + std::to_string(p.bindings.size()) + " bindings expected, " +
                      std::to_string(bindings.size()) + " given");
  }
  // Push constants must fit the pipeline's declared size and be whole 4-byte words; an empty span
  // always passes.
  if (push_constants.size() > p.push_constant_size || push_constants.size() % 4 != 0) {
    return refuse(s, Error::Kind::Invalid,
                  name + ": " + std::to_string(push_constants.size()) + " bytes of push constants");
  }
  // Each dimension is checked alone; zero counts pass here and later skip vkCmdDispatch.
  std::uint32_t max_groups = limits.max_compute_workgroups_per_dimension;
  if (x > max_groups || y > max_groups || z > max_groups) {
    return refuse(s, Error::Kind::Invalid,
                  name + ": " + std::to_string(x) + "x" + std::to_string(y) + "x" + std::to_string(z) +
                      " workgroups exceed the limit of " + std::to_string(max_groups) + " per dimension");
  }

  // Both info vectors are sized up front and never grow, so the pointers each write keeps into
  // them stay valid until vkUpdateDescriptorSets. Only the entry matching a binding's kind is
  // filled.
  std::vector<VkDescriptorBufferInfo> buffer_infos(bindings.size());
  std::vector<VkDescriptorImageInfo> image_infos(bindings.size());
  std::vector<VkWriteDescriptorSet> writes;
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    const Binding& b = bindings[i];
    BindingKind kind = p.bindings[i];
    std::string where = name + ", binding " + std::to_string(i);
    auto write = vk_struct<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
    write.dstBinding = static_cast<std::uint32_t>(i);
    write.descriptorCount = 1;
    // ReadOnlyStorageBuffer falls to the last branch and gets the same storage-buffer descriptor
    // as StorageBuffer.
    write.descriptorType = kind == BindingKind::UniformBuffer    ? VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER
                           : kind == BindingKind::StorageTexture ? VK_DESCRIPTOR_TYPE_STORAGE_IMAGE
                           : kind == BindingKind::SampledTexture ? VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER
                                                                 : VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    if (kind == BindingKind::StorageBuffer || kind == BindingKind::ReadOnlyStorageBuffer ||
        kind == BindingKind::UniformBuffer) {
      bool uniform = kind == BindingKind::UniformBuffer;
      if (!b.buffer_) return refuse(s, Error::Kind::Invalid, where + ": a buffer is expected");
      const BufferState& buffer = *b.buffer_;
      if (!same_device(s, b.buffer_->device)) return refuse(s, Error::Kind::Invalid, where + ": buffer of another device");
      if (!has(buffer.usage, uniform ? BufferUsage::Uniform : BufferUsage::Storage)) {
        return refuse(s, Error::Kind::Invalid,
                      where + ": buffer " + quoted(buffer.label) + " lacks " + (uniform ? "Uniform" : "Storage") +
                          " usage");
      }
      // With a 256-byte buffer, offset 64 and size 0 give 192 bytes; an offset past the end yields
      // 0, which the next check refuses.
      std::uint64_t size = b.size_ != 0 ? b.size_ : (b.offset_ <= buffer.size ? buffer.size - b.offset_ : 0);
      if (size == 0 || !in_range(b.offset_, size, buffer.size)) {
        return refuse(s, Error::Kind::Invalid,
                      where + ": range of " + std::to_string(size) + " bytes at " + std::to_string(b.offset_) +
                          " outside buffer " + quoted(buffer.label) + " of " + std::to_string(buffer.size));
      }
      // An alignment of 0 in the limits turns this check off.
      std::uint64_t align = uniform ? limits.min_uniform_buffer_offset_alignment
                                    : limits.min_storage_buffer_offset_alignment;
      if (align > 0 && b.offset_ % align != 0) {
        return refuse(s, Error::Kind::Invalid,
                      where + ": offset " + std::to_string(b.offset_) + " is not a multiple of " + std::to_string(align));
      }
      // The bound range, not the whole buffer, is held against the device's binding limit.
      std::uint64_t max = uniform ? limits.max_uniform_buffer_binding_size : limits.max_storage_buffer_binding_size;
      if (size > max) {
        return refuse(s, Error::Kind::Invalid,
                      where + ": a binding of " + std::to_string(size) + " bytes exceeds the device's limit of " +
                          std::to_string(max));
      }
      buffer_infos[i] = {buffer.buffer, b.offset_, size};
      write.pBufferInfo = &buffer_infos[i];
    } else {
      bool sampled = kind == BindingKind::SampledTexture;
      // Swapchain images cannot be bound; they are refused as if no texture were given.
      if (!b.texture_ || b.texture_->swapchain) return refuse(s, Error::Kind::Invalid, where + ": a texture is expected");
      if (!same_device(s, b.texture_->device)) return refuse(s, Error::Kind::Invalid, where + ": texture of another device");
      if (!has(b.texture_->usage, sampled ? TextureUsage::Sampled : TextureUsage::Storage)) {
        return refuse(s, Error::Kind::Invalid,
                      where + ": texture " + quoted(b.texture_->label) + " lacks " +
                          (sampled ? "Sampled" : "Storage") + " usage");
      }
      if (sampled && !b.sampler_) return refuse(s, Error::Kind::Invalid, where + ": a sampler is expected");
      // Storage images get a null sampler; both kinds are described in the general layout that
      // textures live in.
      image_infos[i] = {sampled ? b.sampler_->sampler : VK_NULL_HANDLE, b.texture_->view, VK_IMAGE_LAYOUT_GENERAL};
      write.pImageInfo = &image_infos[i];
    }
    writes.push_back(write);
  }

  // A pipeline with no bindings gets no descriptor set and binds none.
  VkDescriptorSet set = VK_NULL_HANDLE;
  if (!writes.empty()) {
    VkDevice d = s.device->device;
    // Attempt 0 uses the newest pool, creating the first one if the encoder has none; if that pool
    // is full or fragmented, attempt 1 adds a fresh pool and tries once more. Any other failure,
    // or a failure on the fresh pool, is refused with the kind derived from the Vulkan result.
    for (int attempt = 0; attempt < 2 && set == VK_NULL_HANDLE; ++attempt) {
      if (s.pools.empty() || attempt == 1) {
        // Each pool holds up to 32 sets with these descriptor counts; pools belong to the encoder
        // until submit hands them to the device, or its destructor destroys them.
        VkDescriptorPoolSize sizes[] = {{VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 128},
                                        {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 32},
                                        {VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 32},
                                        {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 32}};
        auto info = vk_struct<VkDescriptorPoolCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO);
        info.maxSets = 32;
        info.poolSizeCount = 4;
        info.pPoolSizes = sizes;
        VkDescriptorPool pool = VK_NULL_HANDLE;
        VkResult result = vkCreateDescriptorPool(d, &info, nullptr, &pool);
        if (result != VK_SUCCESS) {
          Error e = vk_error(result, name);
          return refuse(s, e.kind, e.text);
        }
        s.pools.push_back(pool);
      }
      auto allocate = vk_struct<VkDescriptorSetAllocateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO);
      allocate.descriptorPool = s.pools.back();
      allocate.descriptorSetCount = 1;
      allocate.pSetLayouts = &p.set_layout;
      VkResult result = vkAllocateDescriptorSets(d, &allocate, &set);
      if (result != VK_SUCCESS) {
        set = VK_NULL_HANDLE;
        if (attempt == 1 || (result != VK_ERROR_OUT_OF_POOL_MEMORY && result != VK_ERROR_FRAGMENTED_POOL)) {
          Error e = vk_error(result, name);
          return refuse(s, e.kind, e.text);
        }
      }
    }
    // Each dispatch writes its own set at record time, so a later dispatch cannot change the
    // descriptors an earlier one reads.
    for (auto& w : writes) w.dstSet = set;
    vkUpdateDescriptorSets(d, static_cast<std::uint32_t>(writes.size()), writes.data(), 0, nullptr);
  }

  vkCmdBindPipeline(s.commands, VK_PIPELINE_BIND_POINT_COMPUTE, p.pipeline);
  if (set != VK_NULL_HANDLE) {
    vkCmdBindDescriptorSets(s.commands, VK_PIPELINE_BIND_POINT_COMPUTE, p.layout, 0, 1, &set, 0, nullptr);
  }
  if (!push_constants.empty()) {
    vkCmdPushConstants(s.commands, p.layout, VK_SHADER_STAGE_COMPUTE_BIT, 0,
                       static_cast<std::uint32_t>(push_constants.size()), push_constants.data());
  }
  // A zero count in any dimension records no dispatch, but the pipeline, set and push constants
  // are still bound and the barrier still follows.
  if (x > 0 && y > 0 && z > 0) vkCmdDispatch(s.commands, x, y, z);
  global_barrier(s.commands);

  // keep holds every pipeline, buffer, texture and sampler until the submission completes; buffers
  // also go to s.buffers so submit can stamp their last_use.
  s.keep.push_back(pipeline.state_);
  for (const Binding& b : bindings) {
    if (b.buffer_) {
      s.keep.push_back(b.buffer_);
      s.buffers.push_back(b.buffer_);
    }
    if (b.texture_) s.keep.push_back(b.texture_);
    if (b.sampler_) s.keep.push_back(b.sampler_);
  }
  return {};
}

std::expected<void, Error> CommandEncoder::copy_buffer(const Buffer& src, std::uint64_t src_offset,
                                                       const Buffer& dst, std::uint64_t dst_offset,
                                                       std::uint64_t size) {
  if (auto bad = unusable(state_)) return *bad;
  EncoderState& s = *state_;
  const BufferState& a = *src.state_;
  const BufferState& b = *dst.state_;
  std::string name = "copy from " + quoted(a.label) + " to " + quoted(b.label);
  if (!same_device(s, a.device) || !same_device(s, b.device)) {
    return refuse(s, Error::Kind::Invalid, name + ": buffer of another device");
  }
  if (!has(a.usage, BufferUsage::CopySrc)) return refuse(s, Error::Kind::Invalid, name + ": source lacks CopySrc usage");
  if (!has(b.usage, BufferUsage::CopyDst)) return refuse(s, Error::Kind::Invalid, name + ": destination lacks CopyDst usage");
  // Both ranges use the same size; a zero-size copy passes, records no command, and still keeps
  // its buffers.
  if (!in_range(src_offset, size, a.size) || !in_range(dst_offset, size, b.size)) {
    return refuse(s, Error::Kind::Invalid, name + ": " + std::to_string(size) + " bytes out of range");
  }
  // Overlap matters only within one buffer: source 0..64 and destination 32..96 overlap since 0 <
  // 96 and 32 < 64, while 0..64 and 64..128 do not.
  if (src.state_ == dst.state_ && src_offset < dst_offset + size && dst_offset < src_offset + size) {
    return refuse(s, Error::Kind::Invalid, name + ": the ranges overlap");
  }
  if (size > 0) {
    VkBufferCopy copy{src_offset, dst_offset, size};
    vkCmdCopyBuffer(s.commands, a.buffer, b.buffer, 1, &copy);
    global_barrier(s.commands);
  }
  s.keep.push_back(src.state_);
  s.keep.push_back(dst.state_);
  s.buffers.push_back(src.state_);
  s.buffers.push_back(dst.state_);
  return {};
}

std::expected<void, Error> CommandEncoder::fill_buffer(const Buffer& dst, std::uint64_t offset, std::uint64_t size,
                                                       std::uint32_t value) {
  if (auto bad = unusable(state_)) return *bad;
  EncoderState& s = *state_;
  const BufferState& b = *dst.state_;
  std::string name = "fill of " + quoted(b.label);
  if (!same_device(s, b.device)) return refuse(s, Error::Kind::Invalid, name + ": buffer of another device");
  if (!has(b.usage, BufferUsage::CopyDst)) return refuse(s, Error::Kind::Invalid, name + ": lacks CopyDst usage");
  // vkCmdFillBuffer writes whole 32-bit words, so offset and size must be multiples of 4; value is
  // repeated in each word.
  if (offset % 4 != 0 || size % 4 != 0 || !in_range(offset, size, b.size)) {
    return refuse(s, Error::Kind::Invalid,
                  name + ": " + std::to_string(size) + " bytes at " + std::to_string(offset) +
                      " (whole words inside the buffer are needed)");
  }
  if (size > 0) {
    vkCmdFillBuffer(s.commands, b.buffer, offset, size, value);
    global_barrier(s.commands);
  }
  s.keep.push_back(dst.state_);
  s.buffers.push_back(dst.state_);
  return {};
}

std::expected<void, Error> CommandEncoder::copy_buffer_to_texture(const Buffer& src, std::uint64_t offset,
                                                                  std::uint32_t bytes_per_row, const Texture& dst,
                                                                  Region region) {
  if (auto bad = unusable(state_)) return *bad;
  EncoderState& s = *state_;
  const BufferState& a = *src.state_;
  TextureState& t = *dst.state_;
  std::string name = "copy from " + quoted(a.label) + " to " + quoted(t.label);
  if (!same_device(s, a.device) || !same_device(s, t.device)) return refuse(s, Error::Kind::Invalid, name + ": another device");
  if (!has(a.usage, BufferUsage::CopySrc)) return refuse(s, Error::Kind::Invalid, name + ": source lacks CopySrc usage");
  // Swapchain images are refused as copy destinations; only blit and clear reach them.
  if (t.swapchain || !has(t.usage, TextureUsage::CopyDst)) {
    return refuse(s, Error::Kind::Invalid, name + ": destination lacks CopyDst usage");
  }
  // The data range is checked against the source buffer's full size.
  if (auto wrong = check_layout(t, region, offset, bytes_per_row, a.size)) {
    return refuse(s, Error::Kind::Invalid, name + ": " + *wrong);
  }
  VkBufferImageCopy copy = image_copy(offset, bytes_per_row, t.format, region);
  vkCmdCopyBufferToImage(s.commands, a.buffer, t.image, VK_IMAGE_LAYOUT_GENERAL, 1, &copy);
  global_barrier(s.commands);
  s.keep.push_back(src.state_);
  s.keep.push_back(dst.state_);
  // Only the buffer goes to s.buffers: last_use is tracked for buffers, while the texture only has
  // to stay alive.
  s.buffers.push_back(src.state_);
  return {};
}

std::expected<void, Error> CommandEncoder::copy_texture_to_buffer(const Texture& src, Region region,
                                                                  const Buffer& dst, std::uint64_t offset,
                                                                  std::uint32_t bytes_per_row) {
  if (auto bad = unusable(state_)) return *bad;
  EncoderState& s = *state_;
  TextureState& t = *src.state_;
  const BufferState& b = *dst.state_;
  std::string name = "copy from " + quoted(t.label) + " to " + quoted(b.label);
  if (!same_device(s, b.device) || !same_device(s, t.device)) return refuse(s, Error::Kind::Invalid, name + ": another device");
  if (t.swapchain || !has(t.usage, TextureUsage::CopySrc)) {
    return refuse(s, Error::Kind::Invalid, name + ": source lacks CopySrc usage");
  }
  if (!has(b.usage, BufferUsage::CopyDst)) return refuse(s, Error::Kind::Invalid, name + ": destination lacks CopyDst usage");
  // The destination buffer's size bounds the bytes written.
  if (auto wrong = check_layout(t, region, offset, bytes_per_row, b.size)) {
    return refuse(s, Error::Kind::Invalid, name + ": " + *wrong);
  }
  VkBufferImageCopy copy = image_copy(offset, bytes_per_row, t.format, region);
  vkCmdCopyImageToBuffer(s.commands, t.image, VK_IMAGE_LAYOUT_GENERAL, b.buffer, 1, &copy);
  global_barrier(s.commands);
  s.keep.push_back(src.state_);
  s.keep.push_back(dst.state_);
  s.buffers.push_back(dst.state_);
  return {};
}

std::expected<void, Error> CommandEncoder::blit(const Texture& src, Region src_region, const Texture& dst,
                                                Region dst_region, Filter filter) {
  if (auto bad = unusable(state_)) return *bad;
  EncoderState& s = *state_;
  TextureState& a = *src.state_;
  TextureState& b = *dst.state_;
  std::string name = "blit from " + quoted(a.label) + " to " + quoted(b.label);
  if (!same_device(s, a.device) || !same_device(s, b.device)) return refuse(s, Error::Kind::Invalid, name + ": another device");
  if (a.swapchain || !has(a.usage, TextureUsage::CopySrc)) {
    return refuse(s, Error::Kind::Invalid, name + ": source lacks CopySrc usage");
  }
  // Unlike the source, the destination may be a swapchain image, whose usage flags are not
  // checked.
  if (!b.swapchain && !has(b.usage, TextureUsage::CopyDst)) {
    return refuse(s, Error::Kind::Invalid, name + ": destination lacks CopyDst usage");
  }
  // The two regions may differ in size; vkCmdBlitImage scales between them.
  if (!inside(src_region, a)) return refuse(s, Error::Kind::Invalid, name + ": source region " + region_text(src_region) + " outside");
  if (!inside(dst_region, b)) return refuse(s, Error::Kind::Invalid, name + ": destination region " + region_text(dst_region) + " outside");
  // Format support is queried for optimal tiling on each blit; a missing feature is Unsupported
  // rather than Invalid, since the request broke no rule.
  VkPhysicalDevice physical = s.device->adapter->physical;
  VkFormatProperties fa, fb;
  vkGetPhysicalDeviceFormatProperties(physical, vk_format(a.format), &fa);
  vkGetPhysicalDeviceFormatProperties(physical, vk_format(b.format), &fb);
  if (!(fa.optimalTilingFeatures & VK_FORMAT_FEATURE_BLIT_SRC_BIT) ||
      !(fb.optimalTilingFeatures & VK_FORMAT_FEATURE_BLIT_DST_BIT)) {
    return refuse(s, Error::Kind::Unsupported,
                  name + ": the device cannot blit " + std::string(format_name(a.format)) + " to " +
                      std::string(format_name(b.format)));
  }
  // Linear filtering also needs the source format to support linear sampling.
  if (filter == Filter::Linear && !(fa.optimalTilingFeatures & VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT)) {
    return refuse(s, Error::Kind::Unsupported, name + ": no linear filtering for " + std::string(format_name(a.format)));
  }
  // A swapchain destination is moved into the general layout before the blit uses it.
  touch(s.commands, b);
  VkImageBlit region{};
  region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  region.srcOffsets[0] = {static_cast<std::int32_t>(src_region.x), static_cast<std::int32_t>(src_region.y), 0};
  // Offsets[1] is the exclusive far corner: a 10x4 region at (2, 3) spans (2, 3, 0) to (12, 7, 1).
  region.srcOffsets[1] = {static_cast<std::int32_t>(src_region.x + src_region.width),
                          static_cast<std::int32_t>(src_region.y + src_region.height), 1};
  region.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  region.dstOffsets[0] = {static_cast<std::int32_t>(dst_region.x), static_cast<std::int32_t>(dst_region.y), 0};
  region.dstOffsets[1] = {static_cast<std::int32_t>(dst_region.x + dst_region.width),
                          static_cast<std::int32_t>(dst_region.y + dst_region.height), 1};
  vkCmdBlitImage(s.commands, a.image, VK_IMAGE_LAYOUT_GENERAL, b.image, VK_IMAGE_LAYOUT_GENERAL, 1, &region,
                 filter == Filter::Linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST);
  global_barrier(s.commands);
  s.keep.push_back(src.state_);
  s.keep.push_back(dst.state_);
  return {};
}

std::expected<void, Error> CommandEncoder::clear_texture(const Texture& texture, std::array<float, 4> color) {
  if (auto bad = unusable(state_)) return *bad;
  EncoderState& s = *state_;
  TextureState& t = *texture.state_;
  if (!same_device(s, t.device)) return refuse(s, Error::Kind::Invalid, "clear of " + quoted(t.label) + ": another device");
  // Clears mip 0, layer 0 of the whole texture; a swapchain image is first moved to the general
  // layout.
  touch(s.commands, t);
  VkClearColorValue value;
  std::copy(color.begin(), color.end(), value.float32);
  VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  vkCmdClearColorImage(s.commands, t.image, VK_IMAGE_LAYOUT_GENERAL, &value, 1, &range);
  global_barrier(s.commands);
  s.keep.push_back(texture.state_);
  return {};
}

// ---- queue ----

namespace detail {

std::expected<void, Error> stage_buffer_write(const std::shared_ptr<DeviceState>& device,
                                              const std::shared_ptr<BufferState>& buffer, std::uint64_t offset,
                                              std::span<const std::byte> bytes) {
  // An empty write stages nothing and leaves last_use as it was.
  if (bytes.empty()) return {};
  // The caller holds device->mutex; the bytes go into a staging buffer that the copy reads from
  // offset 0.
  auto staging = stage(device, bytes);
  if (!staging) return std::unexpected(staging.error());
  // The copy goes into the device's pending commands rather than an encoder, so the data lands
  // before the next submission's commands.
  auto commands = device->pending_commands();
  if (!commands) return std::unexpected(commands.error());
  VkBufferCopy copy{0, offset, bytes.size()};
  vkCmdCopyBuffer(*commands, (*staging)->buffer, buffer->buffer, 1, &copy);
  global_barrier(*commands);
  device->pending_keep.push_back(buffer);
  // last_use only ever rises, here to the pending serial.
  buffer->last_use = std::max<std::uint64_t>(buffer->last_use, device->pending_serial);
  return {};
}

}  // namespace detail

std::expected<void, Error> Queue::write_buffer(const Buffer& buffer, std::uint64_t offset,
                                               std::span<const std::byte> bytes) const {
  const auto& device = owner_->state;
  const BufferState& b = *buffer.state_;
  std::string name = "write to buffer " + quoted(b.label);
  // Validation runs before the lock; only staging and recording take the device mutex.
  if (b.device != device) return std::unexpected(make_error(Error::Kind::Invalid, name + ": another device"));
  if (!has(b.usage, BufferUsage::CopyDst)) {
    return std::unexpected(make_error(Error::Kind::Invalid, name + ": lacks CopyDst usage"));
  }
  if (!in_range(offset, bytes.size(), b.size)) {
    return std::unexpected(make_error(Error::Kind::Invalid, name + ": " + std::to_string(bytes.size()) +
                                                                " bytes at " + std::to_string(offset) +
                                                                " past its end (" + std::to_string(b.size) + ")"));
  }
  std::lock_guard lock(device->mutex);
  return stage_buffer_write(device, buffer.state_, offset, bytes);
}

std::expected<void, Error> Queue::write_texture(const Texture& texture, Region region,
                                                std::span<const std::byte> bytes,
                                                std::uint32_t bytes_per_row) const {
  const auto& device = owner_->state;
  TextureState& t = *texture.state_;
  std::string name = "write to texture " + quoted(t.label);
  if (t.device != device) return std::unexpected(make_error(Error::Kind::Invalid, name + ": another device"));
  if (t.swapchain || !has(t.usage, TextureUsage::CopyDst)) {
    return std::unexpected(make_error(Error::Kind::Invalid, name + ": lacks CopyDst usage"));
  }
  // Offset 0 because the bytes are staged on their own; the span's size bounds the data.
  if (auto wrong = check_layout(t, region, 0, bytes_per_row, bytes.size())) {
    return std::unexpected(make_error(Error::Kind::Invalid, name + ": " + *wrong));
  }
  // Only the bytes the copy reads are staged: for a 10x4 Rgba8 region with 64 bytes per row that
  // is 232, however long the span is. check_layout has already shown that this fits in bytes.
  std::uint64_t used = std::uint64_t{bytes_per_row} * (region.height - 1) +
                       std::uint64_t{region.width} * bytes_per_pixel(t.format);
  std::lock_guard lock(device->mutex);
  auto staging = stage(device, bytes.first(used));
  if (!staging) return std::unexpected(staging.error());
  auto commands = device->pending_commands();
  if (!commands) return std::unexpected(commands.error());
  VkBufferImageCopy copy = image_copy(0, bytes_per_row, t.format, region);
  vkCmdCopyBufferToImage(*commands, (*staging)->buffer, t.image, VK_IMAGE_LAYOUT_GENERAL, 1, &copy);
  global_barrier(*commands);
  // The texture is kept alive by the pending work but gets no last_use stamp.
  device->pending_keep.push_back(texture.state_);
  return {};
}

namespace {

std::expected<Submission, Error> submit_encoder(const std::shared_ptr<DeviceState>& device,
                                                std::unique_ptr<EncoderState>& state, FrameState* frame) {
  if (!state) return std::unexpected(make_error(Error::Kind::Invalid, "the encoder was already submitted"));
  // The state leaves the encoder before any check, so even a refused submit consumes the encoder
  // and a retry is reported as already submitted; on an early return the state's destructor frees
  // its command buffer and pools.
  std::unique_ptr<EncoderState> s = std::move(state);
  if (s->error) return std::unexpected(*s->error);
  if (s->device != device) return std::unexpected(make_error(Error::Kind::Invalid, "encoder of another device"));
  VkSemaphore wait_on = VK_NULL_HANDLE, signal = VK_NULL_HANDLE;
  std::vector<VkSemaphore> recycle;
  if (frame) {
    SurfaceState& surface = *frame->surface;
    if (surface.device != device) return std::unexpected(make_error(Error::Kind::Invalid, "frame of another device"));
    // A frame takes at most one submission and none after it has been presented.
    if (frame->submitted || frame->presented) {
      return std::unexpected(make_error(Error::Kind::Invalid, "the frame was already submitted"));
    }
    // Appends a move of the acquired image from its recorded layout (general if anything drew into
    // it) to present layout, after all other commands.
    TextureState& image = *surface.images[frame->index];
    auto barrier = vk_struct<VkImageMemoryBarrier>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER);
    barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    barrier.dstAccessMask = 0;
    barrier.oldLayout = image.layout;
    barrier.newLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image.image;
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdPipelineBarrier(s->commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0,
                         0, nullptr, 0, nullptr, 1, &barrier);
    image.layout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    // The submission waits on the frame's acquire semaphore and signals the present semaphore of
    // that image index; the acquire semaphore is handed over for recycling.
    wait_on = frame->acquired;
    signal = surface.present_semaphores[frame->index];
    recycle.push_back(frame->acquired);
  }
  std::lock_guard lock(device->mutex);
  // The command buffer and pools are taken from the state before submit, so the state's destructor
  // at return neither frees the submitted buffer nor destroys pools the device now holds, whether
  // or not submit succeeds.
  VkCommandBuffer commands = s->commands;
  s->commands = VK_NULL_HANDLE;
  auto serial = device->submit({commands}, std::move(s->pools), std::move(s->keep), wait_on, signal,
                               std::move(recycle));
  // Leaves the moved-from vector empty, so the destructor has no pools to destroy.
  s->pools.clear();
  if (!serial) return std::unexpected(serial.error());
  if (frame) {
    frame->submitted = true;
    // The acquire semaphore now belongs to the submission, so the frame drops it.
    frame->acquired = VK_NULL_HANDLE;
  }
  // Buffers are stamped only after a successful submit.
  for (const auto& buffer : s->buffers) {
    buffer->last_use = std::max<std::uint64_t>(buffer->last_use, *serial);
  }
  return Submission{*serial};
}

}  // namespace

std::expected<Submission, Error> Queue::submit(CommandEncoder&& encoder) const {
  return submit_encoder(owner_->state, encoder.state_, nullptr);
}

std::expected<Submission, Error> Queue::submit(CommandEncoder&& encoder, SurfaceTexture& frame) const {
  // An empty frame state is reported as already presented.
  if (!frame.state_) return std::unexpected(make_error(Error::Kind::Invalid, "the frame was already presented"));
  return submit_encoder(owner_->state, encoder.state_, frame.state_.get());
}

std::expected<void, Error> Queue::wait(Submission submission, std::chrono::nanoseconds timeout) const {
  // The device mutex is held for the whole wait, up to the timeout.
  std::lock_guard lock(owner_->state->mutex);
  return owner_->state->wait(submission.serial, timeout);
}

std::expected<void, Error> Queue::wait_idle() const {
  DeviceState& device = *owner_->state;
  std::lock_guard lock(device.mutex);
  // Pending staged writes are submitted first, so the idle wait covers them too.
  auto flushed = device.flush_pending();
  if (!flushed) return flushed;
  // A lost device is reported without calling Vulkan.
  if (device.lost) return std::unexpected(make_error(Error::Kind::DeviceLost, "wait: device lost"));
  VkResult result = vkQueueWaitIdle(device.queue);
  // device.fail builds the returned error from the Vulkan result; retire runs only after the queue
  // is idle.
  if (result != VK_SUCCESS) return std::unexpected(device.fail(result, "wait"));
  device.retire();
  return {};
}

}  // namespace gpu
