#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/trace.h"
#include "config_home.h"
#include "fesk_config/config.h"
#include "fesk_config/watcher.h"
#include "thread_start.h"

namespace {

using namespace fesk_config;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Collects the reloads. Shared with the reload thread, which may outlive a
// dropped watcher for a moment.
struct Reloads {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<Clock::time_point, FeskConfig>> seen;

  ReloadCallback callback(const std::shared_ptr<Reloads>& self) {
    return [self](FeskConfig config) {
      std::lock_guard lock(self->mutex);
      self->seen.emplace_back(Clock::now(), std::move(config));
      self->changed.notify_all();
    };
  }
  // Waits until `count` reloads arrived (or a time no working watcher comes near passed) and gives
  // how many did.
  std::size_t wait_for(std::size_t count, std::chrono::milliseconds limit = 60s) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, limit, [&] { return seen.size() >= count; });
    return seen.size();
  }
  std::size_t count() {
    std::lock_guard lock(mutex);
    return seen.size();
  }
  std::pair<Clock::time_point, FeskConfig> at(std::size_t i) {
    std::lock_guard lock(mutex);
    return seen.at(i);
  }
};

// Quiet period plus slack: long enough that a reload that should not happen would have.
constexpr auto kSettle = 700ms;
// The watcher's quiet period. A test that needs two changes in one burst, or a drop before the
// burst ends, writes them closer together than this; when a busy machine held the test up past
// it, the attempt proves nothing and is made again with a fresh watcher.
constexpr auto kQuiet = 200ms;
constexpr int kAttempts = 20;

struct Watched {
  ConfigHome home;
  std::shared_ptr<Reloads> reloads = std::make_shared<Reloads>();
  std::optional<ConfigWatcher> watcher;

  Watched() {
    auto spawned = ConfigWatcher::spawn(reloads->callback(reloads));
    if (!spawned) ADD_FAILURE() << spawned.error().text();
    else watcher.emplace(std::move(*spawned));
  }
};

TEST(ConfigWatcher, RenameOverConfigGivesOneReloadAfterTheQuietPeriod) {
  Watched w;
  auto renamed = Clock::now();
  w.home.replace("config.json", R"({"lang": "qu-PE"})");
  ASSERT_EQ(w.reloads->wait_for(1), 1u);
  auto [when, config] = w.reloads->at(0);
  EXPECT_GE(when - renamed, 190ms);
  EXPECT_EQ(config.lang, "qu-PE");
  std::this_thread::sleep_for(kSettle);
  EXPECT_EQ(w.reloads->count(), 1u);
}

TEST(ConfigWatcher, ABurstGivesOneReloadAfterItsLastChange) {
  for (int attempt = 1;; ++attempt) {
    Watched w;
    const auto first = Clock::now();
    w.home.write("context.json", R"({"accent": "a"})");
    std::this_thread::sleep_for(100ms);
    const auto last = Clock::now();
    w.home.write("context.json", R"({"accent": "b"})");
    // Room left for the watcher's thread to pass the second change on within the quiet period.
    if (Clock::now() - first >= kQuiet - 50ms && attempt < kAttempts) continue;
    ASSERT_EQ(w.reloads->wait_for(1), 1u);
    EXPECT_GE(w.reloads->at(0).first - last, 190ms);
    EXPECT_EQ(w.reloads->at(0).second.accent, "b");
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(w.reloads->count(), 1u);
    break;
  }
}

TEST(ConfigWatcher, OnlyTheTwoLayerFilesCount) {
  Watched w;
  w.home.write("credenciales.json", R"({"ai": {"llm": {"api_key": "k"}}})");
  w.home.write("Config.json", "{}");
  w.home.write("config.json.bak", "{}");
  w.home.write("config.json.tmp", "{}");
  std::this_thread::sleep_for(kSettle);
  EXPECT_EQ(w.reloads->count(), 0u);

  w.home.replace("config.json", "{}");
  ASSERT_EQ(w.reloads->wait_for(1), 1u);
  EXPECT_EQ(w.reloads->at(0).second.ai.llm.api_key, "k") << "the reload takes in the new credentials";
}

TEST(ConfigWatcher, DeletingTheUserFileReloadsWithoutIt) {
  Watched w;
  w.home.replace("config.json", R"({"lang": "qu-PE"})");
  ASSERT_EQ(w.reloads->wait_for(1), 1u);
  std::filesystem::remove(w.home.file("config.json"));
  ASSERT_EQ(w.reloads->wait_for(2), 2u);
  EXPECT_EQ(w.reloads->at(1).second, FeskConfig::defaults());
}

TEST(ConfigWatcher, BadFilesReloadWithWarningsOrTheFallback) {
  Watched w;
  w.home.write("context.json", R"({"accent": "rojo"})");
  ASSERT_EQ(w.reloads->wait_for(1), 1u);
  {
    base::trace::Capture capture;
    w.home.replace("config.json", "{\"lang\": ");
    ASSERT_EQ(w.reloads->wait_for(2), 2u);
    auto events = capture.at_level(base::trace::Level::Warn);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].message, "fesk-config: parse failed");
    EXPECT_EQ(w.reloads->at(1).second.accent, "rojo");
    EXPECT_FALSE(w.reloads->at(1).second.is_fallback());
  }
  w.home.replace("config.json", R"({"lang": 5})");
  ASSERT_EQ(w.reloads->wait_for(3), 3u);
  EXPECT_EQ(w.reloads->at(2).second, FeskConfig::defaults());
  EXPECT_TRUE(w.reloads->at(2).second.is_fallback());
}

TEST(ConfigWatcher, MissingFolderIsCreatedAndWatched) {
  Watched w;
  EXPECT_TRUE(std::filesystem::is_directory(w.home.dir()));
  w.home.write("config.json", R"({"lang": "en-US"})");
  ASSERT_EQ(w.reloads->wait_for(1), 1u);
  EXPECT_EQ(w.reloads->at(0).second.lang, "en-US");
}

TEST(ConfigWatcher, DroppingDuringABurstEndsWithoutAReload) {
  for (int attempt = 1;; ++attempt) {
    Watched w;
    const auto written = Clock::now();
    w.home.write("config.json", "{}");
    std::this_thread::sleep_for(50ms);
    w.watcher.reset();
    // The burst's quiet period started after the write, and the drop has closed the change channel
    // by the time it returns: a drop that returned within the quiet period came during the burst.
    if (Clock::now() - written >= kQuiet - 20ms && attempt < kAttempts) continue;
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(w.reloads->count(), 0u);
    break;
  }
}

TEST(ConfigWatcher, ReloadThreadIsNamedAndEndsWithTheWatcher) {
  auto named_threads = [] {
    int count = 0;
    for (auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      std::ifstream comm(task.path() / "comm");
      std::string name;
      std::getline(comm, name);
      if (name == "fesk-config-deb") ++count;
    }
    return count;
  };
  int before = named_threads();
  {
    Watched w;
    EXPECT_EQ(named_threads(), before + 1);
  }
  auto deadline = Clock::now() + 60s;
  while (named_threads() > before && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(named_threads(), before);
}

TEST(ConfigWatcher, StartFailures) {
  {
    ConfigHome home;
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    auto spawned = ConfigWatcher::spawn([](FeskConfig) {});
    ASSERT_FALSE(spawned);
    EXPECT_EQ(spawned.error().kind, ConfigError::Kind::NoConfigDir);
  }
  {
    // The folder's place is taken by a file.
    ConfigHome home;
    std::ofstream(home.dir()) << "x";
    auto spawned = ConfigWatcher::spawn([](FeskConfig) {});
    ASSERT_FALSE(spawned);
    EXPECT_EQ(spawned.error().kind, ConfigError::Kind::Io);
  }
  {
    // A watcher that could never reload is an error, not a silent success.
    ConfigHome home;
    detail::fail_next_reload_thread_start = true;
    auto spawned = ConfigWatcher::spawn([](FeskConfig) {});
    ASSERT_FALSE(spawned);
    EXPECT_EQ(spawned.error().kind, ConfigError::Kind::Io);
  }
}

TEST(SpawnLayerWatcher, ErrorsAndFiltering) {
  ConfigHome home;
  {
    auto [sender, receiver] = change_channel();
    auto missing = spawn_layer_watcher(home.root() / "nada" / "config.json", sender, false);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "io: directorio de capa de sistema ausente");
    EXPECT_EQ(missing.error().code, std::errc::no_such_file_or_directory);
    auto orphan = spawn_layer_watcher("config.json", sender, true);
    ASSERT_FALSE(orphan);
    EXPECT_EQ(orphan.error().text(), "io: config path sin parent");
  }
  {
    // Each watcher reports its own file only, and the channel closes with the last watcher.
    std::filesystem::create_directories(home.dir());
    auto [sender, receiver] = change_channel();
    std::optional<FileWatcher> watcher;
    {
      auto spawned = spawn_layer_watcher(home.file("context.json"), std::move(sender), false);
      ASSERT_TRUE(spawned) << spawned.error().text();
      watcher.emplace(std::move(*spawned));
    }
    home.write("config.json", "{}");
    EXPECT_EQ(receiver.receive_for(300ms), ChangeReceiver::Wait::Timeout);
    home.write("context.json", "{}");
    EXPECT_EQ(receiver.receive_for(60s), ChangeReceiver::Wait::Message);
    watcher.reset();
    while (receiver.receive_for(60s) == ChangeReceiver::Wait::Message) {
    }
    EXPECT_EQ(receiver.receive(), ChangeReceiver::Wait::Closed);
  }
}

}  // namespace
