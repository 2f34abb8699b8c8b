/*
 * Hands out three fonts built into the program as byte spans, each returning what the function
 * declared by its BASE_EMBEDDED line returns.
 */
#include "text/embedded.h"

#include "base/embed.h"

namespace text::embedded {
namespace {
BASE_EMBEDDED(text_font_inter_regular, inter_bytes)
BASE_EMBEDDED(text_font_dejavu_sans, dejavu_bytes)
BASE_EMBEDDED(text_font_liberation_mono, liberation_bytes)
}  // namespace

std::span<const std::uint8_t> inter_regular() { return inter_bytes(); }
std::span<const std::uint8_t> dejavu_sans() { return dejavu_bytes(); }
std::span<const std::uint8_t> liberation_mono() { return liberation_bytes(); }

}  // namespace text::embedded
