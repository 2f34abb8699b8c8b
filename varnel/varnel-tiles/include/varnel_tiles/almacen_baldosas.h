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
  AlmacenBaldosas() = default;
  // A copy holds the same tiles; spare blocks stay with the original.
  AlmacenBaldosas(const AlmacenBaldosas& otro) : baldosas_(otro.baldosas_), bytes_(otro.bytes_) {}
  AlmacenBaldosas& operator=(const AlmacenBaldosas& otro) {
    if (this != &otro) {
      baldosas_ = otro.baldosas_;
      bytes_ = otro.bytes_;
    }
    return *this;
  }
  AlmacenBaldosas(AlmacenBaldosas&&) = default;
  AlmacenBaldosas& operator=(AlmacenBaldosas&&) = default;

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

  // As guardar_bpp_contra when the caller knows where the buffer changed: the
  // bytes outside `sucio` (pixel rectangle, ends exclusive, clipped to the
  // buffer) must equal those `previo` was made from. Only the tiles `sucio`
  // touches are built and hashed; every other keeps previo's hash without
  // being compared. Reuse needs the same geometry and the tile present, as there.
  std::expected<std::pair<Mosaico, std::size_t>, ErrorBaldosas> guardar_bpp_sucio(
      std::span<const std::uint8_t> bytes, std::uint32_t ancho, std::uint32_t alto, std::uint8_t bpp,
      const Mosaico& previo, const Rect& sucio);

  std::expected<std::vector<std::uint8_t>, ErrorBaldosas> recomponer(const Mosaico& mosaico) const;
  // Writes the tiles at `indices` of the mosaic into `destino`, a whole buffer
  // of the mosaic's size, and leaves every other byte as it is: a buffer
  // holding one version becomes another by the tiles where they differ
  // (Mosaico::distintas). A missing tile or an index past the grid is an
  // error, with `destino` then partly written.
  std::expected<void, ErrorBaldosas> escribir_baldosas(const Mosaico& mosaico, std::span<const std::size_t> indices,
                                                       std::span<std::uint8_t> destino) const;
  std::expected<std::vector<std::uint8_t>, ErrorBaldosas> recomponer_region(const Mosaico& mosaico,
                                                                            std::uint32_t x0, std::uint32_t y0,
                                                                            std::uint32_t x1,
                                                                            std::uint32_t y1) const;

  // Removes every tile no live mosaic names; returns how many went.
  std::size_t recolectar(const std::vector<std::reference_wrapper<const Mosaico>>& vivos);

  std::size_t bytes() const { return bytes_; }
  std::size_t cantidad() const { return baldosas_.size(); }
  // Bytes held for reuse by tiles still to be built (not counted in bytes()).
  std::size_t bytes_reserva() const { return bytes_reserva_; }

  std::optional<std::span<const std::uint8_t>> pixel(const Mosaico& mosaico, std::uint32_t x,
                                                     std::uint32_t y) const;
  std::optional<std::span<const std::uint8_t>> baldosa(const Hash32& hash) const;

 private:
  // Copies the tile out of the buffer into a block from the reserve, hashes
  // it and keeps it unless that hash is already stored (then the block goes back).
  Hash32 anadir(std::span<const std::uint8_t> bytes, std::uint32_t ancho, std::size_t bpp, const Rect& r);
  // Tile i of the mosaic (an index inside its list) into its place in a whole buffer.
  std::expected<void, ErrorBaldosas> escribir_baldosa(const Mosaico& mosaico, std::size_t i,
                                                      std::span<std::uint8_t> destino) const;
  // A block of that many bytes: a spare one of that length, else a new one.
  Bytes bloque(std::size_t largo);
  // Keeps a spare block for the next tile of its length, within kReservaMaxima.
  void devolver(Bytes&& bloque);

  // Spare tile blocks: a tile's memory is used again instead of faulting in
  // fresh pages for every new tile. At most 64 MiB, what a 4096×4096 RGBA8 buffer's tiles take.
  static constexpr std::size_t kReservaMaxima = std::size_t{64} << 20;

  std::map<Hash32, Bytes> baldosas_;
  std::size_t bytes_ = 0;
  std::vector<Bytes> reserva_;
  std::size_t bytes_reserva_ = 0;
};

}  // namespace varnel_tiles
