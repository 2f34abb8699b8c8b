// Building a layout: a ranged builder over UTF-8 text takes default style
// properties and properties on byte ranges, then itemises the text by style,
// script and font coverage (with per-character fallback) and shapes each item.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/font.h"
#include "text/layout.h"
#include "text/style.h"

namespace text {

namespace detail { struct ContextState; }

class RangedBuilder;

// Scratch state reused across layouts: break iterators and shaping buffers.
// Use one per thread.
class LayoutContext {
 public:
  LayoutContext();
  ~LayoutContext();
  LayoutContext(const LayoutContext&) = delete;
  LayoutContext& operator=(const LayoutContext&) = delete;

  // `display_scale` multiplies every length; `quantize` rounds line metrics to
  // whole pixels so that lines sit on the pixel grid.
  RangedBuilder ranged_builder(FontContext& fonts, std::string_view utf8, float display_scale = 1.0f,
                               bool quantize = true);

 private:
  friend class RangedBuilder;
  std::unique_ptr<detail::ContextState> state_;
};

class RangedBuilder {
 public:
  void push_default(StyleProperty property);
  // Applies to bytes [start, end); end is clamped to the text, empty ranges are ignored.
  void push(StyleProperty property, std::size_t start, std::size_t end);
  // Lines are not broken yet: call break_all_lines and align on the result.
  Layout build();

 private:
  friend class LayoutContext;
  RangedBuilder(LayoutContext& context, FontContext& fonts, std::string_view utf8, float scale, bool quantize);
  struct Ranged {
    StyleProperty property;
    std::size_t start, end;
  };
  LayoutContext& context_;
  FontContext& fonts_;
  std::string text_;
  float scale_;
  bool quantize_;
  Style defaults_;
  std::vector<Ranged> ranged_;
};

}  // namespace text
