#include "window/sdl.h"

#include <SDL2/SDL.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <thread>
#include <optional>
#include <unordered_map>
#include <utility>

#include "base/utf8.h"

namespace window::sdl {

namespace {

// Kept apart: the X headers behind SDL_syswm.h define macros (CursorShape,
// None) that clash with ordinary names.
NativeHandles x11_handles(SDL_Window* window);
void tolerate_messages_to_gone_windows();

// SDL's video subsystem, kept up while the backend, a window or the clipboard needs it.
class Context {
 public:
  static std::expected<std::shared_ptr<Context>, Error> open() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Touches arrive as touches; the runtime does its own touch-to-pointer emulation.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Only X11 windows can be drawn into: without this, an X server that
    // refuses the connection has SDL fall back to a video driver whose windows
    // have no X11 handles. SDL_VIDEODRIVER in the environment still wins.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    tolerate_messages_to_gone_windows();
    // A busy X server may refuse a connection for a moment; try a few times.
    for (int intento = 0; SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0; ++intento) {
      if (intento == 3) return std::unexpected(Error{std::string("SDL video: ") + SDL_GetError()});
      std::this_thread::sleep_for(std::chrono::milliseconds(100 << intento));
    }
    return std::shared_ptr<Context>(new Context());
  }
  ~Context() {
    for (SDL_Cursor* cursor : cursors_) {
      if (cursor) SDL_FreeCursor(cursor);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
  SDL_Cursor* cursor(SystemCursor shape) {
    auto index = static_cast<std::size_t>(shape);
    if (!cursors_[index]) {
      static constexpr std::array<SDL_SystemCursor, 12> kSdl = {
          SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_IBEAM,    SDL_SYSTEM_CURSOR_WAIT,
          SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_WAITARROW, SDL_SYSTEM_CURSOR_SIZENWSE,
          SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZEWE,   SDL_SYSTEM_CURSOR_SIZENS,
          SDL_SYSTEM_CURSOR_SIZEALL,  SDL_SYSTEM_CURSOR_NO,       SDL_SYSTEM_CURSOR_HAND};
      cursors_[index] = SDL_CreateSystemCursor(kSdl[index]);
    }
    return cursors_[index];
  }

 private:
  Context() = default;
  std::array<SDL_Cursor*, 12> cursors_{};
};

class SdlWindow final : public Window {
 public:
  SdlWindow(std::shared_ptr<Context> context, SDL_Window* window)
      : Window(SDL_GetWindowID(window)), context_(std::move(context)), window_(window) {
    last_size_ = inner_size();
    last_scale_ = scale_factor();
  }
  ~SdlWindow() override { SDL_DestroyWindow(window_); }

  void set_title(std::string_view title) override {
    SDL_SetWindowTitle(window_, std::string(title).c_str());
  }
  std::string title() const override { return SDL_GetWindowTitle(window_); }
  PhysicalSize inner_size() const override {
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    return {static_cast<std::uint32_t>(std::max(w, 0)), static_cast<std::uint32_t>(std::max(h, 0))};
  }
  // SDL measures windows in its own units, which are pixels on X11 and points
  // on platforms that scale; the ratio is the scale factor.
  double scale_factor() const override {
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GetWindowSizeInPixels(window_, &pw, &ph);
    return (w > 0 && pw > 0) ? static_cast<double>(pw) / w : 1.0;
  }
  void request_inner_size(LogicalSize size) override {
    int w = static_cast<int>(std::lround(std::clamp(size.width, 1.0, 65535.0)));
    int h = static_cast<int>(std::lround(std::clamp(size.height, 1.0, 65535.0)));
    SDL_SetWindowSize(window_, w, h);
  }
  void set_visible(bool visible) override {
    if (visible) {
      SDL_ShowWindow(window_);
    } else {
      SDL_HideWindow(window_);
    }
  }
  bool is_visible() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0; }
  void set_cursor(CursorShape shape) override {
    cursor_ = shape;
    // SDL has one cursor for the process; it belongs to the window under the pointer.
    SDL_Window* focus = SDL_GetMouseFocus();
    if (focus == nullptr || focus == window_) apply_cursor();
  }
  CursorShape cursor() const override { return cursor_; }
  void apply_cursor() {
    if (SDL_Cursor* cursor = context_->cursor(nearest_system_cursor(cursor_))) SDL_SetCursor(cursor);
  }
  void set_minimized(bool minimized) override {
    if (minimized) {
      SDL_MinimizeWindow(window_);
    } else {
      SDL_RestoreWindow(window_);
    }
  }
  bool is_minimized() const override {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0;
  }
  void set_fullscreen(bool fullscreen) override {
    SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  }
  bool is_fullscreen() const override {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  }
  void focus_window() override {
    Uint32 flags = SDL_GetWindowFlags(window_);
    if ((flags & SDL_WINDOW_SHOWN) && !(flags & SDL_WINDOW_MINIMIZED) &&
        !(flags & SDL_WINDOW_INPUT_FOCUS)) {
      SDL_RaiseWindow(window_);
    }
  }
  bool has_focus() const override {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
  }
  NativeHandles native_handles() const override { return x11_handles(window_); }

  // Physical pixels per SDL unit.
  double pixel_ratio() const { return scale_factor(); }
  PhysicalSize last_size_;
  double last_scale_ = 1;
  bool minimized_seen_ = false;

 private:
  std::shared_ptr<Context> context_;
  SDL_Window* window_;
  CursorShape cursor_ = CursorShape::Default;
};

class SdlClipboard final : public Clipboard {
 public:
  explicit SdlClipboard(std::shared_ptr<Context> context) : context_(std::move(context)) {}
  // SDL answers an empty text both for an empty clipboard and for one that
  // holds no text; either reads as none. One request only: asking first
  // whether there is text would make the owner serve the selection twice.
  std::optional<std::string> text() override {
    char* text = SDL_GetClipboardText();
    if (text == nullptr) return std::nullopt;
    std::string copy(text);
    SDL_free(text);
    if (copy.empty()) return std::nullopt;
    return copy;
  }
  bool set_text(std::string_view text) override {
    return SDL_SetClipboardText(std::string(text).c_str()) == 0;
  }

 private:
  std::shared_ptr<Context> context_;
};

std::optional<NamedKey> named_key(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_RETURN: case SDLK_RETURN2: case SDLK_KP_ENTER: return NamedKey::Enter;
    case SDLK_ESCAPE: return NamedKey::Escape;
    case SDLK_BACKSPACE: return NamedKey::Backspace;
    case SDLK_TAB: case SDLK_KP_TAB: return NamedKey::Tab;
    case SDLK_SPACE: return NamedKey::Space;
    case SDLK_DELETE: return NamedKey::Delete;
    case SDLK_INSERT: return NamedKey::Insert;
    case SDLK_HOME: return NamedKey::Home;
    case SDLK_END: return NamedKey::End;
    case SDLK_PAGEUP: return NamedKey::PageUp;
    case SDLK_PAGEDOWN: return NamedKey::PageDown;
    case SDLK_UP: return NamedKey::ArrowUp;
    case SDLK_DOWN: return NamedKey::ArrowDown;
    case SDLK_LEFT: return NamedKey::ArrowLeft;
    case SDLK_RIGHT: return NamedKey::ArrowRight;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return NamedKey::Shift;
    case SDLK_LCTRL: case SDLK_RCTRL: return NamedKey::Control;
    case SDLK_LALT: case SDLK_RALT: return NamedKey::Alt;
    case SDLK_MODE: return NamedKey::AltGraph;
    case SDLK_LGUI: case SDLK_RGUI: return NamedKey::Super;
    case SDLK_CAPSLOCK: return NamedKey::CapsLock;
    case SDLK_NUMLOCKCLEAR: return NamedKey::NumLock;
    case SDLK_SCROLLLOCK: return NamedKey::ScrollLock;
    case SDLK_PRINTSCREEN: return NamedKey::PrintScreen;
    case SDLK_PAUSE: return NamedKey::Pause;
    case SDLK_APPLICATION: case SDLK_MENU: return NamedKey::ContextMenu;
    default: break;
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F12) {
    return static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + (sym - SDLK_F1));
  }
  if (sym >= SDLK_F13 && sym <= SDLK_F24) {
    return static_cast<NamedKey>(static_cast<int>(NamedKey::F13) + (sym - SDLK_F13));
  }
  return std::nullopt;
}

Key base_key(const SDL_Keysym& keysym) {
  if (auto named = named_key(keysym.sym)) return Named{*named};
  SDL_Keycode sym = keysym.sym;
  if ((sym & SDLK_SCANCODE_MASK) == 0 && sym >= 0x20 && sym != 0x7F && sym <= 0x10FFFF) {
    std::string text;
    base::append_utf8(text, static_cast<char32_t>(sym));
    return Character{std::move(text)};
  }
  // Keypad keys carry scancode-based codes; their meaning is their text.
  switch (sym) {
    case SDLK_KP_0: return Character{"0"};
    case SDLK_KP_1: return Character{"1"};
    case SDLK_KP_2: return Character{"2"};
    case SDLK_KP_3: return Character{"3"};
    case SDLK_KP_4: return Character{"4"};
    case SDLK_KP_5: return Character{"5"};
    case SDLK_KP_6: return Character{"6"};
    case SDLK_KP_7: return Character{"7"};
    case SDLK_KP_8: return Character{"8"};
    case SDLK_KP_9: return Character{"9"};
    case SDLK_KP_PERIOD: return Character{"."};
    case SDLK_KP_DIVIDE: return Character{"/"};
    case SDLK_KP_MULTIPLY: return Character{"*"};
    case SDLK_KP_MINUS: return Character{"-"};
    case SDLK_KP_PLUS: return Character{"+"};
    default: break;
  }
  return Unidentified{static_cast<std::uint32_t>(keysym.scancode)};
}

KeyLocation location(const SDL_Keysym& keysym) {
  switch (keysym.sym) {
    case SDLK_LSHIFT: case SDLK_LCTRL: case SDLK_LALT: case SDLK_LGUI: return KeyLocation::Left;
    case SDLK_RSHIFT: case SDLK_RCTRL: case SDLK_RALT: case SDLK_RGUI: return KeyLocation::Right;
    default: break;
  }
  if (keysym.scancode >= SDL_SCANCODE_KP_DIVIDE && keysym.scancode <= SDL_SCANCODE_KP_PERIOD) {
    return KeyLocation::Numpad;
  }
  return KeyLocation::Standard;
}

Modifiers modifiers(Uint16 mod) {
  return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0,
          (mod & KMOD_GUI) != 0};
}

MouseButton button(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return MouseButton::Left;
    case SDL_BUTTON_RIGHT: return MouseButton::Right;
    case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
    case SDL_BUTTON_X1: return MouseButton::Back;
    case SDL_BUTTON_X2: return MouseButton::Forward;
    default: return MouseButton::Other;
  }
}

bool on_main_thread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

class SdlBackend final : public Backend {
 public:
  SdlBackend(std::shared_ptr<Context> context, Uint32 wake_type)
      : context_(std::move(context)),
        wake_type_(wake_type),
        clipboard_(std::make_shared<SdlClipboard>(context_)) {
    SDL_StartTextInput();
    last_mods_ = modifiers(static_cast<Uint16>(SDL_GetModState()));
  }
  // Text input is left on: it is process-wide in SDL, and a backend refused
  // as a second loop must not switch it off under the live one.

  Instant now() const override { return std::chrono::steady_clock::now(); }

  // The wait takes the event that ends it, and collect() hands it on first. Waiting for no event
  // (a null argument) leaves SDL 2.26's poll sentinel ahead of the event that woke the wait; the
  // poll loop of collect() stops at the sentinel, so the event was delivered only a pass later,
  // after the loop had already decided it had nothing to do.
  void wait(std::optional<Instant> deadline) override {
    SDL_Event event;
    if (!deadline) {
      if (SDL_WaitEvent(&event) == 1) woken_ = event;
      return;
    }
    auto left = *deadline - now();
    if (left <= Instant::duration::zero()) return;
    // Rounded up: waking a millisecond late is harmless, waking early would
    // make a deadline look unmet.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    if (SDL_WaitEventTimeout(&event, static_cast<int>(std::min<long long>(ms, 0x7FFFFFFF))) == 1) woken_ = event;
  }

  void wake() override {
    SDL_Event event{};
    event.type = wake_type_;
    SDL_PushEvent(&event);
  }

  std::expected<std::shared_ptr<Window>, Error> create_window(const WindowAttributes& attributes) override {
    LogicalSize size = attributes.inner_size.value_or(LogicalSize{800, 600});
    int w = static_cast<int>(std::lround(std::clamp(size.width, 1.0, 65535.0)));
    int h = static_cast<int>(std::lround(std::clamp(size.height, 1.0, 65535.0)));
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (attributes.resizable) flags |= SDL_WINDOW_RESIZABLE;
    SDL_Window* raw = SDL_CreateWindow(attributes.title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                       SDL_WINDOWPOS_UNDEFINED, w, h, flags);
    if (raw == nullptr) return std::unexpected(Error{std::string("SDL window: ") + SDL_GetError()});
    auto window = std::make_shared<SdlWindow>(context_, raw);
    windows_[SDL_GetWindowID(raw)] = window;
    return window;
  }

  std::shared_ptr<Clipboard> clipboard() override { return clipboard_; }

  void collect(std::vector<RawInput>& out) override {
    if (woken_) translate(*std::exchange(woken_, std::nullopt), out);
    SDL_Event event;
    while (SDL_PollEvent(&event)) translate(event, out);
  }

 private:
  std::shared_ptr<SdlWindow> find(Uint32 id) {
    auto it = windows_.find(id);
    if (it == windows_.end()) return nullptr;
    auto window = it->second.lock();
    if (!window) windows_.erase(it);
    return window;
  }

  PhysicalPosition to_physical(Uint32 id, double x, double y) {
    auto window = find(id);
    double ratio = window ? window->pixel_ratio() : 1.0;
    return {x * ratio, y * ratio};
  }

  void track_modifiers(Uint32 id, Uint16 mod, std::vector<RawInput>& out) {
    Modifiers now = modifiers(mod);
    if (now == last_mods_) return;
    last_mods_ = now;
    out.push_back(RawWindowEvent{id, ModifiersChanged{now}});
  }

  void translate(const SDL_Event& e, std::vector<RawInput>& out) {
    switch (e.type) {
      case SDL_WINDOWEVENT: window_event(e.window, out); break;
      case SDL_KEYDOWN:
        if (e.key.windowID == 0) break;
        track_modifiers(e.key.windowID, e.key.keysym.mod, out);
        out.push_back(RawKeyDown{e.key.windowID, static_cast<std::uint32_t>(e.key.keysym.scancode),
                                 base_key(e.key.keysym), location(e.key.keysym), e.key.repeat != 0});
        break;
      case SDL_KEYUP:
        if (e.key.windowID == 0) break;
        track_modifiers(e.key.windowID, e.key.keysym.mod, out);
        out.push_back(RawKeyUp{e.key.windowID, static_cast<std::uint32_t>(e.key.keysym.scancode),
                               base_key(e.key.keysym), location(e.key.keysym)});
        break;
      case SDL_TEXTINPUT:
        if (e.text.windowID != 0) out.push_back(RawText{e.text.windowID, e.text.text});
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        out.push_back(RawWindowEvent{e.motion.windowID,
                                     CursorMoved{e.motion.which, to_physical(e.motion.windowID, e.motion.x, e.motion.y)}});
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        out.push_back(RawWindowEvent{
            e.button.windowID,
            MouseInput{e.button.which,
                       e.type == SDL_MOUSEBUTTONDOWN ? ElementState::Pressed : ElementState::Released,
                       button(e.button.button)}});
        break;
      case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
        float sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        out.push_back(RawWindowEvent{
            e.wheel.windowID,
            MouseWheel{e.wheel.which, LineDelta{e.wheel.preciseX * sign, e.wheel.preciseY * sign},
                       TouchPhase::Moved}});
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        auto window = find(e.tfinger.windowID);
        if (!window) break;
        PhysicalSize size = window->inner_size();
        TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Started
                           : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                    : TouchPhase::Moved;
        out.push_back(RawWindowEvent{
            e.tfinger.windowID,
            Touch{static_cast<DeviceId>(e.tfinger.touchId), phase,
                  PhysicalPosition{e.tfinger.x * size.width, e.tfinger.y * size.height},
                  static_cast<std::uint64_t>(e.tfinger.fingerId)}});
        break;
      }
      case SDL_DROPFILE:
        if (e.drop.file != nullptr) {
          out.push_back(RawWindowEvent{e.drop.windowID, DroppedFile{e.drop.file}});
          SDL_free(e.drop.file);
        }
        break;
      case SDL_DROPTEXT:
        SDL_free(e.drop.file);
        break;
      case SDL_APP_DIDENTERBACKGROUND: out.push_back(RawSuspend{}); break;
      case SDL_APP_DIDENTERFOREGROUND: out.push_back(RawResume{}); break;
      default: break;  // the wake-up event and everything the runtime does not use
    }
  }

  void window_event(const SDL_WindowEvent& e, std::vector<RawInput>& out) {
    auto window = find(e.windowID);
    if (!window) return;
    switch (e.event) {
      case SDL_WINDOWEVENT_EXPOSED: window->request_redraw(); break;
      case SDL_WINDOWEVENT_MOVED: out.push_back(RawWindowEvent{e.windowID, Moved{e.data1, e.data2}}); break;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_DISPLAY_CHANGED: {
        double scale = window->scale_factor();
        if (scale != window->last_scale_) {
          window->last_scale_ = scale;
          out.push_back(RawWindowEvent{e.windowID, ScaleFactorChanged{scale}});
        }
        PhysicalSize size = window->inner_size();
        if (size != window->last_size_) {
          window->last_size_ = size;
          out.push_back(RawWindowEvent{e.windowID, Resized{size}});
        }
        break;
      }
      case SDL_WINDOWEVENT_MINIMIZED:
        window->minimized_seen_ = true;
        out.push_back(RawWindowEvent{e.windowID, Occluded{true}});
        break;
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED:
        if (window->minimized_seen_) {
          window->minimized_seen_ = false;
          out.push_back(RawWindowEvent{e.windowID, Occluded{false}});
        }
        break;
      case SDL_WINDOWEVENT_ENTER:
        window->apply_cursor();
        out.push_back(RawWindowEvent{e.windowID, CursorEntered{0}});
        break;
      case SDL_WINDOWEVENT_LEAVE: out.push_back(RawWindowEvent{e.windowID, CursorLeft{0}}); break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        track_modifiers(e.windowID, static_cast<Uint16>(SDL_GetModState()), out);
        out.push_back(RawWindowEvent{e.windowID, Focused{true}});
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST: out.push_back(RawWindowEvent{e.windowID, Focused{false}}); break;
      case SDL_WINDOWEVENT_CLOSE: out.push_back(RawWindowEvent{e.windowID, CloseRequested{}}); break;
      default: break;
    }
  }

  std::shared_ptr<Context> context_;
  Uint32 wake_type_;
  std::shared_ptr<SdlClipboard> clipboard_;
  std::unordered_map<Uint32, std::weak_ptr<SdlWindow>> windows_;
  Modifiers last_mods_;
  std::optional<SDL_Event> woken_;  // the event that ended the last wait, not yet collected
};

}  // namespace

std::expected<std::unique_ptr<Backend>, Error> create_backend() {
  if (!on_main_thread()) return std::unexpected(Error{"the event loop must run on the main thread"});
  auto context = Context::open();
  if (!context) return std::unexpected(context.error());
  Uint32 wake_type = SDL_RegisterEvents(1);
  if (wake_type == static_cast<Uint32>(-1)) {
    return std::unexpected(Error{"SDL: no user event type left for wake-ups"});
  }
  return std::make_unique<SdlBackend>(std::move(*context), wake_type);
}

}  // namespace window::sdl

#include <SDL2/SDL_syswm.h>
#include <X11/Xproto.h>

#include <mutex>

namespace window::sdl {
namespace {

XErrorHandler earlier_handler = nullptr;

// SDL wakes a waiting loop by sending a message to one of its windows, from the thread that wakes
// it, while the loop's thread may be destroying that very window: the server then answers
// BadWindow, which Xlib's default handler turns into the end of the process. A message to a window
// that is gone has nobody to reach, so that error is dropped; every other goes on as before.
int on_x_error(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return earlier_handler != nullptr ? earlier_handler(display, error) : 0;
}

// Set before SDL's video starts: SDL keeps the handler it finds, hands every error on to it, and
// puts it back when video stops, before it closes its connections, which is when the answer to a
// late wake-up message may still arrive.
void tolerate_messages_to_gone_windows() {
  // Once: later, SDL's own handler is the current one, and it hands errors on to ours.
  static std::once_flag once;
  std::call_once(once, [] { earlier_handler = XSetErrorHandler(on_x_error); });
}

NativeHandles x11_handles(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  return {NativeHandles::Kind::X11, info.info.x11.display,
          static_cast<std::uint64_t>(info.info.x11.window)};
}

}  // namespace
}  // namespace window::sdl
