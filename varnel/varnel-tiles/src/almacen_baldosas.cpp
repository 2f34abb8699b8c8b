/*
 * Stores pixel buffers as deduplicated 256×256 tiles keyed by the hash of their packed bytes, and
 * rebuilds whole buffers, chosen tiles, regions or single pixels from a Mosaico of those hashes.
 * The guardar_bpp family walks the grid row-major, and each tile that is not reused goes through
 * anadir, which copies it into a block, hashes it and keeps it only if the hash is new. The contra
 * variant reuses a previous tile after comparing its rows with the buffer; the sucio variant
 * reuses every tile outside a given rectangle without reading it. Blocks freed by duplicates or by
 * recolectar go to a capped spare list that bloque draws from before allocating.
 */
#include "varnel_tiles/almacen_baldosas.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace varnel_tiles {

namespace {

// Copies the tile's rows out of the buffer into one tightly packed block.
void copiar_baldosa(std::span<const std::uint8_t> bytes, std::uint32_t ancho, std::size_t bpp, const Rect& r,
                    std::uint8_t* destino) {
  // Row length in bytes; destino must hold fila * (y1 - y0) bytes, the packed size anadir
  // allocates. The source offset is the pixel index y * ancho + x0 times bpp, computed in size_t
  // so that large buffers do not wrap.
  const std::size_t fila = bpp * (r.x1 - r.x0);
  for (std::uint32_t y = r.y0; y < r.y1; ++y) {
    std::memcpy(destino, bytes.data() + bpp * (std::size_t{y} * ancho + r.x0), fila);
    destino += fila;
  }
}

// Whether every row of the tile equals the buffer's rows under it.
bool filas_iguales(std::span<const std::uint8_t> tile, std::span<const std::uint8_t> bytes, std::uint32_t ancho,
                   std::size_t bpp, const Rect& r) {
  // The size check comes first so that a stored tile of another shape returns false instead of
  // being read past its end.
  const std::size_t fila = bpp * (r.x1 - r.x0);
  if (tile.size() != fila * (r.y1 - r.y0)) return false;
  const std::uint8_t* origen = tile.data();
  for (std::uint32_t y = r.y0; y < r.y1; ++y) {
    if (std::memcmp(origen, bytes.data() + bpp * (std::size_t{y} * ancho + r.x0), fila) != 0) return false;
    origen += fila;
  }
  return true;
}

// Every range error carries the mosaic's size next to the offending rectangle.
ErrorBaldosas fuera_de_rango(const Mosaico& m, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                             std::uint32_t y1) {
  return ErrorBaldosas::FueraDeRango{m.ancho, m.alto, x0, y0, x1, y1};
}

}  // namespace

// Takes a spare of exactly largo bytes, searching from the most recently returned;
// std::next(it).base() turns the reverse iterator back into the element to erase. With no spare of
// that size a new block is made, so narrow edge tiles only reuse spares of their own size.
Bytes AlmacenBaldosas::bloque(std::size_t largo) {
  for (auto it = reserva_.rbegin(); it != reserva_.rend(); ++it) {
    if (it->size() != largo) continue;
    Bytes b = std::move(*it);
    reserva_.erase(std::next(it).base());
    bytes_reserva_ -= largo;
    return b;
  }
  return Bytes(largo);
}

// Empty blocks, and any block that would push the spare total past kReservaMaxima, are dropped
// rather than kept.
void AlmacenBaldosas::devolver(Bytes&& b) {
  if (b.empty() || bytes_reserva_ + b.size() > kReservaMaxima) return;
  bytes_reserva_ += b.size();
  reserva_.push_back(std::move(b));
}

// Returns the tile's hash whether or not it was stored before. bytes_ grows only for a new hash; a
// duplicate's freshly filled block goes straight back to the spares, so storing the same 256×256
// RGBA8 tile twice leaves bytes_ at 262144.
Hash32 AlmacenBaldosas::anadir(std::span<const std::uint8_t> bytes, std::uint32_t ancho, std::size_t bpp,
                               const Rect& r) {
  // bpp is size_t here, so the whole product is computed in size_t.
  Bytes tile = bloque(bpp * (r.x1 - r.x0) * (r.y1 - r.y0));
  copiar_baldosa(bytes, ancho, bpp, r, tile.data());
  const Hash32 hash = format::cable::hash(tile);
  const std::size_t largo = tile.size();
  // try_emplace inserts an empty entry only when the hash is absent, and nueva tells which case
  // happened.
  const auto [it, nueva] = baldosas_.try_emplace(hash);
  if (nueva) {
    it->second = std::move(tile);
    bytes_ += largo;
  } else {
    devolver(std::move(tile));
  }
  return hash;
}

std::expected<Mosaico, ErrorBaldosas> AlmacenBaldosas::guardar_bpp(std::span<const std::uint8_t> bytes,
                                                                   std::uint32_t ancho, std::uint32_t alto,
                                                                   std::uint8_t bpp) {
  // A length that does not match ancho * alto * bpp, including the saturated value for sizes that
  // overflow, is refused before any tile is touched.
  const std::size_t esperado = largo_buffer(ancho, alto, bpp);
  if (bytes.size() != esperado) return std::unexpected(ErrorBaldosas::LargoIncorrecto{esperado, bytes.size()});
  Mosaico m{{}, ancho, alto, bpp};
  // A zero side yields a valid mosaic with no tiles and adds nothing to the store.
  if (ancho == 0 || alto == 0) return m;
  m.baldosas.reserve(m.cantidad());
  // Row-major push order puts tile (tx, ty) at ty * columnas() + tx, the index every reader of the
  // mosaic uses.
  for (std::uint32_t ty = 0; ty < m.filas(); ++ty) {
    for (std::uint32_t tx = 0; tx < m.columnas(); ++tx) {
      m.baldosas.push_back(anadir(bytes, ancho, bpp, m.rect(tx, ty)));
    }
  }
  return m;
}

std::expected<std::pair<Mosaico, std::size_t>, ErrorBaldosas> AlmacenBaldosas::guardar_bpp_contra(
    std::span<const std::uint8_t> bytes, std::uint32_t ancho, std::uint32_t alto, std::uint8_t bpp,
    const Mosaico& previo) {
  const std::size_t esperado = largo_buffer(ancho, alto, bpp);
  if (bytes.size() != esperado) return std::unexpected(ErrorBaldosas::LargoIncorrecto{esperado, bytes.size()});
  // Reuse needs the same width, height and bpp; otherwise an index would name a different
  // rectangle, so every tile is built anew.
  const bool reusar = previo.ancho == ancho && previo.alto == alto && previo.bpp == bpp;
  Mosaico m{{}, ancho, alto, bpp};
  std::size_t nuevas = 0;
  if (ancho == 0 || alto == 0) return std::pair{std::move(m), nuevas};
  m.baldosas.reserve(m.cantidad());
  std::size_t indice = 0;
  for (std::uint32_t ty = 0; ty < m.filas(); ++ty) {
    for (std::uint32_t tx = 0; tx < m.columnas(); ++tx, ++indice) {
      const Rect r = m.rect(tx, ty);
      // A previous tile is kept only if it is still stored and its bytes equal the buffer's rows
      // under it: a comparison, but no copy and no hashing. nuevas counts only the tiles sent
      // through anadir.
      if (reusar && indice < previo.baldosas.size()) {
        const auto tile = baldosa(previo.baldosas[indice]);
        if (tile && filas_iguales(*tile, bytes, ancho, bpp, r)) {
          m.baldosas.push_back(previo.baldosas[indice]);
          continue;
        }
      }
      m.baldosas.push_back(anadir(bytes, ancho, bpp, r));
      ++nuevas;
    }
  }
  return std::pair{std::move(m), nuevas};
}

std::expected<std::pair<Mosaico, std::size_t>, ErrorBaldosas> AlmacenBaldosas::guardar_bpp_sucio(
    std::span<const std::uint8_t> bytes, std::uint32_t ancho, std::uint32_t alto, std::uint8_t bpp,
    const Mosaico& previo, const Rect& sucio) {
  const std::size_t esperado = largo_buffer(ancho, alto, bpp);
  if (bytes.size() != esperado) return std::unexpected(ErrorBaldosas::LargoIncorrecto{esperado, bytes.size()});
  const bool reusar = previo.ancho == ancho && previo.alto == alto && previo.bpp == bpp;
  Mosaico m{{}, ancho, alto, bpp};
  std::size_t nuevas = 0;
  if (ancho == 0 || alto == 0) return std::pair{std::move(m), nuevas};
  // The tile columns and rows the rectangle touches (none when it is empty).
  const std::uint32_t x0 = std::min(sucio.x0, ancho), x1 = std::min(sucio.x1, ancho);
  const std::uint32_t y0 = std::min(sucio.y0, alto), y1 = std::min(sucio.y1, alto);
  // Clamping to the buffer first makes a rectangle lying wholly outside, or with a zero side,
  // empty; tx1 and ty1 are then 0 and no tile counts as touched.
  const bool vacio = x0 >= x1 || y0 >= y1;
  // For x 500..9000 on a 600-wide buffer: clamped to 500..600, tx0 = 500 / 256 = 1 and tx1 = 599 /
  // 256 + 1 = 3, so tile columns 1 and 2.
  const std::uint32_t tx0 = x0 / kLadoBaldosa, tx1 = vacio ? 0 : (x1 - 1) / kLadoBaldosa + 1;
  const std::uint32_t ty0 = y0 / kLadoBaldosa, ty1 = vacio ? 0 : (y1 - 1) / kLadoBaldosa + 1;
  m.baldosas.reserve(m.cantidad());
  std::size_t indice = 0;
  for (std::uint32_t ty = 0; ty < m.filas(); ++ty) {
    for (std::uint32_t tx = 0; tx < m.columnas(); ++tx, ++indice) {
      const Rect r = m.rect(tx, ty);
      const bool tocada = tx >= tx0 && tx < tx1 && ty >= ty0 && ty < ty1;
      // Untouched tiles are taken from previo without reading the buffer, so the result matches
      // the bytes only when every edit lies inside sucio; the size check still refuses a stored
      // tile of another shape.
      if (reusar && !tocada && indice < previo.baldosas.size()) {
        const auto it = baldosas_.find(previo.baldosas[indice]);
        if (it != baldosas_.end() && it->second.size() == std::size_t{bpp} * (r.x1 - r.x0) * (r.y1 - r.y0)) {
          m.baldosas.push_back(previo.baldosas[indice]);
          continue;
        }
      }
      // Touched tiles are always rehashed and counted in nuevas, even when their bytes did not
      // change.
      m.baldosas.push_back(anadir(bytes, ancho, bpp, r));
      ++nuevas;
    }
  }
  return std::pair{std::move(m), nuevas};
}

// The output starts zeroed, since std::vector value-initializes its bytes, and each listed tile is
// copied into place; a list shorter than the grid leaves the pixels of the unlisted tiles zero.
// The first missing or misfitting tile ends the call with its error.
std::expected<std::vector<std::uint8_t>, ErrorBaldosas> AlmacenBaldosas::recomponer(const Mosaico& m) const {
  // A list longer than the grid would place tiles outside the buffer.
  if (m.baldosas.size() > m.cantidad()) return std::unexpected(fuera_de_rango(m, 0, 0, m.ancho, m.alto));
  // A buffer whose length does not fit a machine word cannot be addressed.
  const std::size_t largo_total = largo_buffer(m.ancho, m.alto, m.bpp);
  // Checking max_size before constructing turns a saturated or oversized length into an error
  // instead of an allocation attempt.
  if (largo_total > std::vector<std::uint8_t>().max_size()) return std::unexpected(fuera_de_rango(m, 0, 0, m.ancho, m.alto));
  std::vector<std::uint8_t> salida(largo_total);
  for (std::size_t i = 0; i < m.baldosas.size(); ++i) {
    if (auto r = escribir_baldosa(m, i, salida); !r) return std::unexpected(r.error());
  }
  return salida;
}

// Overwrites only the listed tiles of an existing buffer, such as the indices from
// Mosaico::distintas, to turn one version into another. destino must be exactly the mosaic's
// buffer length; on an error, tiles written before it stay written.
std::expected<void, ErrorBaldosas> AlmacenBaldosas::escribir_baldosas(const Mosaico& m,
                                                                      std::span<const std::size_t> indices,
                                                                      std::span<std::uint8_t> destino) const {
  if (m.baldosas.size() > m.cantidad() || destino.size() != largo_buffer(m.ancho, m.alto, m.bpp)) {
    return std::unexpected(fuera_de_rango(m, 0, 0, m.ancho, m.alto));
  }
  for (const std::size_t i : indices) {
    if (i >= m.baldosas.size()) return std::unexpected(fuera_de_rango(m, 0, 0, m.ancho, m.alto));
    if (auto r = escribir_baldosa(m, i, destino); !r) return std::unexpected(r.error());
  }
  return {};
}

// Callers check i < baldosas.size() first. The place comes from the index: with 3 columns, i = 5
// is column 2, row 1, the rectangle (512, 256)..(600, 300) of a 600×300 buffer, whose rows are 88
// * bpp bytes.
std::expected<void, ErrorBaldosas> AlmacenBaldosas::escribir_baldosa(const Mosaico& m, std::size_t i,
                                                                     std::span<std::uint8_t> destino) const {
  const auto tile = baldosa(m.baldosas[i]);
  if (!tile) return std::unexpected(ErrorBaldosas::BaldosaFaltante{m.baldosas[i]});
  const std::uint32_t columnas = m.columnas();
  const Rect r = m.rect(static_cast<std::uint32_t>(i % columnas), static_cast<std::uint32_t>(i / columnas));
  const std::size_t fila = std::size_t{m.bpp} * (r.x1 - r.x0);
  const std::size_t largo = fila * (r.y1 - r.y0);
  // A stored tile of the wrong length would copy past its row or past its own end, so it is
  // reported instead.
  if (tile->size() != largo) return std::unexpected(ErrorBaldosas::LargoIncorrecto{largo, tile->size()});
  for (std::uint32_t y = r.y0; y < r.y1; ++y) {
    std::memcpy(destino.data() + m.bpp * (std::size_t{y} * m.ancho + r.x0), tile->data() + fila * (y - r.y0), fila);
  }
  return {};
}

// Copies only the tiles that overlap [x0, x1)×[y0, y1), each clipped to the rectangle, into a
// buffer of the rectangle's size. A rectangle with a zero side returns empty before any tile is
// looked up.
std::expected<std::vector<std::uint8_t>, ErrorBaldosas> AlmacenBaldosas::recomponer_region(
    const Mosaico& m, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) const {
  if (y1 > m.alto || x1 > m.ancho || y1 < y0 || x1 < x0) return std::unexpected(fuera_de_rango(m, x0, y0, x1, y1));
  const std::size_t fila_salida = std::size_t{m.bpp} * (x1 - x0);
  std::vector<std::uint8_t> salida(fila_salida * (y1 - y0));
  if (salida.empty()) return salida;
  const std::uint32_t columnas = m.columnas();
  // x1 - 1 and y1 - 1 cannot wrap because the empty case returned above. For 250..260 × 250..270
  // this visits tiles (0,0), (1,0), (0,1) and (1,1); in tile (1,0), rect (256,0)..(300,256), the
  // clipped part is x 256..260 and y 250..256, four bytes per row at bpp 1.
  for (std::uint32_t ty = y0 / kLadoBaldosa; ty <= (y1 - 1) / kLadoBaldosa; ++ty) {
    for (std::uint32_t tx = x0 / kLadoBaldosa; tx <= (x1 - 1) / kLadoBaldosa; ++tx) {
      const std::size_t indice = std::size_t{ty} * columnas + tx;
      // A list too short for the rectangle is a range error, not a zero fill as in recomponer.
      if (indice >= m.baldosas.size()) return std::unexpected(fuera_de_rango(m, x0, y0, x1, y1));
      const auto tile = baldosa(m.baldosas[indice]);
      if (!tile) return std::unexpected(ErrorBaldosas::BaldosaFaltante{m.baldosas[indice]});
      const Rect r = m.rect(tx, ty);
      const std::size_t fila_tile = std::size_t{m.bpp} * (r.x1 - r.x0);
      const std::size_t largo = fila_tile * (r.y1 - r.y0);
      if (tile->size() != largo) return std::unexpected(ErrorBaldosas::LargoIncorrecto{largo, tile->size()});
      const std::uint32_t cx0 = std::max(r.x0, x0), cx1 = std::min(r.x1, x1);
      const std::uint32_t cy0 = std::max(r.y0, y0), cy1 = std::min(r.y1, y1);
      const std::size_t n = std::size_t{m.bpp} * (cx1 - cx0);
      for (std::uint32_t y = cy0; y < cy1; ++y) {
        std::memcpy(salida.data() + fila_salida * (y - y0) + std::size_t{m.bpp} * (cx0 - x0),
                    tile->data() + fila_tile * (y - r.y0) + std::size_t{m.bpp} * (cx0 - r.x0), n);
      }
    }
  }
  return salida;
}

// Keeps the tiles named by any mosaic in vivos and removes all others, returning how many went.
// Each removed block is subtracted from bytes_ before it moves to the spares, and erase returns
// the next iterator so the walk goes on.
std::size_t AlmacenBaldosas::recolectar(const std::vector<std::reference_wrapper<const Mosaico>>& vivos) {
  std::set<Hash32> nombradas;
  for (const Mosaico& m : vivos) nombradas.insert(m.baldosas.begin(), m.baldosas.end());
  std::size_t quitadas = 0;
  for (auto it = baldosas_.begin(); it != baldosas_.end();) {
    if (nombradas.contains(it->first)) {
      ++it;
      continue;
    }
    bytes_ -= it->second.size();
    devolver(std::move(it->second));
    it = baldosas_.erase(it);
    ++quitadas;
  }
  return quitadas;
}

// Returns a view of bpp bytes inside the stored tile, or nothing if the point is outside the
// mosaic, its tile is absent from the list or from the store, or the tile is too short for the
// offset.
std::optional<std::span<const std::uint8_t>> AlmacenBaldosas::pixel(const Mosaico& m, std::uint32_t x,
                                                                    std::uint32_t y) const {
  if (x >= m.ancho || y >= m.alto) return std::nullopt;
  const std::uint32_t tx = x / kLadoBaldosa, ty = y / kLadoBaldosa;
  const std::size_t indice = std::size_t{ty} * m.columnas() + tx;
  if (indice >= m.baldosas.size()) return std::nullopt;
  const auto tile = baldosa(m.baldosas[indice]);
  if (!tile) return std::nullopt;
  const Rect r = m.rect(tx, ty);
  // Offsets use the tile's own width: in a 300-wide RGBA8 buffer, pixel (299, 259) is in tile
  // (1,1), 44 wide, at 4 * (3 * 44 + 43) = 700, the last pixel of its 704 bytes.
  const std::size_t desplazamiento = std::size_t{m.bpp} * (std::size_t{y % kLadoBaldosa} * (r.x1 - r.x0) + x % kLadoBaldosa);
  if (desplazamiento + m.bpp > tile->size()) return std::nullopt;
  return tile->subspan(desplazamiento, m.bpp);
}

// The view points into the store's own block, not a copy.
std::optional<std::span<const std::uint8_t>> AlmacenBaldosas::baldosa(const Hash32& hash) const {
  const auto it = baldosas_.find(hash);
  if (it == baldosas_.end()) return std::nullopt;
  return std::span<const std::uint8_t>(it->second);
}

}  // namespace varnel_tiles
