// Measurement between layout, text and paint: the measure of a text leaf, the height of content
// laid out off-screen at a given width, and the layer-count probe that the paint pass feeds.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brisole_layout/layout_tree.h"

namespace brisole_layout::medicion {

// (width, height) of a text leaf: no-wrap texts and max-content take the full single-line width;
// a known width w lays out at w + 1 (the paint pass lays texts out at the node width plus one, so
// a text measured to fit on one line is not wrapped when painted); min-content breaks everywhere.
flex::Size measure_text_node(brisole_text::Typesetter& typesetter, const TextMeasure& text,
                             flex::KnownDimensions known, flex::AvailableSize available);

// The height of a mounted tree laid out at `width` (negative counts as 0) and a height limit of
// 1 000 000 px, measuring texts with the thread's measuring typesetter and no intrinsic sizes;
// 0 when the computation fails or the root has no rectangle. The caller mounts the view into a
// new tree and hands over its root and text-measure map.
float measured_height(LayoutTree& tree, NodeId root, const TextMeasureMap& texts, float width);

// The probe's switch: BRISOLE_DEBUG_CAPAS read once per process; on unless unset, not valid
// UTF-8, or exactly "0".
bool sonda_capas_activa();
// The same rule on one value (null: unset).
bool sonda_activa_para(const char* value);

// One painted range: peak depth, images inside their own clip layer, images, node count. Prints
// at most one aggregate line a second on standard error.
void reportar_capas(std::uint64_t peak_depth, std::uint64_t layered_images, std::uint64_t images,
                    std::uint64_t node_count);

// The probe's state with its clock passed in; `reportar_capas` uses one process-wide instance.
class Sonda {
 public:
  struct Forma {
    std::uint64_t shape = 0, calls = 0, layered_images = 0, images = 0, peak_depth = 0;
  };
  using Clock = std::chrono::steady_clock;
  // Records one range; returns the line to print when one is due.
  std::optional<std::string> reportar(std::uint64_t peak_depth, std::uint64_t layered_images, std::uint64_t images,
                                      std::uint64_t node_count, Clock::time_point now);
  std::uint64_t pico() const;

 private:
  std::mutex mutex_;
  std::vector<Forma> formas_;
  std::atomic<std::uint64_t> pico_{0};
  std::optional<Clock::time_point> t0_;
  std::uint64_t ultimo_ms_ = 0;
};

}  // namespace brisole_layout::medicion
