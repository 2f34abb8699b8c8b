/*
 * Turns raw input batches into loop events in their order. A key press followed directly by text
 * for the same window becomes one press carrying that text. Text on its own becomes a synthetic
 * press. Each press's logical key is remembered per window and scancode, so the matching release
 * repeats it. Cursor shapes map to the nearest system cursor, with shapes that lack their own
 * mapped to a close substitute.
 */
#include "window/input.h"

#include <utility>

namespace window {

namespace {

// Combines window and scancode into one map key for pressed_.
std::uint64_t press_slot(WindowId window, std::uint32_t scancode) {
  return (window << 32) ^ scancode;
}

}  // namespace

std::vector<LoopEvent> Cooker::cook(std::vector<RawInput> batch) {
  std::vector<LoopEvent> out;
  // Each raw item yields at most one event; pairing can only lower the count.
  out.reserve(batch.size());
  auto emit = [&](WindowId window, WindowEvent event) {
    out.push_back(LoopEvent{LoopEvent::Kind::Window, window, std::move(event)});
  };
  for (std::size_t i = 0; i < batch.size(); ++i) {
    RawInput& raw = batch[i];
    if (auto* e = std::get_if<RawWindowEvent>(&raw)) {
      emit(e->window, std::move(e->event));
    } else if (std::holds_alternative<RawSuspend>(raw)) {
      out.push_back(LoopEvent{LoopEvent::Kind::Suspend, 0, {}});
    } else if (std::holds_alternative<RawResume>(raw)) {
      out.push_back(LoopEvent{LoopEvent::Kind::Resume, 0, {}});
    } else if (auto* down = std::get_if<RawKeyDown>(&raw)) {
      KeyEvent key{down->key, down->scancode, std::nullopt, down->location, ElementState::Pressed,
                   down->repeat};
      if (i + 1 < batch.size()) {
        auto* text = std::get_if<RawText>(&batch[i + 1]);
        // Only the item right after the press pairs; empty text is left to be dropped on its own.
        if (text && text->window == down->window && !text->text.empty()) {
          // Only a character key takes the typed text as its logical key; any other kind keeps its
          // logical key but still carries the text.
          if (std::holds_alternative<Character>(key.logical_key)) {
            key.logical_key = Character{text->text};
          }
          key.text = std::move(text->text);
          // Skipping the text item keeps it from also becoming a synthetic press.
          ++i;
        }
      }
      // A repeat press overwrites the entry, so one release clears it.
      pressed_[press_slot(down->window, down->scancode)] = key.logical_key;
      emit(down->window, KeyboardInput{0, std::move(key), false});
    } else if (auto* up = std::get_if<RawKeyUp>(&raw)) {
      Key logical = up->key;
      // A release with no recorded press uses its own raw key.
      if (auto it = pressed_.find(press_slot(up->window, up->scancode)); it != pressed_.end()) {
        logical = std::move(it->second);
        pressed_.erase(it);
      }
      emit(up->window, KeyboardInput{0,
                                     KeyEvent{std::move(logical), up->scancode, std::nullopt,
                                              up->location, ElementState::Released, false},
                                     false});
    } else if (auto* text = std::get_if<RawText>(&raw)) {
      if (text->text.empty()) continue;
      KeyEvent key{Character{text->text}, 0, text->text, KeyLocation::Standard,
                   ElementState::Pressed, false};
      // The final flag is true only here, for presses made from text alone.
      emit(text->window, KeyboardInput{0, std::move(key), true});
    }
  }
  return out;
}

SystemCursor nearest_system_cursor(CursorShape shape) {
  switch (shape) {
    case CursorShape::Default: return SystemCursor::Arrow;
    case CursorShape::Pointer: return SystemCursor::Hand;
    case CursorShape::Text: return SystemCursor::IBeam;
    case CursorShape::Crosshair: return SystemCursor::Crosshair;
    case CursorShape::Move: return SystemCursor::SizeAll;
    // No open or closed hand: the pointing hand still says "this can be grabbed".
    case CursorShape::Grab: return SystemCursor::Hand;
    case CursorShape::Grabbing: return SystemCursor::SizeAll;
    case CursorShape::NotAllowed: return SystemCursor::No;
    case CursorShape::Wait: return SystemCursor::Wait;
    case CursorShape::Progress: return SystemCursor::WaitArrow;
    case CursorShape::Help: return SystemCursor::Arrow;
    case CursorShape::ColResize: return SystemCursor::SizeWe;
    case CursorShape::RowResize: return SystemCursor::SizeNs;
    case CursorShape::EwResize: return SystemCursor::SizeWe;
    case CursorShape::NsResize: return SystemCursor::SizeNs;
    case CursorShape::NeswResize: return SystemCursor::SizeNesw;
    case CursorShape::NwseResize: return SystemCursor::SizeNwse;
    case CursorShape::ZoomIn: return SystemCursor::Crosshair;
    case CursorShape::ZoomOut: return SystemCursor::Crosshair;
  }
  // Reached only for a value outside the enumerators handled above.
  return SystemCursor::Arrow;
}

}  // namespace window
