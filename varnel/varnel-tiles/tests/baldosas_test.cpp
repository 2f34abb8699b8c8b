/*
 * Tests for storing and rebuilding buffers through AlmacenBaldosas and Mosaico: tile geometry at
 * ragged edges and near 2^32, length errors, deduplication, incremental storing against a previous
 * mosaic or a dirty rectangle, spare memory reuse, region and partial rebuilds, pixel reads,
 * collection and the binary form. Buffers come from patron, whose bytes depend on position, so
 * comparing a rebuild with its source catches misplaced rows.
 */
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "format/cable.h"
#include "varnel_tiles/almacen_baldosas.h"
#include "varnel_tiles/mosaico.h"

namespace {

using namespace varnel_tiles;

// A buffer whose every byte depends on its position and the seed.
std::vector<std::uint8_t> patron(std::uint32_t ancho, std::uint32_t alto, std::uint8_t bpp, std::uint32_t semilla) {
  std::vector<std::uint8_t> v(std::size_t{ancho} * alto * bpp);
  // i >> 9 shifts the pattern every 512 bytes, so it does not simply repeat every 256 bytes like i
  // * 131 alone.
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint8_t>(i * 131 + semilla * 7 + (i >> 9));
  return v;
}

// 300×200 RGBA8 is two tile columns and one row: a full 256-wide tile and a 44-wide one, both 200
// rows tall.
TEST(Mosaico, TileGeometryOf300x200) {
  AlmacenBaldosas almacen;
  const auto bytes = patron(300, 200, 4, 1);
  const auto m = almacen.guardar(bytes, 300, 200);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->columnas(), 2u);
  EXPECT_EQ(m->filas(), 1u);
  ASSERT_EQ(m->baldosas.size(), 2u);
  EXPECT_EQ(m->rect(0, 0), (Rect{0, 0, 256, 200}));
  EXPECT_EQ(m->rect(1, 0), (Rect{256, 0, 300, 200}));
  EXPECT_EQ(almacen.baldosa(m->baldosas[0])->size(), 256u * 200 * 4);
  EXPECT_EQ(almacen.baldosa(m->baldosas[1])->size(), 44u * 200 * 4);
  // The two tiles differ, so the stored bytes equal the buffer's 240000.
  EXPECT_EQ(almacen.bytes(), 300u * 200 * 4);
  // The second tile's first row is bytes [256*4, 300*4) of the buffer's first row.
  const auto t1 = *almacen.baldosa(m->baldosas[1]);
  EXPECT_TRUE(std::equal(t1.begin(), t1.begin() + 44 * 4, bytes.begin() + 256 * 4));
  EXPECT_EQ(m->baldosas[1], format::cable::hash(t1));
  EXPECT_EQ(almacen.recomponer(*m).value(), bytes);
}

TEST(Mosaico, SidesNearTheTopOf32BitsCountTheirTiles) {
  struct Caso {
    std::uint32_t lado, baldosas;
  };
  // The expected counts are ceil(side / 256): 0xFFFFFFFF gives 0x1000000, 0xFFFFFF01 reaches
  // exactly 2^32 once 255 is added and also gives 0x1000000, 0xFFFFFF00 gives 0xFFFFFF.
  for (auto [lado, baldosas] : {Caso{0xFFFFFFFFu, 0x1000000u}, Caso{0xFFFFFF01u, 0x1000000u}, Caso{0xFFFFFF00u, 0xFFFFFFu},
                                Caso{257u, 2u}}) {
    SCOPED_TRACE(lado);
    const Mosaico m{.baldosas = {}, .ancho = lado, .alto = lado, .bpp = 4};
    EXPECT_EQ(m.columnas(), baldosas);
    EXPECT_EQ(m.filas(), baldosas);
    EXPECT_EQ(m.cantidad(), std::size_t{baldosas} * baldosas);
  }
  // A buffer too long to address is refused, not allocated.
  AlmacenBaldosas almacen;
  const Mosaico enorme{.baldosas = {}, .ancho = 0xFFFFFFFFu, .alto = 0xFFFFFFFFu, .bpp = 4};
  // At bpp 4 largo_buffer saturates; at bpp 1 the length still fits 64 bits but is too large for
  // recomponer to allocate.
  EXPECT_FALSE(almacen.recomponer(enorme).has_value());
  EXPECT_FALSE(almacen.recomponer(Mosaico{.baldosas = {}, .ancho = 0xFFFFFFFFu, .alto = 0xFFFFFFFFu, .bpp = 1}).has_value());
  // The last tile of the widest mosaic ends at its side, not past it.
  const Mosaico ancho{.baldosas = {}, .ancho = 0xFFFFFFFFu, .alto = 1, .bpp = 4};
  EXPECT_EQ(ancho.rect(ancho.columnas() - 1, 0), (Rect{0xFFFFFF00u, 0, 0xFFFFFFFFu, 1}));
}

TEST(Mosaico, EmptyBuffersHaveNoTilesAndRebuildEmpty) {
  AlmacenBaldosas almacen;
  for (auto [w, h] : {std::pair{0u, 5u}, std::pair{5u, 0u}, std::pair{0u, 0u}}) {
    // An empty span matches the zero expected length, so each case succeeds.
    const auto m = almacen.guardar_bpp({}, w, h, 1);
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->baldosas.empty());
    EXPECT_TRUE(almacen.recomponer(*m)->empty());
  }
  EXPECT_EQ(almacen.bytes(), 0u);
}

TEST(Mosaico, LengthMismatchIsAnError) {
  AlmacenBaldosas almacen;
  const std::vector<std::uint8_t> bytes(10 * 10 * 4 - 1);
  // A 10×10 RGBA8 buffer needs 400 bytes; 399 are given.
  EXPECT_EQ(almacen.guardar(bytes, 10, 10).error(), ErrorBaldosas(ErrorBaldosas::LargoIncorrecto{400, 399}));
  // The same bytes as a mask of the wrong bpp.
  EXPECT_EQ(almacen.guardar_bpp(std::vector<std::uint8_t>(400), 10, 10, 1).error(),
            ErrorBaldosas(ErrorBaldosas::LargoIncorrecto{100, 400}));
  EXPECT_EQ(almacen.guardar_bpp_contra(bytes, 10, 10, 4, Mosaico{}).error(),
            ErrorBaldosas(ErrorBaldosas::LargoIncorrecto{400, 399}));
  // A size whose byte count overflows 64 bits can never match.
  EXPECT_FALSE(almacen.guardar(bytes, 0xFFFFFFFFu, 0xFFFFFFFFu));
  EXPECT_EQ(ErrorBaldosas(ErrorBaldosas::LargoIncorrecto{400, 399}).texto(),
            "largo de buffer incorrecto: esperaba 400, encontré 399");
}

TEST(Mosaico, IdenticalBlocksAreStoredOnce) {
  AlmacenBaldosas almacen;
  // 512x256: the left and right tiles hold the same block.
  auto bloque = patron(256, 256, 4, 3);
  std::vector<std::uint8_t> doble(512 * 256 * 4);
  for (std::size_t y = 0; y < 256; ++y) {
    std::copy_n(bloque.begin() + y * 1024, 1024, doble.begin() + y * 2048);
    std::copy_n(bloque.begin() + y * 1024, 1024, doble.begin() + y * 2048 + 1024);
  }
  const auto a = almacen.guardar(doble, 512, 256);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->baldosas[0], a->baldosas[1]);
  EXPECT_EQ(almacen.cantidad(), 1u);
  EXPECT_EQ(almacen.bytes(), 256u * 256 * 4);
  // Another buffer sharing the block only adds its one distinct tile.
  const auto b = almacen.guardar(bloque, 256, 256);
  EXPECT_EQ(almacen.bytes(), 256u * 256 * 4);
  auto otro = doble;
  // Byte 2048 * 10 + 1500 is row 10, byte 1500, inside the right tile's bytes 1024..2047, so only
  // tile 1 changes.
  otro[2048 * 10 + 1500] ^= 1;
  const auto c = almacen.guardar(otro, 512, 256);
  EXPECT_EQ(almacen.cantidad(), 2u);
  EXPECT_EQ(almacen.bytes(), 2u * 256 * 256 * 4);
  EXPECT_EQ(Mosaico::distintas(*a, *c), (std::vector<std::size_t>{1}));
  EXPECT_EQ(Mosaico::distintas(*a, *a), (std::vector<std::size_t>{}));
  // b is 256 wide and a is 512, so the geometries differ and distintas gives nothing.
  EXPECT_FALSE(Mosaico::distintas(*a, *b));
}

TEST(Mosaico, StoringAgainstThePreviousVersionHashesOnlyChangedTiles) {
  AlmacenBaldosas almacen;
  // 600×520 gives a right column 88 wide and a bottom row 8 tall.
  const auto original = patron(600, 520, 4, 5);  // 3x3 tiles, ragged edges
  const auto previo = almacen.guardar(original, 600, 520).value();
  struct Caso {
    const char* nombre;
    std::size_t pixel;  // index of the changed pixel, or none
    std::size_t esperadas;
    std::vector<std::size_t> distintas;
  };
  // The last pixel lies in tile 8; pixel (300, 300) is in tile (1,1), index 4. Channel 2 of the
  // chosen pixel is flipped.
  const std::vector<Caso> casos = {
      {"nothing changed", SIZE_MAX, 0, {}},
      {"one pixel in the first tile", 0, 1, {0}},
      {"last pixel of the ragged corner tile", 600 * 520 - 1, 1, {8}},
      {"pixel in the middle tile", 300 * 600 + 300, 1, {4}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    auto bytes = original;
    if (caso.pixel != SIZE_MAX) bytes[caso.pixel * 4 + 2] ^= 0x40;
    const auto hecho = almacen.guardar_bpp_contra(bytes, 600, 520, 4, previo);
    ASSERT_TRUE(hecho);
    EXPECT_EQ(hecho->second, caso.esperadas);
    EXPECT_EQ(Mosaico::distintas(previo, hecho->first), caso.distintas);
    // The incremental result must equal storing from scratch, tile for tile.
    EXPECT_EQ(hecho->first, almacen.guardar(bytes, 600, 520).value());
    EXPECT_EQ(almacen.recomponer(hecho->first).value(), bytes);
  }
  // Different geometry: every tile is built again.
  const auto otro_tamano = patron(600, 519, 4, 5);
  EXPECT_EQ(almacen.guardar_bpp_contra(otro_tamano, 600, 519, 4, previo)->second, 9u);
  // 1200×520 at bpp 2 has the same byte length as previo but 5 columns by 3 rows, so all 15 tiles
  // are built.
  EXPECT_EQ(almacen.guardar_bpp_contra(original, 1200, 520, 2, previo)->second, 15u);
  // A previous mosaic whose tiles are gone cannot be reused.
  AlmacenBaldosas vacio;
  // A store without previo's tiles can reuse none of them.
  EXPECT_EQ(vacio.guardar_bpp_contra(original, 600, 520, 4, previo)->second, 9u);
}

// Edits confined to a rectangle: storing with that rectangle gives the very
// mosaic the row comparison gives, hashing only the tiles the rectangle touches.
TEST(Mosaico, StoringWithTheChangedRectangleEqualsTheComparison) {
  std::mt19937 rng(31);
  for (std::uint8_t bpp : {std::uint8_t{4}, std::uint8_t{1}}) {
    AlmacenBaldosas almacen;
    const std::uint32_t ancho = 600, alto = 520;  // 3x3 tiles, ragged edges
    const auto original = patron(ancho, alto, bpp, 9);
    const auto previo = almacen.guardar_bpp(original, ancho, alto, bpp).value();
    struct Caso {
      Rect sucio;
      std::size_t tocadas;
    };
    // Touched counts: the 2×2 square at 255..257 straddles four tiles; column 300 crosses all
    // three rows of tile column 1; 500..9000 clamps to 500..600 × 400..520, tiles (1..2)×(1..2);
    // 256..512 stays inside tile (1,1); zero-width rectangles touch none.
    const std::vector<Caso> casos = {
        {{0, 0, 0, 0}, 0},          {{10, 10, 10, 300}, 0},       {{0, 0, 1, 1}, 1},
        {{255, 255, 257, 257}, 4},  {{300, 0, 301, 520}, 3},      {{599, 519, 600, 520}, 1},
        {{0, 0, 600, 520}, 9},      {{500, 400, 9000, 9000}, 4},  {{256, 256, 512, 512}, 1},
    };
    for (const Caso& caso : casos) {
      SCOPED_TRACE(testing::Message() << int(bpp) << " bpp, rectangle " << caso.sucio.x0 << "," << caso.sucio.y0 << ".."
                                      << caso.sucio.x1 << "," << caso.sucio.y1);
      auto bytes = original;
      // Random edits inside the rectangle (some of them no change at all).
      const std::uint32_t x1 = std::min(caso.sucio.x1, ancho), y1 = std::min(caso.sucio.y1, alto);
      // Edits land only inside the clamped rectangle, which guardar_bpp_sucio relies on; an empty
      // rectangle gets none.
      for (int k = 0; k < 20 && caso.sucio.x0 < x1 && caso.sucio.y0 < y1; ++k) {
        const std::uint32_t x = caso.sucio.x0 + rng() % (x1 - caso.sucio.x0);
        const std::uint32_t y = caso.sucio.y0 + rng() % (y1 - caso.sucio.y0);
        bytes[(std::size_t{y} * ancho + x) * bpp] = static_cast<std::uint8_t>(rng());
      }
      const auto sucio = almacen.guardar_bpp_sucio(bytes, ancho, alto, bpp, previo, caso.sucio);
      ASSERT_TRUE(sucio);
      EXPECT_EQ(sucio->second, caso.tocadas);
      // Both routes must give the same mosaic although the sucio route never reads untouched
      // tiles.
      EXPECT_EQ(sucio->first, almacen.guardar_bpp_contra(bytes, ancho, alto, bpp, previo)->first);
      EXPECT_EQ(almacen.recomponer(sucio->first).value(), bytes);
    }
  }
  // Without the previous tiles, or with another geometry, every tile is built.
  AlmacenBaldosas almacen;
  const auto original = patron(600, 520, 4, 9);
  const auto previo = almacen.guardar(original, 600, 520).value();
  AlmacenBaldosas vacio;
  // The empty store lacks every previous tile, so all nine are built although only one is touched.
  EXPECT_EQ(vacio.guardar_bpp_sucio(original, 600, 520, 4, previo, {0, 0, 1, 1})->second, 9u);
  EXPECT_EQ(vacio.recomponer(vacio.guardar(original, 600, 520).value()).value(), original);
  // 600×519 differs in geometry from previo, so nothing is reused.
  EXPECT_EQ(almacen.guardar_bpp_sucio(patron(600, 519, 4, 9), 600, 519, 4, previo, {0, 0, 1, 1})->second, 9u);
  // The length check comes first: 600×521×4 against a 600×520 buffer.
  EXPECT_EQ(almacen.guardar_bpp_sucio(original, 600, 521, 4, previo, {}).error(),
            ErrorBaldosas(ErrorBaldosas::LargoIncorrecto{600 * 521 * 4, original.size()}));
}

// Collected tiles lend their memory to the next tiles; the tiles themselves stay exact.
TEST(Mosaico, CollectedTileMemoryIsReused) {
  AlmacenBaldosas almacen;
  std::mt19937 rng(5);
  std::vector<std::uint8_t> a(512 * 512 * 4), b(512 * 512 * 4);
  for (auto& x : a) x = static_cast<std::uint8_t>(rng());
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  // Four random 256×256 RGBA8 tiles of 262144 bytes each.
  const auto ma = almacen.guardar(a, 512, 512).value();
  EXPECT_EQ(almacen.bytes_reserva(), 0u);
  // With no live mosaics all four tiles are removed and their blocks move to the spares.
  EXPECT_EQ(almacen.recolectar({}), 4u);
  EXPECT_EQ(almacen.bytes(), 0u);
  EXPECT_EQ(almacen.bytes_reserva(), 4u * 256 * 256 * 4);
  // Each of b's four tiles takes a spare of the same size, so the spares empty again without a new
  // allocation.
  const auto mb = almacen.guardar(b, 512, 512).value();
  EXPECT_EQ(almacen.bytes_reserva(), 0u);
  EXPECT_EQ(almacen.recomponer(mb).value(), b);
  // a's tiles were collected, so rebuilding it reports a missing tile.
  EXPECT_FALSE(almacen.recomponer(ma));
  // A copy holds the tiles but none of the spare memory.
  // All four are stored already: each copy goes back to the spares and serves the next.
  (void)almacen.guardar(b, 512, 512);
  // What remains is one tile's block, 256×256×4 bytes, passed from each tile to the next.
  EXPECT_EQ(almacen.bytes_reserva(), 256u * 256 * 4);
  const AlmacenBaldosas copia = almacen;
  EXPECT_EQ(copia.bytes_reserva(), 0u);
  EXPECT_EQ(copia.recomponer(mb).value(), b);
}

TEST(Mosaico, RegionRebuildsRectanglesAndRejectsBadOnes) {
  AlmacenBaldosas almacen;
  // 300×270 at bpp 1: 2×2 tiles, the right column 44 wide and the bottom row 14 tall.
  const auto bytes = patron(300, 270, 1, 9);
  const auto m = almacen.guardar_bpp(bytes, 300, 270, 1).value();
  struct Caso {
    std::uint32_t x0, y0, x1, y1;
  };
  // Cases cross tile borders: 250..260 × 250..270 touches all four tiles, and 0..300 × 255..257
  // straddles the row border.
  for (const Caso& c : std::vector<Caso>{{0, 0, 300, 270}, {250, 250, 260, 270}, {256, 256, 300, 270},
                                         {10, 3, 11, 4}, {0, 255, 300, 257}}) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << ".." << c.x1 << "," << c.y1);
    std::vector<std::uint8_t> esperado;
    for (std::uint32_t y = c.y0; y < c.y1; ++y) {
      esperado.insert(esperado.end(), bytes.begin() + y * 300 + c.x0, bytes.begin() + y * 300 + c.x1);
    }
    EXPECT_EQ(almacen.recomponer_region(m, c.x0, c.y0, c.x1, c.y1).value(), esperado);
  }
  // A zero-width rectangle returns an empty buffer.
  EXPECT_TRUE(almacen.recomponer_region(m, 7, 7, 7, 20).value().empty());
  const auto fuera = [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
    return ErrorBaldosas(ErrorBaldosas::FueraDeRango{300, 270, x0, y0, x1, y1});
  };
  // x1 < x0, y1 < y0, x1 past 300 and y1 past 270 are each refused, reporting the rectangle as
  // given.
  EXPECT_EQ(almacen.recomponer_region(m, 8, 0, 7, 5).error(), fuera(8, 0, 7, 5));
  EXPECT_EQ(almacen.recomponer_region(m, 0, 6, 7, 5).error(), fuera(0, 6, 7, 5));
  EXPECT_EQ(almacen.recomponer_region(m, 0, 0, 301, 5).error(), fuera(0, 0, 301, 5));
  EXPECT_EQ(almacen.recomponer_region(m, 0, 0, 3, 271).error(), fuera(0, 0, 3, 271));
  // A mosaic whose list is too short for the rectangle.
  Mosaico corto = m;
  corto.baldosas.resize(2);
  // Row 260 is in tile row 1, index 2, past the two-entry list.
  EXPECT_EQ(almacen.recomponer_region(corto, 0, 260, 1, 261).error(), fuera(0, 260, 1, 261));
}

TEST(Mosaico, MissingAndMisfittingTilesAreErrorsNotCrashes) {
  AlmacenBaldosas almacen;
  // 300×10 at bpp 1: tile 0 holds 256 × 10 = 2560 bytes, tile 1 holds 44 × 10 = 440.
  const auto m = almacen.guardar_bpp(patron(300, 10, 1, 2), 300, 10, 1).value();
  Mosaico faltante = m;
  // Flipping one byte of the hash names a tile the store lacks.
  faltante.baldosas[1][0] ^= 1;
  EXPECT_EQ(almacen.recomponer(faltante).error(), ErrorBaldosas(ErrorBaldosas::BaldosaFaltante{faltante.baldosas[1]}));
  EXPECT_EQ(almacen.recomponer_region(faltante, 290, 0, 291, 1).error(),
            ErrorBaldosas(ErrorBaldosas::BaldosaFaltante{faltante.baldosas[1]}));
  EXPECT_FALSE(almacen.pixel(faltante, 290, 0));
  // The wide tile named where the narrow one belongs: copying it would overrun the row.
  Mosaico cruzado = m;
  cruzado.baldosas[1] = m.baldosas[0];
  // Tile 0's 2560 bytes are named where 440 are expected.
  EXPECT_EQ(almacen.recomponer(cruzado).error(), ErrorBaldosas(ErrorBaldosas::LargoIncorrecto{440, 2560}));
  EXPECT_TRUE(almacen.recomponer_region(cruzado, 290, 0, 291, 1).has_value() == false);
  // More tiles than the grid has places for.
  Mosaico largo = m;
  largo.baldosas.push_back(m.baldosas[0]);
  EXPECT_FALSE(almacen.recomponer(largo));
  // A short list leaves the rest zero.
  Mosaico corto = m;
  corto.baldosas.pop_back();
  // Only tile 0 is written; x 299 of row 0 lies in the dropped tile 1 and stays zero.
  const auto parcial = almacen.recomponer(corto).value();
  EXPECT_EQ(parcial[299], 0);
}

// One version turned into another by the tiles where they differ, and the
// requests that must fail rather than write outside the buffer.
TEST(Mosaico, WritingTheDifferingTilesTurnsOneVersionIntoAnother) {
  AlmacenBaldosas almacen;
  const auto a = patron(600, 300, 4, 1);
  auto b = a;
  // 600×300 is 3×2 tiles; pixel (599, 299) is in tile (2,1), index 5.
  b[(5 * 600 + 5) * 4] ^= 1;            // tile 0
  b[(299 * 600 + 599) * 4 + 3] ^= 1;    // tile 5, the narrow corner
  const auto ma = almacen.guardar(a, 600, 300).value();
  const auto mb = almacen.guardar(b, 600, 300).value();
  const auto distintas = Mosaico::distintas(ma, mb).value();
  EXPECT_EQ(distintas, (std::vector<std::size_t>{0, 5}));
  auto buffer = a;
  // Writing mb's differing tiles into a copy of a turns it into b, and ma's tiles turn it back.
  ASSERT_TRUE(almacen.escribir_baldosas(mb, distintas, buffer));
  EXPECT_EQ(buffer, b);
  ASSERT_TRUE(almacen.escribir_baldosas(ma, distintas, buffer));
  EXPECT_EQ(buffer, a);

  const std::vector<std::size_t> fuera{6};
  // Index 6 is past the six tiles.
  EXPECT_FALSE(almacen.escribir_baldosas(mb, fuera, buffer));
  std::vector<std::uint8_t> corto(buffer.size() - 1);
  // A destination one byte short is refused before any tile is written.
  EXPECT_FALSE(almacen.escribir_baldosas(mb, distintas, corto));
  Mosaico faltante = mb;
  faltante.baldosas[5][0] ^= 1;
  EXPECT_EQ(almacen.escribir_baldosas(faltante, distintas, buffer).error(),
            ErrorBaldosas(ErrorBaldosas::BaldosaFaltante{faltante.baldosas[5]}));
}

TEST(Mosaico, PixelReadsTheRightTileAndOffset) {
  AlmacenBaldosas almacen;
  const auto bytes = patron(300, 260, 4, 4);
  const auto m = almacen.guardar(bytes, 300, 260).value();
  // (256, 3) is the first column of tile 1; (17, 258) is in tile (0,1) at offset 4 * (2 * 256 +
  // 17) = 2116; (299, 259) is the last pixel of the 44-wide corner tile.
  for (auto [x, y] : {std::pair{0u, 0u}, std::pair{299u, 259u}, std::pair{256u, 3u}, std::pair{17u, 258u}}) {
    const auto p = almacen.pixel(m, x, y);
    ASSERT_TRUE(p);
    EXPECT_TRUE(std::equal(p->begin(), p->end(), bytes.begin() + (std::size_t{y} * 300 + x) * 4));
  }
  EXPECT_FALSE(almacen.pixel(m, 300, 0));
  EXPECT_FALSE(almacen.pixel(m, 0, 260));
}

TEST(Mosaico, CollectKeepsOnlyNamedTiles) {
  AlmacenBaldosas almacen;
  const auto a = almacen.guardar(patron(256, 256, 4, 1), 256, 256).value();
  const auto b = almacen.guardar(patron(512, 256, 4, 2), 512, 256).value();
  // Three distinct tiles: a's one and b's two.
  EXPECT_EQ(almacen.cantidad(), 3u);
  // Only b is live, so a's tile is the one removed.
  EXPECT_EQ(almacen.recolectar({std::cref(b)}), 1u);
  EXPECT_FALSE(almacen.baldosa(a.baldosas[0]));
  EXPECT_EQ(almacen.bytes(), 2u * 256 * 256 * 4);
  EXPECT_EQ(almacen.recolectar({}), 2u);
  EXPECT_EQ(almacen.bytes(), 0u);
}

TEST(Mosaico, BinaryFormRoundTripsAndRejectsTruncation) {
  // Two hashes, the second filled with 0xAB, for a 300×2 mask.
  Mosaico m{{base::Hash32{}, base::Hash32{}}, 300, 2, 1};
  m.baldosas[1].fill(0xAB);
  format::cable::Escritor e;
  m.escribir(e);
  const auto& bytes = e.datos();
  // One byte of list length, 64 of hashes, two for 300 as a varint (0x12C: low seven bits 0x2C
  // with the continuation bit give 0xAC, then 0x02), and one each for alto and bpp.
  ASSERT_EQ(bytes.size(), 1u + 64 + 2 + 1 + 1);
  // The list length, 2, comes first.
  EXPECT_EQ(bytes[0], 0x02);
  // ancho 300 as a varint, alto 2, bpp 1.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<std::uint8_t>{0xAC, 0x02, 0x02, 0x01}));
  format::cable::Lector lector(bytes);
  EXPECT_EQ(Mosaico::leer(lector).value(), m);
  // Every proper prefix, the empty one included, must fail, and the error names the struct being
  // read.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    format::cable::Lector corto(std::span<const std::uint8_t>(bytes).first(n));
    const auto r = Mosaico::leer(corto);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().esperado, "struct Mosaico");
  }
}

}  // namespace
