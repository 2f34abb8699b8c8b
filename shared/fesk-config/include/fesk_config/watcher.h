// Live reload of the suite configuration: the folder of "config.json" and
// "context.json" is watched (editors save by renaming over the file), a burst
// of changes is gathered until 200 ms pass without one, and the whole record
// is then reloaded and handed to a callback on the reload thread.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "fesk_config/error.h"
#include "fesk_config/record.h"

namespace fesk_config {

namespace detail {
struct ChangeChannel;
}

// A sending end of the change channel; copies are further senders. The
// channel closes when the last sender is gone.
class ChangeSender {
 public:
  ChangeSender(const ChangeSender& other);
  ChangeSender(ChangeSender&& other) noexcept;
  ChangeSender& operator=(ChangeSender other) noexcept;
  ~ChangeSender();

  // Queues one empty message; false when the receiver is gone.
  bool send() const;

 private:
  friend std::pair<ChangeSender, class ChangeReceiver> change_channel();
  explicit ChangeSender(std::shared_ptr<detail::ChangeChannel> channel);
  std::shared_ptr<detail::ChangeChannel> channel_;
};

class ChangeReceiver {
 public:
  enum class Wait { Message, Timeout, Closed };

  ChangeReceiver(ChangeReceiver&&) noexcept = default;
  ChangeReceiver& operator=(ChangeReceiver&&) noexcept = default;
  ~ChangeReceiver();

  // Takes one message; Closed once no sender is left and nothing is queued.
  Wait receive();
  Wait receive_for(std::chrono::milliseconds timeout);

 private:
  friend std::pair<ChangeSender, ChangeReceiver> change_channel();
  explicit ChangeReceiver(std::shared_ptr<detail::ChangeChannel> channel);
  std::shared_ptr<detail::ChangeChannel> channel_;
};

// An unbounded channel of empty messages, any number of senders, one receiver.
std::pair<ChangeSender, ChangeReceiver> change_channel();

// Watches the folder of one file and sends a message for every create,
// modify or remove event that names the file. Stops when dropped.
class FileWatcher {
 public:
  FileWatcher(FileWatcher&&) noexcept;
  FileWatcher& operator=(FileWatcher&&) noexcept;
  ~FileWatcher();

  struct Impl;

 private:
  friend std::expected<FileWatcher, ConfigError> spawn_layer_watcher(const std::filesystem::path&, ChangeSender,
                                                                      bool);
  explicit FileWatcher(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

std::expected<FileWatcher, ConfigError> spawn_layer_watcher(const std::filesystem::path& path, ChangeSender sender,
                                                             bool create_folder);

using ReloadCallback = std::function<void(FeskConfig)>;

// Waits for a change, gathers further changes until 200 ms pass without one,
// reloads and calls the callback; returns when the channel closes.
void debounce_loop(ChangeReceiver receiver, ReloadCallback callback);

// Keeps the reload alive while it is held. Dropping it stops the watchers
// and lets the reload thread end at its next wait, without a further reload.
class ConfigWatcher {
 public:
  static std::expected<ConfigWatcher, ConfigError> spawn(ReloadCallback callback);

  ConfigWatcher(ConfigWatcher&&) noexcept = default;
  ConfigWatcher& operator=(ConfigWatcher&&) noexcept;
  ~ConfigWatcher();

 private:
  ConfigWatcher() = default;
  void stop();

  std::vector<FileWatcher> watchers;
  std::optional<std::thread> debounce_thread;
};

}  // namespace fesk_config
