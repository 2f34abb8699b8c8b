// An in-process publish-and-subscribe bus: every subscriber gets its own copy
// of each event published after it subscribed, from any thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app_bus/menu.h"

namespace app_bus {

namespace channel_detail {
template <class T>
struct State {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> queue;
  bool receiver_alive = true;
  std::size_t senders = 0;
};
}  // namespace channel_detail

template <class T>
class Receiver;

// Sending end of an unbounded channel. A send never blocks and fails only
// when the receiving end is gone.
template <class T>
class Sender {
 public:
  Sender(const Sender& other) : state_(other.state_) { attach(); }
  Sender(Sender&&) noexcept = default;
  Sender& operator=(const Sender&) = delete;
  Sender& operator=(Sender&& other) noexcept {
    if (this != &other) {
      release();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~Sender() { release(); }

  bool send(T value) {
    std::lock_guard lock(state_->mutex);
    if (!state_->receiver_alive) return false;
    state_->queue.push_back(std::move(value));
    state_->ready.notify_one();
    return true;
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel();
  explicit Sender(std::shared_ptr<channel_detail::State<T>> s) : state_(std::move(s)) { attach(); }
  void attach() {
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  void release() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    if (--state_->senders == 0) state_->ready.notify_all();
  }
  std::shared_ptr<channel_detail::State<T>> state_;
};

template <class T>
class Receiver {
 public:
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { close(); }

  // Waits for the next value; nothing once the queue is empty and every sender is gone.
  std::optional<T> recv() {
    std::unique_lock lock(state_->mutex);
    state_->ready.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
    return pop();
  }
  // The next value if one is waiting.
  std::optional<T> try_recv() {
    std::lock_guard lock(state_->mutex);
    return pop();
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel();
  explicit Receiver(std::shared_ptr<channel_detail::State<T>> s) : state_(std::move(s)) {}
  std::optional<T> pop() {
    if (state_->queue.empty()) return std::nullopt;
    T value = std::move(state_->queue.front());
    state_->queue.pop_front();
    return value;
  }
  void close() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->receiver_alive = false;
    state_->queue.clear();
  }
  std::shared_ptr<channel_detail::State<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto state = std::make_shared<channel_detail::State<T>>();
  return {Sender<T>(state), Receiver<T>(state)};
}

struct BusEvent {
  struct Text {
    std::string text;
    bool operator==(const Text&) const = default;
  };
  struct Menu {
    std::string text;
    AppMenu menu;
    bool operator==(const Menu&) const = default;
  };
  struct OtherText {
    std::string text;
    bool operator==(const OtherText&) const = default;
  };
  struct TextPair {
    std::string first;
    std::string second;
    bool operator==(const TextPair&) const = default;
  };

  std::variant<Text, Menu, OtherText, TextPair> kind;

  bool operator==(const BusEvent&) const = default;
};

// A shared handle: copies refer to the same subscriber list.
class Bus {
 public:
  Bus();

  Receiver<BusEvent> subscribe() const;
  // Sends a copy to each subscriber, dropping those whose receiving end is
  // gone; returns how many remain.
  std::size_t publish(BusEvent event) const;

 private:
  struct Inner {
    std::mutex mutex;
    std::vector<Sender<BusEvent>> subscribers;
  };
  std::shared_ptr<Inner> inner_;
};

}  // namespace app_bus
