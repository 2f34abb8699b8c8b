/*
 * Measures text leaves with the typesetter, measures the height of a tree laid out off-screen, and
 * runs the layer probe. measure_text_node turns the engine's known or available width into a line
 * limit or asks for the full single-line width. Sonda groups painted ranges by node count under a
 * mutex, keeps the all-time peak depth in an atomic, and yields at most one line per elapsed
 * second.
 */
#include "brisole_layout/medicion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/notice.h"
#include "brisole_text/typesetter.h"

namespace brisole_layout::medicion {

flex::Size measure_text_node(brisole_text::Typesetter& typesetter, const TextMeasure& text,
                             flex::KnownDimensions known, flex::AvailableSize available) {
  std::optional<float> limit;
  // limit stays empty exactly when full is set.
  bool full = false;
  if (text.no_wrap) {
    full = true;
  } else if (known.width) {
    // Example: a known width of 120 lays out with a limit of 121; a definite room below gets no
    // extra pixel.
    limit = *known.width + 1.0f;
  } else {
    switch (available.width.kind) {
      case flex::AvailableSpace::Kind::Definite: limit = available.width.value; break;
      case flex::AvailableSpace::Kind::MinContent: limit = 0.0f; break;
      case flex::AvailableSpace::Kind::MaxContent: full = true; break;
    }
  }
  std::optional<std::string_view> family;
  if (text.family) family = *text.family;
  text::Layout layout = [&] {
    // Non-empty spans take the span layout with a fixed brush, as TextMeasure holds no colours.
    // Empty or absent spans take the clamped layout with every measurable field.
    if (text.spans && !text.spans->empty())
      return typesetter.layout_spans(text.content, text.size, brisole_text::RunBrush{0, 0, 0, 1}, text.weight,
                                     text.line_height, text.italic, family, text.underline, text.strikethrough,
                                     *text.spans, limit, text.align);
    return typesetter.layout_clamped(text.content, text.size, limit, text.align, text.line_height, text.italic,
                                     family, text.weight, text.underline, text.strikethrough, text.letter_spacing,
                                     text.word_spacing, text.break_anywhere, text.font_features,
                                     text.font_variations, text.stretch, text.max_lines, text.ellipsis);
  }();
  return {full ? layout.full_width() : layout.width(), layout.height()};
}

float measured_height(LayoutTree& tree, NodeId root, const TextMeasureMap& texts, float width) {
  const float w = std::fmax(width, 0.0f);  // a negative (or NaN) width lays out at 0
  return brisole_text::MEASURE_TS::with([&](brisole_text::Typesetter& typesetter) {
    MeasureContext ctx{typesetter, texts, nullptr};
    // The 1 000 000 px height limit leaves the content's height free. No recycled map is passed,
    // because only the root's height is kept.
    auto layout = tree.compute_with_measure_reciclando(root, w, 1'000'000.0f, ctx, std::nullopt);
    if (!layout) return 0.0f;
    const auto rect = layout->get(root);
    return rect ? rect->height : 0.0f;
  });
}

namespace {

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xc2 && c <= 0xdf) {
      len = 2, cp = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
      len = 3, cp = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      len = 4, cp = c & 0x07;
    } else {
      // Leads 0xc0 and 0xc1, stray continuation bytes and leads above 0xf4 fail here.
      return false;
    }
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3f);
    }
    // Rejects overlong three- and four-byte forms, values past U+10FFFF and surrogates; ED A0 80
    // decodes to U+D800 and fails.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10ffff)) ||
        (cp >= 0xd800 && cp <= 0xdfff))
      return false;
    i += len;
  }
  return true;
}

}  // namespace

bool sonda_activa_para(const char* value) {
  if (!value) return false;
  const std::string_view v(value);
  // Example: "0" turns the probe off, while "1" or "00" leave it on.
  return valid_utf8(v) && v != "0";
}

bool sonda_capas_activa() {
  // The static is set on first use, so later changes to the variable have no effect.
  static const bool on = sonda_activa_para(std::getenv("BRISOLE_DEBUG_CAPAS"));
  return on;
}

std::uint64_t Sonda::pico() const { return pico_.load(); }

std::optional<std::string> Sonda::reportar(std::uint64_t peak_depth, std::uint64_t layered_images,
                                           std::uint64_t images, std::uint64_t node_count, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(formas_.begin(), formas_.end(), [&](const Forma& f) { return f.shape == node_count; });
  if (it != formas_.end()) {
    it->calls += 1;
    it->layered_images += layered_images;
    it->images += images;
    it->peak_depth = std::max(it->peak_depth, peak_depth);
  } else {
    formas_.push_back({node_count, 1, layered_images, images, peak_depth});
  }
  std::uint64_t p = pico_.load();
  // Raises pico_ to peak_depth unless it is already higher; a failed exchange reloads p and the
  // loop retries. p then holds the peak including this range.
  while (p < peak_depth && !pico_.compare_exchange_weak(p, peak_depth)) {
  }
  p = std::max(p, peak_depth);

  if (!t0_) t0_ = now;
  const auto elapsed = now - *t0_;
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - secs);
  // Milliseconds since the first call, negative parts clamped to 0; a clock earlier than the last
  // line gives since = 0.
  const auto now_ms = static_cast<std::uint64_t>(std::max<std::int64_t>(secs.count(), 0)) * 1000 +
                      static_cast<std::uint64_t>(std::max<std::int64_t>(nanos.count(), 0)) / 1'000'000;
  const std::uint64_t since = now_ms >= ultimo_ms_ ? now_ms - ultimo_ms_ : 0;
  // ultimo_ms_ starts at 0, so the first line comes once over 999 ms have passed since the first
  // call. Example: a line at 1200 ms, then none at 2100 ms (900 since).
  if (since <= 999) return std::nullopt;
  ultimo_ms_ = now_ms;
  // Most-called shapes come first; the stable sort keeps first-seen order among ties.
  std::stable_sort(formas_.begin(), formas_.end(), [](const Forma& a, const Forma& b) { return a.calls > b.calls; });
  std::string line = "brisole-capas · en 1s por árbol: ";
  for (std::size_t i = 0; i < formas_.size(); ++i) {
    const Forma& f = formas_[i];
    if (i > 0) line += " | ";
    line += std::to_string(f.shape) + "n×" + std::to_string(f.calls) + " img " + std::to_string(f.layered_images) +
            "/" + std::to_string(f.images) + " prof " + std::to_string(f.peak_depth);
  }
  line += " · pico histórico " + std::to_string(p);
  // Shapes restart after each line, while the peak depth keeps its all-time value.
  formas_.clear();
  return line;
}

void reportar_capas(std::uint64_t peak_depth, std::uint64_t layered_images, std::uint64_t images,
                    std::uint64_t node_count) {
  // Never destroyed: a range painted while the process ends still finds the probe.
  static Sonda& sonda = *new Sonda;
  if (auto line = sonda.reportar(peak_depth, layered_images, images, node_count, Sonda::Clock::now()))
    base::notice("", *line);  // one write with its line feed; silent after a broken pipe
}

}  // namespace brisole_layout::medicion
