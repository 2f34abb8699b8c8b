// Lays out arbitrary bytes as UTF-8 text. The first bytes choose the limit,
// alignment, wrap mode and a styled range; the rest is the text.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/builder.h"
#include "text/embedded.h"
#include "text/segment.h"

namespace {

// Built once on first use and never freed, so every input reuses the same registered fonts. Inter
// becomes the sans-serif generic family; Liberation Mono is registered only, for the family stack
// pushed below.
text::FontContext& fonts() {
  static text::FontContext* context = [] {
    auto* c = new text::FontContext();
    auto inter = c->collection.register_font(text::embedded::inter_regular());
    c->collection.set_generic_family(text::GenericFamily::SansSerif, inter);
    c->collection.register_font(text::embedded::liberation_mono());
    return c;
  }();
  return *context;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Six header bytes are needed before the text starts; inputs over 4096 bytes are skipped.
  if (size < 6 || size > 4096) return 0;
  // One layout context serves every input.
  static text::LayoutContext context;
  const std::uint8_t limit = data[0], align = data[1], flags = data[2];
  // Raw bytes 0..255, checked neither against the text length nor against each other's order, so
  // reversed or out-of-range spans reach push unchanged.
  const std::size_t range_start = data[3], range_end = data[4];
  const std::string_view str(reinterpret_cast<const char*>(data + 6), size - 6);

  auto builder = context.ranged_builder(fonts(), str);
  // data[5] gives a font size from 0 to 63, zero included.
  builder.push_default(text::property::Size{static_cast<float>(data[5] % 64)});
  if (flags & 1) builder.push_default(text::property::Wrap{text::OverflowWrap::Anywhere});
  if (flags & 2) builder.push_default(text::property::LetterSpacing{-3});
  if (flags & 4) builder.push(text::property::Family{text::parse_font_stack("Liberation Mono, emoji")}, range_start, range_end);
  if (flags & 8) builder.push(text::property::Size{40}, range_start, range_end);
  if (flags & 16)
    for (auto [s, e] : text::rangos_emoji(str)) builder.push(text::property::Family{{text::GenericFamily::Emoji}}, s, e);
  text::Layout layout = builder.build();
  // A limit byte of 255 means no width limit; any other value is a width from 0 to 254.
  layout.break_all_lines(limit == 255 ? std::nullopt : std::optional<float>(limit));
  layout.align(std::nullopt, static_cast<text::Alignment>(align % 4));

  // The lines must tile the text exactly: each starts where the previous ended, none runs
  // backwards, and the last ends at the text's size.
  std::size_t previous_end = 0;
  for (const auto& line : layout.lines()) {
    if (line.text_start != previous_end || line.text_end < line.text_start) __builtin_trap();
    previous_end = line.text_end;
  }
  if (previous_end != str.size()) __builtin_trap();
  // Both points come straight from header bytes, so the selection may start and end outside the
  // laid-out text; its end offset must still fall within the text.
  const auto selection = text::Selection::from_point(layout, static_cast<float>(range_start), 0)
                             .extend_to_point(layout, static_cast<float>(range_end), static_cast<float>(limit));
  (void)selection.geometry(layout);
  if (selection.text_range().second > str.size()) __builtin_trap();
  return 0;
}
