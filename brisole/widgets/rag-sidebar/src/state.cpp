/*
 * Applies one sidebar message to the state in place, dispatching on the message variant. The
 * fields open, last and hovering decide what the view shows. The fields pinned, space_fixed and
 * autohide decide when hovering and leaving may close the drawer.
 */
#include "brisole_widget_rag_sidebar/state.h"

#include <algorithm>
#include <cmath>

namespace brisole_widget_rag_sidebar::state {

namespace {
// Merges several lambdas into one visitor for std::visit. The deduction guide lets the braced list
// deduce the lambda types.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;
}  // namespace

void RagSidebarState::update(const RagSidebarMsg& message) {
  // A pinned drawer stays open whatever the pointer does.
  const auto close = [this] {
    if (!pinned) open.reset();
  };
  std::visit(Overloaded{
                 [&](const msg::Select& m) {
                   hovering = true;
                   if (two_step) {
                     // In two-step mode, a closed tooth is first only marked as last. A second
                     // click on it, or a click while another tooth is open, opens it. For example,
                     // clicking 3 twice from nothing sets last to 3, then opens 3; a third click
                     // closes it but keeps last at 3.
                     if (open != m.id && (open.has_value() || last == m.id)) {
                       open = last = m.id;
                     } else {
                       last = m.id;
                       open.reset();
                     }
                   } else if (open != m.id) {
                     // In one-step mode, clicking the open tooth closes it and forgets last.
                     open = last = m.id;
                   } else {
                     open.reset();
                     last.reset();
                   }
                 },
                 [&](const msg::SetRailOutside& m) { rail_outside = m.on; },
                 [&](const msg::SetSpaceFixed& m) { space_fixed = m.on; },
                 [&](const msg::ToggleSpace&) { space_fixed = !space_fixed; },
                 [&](const msg::SetAutohide& m) {
                   autohide = m.on;
                   if (m.on) {
                     // Turning autohide on closes the drawer directly, even when it is pinned.
                     open.reset();
                     hovering = false;
                   } else {
                     hovering = true;
                   }
                 },
                 [&](const msg::SetTwoStep& m) { two_step = m.on; },
                 [&](const msg::SetGlass& m) { glass = m.on; },
                 [&](const msg::Resize& m) {
                   // Non-finite deltas are ignored so that a NaN cannot get into width.
                   if (std::isfinite(m.dx)) width = std::clamp(width + m.dx, kMinWidth, kMaxWidth);
                 },
                 [&](const msg::ToggleOptions&) { options_open = !options_open; },
                 [&](const msg::SetPinned& m) { pinned = m.on; },
                 [&](const msg::SetQuery& m) { query = m.text; },
                 [&](const msg::Hover& m) {
                   hovering = m.on;
                   if (m.on) {
                     // With a fixed space under autohide, re-entering reopens the last tooth,
                     // which may be none.
                     if (space_fixed && autohide && !open) open = last;
                   } else if (!space_fixed || autohide) {
                     close();
                   }
                 },
                 [&](const msg::Leave&) {
                   hovering = false;
                   options_open = false;
                   if (!(space_fixed && !autohide)) close();
                 },
             },
             message);
}

}  // namespace brisole_widget_rag_sidebar::state
