#include "varnel_tiles/arbol_hash.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include "blake3_impl.h"
}

namespace varnel_tiles {

namespace {

constexpr std::size_t kChunk = BLAKE3_CHUNK_LEN;
constexpr std::size_t kChunksPorBloque = ArbolHash::kBloque / kChunk;
static_assert(kChunksPorBloque == 16 && (kChunksPorBloque & (kChunksPorBloque - 1)) == 0);

using Cv = std::array<std::uint32_t, 8>;

Cv iv() {
  Cv cv;
  std::memcpy(cv.data(), IV, sizeof cv);
  return cv;
}

// The chaining value of one chunk of 1 to 1024 bytes that is not the root.
Cv cv_chunk(const std::uint8_t* p, std::size_t largo, std::uint64_t contador) {
  Cv cv = iv();
  const std::size_t bloques = std::max<std::size_t>(1, (largo + BLAKE3_BLOCK_LEN - 1) / BLAKE3_BLOCK_LEN);
  for (std::size_t b = 0; b < bloques; ++b) {
    std::uint8_t bloque[BLAKE3_BLOCK_LEN] = {};
    const std::size_t n = std::min<std::size_t>(BLAKE3_BLOCK_LEN, largo - b * BLAKE3_BLOCK_LEN);
    std::memcpy(bloque, p + b * BLAKE3_BLOCK_LEN, n);
    const auto flags = static_cast<std::uint8_t>((b == 0 ? CHUNK_START : 0) | (b + 1 == bloques ? CHUNK_END : 0));
    blake3_compress_in_place(cv.data(), bloque, static_cast<std::uint8_t>(n), contador, flags);
  }
  return cv;
}

void bloque_padre(const Cv& izquierda, const Cv& derecha, std::uint8_t bloque[BLAKE3_BLOCK_LEN]) {
  std::memcpy(bloque, izquierda.data(), 32);  // the words little-endian, as on this processor
  std::memcpy(bloque + 32, derecha.data(), 32);
}

Cv padre(const Cv& izquierda, const Cv& derecha) {
  std::uint8_t bloque[BLAKE3_BLOCK_LEN];
  bloque_padre(izquierda, derecha, bloque);
  Cv cv = iv();
  blake3_compress_in_place(cv.data(), bloque, BLAKE3_BLOCK_LEN, 0, PARENT);
  return cv;
}

// The bytes of the left subtree of a node over `largo` bytes: the largest
// power-of-two number of whole chunks that leaves at least one byte on the right.
std::size_t largo_izquierdo(std::size_t largo) {
  const std::size_t chunks = (largo - 1) / kChunk;
  std::size_t p = 1;
  while (p * 2 <= chunks) p *= 2;
  return p * kChunk;
}

// The value of one whole 16 KiB block at block index i: its 16 chunks side by
// side, then four levels of parents.
Cv cv_bloque(const std::uint8_t* p, std::uint64_t i) {
  const std::uint8_t* entradas[kChunksPorBloque];
  for (std::size_t k = 0; k < kChunksPorBloque; ++k) entradas[k] = p + k * kChunk;
  std::uint8_t salida[kChunksPorBloque * BLAKE3_OUT_LEN];
  blake3_hash_many(entradas, kChunksPorBloque, kChunk / BLAKE3_BLOCK_LEN, IV, i * kChunksPorBloque, true, 0,
                   CHUNK_START, CHUNK_END, salida);
  // Consecutive pairs of values are the parent blocks of the next level.
  for (std::size_t n = kChunksPorBloque / 2; n >= 1; n /= 2) {
    for (std::size_t k = 0; k < n; ++k) entradas[k] = salida + k * 2 * BLAKE3_OUT_LEN;
    std::uint8_t siguiente[kChunksPorBloque / 2 * BLAKE3_OUT_LEN];
    blake3_hash_many(entradas, n, 1, IV, 0, false, PARENT, 0, 0, siguiente);
    std::memcpy(salida, siguiente, n * BLAKE3_OUT_LEN);
  }
  Cv cv;
  std::memcpy(cv.data(), salida, sizeof cv);
  return cv;
}

// The value of the non-root node over bytes [inicio, inicio + largo), taking
// whole blocks from `bloques`.
Cv nodo(std::span<const std::uint8_t> bytes, const std::vector<Cv>& bloques, std::size_t inicio, std::size_t largo) {
  if (largo == ArbolHash::kBloque && inicio % ArbolHash::kBloque == 0 && inicio / ArbolHash::kBloque < bloques.size()) {
    return bloques[inicio / ArbolHash::kBloque];
  }
  if (largo <= kChunk) return cv_chunk(bytes.data() + inicio, largo, inicio / kChunk);
  const std::size_t izquierda = largo_izquierdo(largo);
  return padre(nodo(bytes, bloques, inicio, izquierda), nodo(bytes, bloques, inicio + izquierda, largo - izquierda));
}

}  // namespace

void ArbolHash::cerrar(std::span<const std::uint8_t> bytes) {
  if (largo_ <= kBloque) {
    hash_ = base::blake3(bytes);
    return;
  }
  const std::size_t izquierda = largo_izquierdo(largo_);
  std::uint8_t bloque[BLAKE3_BLOCK_LEN];
  bloque_padre(nodo(bytes, bloques_, 0, izquierda), nodo(bytes, bloques_, izquierda, largo_ - izquierda), bloque);
  std::uint8_t salida[64];
  const Cv clave = iv();
  blake3_compress_xof(clave.data(), bloque, BLAKE3_BLOCK_LEN, 0, PARENT | ROOT, salida);
  std::memcpy(hash_.data(), salida, hash_.size());
}

ArbolHash ArbolHash::de(std::span<const std::uint8_t> bytes) {
  ArbolHash a;
  a.largo_ = bytes.size();
  if (a.largo_ > kBloque) {
    a.bloques_.resize(a.largo_ / kBloque);
    for (std::size_t i = 0; i < a.bloques_.size(); ++i) a.bloques_[i] = cv_bloque(bytes.data() + i * kBloque, i);
  }
  a.cerrar(bytes);
  return a;
}

ArbolHash ArbolHash::actualizado(std::span<const std::uint8_t> bytes,
                                 std::span<const std::pair<std::size_t, std::size_t>> cambios) const {
  if (bytes.size() != largo_ || bloques_.empty()) return de(bytes);
  ArbolHash a = *this;
  std::vector<bool> hecho(bloques_.size(), false);
  for (const auto& [inicio, fin] : cambios) {
    if (inicio >= fin) continue;
    const std::size_t ultimo = std::min((std::min(fin, largo_) - 1) / kBloque, bloques_.size() - 1);
    for (std::size_t i = std::min(inicio, largo_) / kBloque; i <= ultimo && i < bloques_.size(); ++i) {
      if (hecho[i]) continue;
      hecho[i] = true;
      a.bloques_[i] = cv_bloque(bytes.data() + i * kBloque, i);
    }
  }
  a.cerrar(bytes);
  return a;
}

}  // namespace varnel_tiles
