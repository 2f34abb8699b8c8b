// The census of a view tree: how many nodes it has and how many of them carry a cold part.
#pragma once

#include <cstddef>

#include "brisole_compositor/view.h"

namespace brisole_compositor {

struct CensusCounts {
  std::size_t nodes = 0;
  std::size_t with_rare = 0;
  friend bool operator==(const CensusCounts&, const CensusCounts&) = default;
};

// Adds the tree's counts to `counts`.
void censo_rec(const View& view, CensusCounts& counts);

}  // namespace brisole_compositor
