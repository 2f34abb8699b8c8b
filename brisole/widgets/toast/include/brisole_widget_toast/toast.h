// Toasts: short notifications stacked in the window's bottom-right corner. The caller keeps the
// live toasts and removes each when its timer fires; the views are rebuilt from that list every
// frame, and the enter/exit animation keyed by the toast's id makes arrivals and removals visible.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brisole_compositor/msg.h"
#include "brisole_compositor/view.h"
#include "brisole_icons/icons.h"

namespace brisole_widget_toast {

using brisole_compositor::Color;

enum class ToastKind : std::uint8_t { Info = 0, Success = 1, Warning = 2, Error = 3 };

struct Toast {
  std::string text;  // also the accessible label
  // Extra entries; nothing reads their texts and the stack view never shows them.
  std::vector<std::pair<std::string, std::string>> actions;
  std::chrono::steady_clock::time_point expires_at;  // for the caller; the views never read it
  std::uint64_t id = 0;  // keys the animation and is handed to the dismiss function
  ToastKind kind = ToastKind::Info;

  static Toast error(std::uint64_t id, std::string text, std::chrono::steady_clock::duration ttl);
  static Toast success(std::uint64_t id, std::string text, std::chrono::steady_clock::duration ttl);
};

// Colours and icon of a kind: card background (alpha 245/255), text / stripe / icon colour, and
// the icon (info, check, warning, error).
struct ToastLook {
  Color background;
  Color ink;
  brisole_icons::Icon icon;
};
ToastLook look_of(ToastKind kind);

// Toast id → the message a click on that toast sends.
using DismissFn = brisole_compositor::Handler<brisole_compositor::Msg(std::uint64_t)>;

struct ToastAction {
  std::string label;
  brisole_compositor::Msg message;
};

// Top-left corner of the stack of `count` toasts: 16 px from the right and bottom edges, never
// above or left of 16.
struct StackPlace {
  float x = 0, y = 0, height = 0;
};
StackPlace stack_place(std::size_t count, float window_width, float window_height);

brisole_compositor::View toast_stack_view(std::span<const Toast> toasts, float window_width, float window_height,
                                          const DismissFn& dismiss);

brisole_compositor::View single_toast_view(const Toast& toast, brisole_compositor::Msg on_click,
                                           std::vector<ToastAction> actions);

}  // namespace brisole_widget_toast
