// The three shared value kinds a view carries: the application's message (type-erased, cloneable),
// shared handlers (reference-counted immutable callables) and shared texts. Views are generic over
// the application's message type by erasing it here, so the whole toolkit compiles once.
#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace brisole_compositor {

class Msg;
template <class V>
struct MsgOps;

namespace detail {
// One distinct address per type, the same in every translation unit.
template <class T>
inline constexpr char type_tag = 0;

template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;
}  // namespace detail

// One application message of any copyable type. Copying a `Msg` clones the value it holds.
// Small values (up to `kInline` bytes, nothrow-movable) live inside the `Msg` itself, so a node's
// click message costs no allocation of its own.
class Msg {
 public:
  static constexpr std::size_t kInline = 40;  // room for a variant holding a std::string

  template <class T>
    requires(!std::same_as<std::remove_cvref_t<T>, Msg> &&
             !std::same_as<std::remove_cvref_t<T>, std::optional<Msg>> &&
             !std::same_as<std::remove_cvref_t<T>, std::nullopt_t> &&
             std::copy_constructible<std::remove_cvref_t<T>>)
  Msg(T&& value) {  // NOLINT: implicit so that builders take application values directly
    using V = std::remove_cvref_t<T>;
    ops_ = &MsgOps<V>::table;
    if constexpr (stored_inline<V>) {
      ::new (static_cast<void*>(buffer_)) V(std::forward<T>(value));
    } else {
      heap_ = new V(std::forward<T>(value));
    }
  }

  Msg(const Msg& other) : ops_(other.ops_) { ops_->clone(*this, other); }
  Msg(Msg&& other) noexcept : ops_(other.ops_) { ops_->move(*this, other); }
  Msg& operator=(const Msg& other) {
    if (this != &other) {
      Msg copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  Msg& operator=(Msg&& other) noexcept {
    if (this != &other) {
      ops_->destroy(*this);
      ops_ = other.ops_;
      ops_->move(*this, other);
    }
    return *this;
  }
  ~Msg() { ops_->destroy(*this); }

  Msg clone() const { return *this; }

  // The held value when it is a T, else null.
  template <class T>
  const T* get() const {
    if (ops_->tag != &detail::type_tag<T>) return nullptr;
    return static_cast<const T*>(address());
  }
  template <class T>
  T* get() {
    return const_cast<T*>(std::as_const(*this).get<T>());
  }
  template <class T>
  bool holds() const {
    return ops_->tag == &detail::type_tag<T>;
  }

 private:
  struct Ops {
    const void* tag;
    bool on_heap;
    void (*clone)(Msg& to, const Msg& from);
    // Leaves `from` holding a value that may only be destroyed.
    void (*move)(Msg& to, Msg& from) noexcept;
    void (*destroy)(Msg& self) noexcept;
  };

  template <class V>
  static constexpr bool stored_inline = sizeof(V) <= kInline && alignof(V) <= alignof(std::max_align_t) &&
                                        alignof(V) <= 8 && std::is_nothrow_move_constructible_v<V>;

  const void* address() const { return ops_->on_heap ? heap_ : static_cast<const void*>(buffer_); }

  template <class V>
  friend struct MsgOps;

  const Ops* ops_;
  union {
    alignas(8) unsigned char buffer_[kInline];
    void* heap_;
  };
};

template <class V>
struct MsgOps {
  static const V& value_of(const Msg& m) {
    if constexpr (Msg::stored_inline<V>)
      return *std::launder(reinterpret_cast<const V*>(m.buffer_));
    else
      return *static_cast<const V*>(m.heap_);
  }
  static void clone(Msg& to, const Msg& from) {
    if constexpr (Msg::stored_inline<V>)
      ::new (static_cast<void*>(to.buffer_)) V(value_of(from));
    else  // a moved-from value has no heap copy left to clone
      to.heap_ = from.heap_ ? new V(value_of(from)) : nullptr;
  }
  static void move(Msg& to, Msg& from) noexcept {
    if constexpr (Msg::stored_inline<V>)
      ::new (static_cast<void*>(to.buffer_)) V(std::move(*std::launder(reinterpret_cast<V*>(from.buffer_))));
    else
      to.heap_ = std::exchange(from.heap_, nullptr);
  }
  static void destroy(Msg& self) noexcept {
    if constexpr (Msg::stored_inline<V>)
      std::launder(reinterpret_cast<V*>(self.buffer_))->~V();
    else
      delete static_cast<V*>(self.heap_);
  }
  static constexpr Msg::Ops table{&detail::type_tag<V>, !Msg::stored_inline<V>, &clone, &move, &destroy};
};

// What message slots hold and what handlers return.
using OptMsg = std::optional<Msg>;

// A reference-counted, immutable callable: one allocation holds the counts and the captured state.
// Copies share the callable; calls go through a const call operator. Empty by default.
template <class Sig>
class Handler;

template <class R, class... Args>
class Handler<R(Args...)> {
 public:
  Handler() = default;

  template <class F>
    requires(!std::same_as<std::remove_cvref_t<F>, Handler> &&
             std::invocable<const std::remove_cvref_t<F>&, Args...>)
  Handler(F&& f)  // NOLINT: implicit so that builders take lambdas directly
      : impl_(std::make_shared<const Impl<std::remove_cvref_t<F>>>(std::forward<F>(f))) {}

  explicit operator bool() const { return impl_ != nullptr; }
  R operator()(Args... args) const { return impl_->call(std::forward<Args>(args)...); }

  // How many holders share this callable (0 when empty); for tests and diagnostics.
  long use_count() const { return impl_.use_count(); }
  bool same_as(const Handler& other) const { return impl_ == other.impl_; }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual R call(Args... args) const = 0;
  };
  template <class F>
  struct Impl final : Base {
    template <class G>
    explicit Impl(G&& g) : f(std::forward<G>(g)) {}
    R call(Args... args) const override {
      if constexpr (std::is_void_v<R>) {
        f(std::forward<Args>(args)...);
      } else if constexpr (std::same_as<R, OptMsg>) {
        return to_opt_msg(f(std::forward<Args>(args)...));
      } else {
        return f(std::forward<Args>(args)...);
      }
    }
    F f;
  };

  // Handlers returning a message accept callables returning an optional of the application's own
  // message type, an `OptMsg`, or `std::nullopt`.
  template <class T>
  static OptMsg to_opt_msg(T&& result) {
    using V = std::remove_cvref_t<T>;
    if constexpr (std::same_as<V, OptMsg> || std::same_as<V, std::nullopt_t>) {
      return OptMsg(std::forward<T>(result));
    } else if constexpr (detail::is_optional<V>) {
      if (!result) return std::nullopt;
      return Msg(std::move(*result));
    } else {
      return Msg(std::forward<T>(result));
    }
  }

  std::shared_ptr<const Base> impl_;
};

// An immutable UTF-8 text shared by reference count: one allocation holds the count and the bytes.
class SharedText {
 public:
  SharedText() = default;
  explicit SharedText(std::string_view text);
  SharedText(const SharedText& other) noexcept : block_(other.block_) { retain(); }
  SharedText(SharedText&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  SharedText& operator=(const SharedText& other) noexcept {
    SharedText copy(other);
    std::swap(block_, copy.block_);
    return *this;
  }
  SharedText& operator=(SharedText&& other) noexcept {
    std::swap(block_, other.block_);
    return *this;
  }
  ~SharedText() { release(); }

  std::string_view view() const;
  operator std::string_view() const { return view(); }  // NOLINT
  long use_count() const;

  friend bool operator==(const SharedText& a, const SharedText& b) { return a.view() == b.view(); }
  friend bool operator==(const SharedText& a, std::string_view b) { return a.view() == b; }

 private:
  struct Block;
  void retain() noexcept;
  void release() noexcept;
  Block* block_ = nullptr;
};

}  // namespace brisole_compositor
