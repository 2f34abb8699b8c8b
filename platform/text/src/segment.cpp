/*
 * Uses ICU to split UTF-8 text into grapheme clusters and line-break opportunities, and to
 * classify code points by script, white space and emoji properties. An Analyzer holds two break
 * iterators and one reusable UText. analyze depends on graphemes having pointed that UText at the
 * text. The free functions reach a per-thread Analyzer through grapheme_bounds. clusters gives
 * each grapheme an emoji class, and rangos_emoji merges emoji clusters into byte ranges.
 */
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>

#include "analysis.h"
#include "base/fatal.h"
#include "text/segment.h"

namespace text {

// Decodes the code point at byte offset at and moves at past it. An ill-formed sequence yields
// U+FFFD while at still advances, so loops over bad bytes make progress. The length is clamped to
// ICU's 32-bit index type.
char32_t next_code_point(std::string_view utf8, std::size_t& at) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
  const auto length = static_cast<std::int32_t>(std::min<std::size_t>(utf8.size(), INT32_MAX));
  auto i = static_cast<std::int32_t>(at);
  UChar32 c = 0;
  U8_NEXT(s, i, length, c);
  at = static_cast<std::size_t>(i);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

namespace detail {

struct Analyzer::Impl {
  UBreakIterator* chars = nullptr;
  UBreakIterator* lines = nullptr;
  UText* text = nullptr;
};

Analyzer::Analyzer() : impl_(std::make_unique<Impl>()) {
  UErrorCode err = U_ZERO_ERROR;
  // Both opens share err, and ICU calls do nothing once err holds a failure, so one check covers
  // both.
  impl_->chars = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &err);
  impl_->lines = ubrk_open(UBRK_LINE, "", nullptr, 0, &err);
  if (U_FAILURE(err)) base::fatal("icu break iterators");
}

Analyzer::~Analyzer() {
  ubrk_close(impl_->chars);
  ubrk_close(impl_->lines);
  if (impl_->text) utext_close(impl_->text);
}

// Fills out with boundary offsets from 0 to the text's size. An empty text gives just {0}, which
// yields no clusters.
void Analyzer::graphemes(std::string_view utf8, std::vector<std::size_t>& out) {
  out.clear();
  out.push_back(0);
  if (utf8.empty()) return;
  if (utf8.size() > INT32_MAX) base::fatal("text too long");
  UErrorCode err = U_ZERO_ERROR;
  // Passing the existing UText lets ICU reuse it; analyze then reads this same UText.
  impl_->text = utext_openUTF8(impl_->text, utf8.data(), static_cast<int64_t>(utf8.size()), &err);
  ubrk_setUText(impl_->chars, impl_->text, &err);
  if (U_FAILURE(err)) base::fatal("icu text");
  for (int32_t b = ubrk_following(impl_->chars, 0); b != UBRK_DONE; b = ubrk_next(impl_->chars))
    out.push_back(static_cast<std::size_t>(b));
  // Makes the last boundary the text's end, so clusters cover every byte.
  if (out.back() != utf8.size()) out.push_back(utf8.size());
}

// Grapheme segmentation runs first because it opens the UText the line iterator reads. breaks gets
// one entry per byte offset including the end, so 4 entries for a 3-byte text. Offsets where ICU
// reports a break get hard_break for mandatory rule statuses and soft_break otherwise; all other
// offsets stay no_break.
void Analyzer::analyze(std::string_view utf8, Analysis& out) {
  graphemes(utf8, out.graphemes);
  out.breaks.assign(utf8.size() + 1, no_break);
  if (utf8.empty()) return;
  UErrorCode err = U_ZERO_ERROR;
  ubrk_setUText(impl_->lines, impl_->text, &err);
  if (U_FAILURE(err)) base::fatal("icu text");
  for (int32_t b = ubrk_following(impl_->lines, 0); b != UBRK_DONE; b = ubrk_next(impl_->lines)) {
    const int32_t status = ubrk_getRuleStatus(impl_->lines);
    const auto at = static_cast<std::size_t>(b);
    if (at <= utf8.size())
      out.breaks[at] = status >= UBRK_LINE_HARD && status < UBRK_LINE_HARD_LIMIT ? hard_break : soft_break;
  }
}

// Falls back to Zzzz when ICU fails or has no short name for the script.
std::string_view script_code(char32_t c) {
  UErrorCode err = U_ZERO_ERROR;
  const UScriptCode code = uscript_getScript(static_cast<UChar32>(c), &err);
  const char* name = U_FAILURE(err) ? nullptr : uscript_getShortName(code);
  return name ? std::string_view(name) : std::string_view("Zzzz");
}

}  // namespace detail

bool is_white_space(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

namespace emoji {
namespace {

// Emoji_Presentation, Unicode 16.0, as inclusive (low, high) pairs in ascending order.
constexpr std::array<std::pair<char32_t, char32_t>, 81> presentation_ranges = {{
    {0x231A, 0x231B}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0}, {0x23F3, 0x23F3}, {0x25FD, 0x25FE},
    {0x2614, 0x2615}, {0x2648, 0x2653}, {0x267F, 0x267F}, {0x2693, 0x2693}, {0x26A1, 0x26A1},
    {0x26AA, 0x26AB}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26CE, 0x26CE}, {0x26D4, 0x26D4},
    {0x26EA, 0x26EA}, {0x26F2, 0x26F3}, {0x26F5, 0x26F5}, {0x26FA, 0x26FA}, {0x26FD, 0x26FD},
    {0x2705, 0x2705}, {0x270A, 0x270B}, {0x2728, 0x2728}, {0x274C, 0x274C}, {0x274E, 0x274E},
    {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F1E6, 0x1F1FF}, {0x1F201, 0x1F201}, {0x1F21A, 0x1F21A},
    {0x1F22F, 0x1F22F}, {0x1F232, 0x1F236}, {0x1F238, 0x1F23A}, {0x1F250, 0x1F251}, {0x1F300, 0x1F320},
    {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3},
    {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC},
    {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596},
    {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2},
    {0x1F6D5, 0x1F6D7}, {0x1F6DC, 0x1F6DF}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB},
    {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945}, {0x1F947, 0x1F9AF}, {0x1F9B0, 0x1F9FF},
    {0x1FA70, 0x1FA7C}, {0x1FA80, 0x1FA89}, {0x1FA8F, 0x1FAC6}, {0x1FACE, 0x1FADC}, {0x1FADF, 0x1FAE9},
    {0x1FAF0, 0x1FAF8},
}};

}  // namespace

// upper_bound finds the first range whose low end exceeds c, so only the range before it can hold
// c. Example: 0x231C finds the range after {0x231A, 0x231B}, and 0x231C > 0x231B, so the result is
// false. Values below the first low end get begin() and are false. This search relies on the table
// being ascending.
bool presentacion_emoji(char32_t c) {
  auto it = std::upper_bound(presentation_ranges.begin(), presentation_ranges.end(), c,
                             [](char32_t v, const std::pair<char32_t, char32_t>& r) { return v < r.first; });
  return it != presentation_ranges.begin() && c <= std::prev(it)->second;
}

}  // namespace emoji

namespace {

// Opening break iterators costs more than segmenting a short text, so each
// thread keeps one analyzer. The pointer and flag are trivially destructible:
// they stay readable while the thread's other thread-locals are destroyed, and
// a use after the clean-up gets an analyzer of its own.
thread_local detail::Analyzer* thread_analyzer = nullptr;
thread_local bool thread_torn_down = false;
// At thread exit, marks the thread as torn down before freeing its analyzer.
struct AnalyzerOwner {
  ~AnalyzerOwner() {
    thread_torn_down = true;
    delete thread_analyzer;
    thread_analyzer = nullptr;
  }
};
thread_local AnalyzerOwner analyzer_owner;

// Fills bounds through this thread's analyzer, creating it on first use. Once the thread's
// clean-up has run, a temporary analyzer does the work, so calls from other thread-local
// destructors still get results.
void grapheme_bounds(std::string_view utf8, std::vector<std::size_t>& bounds) {
  if (thread_torn_down) {
    detail::Analyzer own;
    own.graphemes(utf8, bounds);
    return;
  }
  if (!thread_analyzer) {
    // Naming the thread_local constructs it on this thread, which schedules its destructor.
    [[maybe_unused]] AnalyzerOwner& owner = analyzer_owner;  // registers the clean-up
    thread_analyzer = new detail::Analyzer();
  }
  thread_analyzer->graphemes(utf8, bounds);
}

}  // namespace

// Makes one Cluster per grapheme, back to back over the text. Precedence: a U+FE0F anywhere gives
// Color, else a U+FE0E gives Text, else any Emoji or Extended_Pictographic code point gives
// Default.
std::vector<Cluster> clusters(std::string_view utf8) {
  std::vector<std::size_t> bounds;
  grapheme_bounds(utf8, bounds);
  std::vector<Cluster> out;
  for (std::size_t g = 0; g + 1 < bounds.size(); ++g) {
    Cluster cluster{bounds[g], bounds[g + 1], EmojiClass::None};
    bool color = false, text_forced = false, emoji_char = false;
    for (std::size_t at = cluster.start; at < cluster.end;) {
      const char32_t c = next_code_point(utf8, at);
      // The two selectors are not themselves tested for emoji properties.
      if (c == 0xFE0F) color = true;
      else if (c == 0xFE0E) text_forced = true;
      else if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI) ||
               u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EXTENDED_PICTOGRAPHIC))
        emoji_char = true;
    }
    cluster.emoji = color ? EmojiClass::Color
                    : text_forced ? EmojiClass::Text
                    : emoji_char ? EmojiClass::Default
                                 : EmojiClass::None;
    out.push_back(cluster);
  }
  return out;
}

// Returns byte ranges to draw as emoji: Color clusters, and Default clusters holding a code point
// with emoji presentation. Text clusters, and characters that only have the Emoji property such as
// digits, are left out. Touching ranges merge: clusters at 1..5 and 5..9 give {1, 9}.
std::vector<std::pair<std::size_t, std::size_t>> rangos_emoji(std::string_view utf8) {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  // No ASCII character is an emoji by itself, and U+FE0F is not ASCII.
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return ranges;
  for (const Cluster& cluster : clusters(utf8)) {
    bool is_emoji = cluster.emoji == EmojiClass::Color;
    if (cluster.emoji == EmojiClass::Default)
      for (std::size_t at = cluster.start; at < cluster.end && !is_emoji;)
        is_emoji = emoji::presentacion_emoji(next_code_point(utf8, at));
    if (!is_emoji) continue;
    if (!ranges.empty() && ranges.back().second == cluster.start)
      ranges.back().second = cluster.end;
    else
      ranges.emplace_back(cluster.start, cluster.end);
  }
  return ranges;
}

}  // namespace text
