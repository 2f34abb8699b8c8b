// A segmented control: a track of equally wide segments, one of them selected, each sending the
// caller's message for its index. Stateless: the caller keeps the selection.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "brisole_compositor/msg.h"
#include "brisole_compositor/view.h"

namespace brisole_widget_segmented {

using brisole_compositor::Color;

struct SegmentedPalette {
  Color track;
  Color selected;
  Color selected_text;
  Color text;
  Color hover;
};

// Index → the message a click on that segment sends.
using PickFn = brisole_compositor::Handler<brisole_compositor::Msg(std::size_t)>;

// A selected index outside the options selects no segment.
brisole_compositor::View segmented_view(std::span<const std::string_view> options, std::size_t selected,
                                        const PickFn& on_pick, const SegmentedPalette& palette);

brisole_compositor::View segment_view(std::size_t index, std::string_view label, bool selected,
                                      brisole_compositor::Msg on_click, const SegmentedPalette& palette);

// The selected segment's sheen: white 28/255 at the top fading to nothing at half height.
brisole_compositor::Painter selected_sheen();

}  // namespace brisole_widget_segmented
