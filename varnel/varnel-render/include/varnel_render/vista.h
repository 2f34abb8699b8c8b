// A read-only RGBA8 image view of one tiled buffer, read pixel by pixel from
// its tiles, and the small thumbnails the layer list shows.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "varnel_tiles/almacen_baldosas.h"
#include "varnel_tiles/mosaico.h"

namespace varnel_render {

// Refers into the store; must not outlive it.
class VistaMosaico {
 public:
  VistaMosaico(const varnel_tiles::AlmacenBaldosas& baldosas, const varnel_tiles::Mosaico& mosaico, bool mascara)
      : baldosas_(&baldosas), mosaico_(&mosaico), mascara_(mascara) {}

  std::pair<std::uint32_t, std::uint32_t> dimensiones() const { return {mosaico_->ancho, mosaico_->alto}; }
  bool mascara() const { return mascara_; }
  // (x, y) must lie inside the image: a mask's grey v reads as (v, v, v, 255).
  std::array<std::uint8_t, 4> get_pixel(std::uint32_t x, std::uint32_t y) const;

 private:
  const varnel_tiles::AlmacenBaldosas* baldosas_;
  const varnel_tiles::Mosaico* mosaico_;
  bool mascara_;
};

inline constexpr std::uint32_t kLadoMiniatura = 22;

// A lado×lado RGBA8 thumbnail: each output pixel averages up to 8×8 samples
// spread over its source cell, colours weighted by alpha. An empty image gives
// a transparent thumbnail.
std::vector<std::uint8_t> miniatura(const VistaMosaico& vista, std::uint32_t lado = kLadoMiniatura);

}  // namespace varnel_render
