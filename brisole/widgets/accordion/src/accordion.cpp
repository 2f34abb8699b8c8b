/*
 * Builds a stateless accordion as one full-width column of rows: for each section a header row,
 * then a body row right after it when its index is in the open span. `header` builds the header's
 * children (mark, optional icon, title, badge, summary while closed, trailing) and makes only
 * enabled headers send `on_toggle(i)`. `todas` and `alternar` work out the open list the caller
 * keeps and passes back on the next build. Building moves the icon, badge, summary, trailing and
 * body out of the sections, so each spec can be built only once.
 */
#include "brisole_widget_accordion/accordion.h"

#include <algorithm>
#include <utility>

#include "brisole_text/types.h"
#include "brisole_widget_support/estilo.h"

namespace brisole_widget_accordion {

namespace bc = brisole_compositor;

namespace {

using brisole_widget_support::no_flex;
constexpr auto& centred = brisole_widget_support::centre_both;

// Takes the section by non-const reference because it moves the icon, badge, summary and trailing
// out of it, so it must run only once per section.
bc::View header(Seccion& s, std::size_t i, bool open, const AccordionPalette& pal, const ToggleFn& on_toggle) {
  // Only the mark and the title are dimmed when disabled; the badge and summary use the muted
  // colour either way.
  const Color c = s.enabled ? pal.text : pal.text_disabled;
  std::vector<bc::View> kids;
  // The mark is ▾ when open and ▸ when closed. Its fixed width of 18 keeps the title at the same x
  // in both states.
  kids.push_back(centred(no_flex(bc::View::new_().width(18).text_aligned(open ? "▾" : "▸", 11.0f, c,
                                                                          brisole_text::Alignment::Centre))));
  // The icon goes inside a fixed 18 × 18 box with a margin of 6, so an icon of any size takes the
  // same room.
  if (s.icon) {
    kids.push_back(centred(no_flex(bc::View::new_().width(18).height(18).margin(0, 6, 0, 0)))
                       .children(std::move(*s.icon)));
  }
  {
    // flex_grow 1 lets the title take all spare width, which pushes the badge, summary and
    // trailing view to the header's far end.
    bc::View title = bc::View::new_()
                         .text_aligned(s.title, 12.5f, c, brisole_text::Alignment::Start)
                         .ellipsis(1)
                         .flex_grow(1.0f);
    // A long title is cut rather than pushing the other children out.
    title.style().min_size.width = 0.0f;
    kids.push_back(std::move(title));
  }
  if (s.badge) {
    kids.push_back(no_flex(bc::View::new_()
                               .text_aligned(std::move(*s.badge), 10.5f, pal.muted, brisole_text::Alignment::Centre)
                               .padding(6, 0, 0, 0)));
  }
  // A summary on an open section is skipped and never moved out.
  if (s.summary && !open) {
    kids.push_back(no_flex(bc::View::new_()
                               .text_aligned(std::move(*s.summary), 11.0f, pal.muted, brisole_text::Alignment::End)
                               .ellipsis(1)
                               .padding(8, 0, 0, 0)));
  }
  if (s.trailing) kids.push_back(std::move(*s.trailing));

  // The whole row is one Button for assistive technology, labelled with the title, and its
  // expanded state follows `open`.
  bc::View h = bc::View::row()
                   .width(bc::percent(1.0f))
                   .height(34)
                   .padding(8, 10, 0, 0)
                   .background(pal.header_bg)
                   .role(bc::semantics::Role::Button)
                   .aria_label(s.title)
                   .aria_expanded(open)
                   .children(std::move(kids));
  // With no shrink, the header keeps its 34 px when the column has less room than its content
  // needs; the body rows absorb the squeeze.
  h.style().flex_shrink = 0.0f;
  h.style().align_items = bc::AlignItems::Center;
  // The tooltip is attached to the whole header row, not only to the title.
  if (s.tooltip) h = std::move(h).tooltip(std::move(*s.tooltip));
  // `on_toggle(i)` is called here, while the view is built, so an enabled header carries a
  // ready-made message. A disabled header never calls it.
  if (s.enabled) {
    return std::move(h).hover_background(pal.header_hover).cursor(bc::CursorKind::Pointer).on_click(on_toggle(i));
  }
  // A disabled header gets no hover colour, no pointer cursor and no click message; it is only
  // marked disabled.
  return std::move(h).aria_disabled(true);
}

}  // namespace

// Every field except the title and body keeps its default, so the section starts enabled, with no
// icon, badge, summary, tooltip or trailing view.
Seccion Seccion::new_(std::string_view title, std::move_only_function<bc::View()> body) {
  Seccion s;
  s.title = std::string(title);
  s.body = std::move(body);
  return s;
}

// The spec is taken by value and consumed, because the section contents are moved into the views.
bc::View accordion_view(AccordionSpec acordeon) {
  std::vector<bc::View> kids;
  for (std::size_t i = 0; i < acordeon.sections.size(); ++i) {
    Seccion& s = acordeon.sections[i];
    // A linear search per section means duplicates in `open` don't open a section twice, and
    // indices past the end are never looked at. Example: open {1, 1, 9} over three sections opens
    // only section 1.
    const bool open = std::find(acordeon.open.begin(), acordeon.open.end(), i) != acordeon.open.end();
    kids.push_back(header(s, i, open, acordeon.palette, acordeon.on_toggle));
    if (open) {
      // The body producer runs at most once, because each section is visited once. If it is empty,
      // an empty view takes its place. Bodies of closed sections are never called and are
      // destroyed along with the spec.
      bc::View body = s.body ? s.body() : bc::View::new_();
      kids.push_back(bc::View::row()
                         .width(bc::percent(1.0f))
                         .padding(10, 10, 8, 10)
                         .background(acordeon.palette.body_bg)
                         .border(1.0, acordeon.palette.border)
                         .children(std::move(body)));
    }
  }
  // The gap puts 2 px of vertical space between consecutive rows, header or body, and no
  // horizontal gap.
  return bc::View::column().width(bc::percent(1.0f)).gap(0, 2).children(std::move(kids));
}

// With no sections the list is empty even in single mode, so it never names index 0 of nothing.
std::vector<std::size_t> todas(std::size_t count, bool multiple) {
  if (count == 0) return {};
  if (!multiple) return {0};
  // Example: count 3 with multiple gives {0, 1, 2}.
  std::vector<std::size_t> out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = i;
  return out;
}

// A copy of `open` is taken so the caller's span stays as it was.
std::vector<std::size_t> alternar(std::span<const std::size_t> open, std::size_t index, bool multiple) {
  std::vector<std::size_t> out(open.begin(), open.end());
  // Closing works the same in both modes: every copy of the index is removed and the rest is
  // returned as it was, unsorted. Examples: {2, 0, 2} with 2 gives {0}, and {0, 3} with 3 in
  // single mode gives {0}.
  if (std::find(out.begin(), out.end(), index) != out.end()) {
    std::erase(out, index);
    return out;
  }
  // In single mode, opening replaces the whole list. Example: {0, 2} with 1 gives {1}.
  if (!multiple) return {index};
  out.push_back(index);
  // Sorting after the append also orders the entries the caller already had. Example: {3, 0} with
  // 1 gives {0, 1, 3}.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace brisole_widget_accordion
