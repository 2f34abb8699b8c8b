// Helpers shared by the panel tests: messages read back as the editor's own, images, colours.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "brisole_compositor/testkit.h"
#include "scene/scene.h"
#include "varnel/model.h"
#include "varnel/msg.h"

namespace view_kit {

namespace bc = brisole_compositor;
namespace tk = brisole_compositor::testkit;

// The editor message a handler returned, when it holds a T. The message is kept alive for the
// rest of the test program, so a handler's temporary result can be read through the pointer.
template <class T>
const T* msg_as(const bc::OptMsg& m) {
  static std::deque<bc::OptMsg> vivos;
  vivos.push_back(m);
  const auto* app = tk::as<varnel::model::Msg>(vivos.back());
  return app ? std::get_if<T>(app) : nullptr;
}

// A hash with every byte b, standing for a stored buffer.
inline base::Hash32 hash_de(std::uint8_t b) {
  base::Hash32 h{};
  h.fill(b);
  return h;
}

inline scene::Image imagen(std::uint32_t w, std::uint32_t h, std::uint8_t v = 200) {
  std::vector<std::uint8_t> px(std::size_t{w} * h * 4, v);
  return scene::Image{std::make_shared<const scene::ImageData>(std::move(px)), w, h};
}

inline scene::Color rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
  return scene::Color::rgba8(r, g, b, a);
}

// The recorded commands of one kind.
inline std::vector<tk::Recorded> de_tipo(const std::vector<tk::Recorded>& r, tk::Recorded::Kind k) {
  std::vector<tk::Recorded> out;
  for (const auto& x : r)
    if (x.kind == k) out.push_back(x);
  return out;
}

}  // namespace view_kit
