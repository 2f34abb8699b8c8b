/*
 * Keeps buffers by content hash in two forms: whole bytes in memory (materializados) and a tiled
 * copy in the tile store (mosaicos). It also keeps a hash tree (arboles) for each canvas-sized
 * buffer, so an edit rehashes only its dirty rows. Inserting hashes the bytes, backs them up as
 * tiles and keeps them whole; traer brings a tiles-only buffer back into memory, while obtener,
 * region and the views answer without changing anything. preparar sets the canvas size that the
 * tree and tile paths depend on, so it must run before those paths do anything. recolectar forgets
 * every hash not listed as alive.
 */
#include "varnel_render/almacen.h"

#include <algorithm>
#include <unordered_set>

#include "varnel_core/hash.h"

namespace varnel_render {

Hash32 AlmacenEnMemoria::hash_de(std::span<const std::uint8_t> bytes, const std::optional<Hash32>& previo,
                                 const std::optional<varnel_tiles::Rect>& sucio) {
  // Only canvas-sized buffers keep a tree, while tiling is on.
  std::size_t bpp = 0;
  // Without a canvas size from preparar, every buffer takes the plain byte hash.
  if (tamano) {
    const auto [ancho, alto] = *tamano;
    if (bytes.size() == varnel_tiles::largo_buffer(ancho, alto, 4)) bpp = 4;
    else if (bytes.size() == varnel_tiles::largo_buffer(ancho, alto, 1)) bpp = 1;
  }
  ++buffers_hasheados;
  if (bpp == 0) return varnel_core::hash_bytes(bytes);
  // The tree is updated incrementally only when both the previous hash and a dirty rectangle are
  // given and a tree of the same byte length exists; otherwise it is built from all the bytes.
  const auto anterior = previo && sucio ? arboles.find(*previo) : arboles.end();
  varnel_tiles::ArbolHash arbol;
  if (anterior != arboles.end() && anterior->second.largo() == bytes.size()) {
    const std::uint32_t ancho = tamano->first, alto = tamano->second;
    // The dirty rectangle is clipped to the canvas. For example, with ancho 100, bpp 4 and dirty x
    // 10..20, y 5..7, the rows become byte ranges [2040, 2080) and [2440, 2480).
    const std::uint32_t x0 = std::min(sucio->x0, ancho), x1 = std::min(sucio->x1, ancho);
    const std::uint32_t y1 = std::min(sucio->y1, alto);
    std::vector<std::pair<std::size_t, std::size_t>> filas;
    for (std::uint32_t y = std::min(sucio->y0, alto); x0 < x1 && y < y1; ++y) {
      filas.emplace_back(bpp * (std::size_t{y} * ancho + x0), bpp * (std::size_t{y} * ancho + x1));
    }
    arbol = anterior->second.actualizado(bytes, filas);
  } else {
    arbol = varnel_tiles::ArbolHash::de(bytes);
  }
  const Hash32 hash = arbol.hash();
  // The tree is filed under its own hash, which is the buffer's hash; podar_arboles later drops it
  // if the bytes leave memory.
  arboles.insert_or_assign(hash, std::move(arbol));
  return hash;
}

void AlmacenEnMemoria::podar_arboles() {
  // A tree is kept only while its buffer is held whole in memory.
  std::erase_if(arboles, [&](const auto& par) { return !materializados.contains(par.first); });
}

Hash32 AlmacenEnMemoria::insertar(std::vector<std::uint8_t> bytes) {
  const Hash32 hash = hash_de(bytes, std::nullopt, std::nullopt);
  // Backed up before the move below, since respaldar_contra reads the bytes.
  respaldar_contra(hash, bytes, std::nullopt);
  materializados.insert_or_assign(hash, std::move(bytes));
  return hash;
}

// The hash comes with the buffer, so no tree is built for it here.
Hash32 AlmacenEnMemoria::insertar(varnel_core::BufferConHash buffer) {
  auto [hash, bytes] = std::move(buffer).soltar();
  respaldar_contra(hash, bytes, std::nullopt);
  materializados.insert_or_assign(hash, std::move(bytes));
  return hash;
}

Hash32 AlmacenEnMemoria::insertar_desde(const Hash32& previo, std::vector<std::uint8_t> bytes) {
  // With no dirty rectangle, the tree is rebuilt whole; previo only lets the tiles be stored
  // against the previous version's tiles.
  const Hash32 hash = hash_de(bytes, previo, std::nullopt);
  respaldar_contra(hash, bytes, previo);
  materializados.insert_or_assign(hash, std::move(bytes));
  return hash;
}

Hash32 AlmacenEnMemoria::insertar_desde(const Hash32& previo, std::vector<std::uint8_t> bytes,
                                        const varnel_tiles::Rect& sucio) {
  const Hash32 hash = hash_de(bytes, previo, sucio);
  respaldar_contra(hash, bytes, previo, sucio);
  materializados.insert_or_assign(hash, std::move(bytes));
  return hash;
}

std::optional<std::span<const std::uint8_t>> AlmacenEnMemoria::traer(const Hash32& hash) {
  if (const auto it = materializados.find(hash); it != materializados.end()) {
    return std::span<const std::uint8_t>(it->second);
  }
  const auto m = mosaicos.find(hash);
  if (m == mosaicos.end()) return std::nullopt;
  // A buffer that has only tiles is recomposed and cached in memory, so later obtener calls find
  // it.
  auto bytes = baldosas.recomponer(m->second);
  if (!bytes) return std::nullopt;
  const auto [it, _] = materializados.insert_or_assign(hash, std::move(*bytes));
  return std::span<const std::uint8_t>(it->second);
}

// Answers from memory only; a tiles-only buffer gives nothing until traer or preparar materialises
// it.
std::optional<std::span<const std::uint8_t>> AlmacenEnMemoria::obtener(const Hash32& hash) const {
  const auto it = materializados.find(hash);
  if (it == materializados.end()) return std::nullopt;
  return std::span<const std::uint8_t>(it->second);
}

std::optional<std::vector<std::uint8_t>> AlmacenEnMemoria::region(const Hash32& hash, const Ventana& ventana,
                                                                  std::size_t bpp) const {
  const auto it = mosaicos.find(hash);
  if (it == mosaicos.end()) return std::nullopt;
  const varnel_tiles::Mosaico& m = it->second;
  // A mosaic of another canvas shape or pixel size cannot serve this window; nothing is returned,
  // and the caller crops obtener instead.
  if (m.ancho != ventana.ancho || m.alto != ventana.alto || m.bpp != bpp) return std::nullopt;
  auto bytes = baldosas.recomponer_region(m, ventana.x0, ventana.y0, ventana.x1, ventana.y1);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

std::optional<VistaMosaico> AlmacenEnMemoria::vista(const Hash32& hash) const {
  const auto it = mosaicos.find(hash);
  if (it == mosaicos.end() || it->second.bpp != 4) return std::nullopt;
  return VistaMosaico(baldosas, it->second, false);
}

std::optional<VistaMosaico> AlmacenEnMemoria::vista_mascara(const Hash32& hash) const {
  const auto it = mosaicos.find(hash);
  if (it == mosaicos.end() || it->second.bpp != 1) return std::nullopt;
  return VistaMosaico(baldosas, it->second, true);
}

const varnel_tiles::Mosaico* AlmacenEnMemoria::mosaico(const Hash32& hash) const {
  const auto it = mosaicos.find(hash);
  return it == mosaicos.end() ? nullptr : &it->second;
}

void AlmacenEnMemoria::respaldar_contra(const Hash32& hash, std::span<const std::uint8_t> bytes,
                                        const std::optional<Hash32>& previo,
                                        const std::optional<varnel_tiles::Rect>& sucio) {
  // Does nothing if the hash is already tiled, the canvas size is unknown, or the length matches
  // neither a 4- nor a 1-byte-per-pixel canvas buffer.
  if (mosaicos.contains(hash) || !tamano) return;
  const auto [ancho, alto] = *tamano;
  std::uint8_t bpp;
  if (bytes.size() == varnel_tiles::largo_buffer(ancho, alto, 4)) {
    bpp = 4;
  } else if (bytes.size() == varnel_tiles::largo_buffer(ancho, alto, 1)) {
    bpp = 1;
  } else {
    return;
  }
  const auto anterior = previo ? mosaicos.find(*previo) : mosaicos.end();
  if (anterior != mosaicos.end()) {
    // Copied first: the insertion below may rehash while the reference is in use.
    const varnel_tiles::Mosaico base = anterior->second;
    auto hecho = sucio ? baldosas.guardar_bpp_sucio(bytes, ancho, alto, bpp, base, *sucio)
                       : baldosas.guardar_bpp_contra(bytes, ancho, alto, bpp, base);
    if (hecho) mosaicos.emplace(hash, std::move(hecho->first));
  } else {
    auto hecho = baldosas.guardar_bpp(bytes, ancho, alto, bpp);
    if (hecho) mosaicos.emplace(hash, std::move(*hecho));
  }
}

std::size_t AlmacenEnMemoria::preparar(const varnel_core::lienzo::Lienzo& lienzo,
                                       const std::vector<Hash32>& necesarios) {
  // The canvas size is set first; every backup and tree path below depends on it.
  tamano = std::pair{lienzo.ancho, lienzo.alto};
  // Building a set removes duplicate needed hashes, so each is rebuilt at most once.
  const std::unordered_set<Hash32, HashDeHash> necesitados(necesarios.begin(), necesarios.end());
  std::size_t liberados = 0;
  for (const Hash32& hash : necesitados) {
    if (materializados.contains(hash)) continue;
    const auto m = mosaicos.find(hash);
    if (m == mosaicos.end()) continue;
    const Donacion d = rehacer_desde_otra_version(hash, m->second, necesitados);
    // A donor that was taken has left memory even when the rebuild failed, so it counts as freed.
    if (d.tomada) ++liberados;
    if (d.hecha) continue;
    if (auto bytes = baldosas.recomponer(m->second)) materializados.emplace(hash, std::move(*bytes));
  }
  // Every buffer still in memory is backed up before the drop below, so any dropped buffer can be
  // recomposed later.
  for (const auto& [hash, bytes] : materializados) {
    if (!mosaicos.contains(hash)) respaldar_contra(hash, bytes, std::nullopt);
  }
  for (auto it = materializados.begin(); it != materializados.end();) {
    // A buffer backed up under another canvas shape (a turned canvas has the
    // same byte length) stays whole: its tiles cannot serve windows of this one.
    const auto m = mosaicos.find(it->first);
    if (!necesitados.contains(it->first) && m != mosaicos.end() && m->second.ancho == lienzo.ancho &&
        m->second.alto == lienzo.alto) {
      it = materializados.erase(it);
      ++liberados;
    } else {
      ++it;
    }
  }
  podar_arboles();
  return liberados;
}

// Rebuilds a needed tiles-only buffer by reusing a donor's bytes and rewriting only the tiles that
// differ. The result is {donor taken, buffer made}.
AlmacenEnMemoria::Donacion AlmacenEnMemoria::rehacer_desde_otra_version(const Hash32& hash, const varnel_tiles::Mosaico& mosaico,
                                                  const std::unordered_set<Hash32, HashDeHash>& necesitados) {
  // The donor: a buffer in memory that is not needed and is backed up for this
  // canvas (so it is about to be dropped), of the same geometry, differing in
  // the fewest tiles.
  const std::size_t largo = varnel_tiles::largo_buffer(mosaico.ancho, mosaico.alto, mosaico.bpp);
  auto donante = materializados.end();
  std::vector<std::size_t> distintas;
  for (auto it = materializados.begin(); it != materializados.end(); ++it) {
    if (necesitados.contains(it->first) || it->second.size() != largo) continue;
    const auto m = mosaicos.find(it->first);
    if (m == mosaicos.end() || !tamano || m->second.ancho != tamano->first || m->second.alto != tamano->second ||
        m->second.baldosas.size() != mosaico.baldosas.size()) {
      continue;
    }
    auto d = varnel_tiles::Mosaico::distintas(m->second, mosaico);
    // A donor that differs in every tile saves nothing over recomposing from tiles.
    if (!d || d->size() >= mosaico.baldosas.size()) continue;
    if (donante == materializados.end() || d->size() < distintas.size()) {
      donante = it;
      distintas = std::move(*d);
    }
  }
  if (donante == materializados.end()) return {false, false};
  const Hash32 de = donante->first;
  std::vector<std::uint8_t> bytes = std::move(donante->second);
  // The donor's bytes are moved out and it leaves memory; its tiles remain, so it can still be
  // recomposed.
  materializados.erase(donante);
  if (!baldosas.escribir_baldosas(mosaico, distintas, bytes)) return {true, false};

  // The tree follows from the donor's by the rows of the tiles that differ.
  if (const auto arbol = arboles.find(de); arbol != arboles.end() && arbol->second.largo() == bytes.size()) {
    const std::uint32_t columnas = mosaico.columnas();
    std::vector<std::pair<std::size_t, std::size_t>> filas;
    for (const std::size_t i : distintas) {
      const varnel_tiles::Rect r =
          mosaico.rect(static_cast<std::uint32_t>(i % columnas), static_cast<std::uint32_t>(i / columnas));
      for (std::uint32_t y = r.y0; y < r.y1; ++y) {
        filas.emplace_back(mosaico.bpp * (std::size_t{y} * mosaico.ancho + r.x0),
                           mosaico.bpp * (std::size_t{y} * mosaico.ancho + r.x1));
      }
    }
    varnel_tiles::ArbolHash nuevo = arbol->second.actualizado(bytes, filas);
    // The updated tree is kept only if its hash matches the target; otherwise no tree is stored,
    // and a later hash_de rebuilds one from all the bytes.
    if (nuevo.hash() == hash) arboles.insert_or_assign(hash, std::move(nuevo));
  }
  materializados.emplace(hash, std::move(bytes));
  return {true, true};
}

// Returns the number of mosaics dropped and the tile store's own collection result. Tiles are
// collected only after the dead mosaics are removed, so that only living mosaics keep their tiles.
std::pair<std::size_t, std::size_t> AlmacenEnMemoria::recolectar(const std::vector<Hash32>& vivos) {
  const std::unordered_set<Hash32, HashDeHash> vivas(vivos.begin(), vivos.end());
  std::erase_if(materializados, [&](const auto& par) { return !vivas.contains(par.first); });
  podar_arboles();
  const std::size_t mosaicos_quitados =
      std::erase_if(mosaicos, [&](const auto& par) { return !vivas.contains(par.first); });
  std::vector<std::reference_wrapper<const varnel_tiles::Mosaico>> restantes;
  restantes.reserve(mosaicos.size());
  for (const auto& [hash, m] : mosaicos) restantes.emplace_back(m);
  return {mosaicos_quitados, baldosas.recolectar(restantes)};
}

// Counts only whole buffers in memory, not tiles.
std::size_t AlmacenEnMemoria::bytes_materializados() const {
  std::size_t total = 0;
  for (const auto& [hash, bytes] : materializados) total += bytes.size();
  return total;
}

}  // namespace varnel_render
