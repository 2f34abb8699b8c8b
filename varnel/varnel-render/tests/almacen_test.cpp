#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "varnel_core/hash.h"
#include "varnel_render/almacen.h"
#include "varnel_render/error.h"
#include "varnel_render/fuente.h"
#include "varnel_render/miniatura.h"

namespace {

using namespace varnel_render;
using varnel_core::lienzo::Lienzo;

std::vector<std::uint8_t> patron(std::uint32_t ancho, std::uint32_t alto, std::uint8_t bpp, std::uint32_t semilla) {
  std::vector<std::uint8_t> v(std::size_t{ancho} * alto * bpp);
  std::mt19937 rng(semilla);
  for (auto& b : v) b = static_cast<std::uint8_t>(rng());
  return v;
}

Lienzo lienzo(std::uint32_t ancho, std::uint32_t alto) {
  Lienzo l;
  l.ancho = ancho;
  l.alto = alto;
  return l;
}

static_assert(FuenteBuffers<AlmacenEnMemoria>);

TEST(Almacen, LifeCycleInsertPrepareFetchRegionCollect) {
  auto almacen = AlmacenEnMemoria::nuevo();
  const auto rgba = patron(300, 200, 4, 1);
  const auto mascara = patron(300, 200, 1, 2);
  const auto pequeno = patron(3, 3, 4, 3);
  const Hash32 h_rgba = almacen.insertar(rgba);
  const Hash32 h_mascara = almacen.insertar(mascara);
  const Hash32 h_pequeno = almacen.insertar(pequeno);
  EXPECT_EQ(h_rgba, varnel_core::hash_bytes(rgba));
  // Tiling is off until the first preparar.
  EXPECT_EQ(almacen.mosaico(h_rgba), nullptr);
  EXPECT_EQ(almacen.bytes_baldosas(), 0u);
  EXPECT_EQ(almacen.bytes_materializados(), rgba.size() + mascara.size() + pequeno.size());

  // Nothing needed: every canvas-sized buffer is backed up and freed; the small one stays.
  EXPECT_EQ(almacen.preparar(lienzo(300, 200), {}), 2u);
  EXPECT_EQ(almacen.mosaico(h_rgba)->bpp, 4);
  EXPECT_EQ(almacen.mosaico(h_mascara)->bpp, 1);
  EXPECT_EQ(almacen.mosaico(h_pequeno), nullptr);
  EXPECT_EQ(almacen.bytes_materializados(), pequeno.size());
  EXPECT_EQ(almacen.bytes_baldosas(), rgba.size() + mascara.size());
  EXPECT_FALSE(almacen.obtener(h_rgba));
  EXPECT_TRUE(almacen.obtener(h_pequeno));

  // Tiled-only buffers answer regions of the canvas size and the right bpp.
  const Ventana completa = Ventana::completa(300, 200);
  EXPECT_EQ(almacen.region(h_rgba, completa, 4), rgba);
  EXPECT_EQ(almacen.region(h_mascara, completa, 1), mascara);
  EXPECT_FALSE(almacen.region(h_rgba, completa, 1));
  EXPECT_FALSE(almacen.region(h_mascara, completa, 4));
  EXPECT_FALSE(almacen.region(h_rgba, Ventana{0, 0, 10, 10, 300, 201}, 4));
  EXPECT_FALSE(almacen.region(h_rgba, Ventana{0, 0, 301, 10, 300, 200}, 4));
  const auto banda = almacen.region(h_rgba, Ventana{0, 100, 300, 101, 300, 200}, 4).value();
  EXPECT_TRUE(std::equal(banda.begin(), banda.end(), rgba.begin() + 100 * 300 * 4));
  EXPECT_EQ(region_fuente(almacen, h_mascara, completa, 1), mascara);

  // traer rebuilds and keeps it in memory.
  const auto traido = almacen.traer(h_rgba);
  ASSERT_TRUE(traido);
  EXPECT_TRUE(std::equal(traido->begin(), traido->end(), rgba.begin(), rgba.end()));
  EXPECT_TRUE(almacen.obtener(h_rgba));
  EXPECT_FALSE(almacen.traer(Hash32{}));

  // Needed buffers are rebuilt by preparar.
  EXPECT_EQ(almacen.preparar(lienzo(300, 200), {h_mascara}), 1u);
  EXPECT_TRUE(almacen.obtener(h_mascara));
  EXPECT_FALSE(almacen.obtener(h_rgba));

  // Collecting with nothing live empties the store.
  EXPECT_EQ(almacen.recolectar({}), (std::pair<std::size_t, std::size_t>{2, 4}));
  EXPECT_EQ(almacen.bytes_materializados(), 0u);
  EXPECT_EQ(almacen.bytes_baldosas(), 0u);
  EXPECT_FALSE(almacen.traer(h_mascara));
}

TEST(Almacen, InsertAgainstPreviousVersionHashesOneTile) {
  auto almacen = AlmacenEnMemoria::nuevo();
  almacen.preparar(lienzo(600, 300), {});
  auto bytes = patron(600, 300, 4, 7);
  const Hash32 antes = almacen.insertar(bytes);
  const std::size_t baldosas_antes = almacen.baldosas.cantidad();
  EXPECT_EQ(baldosas_antes, 6u);
  bytes[(290 * 600 + 599) * 4] ^= 0xFF;
  const Hash32 despues = almacen.insertar_desde(antes, bytes);
  EXPECT_EQ(almacen.baldosas.cantidad(), baldosas_antes + 1);
  EXPECT_EQ(varnel_tiles::Mosaico::distintas(*almacen.mosaico(antes), *almacen.mosaico(despues)),
            (std::vector<std::size_t>{5}));
  // Told the changed rectangle, the store names the same buffer with the same mosaic.
  auto otra = AlmacenEnMemoria::nuevo();
  otra.preparar(lienzo(600, 300), {});
  EXPECT_EQ(otra.insertar(patron(600, 300, 4, 7)), antes);
  EXPECT_EQ(otra.insertar_desde(antes, bytes, varnel_tiles::Rect{599, 290, 600, 291}), despues);
  EXPECT_EQ(*otra.mosaico(despues), *almacen.mosaico(despues));
  EXPECT_EQ(otra.baldosas.cantidad(), baldosas_antes + 1);
  // Inserting an equal buffer again changes nothing.
  EXPECT_EQ(almacen.insertar(bytes), despues);
  EXPECT_EQ(almacen.baldosas.cantidad(), baldosas_antes + 1);
  // A canvas resize: old mosaics are refused by region for the new canvas.
  almacen.preparar(lienzo(300, 600), {});
  EXPECT_FALSE(almacen.region(antes, Ventana::completa(300, 600), 4));
  EXPECT_TRUE(almacen.region(antes, Ventana::completa(600, 300), 4));
}

// A run of edits each stored with its rectangle: every hash is BLAKE3 of the
// whole buffer and every backup rebuilds it, for RGBA8 buffers and masks, with
// rectangles on tile edges, past the canvas and empty.
TEST(Almacen, EditsStoredWithTheirRectangleKeepExactHashesAndBackups) {
  std::mt19937 rng(23);
  const std::uint32_t W = 700, H = 300;
  auto almacen = AlmacenEnMemoria::nuevo();
  almacen.preparar(lienzo(W, H), {});
  for (std::uint8_t bpp : {std::uint8_t{4}, std::uint8_t{1}}) {
    SCOPED_TRACE(int(bpp));
    auto bytes = patron(W, H, bpp, 3);
    Hash32 previo = almacen.insertar(bytes);
    for (int vuelta = 0; vuelta < 12; ++vuelta) {
      const std::uint32_t x0 = rng() % W, y0 = rng() % H;
      varnel_tiles::Rect r{x0, y0, x0 + 1 + static_cast<std::uint32_t>(rng() % 300),
                             y0 + 1 + static_cast<std::uint32_t>(rng() % 200)};
      if (vuelta == 3) r = {256, 0, 512, 256};
      if (vuelta == 4) r = {5, 5, 5, 9};  // empty: nothing changes
      for (int k = 0; k < 30 && r.x0 < r.x1; ++k) {
        const std::uint32_t x = r.x0 + rng() % (std::min(r.x1, W) - r.x0), y = r.y0 + rng() % (std::min(r.y1, H) - r.y0);
        bytes[(std::size_t{y} * W + x) * bpp] = static_cast<std::uint8_t>(rng());
      }
      const Hash32 hash = almacen.insertar_desde(previo, bytes, r);
      ASSERT_EQ(hash, varnel_core::hash_bytes(bytes)) << "round " << vuelta;
      EXPECT_EQ(almacen.baldosas.recomponer(*almacen.mosaico(hash)).value(), bytes);
      previo = hash;
    }
  }
  // Trees go with the buffers that leave memory.
  almacen.preparar(lienzo(W, H), {});
  EXPECT_TRUE(almacen.arboles.empty());
  EXPECT_TRUE(almacen.traer(almacen.mosaicos.begin()->first));
  EXPECT_TRUE(almacen.arboles.empty());
}

// Going back to an earlier version (an undo): preparar brings it into memory
// from the version that leaves it, by the tiles where they differ. The bytes
// and the hash tree are those of a full rebuild, so the next edit is hashed by
// its rows, and a version that differs everywhere, or that stays needed, is
// rebuilt from its tiles as before.
TEST(Almacen, AnEarlierVersionIsRebuiltFromTheVersionLeavingMemory) {
  const std::uint32_t W = 700, H = 300;  // 3 × 2 tiles, the last column and row narrower
  struct Caso {
    const char* nombre;
    std::uint8_t bpp;
    std::vector<varnel_tiles::Rect> cambios;  // where the later version differs
    bool ambas_necesarias;
    bool desde_la_otra;  // rebuilt from the other version, its tree carried over
  };
  const std::vector<Caso> casos = {
      {"one tile", 4, {{10, 10, 20, 20}}, false, true},
      {"two tiles apart, a mask", 1, {{0, 0, 3, 3}, {690, 290, 700, 300}}, false, true},
      {"every tile", 4, {{0, 0, W, H}}, false, false},
      {"both versions needed", 4, {{300, 100, 310, 110}}, true, false},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    auto almacen = AlmacenEnMemoria::nuevo();
    almacen.preparar(lienzo(W, H), {});
    const auto original = patron(W, H, caso.bpp, 5);
    const Hash32 a = almacen.insertar(original);
    almacen.preparar(lienzo(W, H), {a});
    auto editado = original;
    varnel_tiles::Rect sucio{W, H, 0, 0};
    for (const auto& r : caso.cambios) {
      for (std::uint32_t y = r.y0; y < r.y1; ++y)
        for (std::uint32_t x = r.x0; x < r.x1; ++x) editado[(std::size_t{y} * W + x) * caso.bpp] ^= 0x5A;
      sucio = {std::min(sucio.x0, r.x0), std::min(sucio.y0, r.y0), std::max(sucio.x1, r.x1), std::max(sucio.y1, r.y1)};
    }
    const Hash32 b = almacen.insertar_desde(a, editado, sucio);
    almacen.preparar(lienzo(W, H), {b});
    ASSERT_FALSE(almacen.obtener(a));

    const std::vector<Hash32> necesarios = caso.ambas_necesarias ? std::vector{a, b} : std::vector{a};
    EXPECT_EQ(almacen.preparar(lienzo(W, H), necesarios), caso.ambas_necesarias ? 0u : 1u);
    const auto traido = almacen.obtener(a);
    ASSERT_TRUE(traido);
    EXPECT_TRUE(std::equal(traido->begin(), traido->end(), original.begin(), original.end()));
    EXPECT_EQ(almacen.obtener(b).has_value(), caso.ambas_necesarias);
    EXPECT_EQ(almacen.arboles.contains(a), caso.desde_la_otra);
    if (caso.ambas_necesarias) {
      const auto otra = almacen.obtener(b);
      EXPECT_TRUE(std::equal(otra->begin(), otra->end(), editado.begin(), editado.end()));
    }

    // The next edit of the version brought back is hashed and backed up exactly.
    auto otra_vez = original;
    otra_vez[(std::size_t{150} * W + 400) * caso.bpp] ^= 0xFF;
    const Hash32 c = almacen.insertar_desde(a, otra_vez, varnel_tiles::Rect{400, 150, 401, 151});
    EXPECT_EQ(c, varnel_core::hash_bytes(otra_vez));
    EXPECT_EQ(almacen.baldosas.recomponer(*almacen.mosaico(c)).value(), otra_vez);
  }
}

TEST(Almacen, MaskViewsAndThumbnails) {
  auto almacen = AlmacenEnMemoria::nuevo();
  almacen.preparar(lienzo(40, 30), {});
  std::vector<std::uint8_t> mascara(40 * 30, 0x80);
  mascara[31 * 0 + 5] = 0x10;
  std::vector<std::uint8_t> rgba(40 * 30 * 4);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = 200, rgba[i + 1] = 100, rgba[i + 2] = 50, rgba[i + 3] = 255;
  }
  const Hash32 hm = almacen.insertar(mascara);
  const Hash32 hr = almacen.insertar(rgba);
  EXPECT_FALSE(almacen.vista(hm));
  EXPECT_FALSE(almacen.vista_mascara(hr));
  const auto vm = almacen.vista_mascara(hm).value();
  EXPECT_EQ(vm.dimensiones(), (std::pair<std::uint32_t, std::uint32_t>{40, 30}));
  EXPECT_EQ(vm.get_pixel(5, 0), (std::array<std::uint8_t, 4>{0x10, 0x10, 0x10, 255}));
  EXPECT_EQ(vm.get_pixel(39, 29), (std::array<std::uint8_t, 4>{0x80, 0x80, 0x80, 255}));
  const auto vr = almacen.vista(hr).value();
  EXPECT_EQ(vr.get_pixel(39, 29), (std::array<std::uint8_t, 4>{200, 100, 50, 255}));

  const auto mini = miniatura(vr);
  ASSERT_EQ(mini.size(), 22u * 22 * 4);
  for (std::size_t i = 0; i < mini.size(); i += 4) {
    ASSERT_EQ((std::array<std::uint8_t, 4>{mini[i], mini[i + 1], mini[i + 2], mini[i + 3]}),
              (std::array<std::uint8_t, 4>{200, 100, 50, 255}));
  }
  const auto mini_mascara = miniatura(vm);
  EXPECT_EQ(mini_mascara[(21 * 22 + 21) * 4], 0x80);
  EXPECT_EQ(mini_mascara[(21 * 22 + 21) * 4 + 3], 255);
}

// A buffer that comes with its hash is stored under it without being hashed
// again; the store counts only what it hashes itself, with tiling off or on.
TEST(Almacen, BufferWithItsHashIsNotHashedAgain) {
  auto almacen = AlmacenEnMemoria::nuevo();
  const auto uno = patron(300, 200, 4, 21), dos = patron(300, 200, 4, 22), tres = patron(300, 200, 4, 23);
  const Hash32 h_uno = almacen.insertar(varnel_core::BufferConHash(uno));
  EXPECT_EQ(h_uno, varnel_core::hash_bytes(uno));
  EXPECT_EQ(almacen.buffers_hasheados, 0u);
  EXPECT_EQ(almacen.insertar(dos), varnel_core::hash_bytes(dos));
  EXPECT_EQ(almacen.buffers_hasheados, 1u);
  almacen.preparar(lienzo(300, 200), {h_uno});
  const Hash32 h_tres = almacen.insertar(varnel_core::BufferConHash(tres));
  EXPECT_EQ(almacen.buffers_hasheados, 1u);
  ASSERT_NE(almacen.mosaico(h_tres), nullptr);  // backed up as tiles like any other
  ASSERT_TRUE(almacen.obtener(h_tres));
  EXPECT_TRUE(std::equal(almacen.obtener(h_tres)->begin(), almacen.obtener(h_tres)->end(), tres.begin(), tres.end()));
}

// The row-wise thumbnails have the plain average's bytes whatever the size:
// cells narrower than a pixel, sides not multiples of 22, long thin pictures,
// pictures large enough to be split among threads; RGBA and grey masks, whole
// or only the cells a box meets; and rows handed in one at a time.
TEST(Miniatura, RowWiseEqualsThePlainAverage) {
  const std::pair<std::uint32_t, std::uint32_t> tamanos[] = {{1, 1},   {5, 3},    {21, 22},   {22, 22},  {23, 47},
                                                           {300, 7}, {3, 1000}, {513, 517}, {1200, 700}};
  for (const auto& [ancho, alto] : tamanos) {
    for (const bool mascara : {false, true}) {
      const auto bytes = patron(ancho, alto, mascara ? 1 : 4, ancho * 31 + alto);
      const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
        const std::size_t i = std::size_t{y} * ancho + x;
        if (mascara) return std::array<std::uint8_t, 4>{bytes[i], bytes[i], bytes[i], 255};
        return std::array<std::uint8_t, 4>{bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2], bytes[4 * i + 3]};
      };
      const varnel_tiles::Rect cajas[] = {{0, 0, ancho, alto}, {ancho / 3, alto / 2, ancho / 3 + 1, alto / 2 + 1}};
      for (const auto& caja : cajas) {
        SCOPED_TRACE(std::to_string(ancho) + "x" + std::to_string(alto) + (mascara ? " máscara" : "") + " caja " +
                     std::to_string(caja.x0) + "," + std::to_string(caja.y0));
        // Cells outside the box keep what they held.
        std::vector<std::uint8_t> esperada(kLadoMiniatura * kLadoMiniatura * 4, 9), obtenida = esperada;
        promediar_celdas(esperada, ancho, alto, pixel, caja);
        promediar_filas(obtenida, bytes, ancho, alto, mascara, caja);
        EXPECT_EQ(obtenida, esperada);
      }
      if (mascara) continue;
      std::vector<std::uint8_t> esperada(kLadoMiniatura * kLadoMiniatura * 4, 0);
      promediar_celdas(esperada, ancho, alto, pixel, {0, 0, ancho, alto});
      MiniaturaPorFilas por_filas(ancho, alto);
      for (std::uint32_t y = 0; y < alto; ++y) por_filas.anadir(std::span(bytes).subspan(std::size_t{y} * ancho * 4, ancho * 4));
      EXPECT_EQ(std::move(por_filas).terminar(), esperada);
    }
  }
}

TEST(Almacen, CloneSharesNothing) {
  auto almacen = AlmacenEnMemoria::nuevo();
  almacen.preparar(lienzo(16, 16), {});
  const Hash32 h = almacen.insertar(patron(16, 16, 4, 1));
  auto copia = almacen.clone();
  almacen.recolectar({});
  EXPECT_TRUE(copia.obtener(h));
  EXPECT_TRUE(copia.region(h, Ventana::completa(16, 16), 4));
  EXPECT_EQ(copia.tamano, (std::pair<std::uint32_t, std::uint32_t>{16, 16}));
}

// Random insert / name / unname / prepare / collect: a buffer some live name
// holds is always fetchable with its exact bytes.
TEST(Almacen, CollectingNeverLosesALiveBuffer) {
  std::mt19937 rng(20261214);
  auto almacen = AlmacenEnMemoria::nuevo();
  const std::uint32_t ancho = 260, alto = 20;
  std::map<Hash32, std::vector<std::uint8_t>> conocidos;  // every buffer ever inserted
  std::vector<Hash32> vivos;
  for (int paso = 0; paso < 300; ++paso) {
    switch (rng() % 5) {
      case 0:
      case 1: {
        // New buffer, often an edit of a live one (shares tiles with it).
        auto bytes = patron(ancho, alto, rng() % 3 == 0 ? 1 : 4, rng() % 40);
        Hash32 h;
        if (!vivos.empty() && rng() % 2 == 0) {
          const Hash32 previo = vivos[rng() % vivos.size()];
          bytes = conocidos[previo];
          bytes[rng() % bytes.size()] ^= 1;
          h = almacen.insertar_desde(previo, bytes);
        } else {
          h = almacen.insertar(bytes);
        }
        conocidos[h] = bytes;
        vivos.push_back(h);
        break;
      }
      case 2:
        if (!vivos.empty()) vivos.erase(vivos.begin() + rng() % vivos.size());
        break;
      case 3: {
        std::vector<Hash32> necesarios;
        for (const Hash32& h : vivos) {
          if (rng() % 3 == 0) necesarios.push_back(h);
        }
        almacen.preparar(lienzo(ancho, alto), necesarios);
        break;
      }
      case 4:
        almacen.recolectar(vivos);
        break;
    }
    if (paso % 10 == 9) {
      for (const Hash32& h : vivos) {
        const auto bytes = almacen.traer(h);
        ASSERT_TRUE(bytes) << "paso " << paso;
        ASSERT_TRUE(std::equal(bytes->begin(), bytes->end(), conocidos[h].begin(), conocidos[h].end()));
      }
    }
  }
  almacen.recolectar(vivos);
  std::size_t esperados = 0;
  for (const auto& [h, bytes] : almacen.materializados) {
    EXPECT_NE(std::find(vivos.begin(), vivos.end(), h), vivos.end());
    esperados += bytes.size();
  }
  EXPECT_EQ(almacen.bytes_materializados(), esperados);
}

TEST(Error, TextsNameTheHashInBrackets) {
  Hash32 h{};
  h[0] = 0x0a;
  h[31] = 0xff;
  std::string lista = "[0a";
  for (int i = 1; i < 31; ++i) lista += ", 00";
  lista += ", ff]";
  struct Caso {
    Error error;
    std::string texto;
  };
  const std::vector<Caso> casos = {
      {Error::BufferFaltante{h}, "buffer faltante: hash " + lista},
      {Error::TamanioRgba{h, 16, 15}, "tamaño de buffer Rgba8 inválido para " + lista + ": esperaba 16, encontré 15"},
      {Error::TamanioMascara{h, 4, 0}, "tamaño de máscara inválido para " + lista + ": esperaba 4, encontré 0"},
      {Error::Imagen{"x"}, "guardar imagen falló: x"},
      {Error::Io{"y"}, "io export: y"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.texto);
    EXPECT_EQ(caso.error.texto(), caso.texto);
  }
}

}  // namespace
