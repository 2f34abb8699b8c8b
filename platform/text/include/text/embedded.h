// The fonts linked into the program: TrueType bytes that live as long as the
// process, ready for FontCollection::register_font.
#pragma once

#include <cstdint>
#include <span>

namespace text::embedded {

std::span<const std::uint8_t> inter_regular();    // Inter Regular 3.019
std::span<const std::uint8_t> dejavu_sans();      // DejaVu Sans Book 2.37
std::span<const std::uint8_t> liberation_mono();  // Liberation Mono Regular 2.1.5

}  // namespace text::embedded
