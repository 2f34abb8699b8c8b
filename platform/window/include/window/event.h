// Window events as the runtime sees them: sizes, keys, pointer, wheel, touch
// and drops, independent of the platform library that produced them.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace window {

using WindowId = std::uint64_t;
using DeviceId = std::uint64_t;
using Instant = std::chrono::steady_clock::time_point;

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

struct LogicalSize {
  double width = 0;
  double height = 0;
  bool operator==(const LogicalSize&) const = default;
};

// Pixels of the window's client area, origin top-left.
struct PhysicalPosition {
  double x = 0;
  double y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

enum class ElementState : std::uint8_t { Pressed, Released };
enum class MouseButton : std::uint8_t { Left, Right, Middle, Back, Forward, Other };
enum class TouchPhase : std::uint8_t { Started, Moved, Ended, Cancelled };

enum class NamedKey : std::uint8_t {
  Enter, Escape, Backspace, Tab, Space, Delete, Insert, Home, End, PageUp, PageDown,
  ArrowUp, ArrowDown, ArrowLeft, ArrowRight,
  Shift, Control, Alt, AltGraph, Meta, Super, CapsLock, NumLock, ScrollLock,
  PrintScreen, Pause, ContextMenu,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  F13, F14, F15, F16, F17, F18, F19, F20, F21, F22, F23, F24,
};

// The logical key: what the key means under the active layout.
struct Character {
  std::string text;  // the key's text, shifted as typed ("A" with Shift held)
  bool operator==(const Character&) const = default;
};
struct Named {
  NamedKey key;
  bool operator==(const Named&) const = default;
};
struct Unidentified {
  std::uint32_t native_code = 0;  // the platform scancode
  bool operator==(const Unidentified&) const = default;
};
struct Dead {
  std::optional<std::string> text;
  bool operator==(const Dead&) const = default;
};
using Key = std::variant<Character, Named, Unidentified, Dead>;

enum class KeyLocation : std::uint8_t { Standard, Left, Right, Numpad };

struct KeyEvent {
  Key logical_key;
  std::uint32_t physical_key = 0;  // platform scancode; 0 for text without a key
  std::optional<std::string> text;  // what the press typed; never set on a release
  KeyLocation location = KeyLocation::Standard;
  ElementState state = ElementState::Pressed;
  bool repeat = false;
  bool operator==(const KeyEvent&) const = default;
};

struct Modifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool super = false;  // the logo key
  bool operator==(const Modifiers&) const = default;
};

struct LineDelta {
  float x = 0;  // positive: content moves right
  float y = 0;  // positive: away from the user (scroll up)
  bool operator==(const LineDelta&) const = default;
};
struct PixelDelta {
  double x = 0;
  double y = 0;
  bool operator==(const PixelDelta&) const = default;
};
using ScrollDelta = std::variant<LineDelta, PixelDelta>;

struct Resized { PhysicalSize size; };
struct Moved { std::int32_t x = 0; std::int32_t y = 0; };
struct CloseRequested {};
struct Destroyed {};
struct DroppedFile { std::string path; };
struct Focused { bool focused = false; };
// A key press, release or repeat. `synthetic` marks text that arrived without a
// key of its own (an input method's commit): a press with no release to follow.
struct KeyboardInput { DeviceId device = 0; KeyEvent event; bool synthetic = false; };
struct ModifiersChanged { Modifiers modifiers; };
struct CursorMoved { DeviceId device = 0; PhysicalPosition position; };
struct CursorEntered { DeviceId device = 0; };
struct CursorLeft { DeviceId device = 0; };
struct MouseWheel { DeviceId device = 0; ScrollDelta delta; TouchPhase phase = TouchPhase::Moved; };
struct MouseInput { DeviceId device = 0; ElementState state = ElementState::Pressed; MouseButton button = MouseButton::Left; };
struct PinchGesture { DeviceId device = 0; double delta = 0; TouchPhase phase = TouchPhase::Moved; };
struct RotationGesture { DeviceId device = 0; float delta = 0; TouchPhase phase = TouchPhase::Moved; };
struct Touch { DeviceId device = 0; TouchPhase phase = TouchPhase::Started; PhysicalPosition location; std::uint64_t id = 0; };
struct ScaleFactorChanged { double scale_factor = 1; };
struct RedrawRequested {};
struct Occluded { bool occluded = false; };

using WindowEvent = std::variant<Resized, Moved, CloseRequested, Destroyed, DroppedFile, Focused,
                                 KeyboardInput, ModifiersChanged, CursorMoved, CursorEntered,
                                 CursorLeft, MouseWheel, MouseInput, PinchGesture, RotationGesture,
                                 Touch, ScaleFactorChanged, RedrawRequested, Occluded>;

// Standard pointer shapes, named after the CSS cursor keywords.
enum class CursorShape : std::uint8_t {
  Default, Pointer, Text, Crosshair, Move, Grab, Grabbing, NotAllowed, Wait, Progress, Help,
  ColResize, RowResize, EwResize, NsResize, NeswResize, NwseResize, ZoomIn, ZoomOut,
};

// The shapes every platform library offers; the others map to the nearest.
enum class SystemCursor : std::uint8_t {
  Arrow, IBeam, Wait, Crosshair, WaitArrow, SizeNwse, SizeNesw, SizeWe, SizeNs, SizeAll, No, Hand,
};
SystemCursor nearest_system_cursor(CursorShape shape);

}  // namespace window
