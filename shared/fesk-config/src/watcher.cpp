/*
 * Watches the configuration folders with inotify and turns file changes into debounced reloads. A
 * counted change channel links the two halves: each FileWatcher owns a sender and a thread that
 * polls its inotify descriptor and a stop eventfd, keeps only events about one file name, and
 * posts one message per matching event. ConfigWatcher::spawn starts one watcher per layer plus a
 * thread running debounce_loop, which waits for a burst of changes to go quiet before passing a
 * fresh FeskConfig::load() to the callback. The channel closes when its last sender is destroyed,
 * and that is how dropping the watchers ends the reload thread.
 */
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>

#include "base/trace.h"
#include "fesk_config/config.h"
#include "fesk_config/watcher.h"
#include "files.h"
#include "thread_start.h"

namespace fesk_config {

namespace detail {

// Read and cleared with exchange in ConfigWatcher::spawn, so setting it makes exactly one later
// spawn fail.
std::atomic<bool> fail_next_reload_thread_start{false};

// State of one channel, all guarded by mutex: queued counts messages not yet taken, senders counts
// live ChangeSender objects holding the channel, and receiver_alive goes false when the receiver
// is destroyed. ready is notified on each send and when the sender count reaches zero.
struct ChangeChannel {
  std::mutex mutex;
  std::condition_variable ready;
  std::size_t queued = 0;
  std::size_t senders = 0;
  bool receiver_alive = true;
};

}  // namespace detail

// --- the change channel ---

ChangeSender::ChangeSender(std::shared_ptr<detail::ChangeChannel> channel) : channel_(std::move(channel)) {
  // The channel is dereferenced unchecked, so it must be non-null; the count bumped here is what
  // the receiver watches to detect closing.
  std::lock_guard lock(channel_->mutex);
  ++channel_->senders;
}

ChangeSender::ChangeSender(const ChangeSender& other) : channel_(other.channel_) {
  if (!channel_) return;
  std::lock_guard lock(channel_->mutex);
  ++channel_->senders;
}

// Moving leaves the count unchanged: the source is left with a null channel, so its destructor and
// send do nothing.
ChangeSender::ChangeSender(ChangeSender&& other) noexcept : channel_(std::move(other.channel_)) {}

// Taking the argument by value serves both copy and move assignment: after the swap the old
// channel sits in other, whose destructor releases its count on return.
ChangeSender& ChangeSender::operator=(ChangeSender other) noexcept {
  std::swap(channel_, other.channel_);
  return *this;
}

ChangeSender::~ChangeSender() {
  if (!channel_) return;
  std::lock_guard lock(channel_->mutex);
  // Only the last sender wakes the receiver, whose wait predicate then sees senders == 0 and
  // reports Closed once the queue is empty.
  if (--channel_->senders == 0) channel_->ready.notify_all();
}

// False for an empty sender or a destroyed receiver; otherwise one message is queued, so three
// sends before any receive leave queued at 3.
bool ChangeSender::send() const {
  if (!channel_) return false;
  std::lock_guard lock(channel_->mutex);
  if (!channel_->receiver_alive) return false;
  ++channel_->queued;
  channel_->ready.notify_all();
  return true;
}

ChangeReceiver::ChangeReceiver(std::shared_ptr<detail::ChangeChannel> channel) : channel_(std::move(channel)) {}

ChangeReceiver::~ChangeReceiver() {
  if (!channel_) return;
  std::lock_guard lock(channel_->mutex);
  channel_->receiver_alive = false;
}

// Queued messages are handed out before closing is reported: with queued at 2 and no senders left,
// two calls return Message and the third Closed. channel_ is used without a null check.
ChangeReceiver::Wait ChangeReceiver::receive() {
  std::unique_lock lock(channel_->mutex);
  channel_->ready.wait(lock, [&] { return channel_->queued > 0 || channel_->senders == 0; });
  if (channel_->queued == 0) return Wait::Closed;
  --channel_->queued;
  return Wait::Message;
}

ChangeReceiver::Wait ChangeReceiver::receive_for(std::chrono::milliseconds timeout) {
  std::unique_lock lock(channel_->mutex);
  // wait_for with a predicate returns the predicate's value, so false means the timeout passed
  // with nothing queued and senders still alive.
  bool woken = channel_->ready.wait_for(lock, timeout,
                                        [&] { return channel_->queued > 0 || channel_->senders == 0; });
  if (!woken) return Wait::Timeout;
  if (channel_->queued == 0) return Wait::Closed;
  --channel_->queued;
  return Wait::Message;
}

std::pair<ChangeSender, ChangeReceiver> change_channel() {
  auto channel = std::make_shared<detail::ChangeChannel>();
  return {ChangeSender(channel), ChangeReceiver(channel)};
}

// --- one file watcher ---

namespace {

// The parent folder is watched rather than the file, so a file replaced by renaming a temporary
// over it still shows up, as a move into the folder under the file's name.
constexpr std::uint32_t kWatchMask =
    IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;
// Create, modify (content, metadata or name) and remove count; what else the
// kernel delivers (the watch going away, an unmount) does not.
constexpr std::uint32_t kCountingMask = kWatchMask;

void warn_watcher_error(const std::string& error) {
  base::trace::warn("fesk_config", "fesk-config: watcher error",
                    {{"message", "fesk-config: watcher error"}, {"error", error}});
}

std::string system_text(int error) { return std::error_code(error, std::generic_category()).message(); }

}  // namespace

// The thread runs run() through a raw pointer, which stays valid because the Impl sits behind a
// unique_ptr and the destructor joins the thread before anything is freed. name, when set, is the
// one folder entry whose events count.
struct FileWatcher::Impl {
  int inotify_fd = -1;
  int stop_fd = -1;
  std::thread thread;
  ChangeSender sender;
  std::optional<std::string> name;
  std::filesystem::path folder;

  Impl(ChangeSender s) : sender(std::move(s)) {}

  // Writing to the eventfd makes it readable, which wakes poll in run() and ends the loop. The
  // join comes before the closes so run() never polls a closed descriptor; an Impl whose thread
  // never started just closes what was opened.
  ~Impl() {
    if (thread.joinable()) {
      std::uint64_t one = 1;
      while (::write(stop_fd, &one, sizeof one) < 0 && errno == EINTR) {
      }
      thread.join();
    }
    if (inotify_fd >= 0) ::close(inotify_fd);
    if (stop_fd >= 0) ::close(stop_fd);
  }

  // The event handler: called once per event the service delivers.
  void handle(const inotify_event& event) {
    if (event.mask & IN_Q_OVERFLOW) {
      warn_watcher_error("event queue overflow: changes were lost");
      return;
    }
    // With a name set, events on the folder itself (len 0) and on other entries are ignored;
    // without one, every entry in the folder counts.
    if (name) {
      // Events on the folder itself carry the folder's path, whose final
      // component is never the file's name.
      if (event.len == 0 || std::strcmp(event.name, name->c_str()) != 0) return;
    }
    if ((event.mask & kCountingMask) == 0) return;
    // send returns false once the receiver is gone, which is ignored here.
    sender.send();  // a reload thread that is gone is no error
  }

  void run() {
    pollfd fds[2] = {{inotify_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    alignas(inotify_event) char buffer[8192];
    for (;;) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        warn_watcher_error(system_text(errno));
        return;
      }
      // Any activity on the stop descriptor ends the thread, even with inotify events still
      // pending.
      if (fds[1].revents) return;
      if (!(fds[0].revents & POLLIN)) continue;
      // The descriptor is non-blocking, so EAGAIN just goes back to poll; other read errors are
      // reported and the loop keeps going.
      ssize_t n = ::read(inotify_fd, buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        warn_watcher_error(system_text(errno));
        continue;
      }
      // Each record is a fixed inotify_event header followed by len name bytes, so the next starts
      // sizeof(inotify_event) + len bytes on; the walk stops once a full header no longer fits in
      // n. The alignas on the buffer keeps each cast header aligned.
      for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
        auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        handle(*event);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }
};

FileWatcher::FileWatcher(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FileWatcher::FileWatcher(FileWatcher&&) noexcept = default;
FileWatcher& FileWatcher::operator=(FileWatcher&&) noexcept = default;
FileWatcher::~FileWatcher() = default;

// Refuses a path with no file part or no parent: a bare config.json has an empty parent_path. The
// sender moves into the Impl and stays counted as long as the watcher lives.
std::expected<FileWatcher, ConfigError> spawn_layer_watcher(const std::filesystem::path& path, ChangeSender sender,
                                                             bool create_folder) {
  std::filesystem::path folder = path.parent_path();
  if (!path.has_relative_path() || folder.empty())
    return std::unexpected(ConfigError::io({}, "config path sin parent"));

  // inotify_add_watch needs an existing directory, so the folder is either created here or must
  // already be there.
  if (create_folder) {
    if (auto made = detail::create_private_folder(folder); !made) return std::unexpected(made.error());
  } else {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
      return std::unexpected(ConfigError::io(std::make_error_code(std::errc::no_such_file_or_directory),
                                             "directorio de capa de sistema ausente"));
  }

  auto impl = std::make_unique<FileWatcher::Impl>(std::move(sender));
  impl->folder = folder;
  // A path ending in a separator has an empty filename, leaving name unset so every event in the
  // folder counts.
  if (auto file = path.filename(); !file.empty()) impl->name = file.string();

  // Each early return below drops impl, whose destructor closes the descriptors opened so far; its
  // thread is not joinable yet, so no stop write happens.
  impl->inotify_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (impl->inotify_fd < 0) return std::unexpected(ConfigError::watch(system_text(errno)));
  impl->stop_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (impl->stop_fd < 0) return std::unexpected(ConfigError::watch(system_text(errno)));
  if (::inotify_add_watch(impl->inotify_fd, folder.c_str(), kWatchMask | IN_ONLYDIR) < 0)
    return std::unexpected(ConfigError::watch(folder.string() + ": " + system_text(errno)));
  try {
    // std::thread reports a failed start by throwing std::system_error.
    impl->thread = std::thread([raw = impl.get()] { raw->run(); });
  } catch (const std::system_error& error) {
    return std::unexpected(ConfigError::watch(error.what()));
  }
  return FileWatcher(std::move(impl));
}

// --- reloading ---

void debounce_loop(ChangeReceiver receiver, ReloadCallback callback) {
  using Wait = ChangeReceiver::Wait;
  // One blocking receive waits for the first change, then changes keep being taken until 200 ms
  // pass with none: changes at 0, 50 and 120 ms give a single load near 320 ms. A close during
  // either wait returns without loading, even with a burst already counted.
  constexpr std::chrono::milliseconds kQuiet{200};
  for (;;) {
    if (receiver.receive() == Wait::Closed) return;
    for (;;) {
      Wait wait = receiver.receive_for(kQuiet);
      if (wait == Wait::Closed) return;
      if (wait == Wait::Timeout) break;
    }
    // The callback gets the merge of every layer, not just the file that changed.
    callback(FeskConfig::load());
  }
}

// Each spawn_layer_watcher call receives a copy of sender, bumping the count. On any failure the
// partly built watcher is destroyed, which stops the watchers already started.
std::expected<ConfigWatcher, ConfigError> ConfigWatcher::spawn(ReloadCallback callback) {
  auto [sender, receiver] = change_channel();
  auto user = user_config_path();
  if (!user) return std::unexpected(ConfigError::no_config_dir());

  ConfigWatcher watcher;
  watcher.watchers.reserve(2);
  auto first = spawn_layer_watcher(*user, sender, true);
  if (!first) return std::unexpected(first.error());
  watcher.watchers.push_back(std::move(*first));
  if (auto context = context_config_path()) {
    auto second = spawn_layer_watcher(*context, sender, true);
    if (!second) return std::unexpected(second.error());
    watcher.watchers.push_back(std::move(*second));
  }
  // Only the watchers' handlers hold senders from here on, so the channel
  // closes when the watchers are dropped.
  { ChangeSender dropped = std::move(sender); }

  // A watcher that could never reload must not pass for a working one.
  if (detail::fail_next_reload_thread_start.exchange(false))
    return std::unexpected(ConfigError::io(std::make_error_code(std::errc::resource_unavailable_try_again),
                                           "no se pudo iniciar el hilo de recarga"));
  try {
    // The receiver and callback move into the thread, which alone then holds the receiving end.
    watcher.debounce_thread.emplace([receiver = std::move(receiver), callback = std::move(callback)]() mutable {
      debounce_loop(std::move(receiver), std::move(callback));
    });
    // Named from here, so the name is in place when spawn returns:
    // "fesk-config-debounce" cut to the 15 bytes Linux keeps of a thread's name.
    pthread_setname_np(watcher.debounce_thread->native_handle(), "fesk-config-deb");
  } catch (const std::system_error& error) {
    return std::unexpected(
        ConfigError::io(error.code(), std::string("no se pudo iniciar el hilo de recarga: ") + error.what()));
  }
  return watcher;
}

void ConfigWatcher::stop() {
  // Watchers first, in list order: their senders go with them, and the
  // reload thread then ends at its next wait.
  for (auto& w : watchers) {
    // Moving each watcher into a local destroys it at the end of the iteration, so its thread is
    // joined and its sender released before the next one.
    FileWatcher stopped = std::move(w);
  }
  watchers.clear();
  // Detached, not joined: stop does not wait for a load or callback in progress, and the thread
  // ends once its receiver sees the channel closed.
  if (debounce_thread && debounce_thread->joinable()) debounce_thread->detach();
  debounce_thread.reset();
}

ConfigWatcher& ConfigWatcher::operator=(ConfigWatcher&& other) noexcept {
  if (this != &other) {
    // The current watchers and thread are stopped before the other's are taken over.
    stop();
    watchers = std::move(other.watchers);
    debounce_thread = std::move(other.debounce_thread);
  }
  return *this;
}

ConfigWatcher::~ConfigWatcher() { stop(); }

}  // namespace fesk_config
