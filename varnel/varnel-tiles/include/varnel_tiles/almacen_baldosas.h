// The tile store: every tile of every buffer, once per distinct content,
// keyed by its BLAKE3 hash. Mosaics hold only hashes; the store owns the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "varnel_tiles/mosaico.h"

namespace varnel_tiles {

// Leaves new bytes uninitialised: every tile is written in full right after it
// is allocated, so zeroing it first would be a wasted pass over the memory.
template <class T>
struct SinCeros : std::allocator<T> {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = SinCeros<U>;
  };
  SinCeros() = default;
  template <class U>
  SinCeros(const SinCeros<U>&) noexcept {}
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    if constexpr (sizeof...(A) == 0) {
      ::new (static_cast<void*>(p)) U;
    } else {
      ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
  }
};

// A tile's bytes.
using Bytes = std::vector<std::uint8_t, SinCeros<std::uint8_t>>;

class AlmacenBaldosas {
 public:
  std::expected<Mosaico, ErrorBaldosas> guardar(std::span<const std::uint8_t> bytes, std::uint32_t ancho,
                                                std::uint32_t alto) {
    return guardar_bpp(bytes, ancho, alto, 4);
  }
  std::expected<Mosaico, ErrorBaldosas> guardar_bpp(std::span<const std::uint8_t> bytes, std::uint32_t ancho,
                                                    std::uint32_t alto, std::uint8_t bpp);
  // Tiles whose rows all equal the previous version's tile at the same index
  // keep its hash without being hashed; returns the mosaic and how many tiles
  // were built anew.
  std::expected<std::pair<Mosaico, std::size_t>, ErrorBaldosas> guardar_bpp_contra(
      std::span<const std::uint8_t> bytes, std::uint32_t ancho, std::uint32_t alto, std::uint8_t bpp,
      const Mosaico& previo);

  std::expected<std::vector<std::uint8_t>, ErrorBaldosas> recomponer(const Mosaico& mosaico) const;
  std::expected<std::vector<std::uint8_t>, ErrorBaldosas> recomponer_region(const Mosaico& mosaico,
                                                                            std::uint32_t x0, std::uint32_t y0,
                                                                            std::uint32_t x1,
                                                                            std::uint32_t y1) const;

  // Removes every tile no live mosaic names; returns how many went.
  std::size_t recolectar(const std::vector<std::reference_wrapper<const Mosaico>>& vivos);

  std::size_t bytes() const { return bytes_; }
  std::size_t cantidad() const { return baldosas_.size(); }

  std::optional<std::span<const std::uint8_t>> pixel(const Mosaico& mosaico, std::uint32_t x,
                                                     std::uint32_t y) const;
  std::optional<std::span<const std::uint8_t>> baldosa(const Hash32& hash) const;

 private:
  // Hashes the tile's bytes and keeps them unless that hash is already stored.
  Hash32 anadir(Bytes bytes);

  std::map<Hash32, Bytes> baldosas_;
  std::size_t bytes_ = 0;
};

}  // namespace varnel_tiles
