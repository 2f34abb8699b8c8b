#include "varnel_tiles/arbol_hash.h"

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/blake3.h"

namespace {

using varnel_tiles::ArbolHash;

// Lengths around the chunk (1 KiB) and block (16 KiB) edges and trees of
// uneven shape: the digest is BLAKE3's, before and after partial updates.
TEST(ArbolHash, EqualsBlake3OfTheWholeBufferAfterEveryUpdate) {
  std::mt19937 rng(11);
  const std::size_t K = 1024, B = ArbolHash::kBloque;
  for (std::size_t largo : {std::size_t{0}, std::size_t{1}, K, K + 1, B - 1, B, B + 1, 2 * B, 3 * B + 7, 17 * B,
                            33 * B + K + 5, std::size_t{1} << 20, (std::size_t{2} << 20) + 3 * K}) {
    SCOPED_TRACE(largo);
    std::vector<std::uint8_t> v(largo);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    ArbolHash arbol = ArbolHash::de(v);
    EXPECT_EQ(arbol.hash(), base::blake3(v));
    EXPECT_EQ(arbol.largo(), largo);
    for (int vuelta = 0; vuelta < 6 && largo > 0; ++vuelta) {
      // A few ranges, changed at random places inside them (the last one maybe empty).
      std::vector<std::pair<std::size_t, std::size_t>> cambios;
      for (int k = 0; k < 1 + vuelta % 3; ++k) {
        const std::size_t inicio = rng() % largo;
        const std::size_t fin = std::min(largo, inicio + 1 + rng() % (3 * B));
        cambios.emplace_back(inicio, fin);
        for (int j = 0; j < 4; ++j) v[inicio + rng() % (fin - inicio)] ^= static_cast<std::uint8_t>(1 + rng() % 255);
      }
      if (vuelta == 5) cambios.emplace_back(largo / 2, largo / 2);
      arbol = arbol.actualizado(v, cambios);
      ASSERT_EQ(arbol.hash(), base::blake3(v)) << "round " << vuelta;
    }
  }
  // A buffer of another length is hashed whole.
  std::vector<std::uint8_t> a(5 * B, 1), b(5 * B + 1, 2);
  EXPECT_EQ(ArbolHash::de(a).actualizado(b, {}).hash(), base::blake3(b));
}

}  // namespace
