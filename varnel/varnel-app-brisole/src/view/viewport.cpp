/*
 * Keeps the last canvas rectangle in one mutex-guarded global, so one thread can store it while
 * another reads a whole copy.
 */
#include "varnel/view/viewport.h"

#include <mutex>

namespace varnel::viewport {

namespace {
std::mutex cerrojo;
Rect ultimo{};
}  // namespace

void lienzo_rect_set(float x, float y, float w, float h) {
  const std::lock_guard<std::mutex> guard(cerrojo);
  ultimo = {x, y, w, h};
}

Rect lienzo_rect_get() {
  const std::lock_guard<std::mutex> guard(cerrojo);
  return ultimo;
}

}  // namespace varnel::viewport
