/*
 * Tests the gpu library against whatever Vulkan implementation the machine has. Most tests build a
 * `Vulkan` fixture that creates an instance with validation on and picks an adapter, skipping the
 * test when none exists. The test then opens a device and drives buffers, textures, compute
 * dispatches, queue writes or a window surface through it. It checks read-back bytes and exact
 * error texts. Validation messages are collected under a mutex and reported as failures when the
 * fixture is destroyed, and one test instead watches how destroying an instance changes the
 * scheduling of helper threads.
 */
#include <dlfcn.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/embed.h"
#include "gpu/gpu.h"
#include "window/sdl.h"
#include "window/window.h"
#include "window_testing/screen.h"

// Provides the compiled fill shader's bytes through fill_pattern_spirv(), which both
// compute-pipeline tests pass as the module.
BASE_EMBEDDED(shader_fill_pattern, fill_pattern_spirv)

// Mesa's software driver, LLVM and the X libraries keep allocations for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer reads this string at startup. Each newline-separated leak: entry drops reports
  // whose stack passes through a module with a matching name.
  return "leak:libvulkan_lvp\nleak:libLLVM\nleak:libX11\nleak:libSDL2\nleak:libdbus\nleak:libVkLayer\n"
         "leak:libvulkan.so\nleak:libxcb\n";
}

namespace {

// The loader unloads drivers and layers with the instance, after which leak
// reports can no longer name them; keeping them loaded lets the suppressions match.
const bool kept_loaded = [] {
  // RTLD_NODELETE keeps each library mapped even after the loader's own dlclose. A library that is
  // not installed makes dlopen return null, which is ignored, so optional layers can be listed.
  for (const char* library : {"libvulkan_lvp.so", "libVkLayer_khronos_validation.so"}) {
    dlopen(library, RTLD_NOW | RTLD_NODELETE);
  }
  // The value is never read; it exists so the lambda runs during static initialization, before any
  // test creates an instance.
  return true;
}();

using gpu::BufferUsage;
using gpu::TextureUsage;

TEST(ResultText, NamesTheCommonResults) {
  struct Case {
    std::int32_t code;
    const char* text;
  };
  // Each case pairs a raw Vulkan result code with its expected text. The last, -123456, is not a
  // known result and shows the fallback form that embeds the number.
  for (const Case& c : std::vector<Case>{{0, "success"},
                                          {2, "timeout"},
                                          {-2, "out of device memory"},
                                          {-4, "device lost"},
                                          {-1000000000, "surface lost"},
                                          {-1000001004, "surface out of date"},
                                          {1000001003, "suboptimal"},
                                          {-123456, "Vulkan result -123456"}}) {
    // Tags any failure inside the loop with the code being checked, so one failing case can be
    // told from the others.
    SCOPED_TRACE(c.code);
    EXPECT_EQ(gpu::result_text(c.code), c.text);
  }
  EXPECT_EQ(gpu::format_name(gpu::Format::Rgb10a2Unorm), "Rgb10a2Unorm");
  EXPECT_EQ(gpu::bytes_per_pixel(gpu::Format::Rgba16Float), 8u);
  EXPECT_EQ(gpu::device_type_name(gpu::DeviceType::Cpu), "Cpu");
}

// Every test runs under the validation layer when it is installed; any error it reports fails the test.
struct Vulkan {
  // Taken by both the validation callback and the destructor, so a message recorded from another
  // thread is not lost or torn while the list is read.
  std::mutex mutex;
  std::vector<std::string> validation_errors;
  // Each stage is optional because each can fail on its own. With no instance there is no Vulkan
  // at all, with no adapter the tests skip, and the device is only set by open().
  std::optional<gpu::Instance> instance;
  std::optional<gpu::Adapter> adapter;
  std::optional<gpu::Device> device;

  // The constructor never fails: it stops early and leaves instance or adapter empty, which
  // NEED_DEVICE and the tests read as a reason to skip. XDG_RUNTIME_DIR is only filled in when
  // unset (setenv's last argument 0 also refuses to overwrite).
  explicit Vulkan(bool surfaces = false) {
    if (!std::getenv("XDG_RUNTIME_DIR")) setenv("XDG_RUNTIME_DIR", "/tmp", 0);
    gpu::InstanceOptions options;
    options.surfaces = surfaces;
    options.validation = true;
    // The callback captures `this`. Because the struct holds a std::mutex it can be neither copied
    // nor moved, so the captured pointer stays valid for the fixture's life.
    options.on_validation_error = [this](std::string_view message) {
      std::lock_guard lock(mutex);
      validation_errors.emplace_back(message);
    };
    auto created = gpu::Instance::create(options);
    if (!created) return;
    instance = std::move(*created);
    // Software adapters are allowed, so a machine with only a CPU implementation still runs the
    // tests.
    auto chosen = instance->request_adapter({gpu::PowerPreference::HighPerformance, gpu::SoftwareAdapters::Allow});
    if (!chosen) return;
    adapter = *chosen;
  }
  // Returns false quietly when there is no adapter, but a failed device creation is a test
  // failure. gtest builds the streamed message only when the expectation fails, so made.error() is
  // touched only when there is no value.
  bool open(const gpu::DeviceOptions& options = {}) {
    if (!adapter) return false;
    auto made = gpu::Device::create(*adapter, options);
    EXPECT_TRUE(made.has_value()) << made.error().text;
    if (!made) return false;
    device = std::move(*made);
    return true;
  }
  // Turns each recorded message into a non-fatal failure of the test that owned this fixture.
  ~Vulkan() {
    std::lock_guard lock(mutex);
    for (const auto& e : validation_errors) ADD_FAILURE() << "validation: " << e;
  }
};

// GTEST_SKIP and ASSERT_TRUE both return from the enclosing function, so this macro only works
// directly in a test body. Extra arguments become the DeviceOptions passed to open().
#define NEED_DEVICE(vk, ...)                                                  \
  if (!(vk).adapter) {                                                        \
    GTEST_SKIP() << "no Vulkan device on this machine";                       \
  }                                                                           \
  ASSERT_TRUE((vk).open(__VA_ARGS__))

TEST(Vulkan, SoftwareAdaptersAreChosenOnlyWhenAllowed) {
  Vulkan vk;
  if (!vk.adapter) GTEST_SKIP() << "no Vulkan device on this machine";
  bool only_software = true;
  // True exactly when every listed adapter is software; the constructor already found at least one
  // adapter.
  for (const auto& a : vk.instance->adapters()) only_software &= a.is_software();
  auto refused = vk.instance->request_adapter({gpu::PowerPreference::HighPerformance, gpu::SoftwareAdapters::Refuse});
  // Refuse must fail exactly when nothing but software adapters exist, and its error lists the
  // adapters it passed over with a "(software)" mark.
  if (only_software) {
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, gpu::Error::Kind::Unsupported);
    EXPECT_NE(refused.error().text.find("no GPU adapter available; passed over: "), std::string::npos)
        << refused.error().text;
    EXPECT_NE(refused.error().text.find("(software)"), std::string::npos);
  } else {
    ASSERT_TRUE(refused.has_value());
    EXPECT_FALSE(refused->is_software());
  }
  // A machine with no software adapter may fail this request, so the result is only checked when
  // one is returned.
  auto only = vk.instance->request_adapter({gpu::PowerPreference::LowPower, gpu::SoftwareAdapters::Only});
  if (only) {
    EXPECT_TRUE(only->is_software());
  }
  // The options are a label and no requested limits; the label is read back unchanged.
  ASSERT_TRUE(vk.open({"brisole-hal-device", std::nullopt}));
  EXPECT_EQ(vk.device->label(), "brisole-hal-device");
  EXPECT_GT(vk.device->limits().max_texture_dimension_2d, 0u);
  EXPECT_FALSE(vk.device->is_lost());
}

// A thread that sets its own policy and nice value, then waits to be released, as a driver's
// background thread waits for work.
class Lowered {
 public:
  // Blocks until the new thread has applied its policy and nice value and reported its id. When
  // the constructor returns, tid() is valid and the settings are in place.
  Lowered(int policy, int nice) {
    std::promise<pid_t> started;
    std::future<pid_t> tid = started.get_future();
    // `mutable` is needed because set_value is a non-const call on the promise moved into the
    // lambda.
    thread_ = std::thread([this, policy, nice, started = std::move(started)]() mutable {
      // Non-real-time policies require a static priority of 0, which the zero-initialised param
      // supplies.
      const sched_param param{};
      sched_setscheduler(0, policy, &param);
      // On Linux, a `who` of 0 with PRIO_PROCESS here, like pid 0 for sched_setscheduler, acts on
      // the calling thread only, not the whole process.
      setpriority(PRIO_PROCESS, 0, nice);
      // The kernel thread id, which sched_getscheduler and getpriority accept in place of a pid.
      started.set_value(gettid());
      std::unique_lock lock(mutex_);
      // The predicate covers both spurious wakeups and a release that happens before the thread
      // starts waiting.
      wake_.wait(lock, [this] { return released_; });
    });
    tid_ = tid.get();
  }
  ~Lowered() {
    {
      // Setting the flag under the lock means the thread either sees true in its predicate or is
      // already waiting and receives the notify; only then is join safe.
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  pid_t tid() const { return tid_; }
  // Strips SCHED_RESET_ON_FORK so a policy reported with that flag still equals the plain policy
  // constant in the cases.
  int policy() const { return sched_getscheduler(tid_) & ~SCHED_RESET_ON_FORK; }
  int nice() const { return getpriority(PRIO_PROCESS, static_cast<id_t>(tid_)); }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool released_ = false;
  std::thread thread_;
  pid_t tid_ = 0;
};

// Destroying an instance joins the driver's lowest-priority threads; before that wait, every thread
// of the process below the destroying thread's level is raised to that level, and none is lowered.
TEST(Vulkan, DestroyingAnInstanceRaisesThreadsBelowTheCallersPriority) {
  // getpriority can legitimately return -1, so errno is cleared first and checked to tell a
  // failure from a real value.
  errno = 0;
  if (getpriority(PRIO_PROCESS, 0) != 0 || errno != 0) GTEST_SKIP() << "the test runs at a nice value other than 0";
  // Uses a bare instance rather than the fixture, with the library's default options.
  auto created = gpu::Instance::create();
  if (!created) GTEST_SKIP() << "no Vulkan instance: " << created.error().text;
  std::optional<gpu::Instance> instance = std::move(*created);
  (void)instance->adapters();  // the driver starts its threads for its devices
  // Lowering a nice value needs CAP_SYS_NICE or RLIMIT_NICE; without them only SCHED_BATCH can
  // change (to SCHED_OTHER), and every nice value stays.
  const bool may_raise = [] {
    // Tries to bring a nice-1 thread back to 0. Success means this process may lower nice values,
    // which decides which outcomes the cases can expect.
    const Lowered probe(SCHED_OTHER, 1);
    return setpriority(PRIO_PROCESS, static_cast<id_t>(probe.tid()), 0) == 0;
  }();
  // The nice value of the destroying thread; a larger nice means lower priority. For example, the
  // batch thread at 19 should end as SCHED_OTHER at 3, and the thread at 0 should stay at 0.
  constexpr int kCaller = 3;
  struct Case {
    const char* name;
    int policy;
    int nice;
    int want_policy;
    int want_nice;
  };
  const std::vector<Case> cases{
      {"batch at nice 19, as the driver's cache writer", SCHED_BATCH, 19, SCHED_OTHER, kCaller},
      {"normal at a larger nice value", SCHED_OTHER, 10, SCHED_OTHER, kCaller},
      {"idle at the caller's nice value", SCHED_IDLE, kCaller, SCHED_OTHER, kCaller},
      {"above the caller: left alone", SCHED_OTHER, 0, SCHED_OTHER, 0},
      {"at the caller's level", SCHED_OTHER, kCaller, SCHED_OTHER, kCaller},
  };
  // The helper threads must exist before the instance is destroyed. unique_ptr is used because
  // Lowered owns a mutex and a thread and cannot be moved.
  std::vector<std::unique_ptr<Lowered>> threads;
  for (const Case& c : cases) threads.push_back(std::make_unique<Lowered>(c.policy, c.nice));
  // A separate thread takes nice 3, so only the destroying thread is at kCaller while the test
  // thread stays at 0. The join ensures destruction has finished before the checks.
  std::thread([&] {
    setpriority(PRIO_PROCESS, 0, kCaller);
    instance.reset();
  }).join();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // Without the privilege found by the probe, the batch case still becomes SCHED_OTHER but keeps
    // nice 19, and the idle case keeps SCHED_IDLE.
    EXPECT_EQ(threads[i]->policy(), may_raise || c.policy == SCHED_BATCH ? c.want_policy : c.policy);
    EXPECT_EQ(threads[i]->nice(), may_raise ? c.want_nice : c.nice);
  }
}

TEST(Vulkan, ComputeShaderWritesABufferThatReadsBack) {
  Vulkan vk;
  NEED_DEVICE(vk);
  gpu::Device& device = *vk.device;
  // With 64 invocations per group, 1000 rounds up to 16 groups, or 1024 invocations. The last 24
  // must leave their elements untouched, which the zero tail checks.
  constexpr std::uint32_t kCount = 1000;  // not a whole number of workgroups
  constexpr std::uint32_t kCapacity = 1024;
  auto pipeline = device.create_compute_pipeline(
      {"fill", fill_pattern_spirv(), {gpu::BindingKind::StorageBuffer, gpu::BindingKind::UniformBuffer}, 4});
  ASSERT_TRUE(pipeline.has_value()) << pipeline.error().text;
  auto out = device.create_buffer({"out", kCapacity * 4, BufferUsage::Storage | BufferUsage::CopySrc});
  // Count and multiplier, padded to 16 bytes. Element i should become i * 3 + offset, so element
  // 999 is 3004.
  std::uint32_t params[4] = {kCount, 3, 0, 0};
  auto uniform = device.create_buffer_init({"params", sizeof params, BufferUsage::Uniform},
                                           std::as_bytes(std::span(params)));
  auto readback = device.create_buffer({"readback", kCapacity * 4, BufferUsage::MapRead | BufferUsage::CopyDst});
  // All three are dereferenced below, so any creation failure stops the test here.
  ASSERT_TRUE(out && uniform && readback);

  auto encoder = device.create_encoder("fill");
  std::uint32_t offset = 7;
  gpu::Binding bindings[] = {gpu::Binding::buffer(*out), gpu::Binding::buffer(*uniform)};
  ASSERT_TRUE(encoder.dispatch(*pipeline, bindings, (kCount + 63) / 64, 1, 1, std::as_bytes(std::span(&offset, 1))));
  // Copies the full 4096 bytes, including the tail the shader never writes, so the zero check
  // below covers it.
  ASSERT_TRUE(encoder.copy_buffer(*out, 0, *readback, 0, kCapacity * 4));
  auto queue = device.queue();
  auto submitted = queue.submit(std::move(encoder));
  ASSERT_TRUE(submitted.has_value()) << submitted.error().text;
  // The readback buffer must not be read until this submission completes.
  ASSERT_TRUE(queue.wait(*submitted));
  auto bytes = readback->read_all();
  ASSERT_TRUE(bytes.has_value()) << bytes.error().text;
  std::vector<std::uint32_t> values(kCapacity);
  // bytes->size() is expected to be 4096, exactly the size of values.
  std::memcpy(values.data(), bytes->data(), bytes->size());
  for (std::uint32_t i = 0; i < kCapacity; ++i) {
    // Element 1000 is the first one past kCount and must still be 0.
    ASSERT_EQ(values[i], i < kCount ? i * 3 + 7 : 0u) << "element " << i;  // the tail stays zeroed
  }

  // A queue write lands before the next submission's commands: the copy sees it.
  std::uint32_t patch[2] = {0xDEADBEEF, 0x01020304};
  auto staged = device.create_buffer({"staged", 8, BufferUsage::CopySrc | BufferUsage::CopyDst});
  ASSERT_TRUE(queue.write_buffer(*staged, 0, std::as_bytes(std::span(patch))));
  auto second = device.create_encoder();
  // Lands at byte 8, in elements 2 and 3; elements 0 and 1 keep the compute results.
  ASSERT_TRUE(second.copy_buffer(*staged, 0, *readback, 8, 8));
  ASSERT_TRUE(queue.submit(std::move(second)));
  std::uint32_t got[4];
  ASSERT_TRUE(readback->read(0, std::as_writable_bytes(std::span(got))));  // waits for the copy
  // 7 is element 0's value, 0 * 3 + 7, showing the second copy left bytes outside its range alone.
  EXPECT_EQ(got[0], 7u);
  EXPECT_EQ(got[2], 0xDEADBEEFu);
  EXPECT_EQ(got[3], 0x01020304u);
}

TEST(Vulkan, BrokenRequestsReturnErrorTextsInsteadOfAborting) {
  Vulkan vk;
  if (!vk.adapter) GTEST_SKIP() << "no Vulkan device on this machine";
  gpu::Limits beyond;
  // One past the adapter's own maximum. The expected text quotes the adapter's value, which is the
  // request minus 1.
  beyond.max_texture_dimension_2d = vk.adapter->info().limits.max_texture_dimension_2d + 1;
  auto refused_device = gpu::Device::create(*vk.adapter, {"beyond", beyond});
  ASSERT_FALSE(refused_device.has_value());
  EXPECT_EQ(refused_device.error().text,
            "limit max_texture_dimension_2d of " + std::to_string(beyond.max_texture_dimension_2d) +
                " exceeds the adapter's " + std::to_string(beyond.max_texture_dimension_2d - 1));

  gpu::Limits limits;
  // Lower than the adapter allows, and the device reports the requested value rather than the
  // adapter's. The 1024-byte storage binding limit is used by the dispatch case below.
  limits.max_texture_dimension_2d = 8192;
  limits.max_storage_buffer_binding_size = 1024;
  ASSERT_TRUE(vk.open({"limited", limits}));
  gpu::Device& device = *vk.device;
  EXPECT_EQ(device.limits().max_texture_dimension_2d, 8192u);

  struct Case {
    const char* name;
    gpu::TextureDesc desc;
    gpu::Error::Kind kind;
    const char* text;
  };
  // 8193 is one over the limit. 2^30 squared is checked against the limit instead of being
  // allocated, and a zero width has its own message.
  std::vector<Case> cases = {
      {"wider than the device allows", {"brisole-intermediate", 8193, 16, gpu::Format::Rgba8Unorm, TextureUsage::Storage},
       gpu::Error::Kind::Invalid, "texture «brisole-intermediate» 8193x16 exceeds the device's maximum 2-D size of 8192"},
      {"far beyond any device", {"huge", 1u << 30, 1u << 30, gpu::Format::Rgba8Unorm, TextureUsage::Sampled},
       gpu::Error::Kind::Invalid, "texture «huge» 1073741824x1073741824 exceeds the device's maximum 2-D size of 8192"},
      {"empty", {"empty", 0, 16, gpu::Format::Rgba8Unorm, TextureUsage::Sampled},
       gpu::Error::Kind::Invalid, "texture «empty» 0x16: a texture needs at least one pixel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto texture = device.create_texture(c.desc);
    ASSERT_FALSE(texture.has_value());
    EXPECT_EQ(texture.error().kind, c.kind);
    EXPECT_EQ(texture.error().text, c.text);
  }
  // Exactly 8192 is accepted, so the limit is inclusive.
  EXPECT_TRUE(device.create_texture({"edge", 8192, 1, gpu::Format::Rgba8Unorm, TextureUsage::Sampled}).has_value());

  // 64 zero bytes do not start with the SPIR-V magic number, so the module is refused before
  // reaching the driver.
  auto bad_module = std::vector<std::uint8_t>(64, 0);
  auto pipeline = device.create_compute_pipeline({"garbage", bad_module, {}, 0});
  ASSERT_FALSE(pipeline.has_value());
  EXPECT_EQ(pipeline.error().text, "compute pipeline «garbage»: not a SPIR-V module (bad magic number)");

  // A storage binding over the device's limit is refused, and the encoder with it.
  auto fill = device.create_compute_pipeline(
      {"fill", fill_pattern_spirv(), {gpu::BindingKind::StorageBuffer, gpu::BindingKind::UniformBuffer}, 4});
  ASSERT_TRUE(fill.has_value());
  // 4096 bytes, four times the 1024-byte storage binding limit set above.
  auto big = device.create_buffer({"big", 4096, BufferUsage::Storage});
  auto uniform = device.create_buffer({"params", 16, BufferUsage::Uniform});
  auto encoder = device.create_encoder();
  gpu::Binding bindings[] = {gpu::Binding::buffer(*big), gpu::Binding::buffer(*uniform)};
  auto refused = encoder.dispatch(*fill, bindings, 1);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text,
            "dispatch of «fill», binding 0: a binding of 4096 bytes exceeds the device's limit of 1024");
  // Once an encoder has failed, every later call and the submit return the first error unchanged.
  auto later = encoder.fill_buffer(*big, 0, 4, 0);  // the first error sticks
  ASSERT_FALSE(later.has_value());
  EXPECT_EQ(later.error().text, refused.error().text);
  auto submitted = device.queue().submit(std::move(encoder));
  ASSERT_FALSE(submitted.has_value());
  EXPECT_EQ(submitted.error().text, refused.error().text);

  auto readonly = device.create_buffer({"readonly", 16, BufferUsage::Storage});
  auto read = readonly->read_all();
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().text, "buffer «readonly» cannot be read back (no MapRead usage)");
  // span over the literal takes 8 chars without the terminator. Offset 4 plus 8 bytes reaches 12,
  // past the 8-byte buffer.
  auto past = device.queue().write_buffer(*device.create_buffer({"small", 8, BufferUsage::CopyDst}), 4,
                                          std::as_bytes(std::span("12345678", 8)));
  ASSERT_FALSE(past.has_value());
  EXPECT_EQ(past.error().text, "write to buffer «small»: 8 bytes at 4 past its end (8)");
}

// Queue writes go through staging buffers that are kept and used again: never one whose copy is
// still waiting to run, and a smaller write into a kept larger one copies only its own bytes.
TEST(Vulkan, QueueWritesNeverShareAStagingBufferStillInUse) {
  Vulkan vk;
  NEED_DEVICE(vk);
  gpu::Device& device = *vk.device;
  auto queue = device.queue();
  // Each of the four readback slots holds one 64 KiB result, so a stale staging buffer shows up in
  // a specific slot.
  constexpr std::uint32_t kBytes = 64 * 1024;
  auto fill = [](std::uint8_t seed, std::size_t n) {
    std::vector<std::uint8_t> v(n);
    // Byte i is seed + 7i mod 256, so each seed gives different contents and every slot can be
    // told apart.
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(seed + i * 7);
    return v;
  };
  auto a = device.create_buffer({"a", kBytes, BufferUsage::CopySrc | BufferUsage::CopyDst});
  auto b = device.create_buffer({"b", kBytes, BufferUsage::CopySrc | BufferUsage::CopyDst});
  auto readback = device.create_buffer({"readback", kBytes * 4, BufferUsage::MapRead | BufferUsage::CopyDst});
  ASSERT_TRUE(a && b && readback);
  const auto first = fill(1, kBytes), second = fill(2, kBytes), third = fill(3, kBytes), small = fill(4, kBytes / 2);

  // Two writes staged for one submission, then a third while that submission may still run.
  ASSERT_TRUE(queue.write_buffer(*a, 0, std::as_bytes(std::span(first))));
  ASSERT_TRUE(queue.write_buffer(*b, 0, std::as_bytes(std::span(second))));
  auto copy = device.create_encoder();
  ASSERT_TRUE(copy.copy_buffer(*a, 0, *readback, 0, kBytes));
  ASSERT_TRUE(copy.copy_buffer(*b, 0, *readback, kBytes, kBytes));
  ASSERT_TRUE(queue.submit(std::move(copy)));
  // If this write reused the staging buffer of the write to `a` before the first submission ran,
  // slot 0 would show `third` instead of `first`.
  ASSERT_TRUE(queue.write_buffer(*a, 0, std::as_bytes(std::span(third))));
  auto again = device.create_encoder();
  ASSERT_TRUE(again.copy_buffer(*a, 0, *readback, 2 * kBytes, kBytes));
  auto done = queue.submit(std::move(again));
  ASSERT_TRUE(done && queue.wait(*done));
  // Every earlier staging buffer is free now: a half-size write reuses one.
  ASSERT_TRUE(queue.write_buffer(*b, 0, std::as_bytes(std::span(small))));
  auto last = device.create_encoder();
  ASSERT_TRUE(last.copy_buffer(*b, 0, *readback, 3 * kBytes, kBytes));
  // read_all below reads this result without an explicit wait.
  ASSERT_TRUE(queue.submit(std::move(last)));

  auto bytes = readback->read_all();
  ASSERT_TRUE(bytes.has_value()) << bytes.error().text;
  const auto* got = reinterpret_cast<const std::uint8_t*>(bytes->data());
  EXPECT_TRUE(std::equal(first.begin(), first.end(), got));
  EXPECT_TRUE(std::equal(second.begin(), second.end(), got + kBytes));
  EXPECT_TRUE(std::equal(third.begin(), third.end(), got + 2 * kBytes));
  EXPECT_TRUE(std::equal(small.begin(), small.end(), got + 3 * kBytes));
  // The half-size write copies only 32 KiB, so the upper half of slot 3 keeps b's earlier
  // contents. Copying the whole reused staging buffer would put stale bytes there.
  EXPECT_TRUE(std::equal(second.begin() + kBytes / 2, second.end(), got + 3 * kBytes + kBytes / 2));
}

TEST(Vulkan, TexturesUploadBlitAndReadBack) {
  Vulkan vk;
  NEED_DEVICE(vk);
  gpu::Device& device = *vk.device;
  auto queue = device.queue();
  constexpr std::uint32_t W = 5, H = 3;
  auto src = device.create_texture({"src", W, H, gpu::Format::Rgba8Unorm, TextureUsage::CopyDst | TextureUsage::CopySrc});
  auto dst = device.create_texture({"dst", W * 2, H, gpu::Format::Bgra8Unorm, TextureUsage::CopyDst | TextureUsage::CopySrc});
  ASSERT_TRUE(src && dst);
  // Rows padded to 32 bytes: the pitch is honoured.
  std::vector<std::uint8_t> pixels(32 * H, 0xEE);
  // Each row has 20 bytes of pixels followed by 12 bytes of 0xEE. If the pitch were ignored, the
  // padding would shift later rows.
  for (std::uint32_t y = 0; y < H; ++y) {
    for (std::uint32_t x = 0; x < W; ++x) {
      std::uint8_t* p = &pixels[y * 32 + x * 4];
      // For example, pixel (2,1) is R 80, G 80, B 7, A 255.
      p[0] = static_cast<std::uint8_t>(x * 40);
      p[1] = static_cast<std::uint8_t>(y * 80);
      p[2] = 7;
      p[3] = 255;
    }
  }
  ASSERT_TRUE(queue.write_texture(*src, {0, 0, W, H}, std::as_bytes(std::span(pixels)), 32));
  // Ten pixels by three rows at 4 bytes each is 120 bytes, with rows packed at 40 bytes.
  auto readback = device.create_buffer({"readback", W * 2 * H * 4, BufferUsage::MapRead | BufferUsage::CopyDst});
  auto encoder = device.create_encoder();
  // The four values are a colour (R, G, B, A), here opaque blue, not a region.
  ASSERT_TRUE(encoder.clear_texture(*dst, {0, 0, 1, 1}));
  ASSERT_TRUE(encoder.blit(*src, {0, 0, W, H}, *dst, {W, 0, W, H}));  // right half only
  // The last argument is the 40-byte row pitch that at() below assumes.
  ASSERT_TRUE(encoder.copy_texture_to_buffer(*dst, {0, 0, W * 2, H}, *readback, 0, W * 2 * 4));
  ASSERT_TRUE(queue.submit(std::move(encoder)));
  auto bytes = readback->read_all();
  ASSERT_TRUE(bytes.has_value()) << bytes.error().text;
  auto at = [&](std::uint32_t x, std::uint32_t y) {
    // Pixel (x,y) starts at byte (y * 10 + x) * 4 of the packed rows.
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes->data()) + (y * W * 2 + x) * 4;
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(at(0, 0), (std::vector<int>{255, 0, 0, 255}));  // cleared blue, stored B,G,R,A
  for (std::uint32_t y = 0; y < H; ++y) {
    for (std::uint32_t x = 0; x < W; ++x) {
      // The trace value is x*10+y, so 21 names pixel (2,1).
      SCOPED_TRACE(x * 10 + y);
      // The blit converted RGBA to BGRA: same colour, swapped storage.
      EXPECT_EQ(at(W + x, y), (std::vector<int>{7, static_cast<int>(y * 80), static_cast<int>(x * 40), 255}));
    }
  }
}

using window_testing::have_display;
using window_testing::run;

// A window gets a swapchain, a frame is cleared and blitted into it and presented,
// and the X server shows it.
TEST(VulkanSurface, PresentsIntoAnSdlWindow) {
  if (!have_display()) GTEST_SKIP() << "DISPLAY is not set: needs an X server (xvfb-run)";
  Vulkan vk(true);
  if (!vk.instance) GTEST_SKIP() << "no Vulkan instance with surface support";
  auto backend = window::sdl::create_backend();
  ASSERT_TRUE(backend.has_value()) << backend.error().text;
  auto loop = window::EventLoop<int>::create(std::move(*backend));
  ASSERT_TRUE(loop.has_value());
  struct Handler : window::ApplicationHandler<int> {
    Vulkan* vk;
    std::shared_ptr<window::Window> win;
    std::optional<gpu::Surface> surface;
    std::string pixel;
    bool presented = false;
    int frames = 0;
    // A 64x48 window; the first redraw request starts the work in window_event.
    void resumed(window::ActiveEventLoop& loop) override {
      window::WindowAttributes attributes;
      attributes.title = "superficie · prueba";
      attributes.inner_size = window::LogicalSize{64, 48};
      win = *loop.create_window(attributes);
      win->request_redraw();
    }
    void window_event(window::ActiveEventLoop& loop, window::WindowId, const window::WindowEvent& event) override {
      if (!std::holds_alternative<window::RedrawRequested>(event)) return;
      // A failed acquire requests another redraw, so this cap ends the loop when no frame can ever
      // be acquired.
      if (++frames > 50) {
        ADD_FAILURE() << "no frame presented";
        loop.exit();
        return;
      }
      // The surface is made on the first redraw because it needs the created window's native
      // handles.
      if (!surface) {
        auto handles = win->native_handles();
        auto made = vk->instance->create_x11_surface(handles.display, handles.window);
        ASSERT_TRUE(made.has_value()) << made.error().text;
        surface = std::move(*made);
        // Passing the surface restricts the choice to adapters that can present to it. Without
        // one, the loop exits, presented stays false and the test skips.
        auto adapter = vk->instance->request_adapter(
            {gpu::PowerPreference::HighPerformance, gpu::SoftwareAdapters::Allow, &*surface});
        if (!adapter) {
          loop.exit();
          return;
        }
        // Replaces the fixture's adapter so open() builds the device on the one that can present.
        vk->adapter = *adapter;
        ASSERT_TRUE(vk->open());
        auto caps = surface->capabilities(*vk->adapter);
        ASSERT_TRUE(caps.has_value()) << caps.error().text;
        ASSERT_FALSE(caps->formats.empty());
        auto size = win->inner_size();
        // A format without sRGB encoding stores the intermediate's values unchanged.
        auto unorm = std::find(caps->formats.begin(), caps->formats.end(), gpu::Format::Bgra8Unorm);
        ASSERT_NE(unorm, caps->formats.end());
        gpu::SurfaceConfig config{*unorm, size.width, size.height, gpu::PresentMode::Fifo,
                                  caps->alpha_modes.front(), 2};
        auto configured = surface->configure(*vk->device, config);
        ASSERT_TRUE(configured.has_value()) << configured.error().text;
        // A frame dropped unpresented costs a swapchain rebuild, not the surface.
        auto dropped = surface->acquire();
        ASSERT_TRUE(dropped.has_value()) << dropped.error().text;
      }
      gpu::Device& device = *vk->device;
      auto frame = surface->acquire();
      // No frame this time: try again on the next redraw.
      if (!frame) {
        win->request_redraw();
        return;
      }
      auto source = device.create_texture({"intermediate", 8, 8, gpu::Format::Rgba8Unorm,
                                           TextureUsage::CopySrc | TextureUsage::CopyDst});
      ASSERT_TRUE(source.has_value());
      auto encoder = device.create_encoder("present");
      // Orange. The 8x8 intermediate is then scaled over the whole frame.
      ASSERT_TRUE(encoder.clear_texture(*source, {1, 0.5f, 0, 1}));
      const gpu::Texture& target = frame->texture();
      ASSERT_TRUE(encoder.blit(*source, {0, 0, 8, 8}, target, {0, 0, target.width(), target.height()}));
      ASSERT_TRUE(device.queue().submit(std::move(encoder), *frame).has_value());
      ASSERT_TRUE(surface->present(std::move(*frame)).has_value());
      // The GPU work must be finished before the window is captured below.
      ASSERT_TRUE(device.queue().wait_idle());
      presented = true;
      // Reads one pixel at (10,10) of the window through the import command, printed in its own
      // colour syntax.
      pixel = run("import -window " + std::to_string(win->native_handles().window) +
                  " -format '%[pixel:p{10,10}]' info: 2>/dev/null");
      loop.exit();
    }
  } handler;
  handler.vk = &vk;
  ASSERT_TRUE(loop->run_app(handler).has_value());
  if (!handler.presented) GTEST_SKIP() << "no adapter can present to an X window here";
  // Green is 0.5 * 255 = 127.5, which may round either way, so both 127 and 128 are accepted.
  EXPECT_TRUE(handler.pixel == "srgb(255,128,0)" || handler.pixel == "srgb(255,127,0)") << handler.pixel;
  handler.surface.reset();
}

}  // namespace
