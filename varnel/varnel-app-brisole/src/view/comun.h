// What the panel builders share: wrapping the editor's messages for the view engine, and a few
// layout shorthands.
#pragma once

#include <utility>

#include "brisole_compositor/msg.h"
#include "brisole_compositor/view.h"
#include "varnel/msg.h"

namespace varnel::view::comun {

namespace bc = brisole_compositor;

template <class T>
bc::Msg mensaje(T valor) {
  return bc::Msg(model::Msg(std::move(valor)));
}

inline bc::View&& sin_encoger(bc::View&& v) {
  v.style().flex_shrink = 0.0f;
  return std::move(v);
}
inline bc::View&& centrar_cruz(bc::View&& v) {
  v.style().align_items = bc::AlignItems::Center;
  return std::move(v);
}
inline bc::View&& centrar_ambos(bc::View&& v) {
  v.style().align_items = bc::AlignItems::Center;
  v.style().justify_content = bc::AlignContent::Center;
  return std::move(v);
}

}  // namespace varnel::view::comun
