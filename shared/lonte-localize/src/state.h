// The process-wide state cell, for the library and its tests.
#pragma once

#include <shared_mutex>

#include "lonte_localize/localize.h"

namespace lonte_localize::detail {

struct Cell {
  std::shared_mutex lock;
  State state;
};

// Created once, on first use, by the thread-safe initialiser of a local static.
Cell& cell();

// Back to the state of a fresh process; tests only, with no other thread inside.
void reset_for_tests();

}  // namespace lonte_localize::detail
