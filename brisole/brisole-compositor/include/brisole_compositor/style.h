// The toolkit-wide length values and the layout style record every view carries. They are the
// flexbox engine's own records, so the style is handed whole to the layout at mount without a
// copy field by field; the view engine sets and compares it but never interprets it.
#pragma once

#include "flex/style.h"

namespace brisole_compositor {

using flex::Length;
using flex::LengthPercent;
using flex::px;
using flex::percent;
using flex::auto_len;
using flex::Edges;
using flex::Size2;

using flex::Display;
using flex::Position;
using flex::FlexDirection;
using flex::FlexWrap;
using flex::Overflow;
using flex::AlignItems;
using flex::AlignContent;

using flex::TrackSize;
using flex::GridPlacement;
using flex::GridArea;
using flex::GridStyle;
using flex::GridBox;

using flex::Style;

}  // namespace brisole_compositor
