// The content-addressed buffer store: pixel buffers and masks keyed by the
// BLAKE3 hash of their bytes, whole in memory while the document needs them
// and otherwise kept only as shared 256×256 tiles. UI thread only; no locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/blake3.h"
#include "varnel_core/hash.h"
#include "varnel_core/lienzo.h"
#include "varnel_render/ventana.h"
#include "varnel_render/vista.h"
#include "varnel_tiles/almacen_baldosas.h"
#include "varnel_tiles/arbol_hash.h"
#include "varnel_tiles/mosaico.h"

namespace varnel_render {

using base::Hash32;

// Content hashes are uniformly distributed, so their first bytes are a hash already.
struct HashDeHash {
  std::size_t operator()(const Hash32& h) const noexcept {
    std::size_t v;
    std::memcpy(&v, h.data(), sizeof v);
    return v;
  }
};

class AlmacenEnMemoria {
 public:
  static AlmacenEnMemoria nuevo() { return {}; }
  // A deep copy sharing nothing with this store (for a background export).
  AlmacenEnMemoria clone() const { return *this; }

  Hash32 insertar(std::vector<std::uint8_t> bytes);
  // As insertar, with the hash that came with the bytes: they are not hashed again.
  Hash32 insertar(varnel_core::BufferConHash buffer);
  // As insertar, backing up against the previous version so unchanged tiles are not hashed.
  Hash32 insertar_desde(const Hash32& previo, std::vector<std::uint8_t> bytes);
  // As insertar_desde from an operation that knows where it changed the
  // buffer: the pixels outside `sucio` (ends exclusive) must be those of
  // `previo`. Only the tiles the rectangle touches are hashed, the others are
  // not compared, and when `previo` is in memory its own hash is brought up to
  // date from the rows the rectangle covers instead of hashing the whole buffer.
  Hash32 insertar_desde(const Hash32& previo, std::vector<std::uint8_t> bytes, const varnel_tiles::Rect& sucio);

  // The whole buffer, rebuilt from tiles and kept in memory when needed.
  std::optional<std::span<const std::uint8_t>> traer(const Hash32& hash);

  // FuenteBuffers: the buffer in memory only; never rebuilds.
  std::optional<std::span<const std::uint8_t>> obtener(const Hash32& hash) const;
  // FuenteBuffers: the window's pixels rebuilt from tiles, when a mosaic of the
  // window's canvas size and of this bpp backs the hash.
  std::optional<std::vector<std::uint8_t>> region(const Hash32& hash, const Ventana& ventana, std::size_t bpp) const;

  std::optional<VistaMosaico> vista(const Hash32& hash) const;
  std::optional<VistaMosaico> vista_mascara(const Hash32& hash) const;
  const varnel_tiles::Mosaico* mosaico(const Hash32& hash) const;

  void respaldar_contra(const Hash32& hash, std::span<const std::uint8_t> bytes, const std::optional<Hash32>& previo,
                        const std::optional<varnel_tiles::Rect>& sucio = std::nullopt);

  // Turns tiling on for the document's size and keeps in memory exactly the
  // needed buffers (plus any that cannot be tiled); returns how many it freed.
  std::size_t preparar(const varnel_core::lienzo::Lienzo& lienzo, const std::vector<Hash32>& necesarios);
  // Drops every buffer and mosaic not named live, then the tiles no mosaic
  // names; returns (mosaics dropped, tiles dropped).
  std::pair<std::size_t, std::size_t> recolectar(const std::vector<Hash32>& vivos);

  std::size_t bytes_materializados() const;
  std::size_t bytes_baldosas() const { return baldosas.bytes(); }

  std::unordered_map<Hash32, std::vector<std::uint8_t>, HashDeHash> materializados;
  std::unordered_map<Hash32, varnel_tiles::Mosaico, HashDeHash> mosaicos;
  varnel_tiles::AlmacenBaldosas baldosas;
  // The canvas size tiling is on for; absent until the first preparar.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> tamano;
  // The hash trees of the canvas-sized buffers in memory (a subset of
  // materializados), which let a new version be hashed by its changed rows.
  std::unordered_map<Hash32, varnel_tiles::ArbolHash, HashDeHash> arboles;
  // How many whole buffers this store has hashed itself (tiles not counted).
  std::size_t buffers_hasheados = 0;

 private:
  // The buffer's hash, from the previous version's tree where one fits; keeps the new tree.
  Hash32 hash_de(std::span<const std::uint8_t> bytes, const std::optional<Hash32>& previo,
                 const std::optional<varnel_tiles::Rect>& sucio);
  struct Donacion {
    bool tomada = false;  // a version not needed left memory
    bool hecha = false;   // and now holds the buffer asked for
  };
  // Brings `hash` into memory from a version of the same buffer that is in
  // memory but not needed (whose memory is then taken over), writing only the
  // tiles where the two differ; its hash tree follows from that version's by
  // those rows. Nothing changes when no such version exists.
  Donacion rehacer_desde_otra_version(const Hash32& hash, const varnel_tiles::Mosaico& mosaico,
                                  const std::unordered_set<Hash32, HashDeHash>& necesitados);
  // Forgets the trees of buffers no longer in memory.
  void podar_arboles();
};

}  // namespace varnel_render
