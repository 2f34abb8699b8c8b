/*
 * Builds toast cards and the stack that holds them in the window corner. Toast::error and
 * Toast::success fill a Toast through make, look_of picks the colours and icon for its kind, and
 * single_toast_view lays out one card as a row of stripe, icon, text and optional action buttons.
 * toast_stack_view sizes the stack with stack_place and builds one card per toast in list order,
 * each click sending dismiss(id). The whole tree is rebuilt from the caller's list on each call.
 */
#include "brisole_widget_toast/toast.h"

#include <algorithm>
#include <utility>

#include "brisole_text/types.h"
#include "brisole_widget_support/estilo.h"

namespace brisole_widget_toast {

namespace bc = brisole_compositor;

namespace {

using brisole_widget_support::absolute;
using brisole_widget_support::centre_cross;
using brisole_widget_support::shrink;

// expires_at is the current steady-clock time plus ttl, and actions stays empty.
Toast make(ToastKind kind, std::uint64_t id, std::string text, std::chrono::steady_clock::duration ttl) {
  Toast t;
  t.text = std::move(text);
  t.expires_at = std::chrono::steady_clock::now() + ttl;
  t.id = id;
  t.kind = kind;
  return t;
}

}  // namespace

Toast Toast::error(std::uint64_t id, std::string text, std::chrono::steady_clock::duration ttl) {
  return make(ToastKind::Error, id, std::move(text), ttl);
}

Toast Toast::success(std::uint64_t id, std::string text, std::chrono::steady_clock::duration ttl) {
  return make(ToastKind::Success, id, std::move(text), ttl);
}

// Error has no return inside the switch, so it and any value outside the enum get the error look
// below.
ToastLook look_of(ToastKind kind) {
  switch (kind) {
    case ToastKind::Info:
      return {Color::rgba8(0x1c, 0x38, 0x58, 245), Color::rgba8(0xb4, 0xdc, 0xfa), brisole_icons::Icon::info};
    case ToastKind::Success:
      return {Color::rgba8(0x1c, 0x48, 0x2c, 245), Color::rgba8(0xb4, 0xf0, 0xc8), brisole_icons::Icon::check};
    case ToastKind::Warning:
      return {Color::rgba8(0x58, 0x40, 0x14, 245), Color::rgba8(0xfa, 0xdc, 0xa0), brisole_icons::Icon::warning};
    case ToastKind::Error:
      break;
  }
  return {Color::rgba8(0x60, 0x20, 0x20, 245), Color::rgba8(0xfa, 0xc8, 0xc8), brisole_icons::Icon::error};
}

StackPlace stack_place(std::size_t count, float window_width, float window_height) {
  const float n = static_cast<float>(count);
  // Cards are 44 px high with 8 px gaps, so 3 toasts give 3 * 44 + 2 * 8 = 148; zero toasts give 0
  // because the gap count is clamped at 0.
  const float h = std::max(44.0f * n + 8.0f * std::max(n - 1.0f, 0.0f), 0.0f);
  // The x leaves room for the 320 px card width plus the 16 px margin. In an 800 by 600 window, 3
  // toasts give x = 800 - 336 = 464 and y = 600 - 148 - 16 = 436.
  return {std::max(window_width - 320.0f - 16.0f, 16.0f), std::max(window_height - h - 16.0f, 16.0f), h};
}

bc::View single_toast_view(const Toast& toast, bc::Msg on_click, std::vector<ToastAction> actions) {
  const ToastLook look = look_of(toast.kind);
  std::vector<bc::View> kids;
  // The card has no left padding and does not clip, so the stripe sits on its left edge.
  kids.push_back(shrink(bc::View::new_().width(3).height(bc::percent(1.0f)).background(look.ink), 0.0f));
  {
    bc::View box = shrink(bc::View::new_().width(24).height(24), 0.0f);
    box = std::move(box).children(brisole_icons::icon_view(look.icon, look.ink, 1.6f));
    kids.push_back(std::move(box));
  }
  // The text takes whatever width the stripe, icon and buttons leave, through flex_grow 1.
  kids.push_back(centre_cross(shrink(bc::View::new_()
                                         .width(bc::percent(1.0f))
                                         .height(bc::percent(1.0f))
                                         .flex_grow(1.0f)
                                         .text_aligned(toast.text, 12.0f, look.ink, brisole_text::Alignment::Start),
                                     1.0f)));
  // Each action becomes a 26 px pill that sends its own message on click; labels are moved out of
  // the by-value vector.
  for (auto& a : actions) {
    kids.push_back(centre_cross(shrink(bc::View::new_()
                                           .height(26)
                                           .padding(10, 10, 0, 0)
                                           .flex_grow(0.0f)
                                           .background(Color::rgba8(255, 255, 255, 30))
                                           .radius(6.0)
                                           .text_aligned(std::move(a.label), 11.0f, look.ink,
                                                         brisole_text::Alignment::Centre)
                                           .on_click(std::move(a.message)),
                                       0.0f)));
  }
  // The card fills the column's width at 44 px high, matching the height stack_place counts per
  // toast.
  return centre_cross(shrink(bc::View::row()
                                 .width(bc::percent(1.0f))
                                 .height(44)
                                 .padding(0, 12, 0, 0)
                                 .gap(10, 0)
                                 .flex_grow(0.0f)
                                 .background(look.background)
                                 .radius(8.0)
                                 .shadow(bc::Shadow{Color::rgba8(0, 0, 0, 84), 18.0, 0.0, 8.0, 0.0}),
                             0.0f))
      .children(std::move(kids))
      .on_click(std::move(on_click))
      .role(bc::semantics::Role::Alert)
      .aria_label(toast.text)
      .animated_inout(toast.id, std::chrono::milliseconds(160));
}

bc::View toast_stack_view(std::span<const Toast> toasts, float window_width, float window_height,
                          const DismissFn& dismiss) {
  const StackPlace at = stack_place(toasts.size(), window_width, window_height);
  std::vector<bc::View> cards;
  cards.reserve(toasts.size());
  // The toasts' own actions are never shown in the stack.
  for (const Toast& t : toasts) cards.push_back(single_toast_view(t, dismiss(t.id), {}));
  // The column's 320 px width and 8 px gap match the figures stack_place used to place it.
  bc::View column = absolute(bc::View::column()
                                 .inset(at.x, bc::auto_len, at.y, bc::auto_len)
                                 .width(320)
                                 .height(at.height)
                                 .gap(0, 8)
                                 .children(std::move(cards)));
  // A full-window row with zero insets holds the column, so the column's offsets are measured from
  // the window's corner.
  return absolute(bc::View::row()
                      .inset(0, 0, 0, 0)
                      .width(bc::percent(1.0f))
                      .height(bc::percent(1.0f))
                      .children(std::move(column)));
}

}  // namespace brisole_widget_toast
