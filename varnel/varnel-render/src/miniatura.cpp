#include "varnel_render/miniatura.h"

#include <algorithm>

#include "base/paralelo.h"

namespace varnel_render {

namespace {

constexpr std::uint32_t kLado = kLadoMiniatura;

// Adds one row's pixels of the cells [tx0, tx1), channel by channel, into
// `sumas` (4 per cell, from cell tx0 on). `bpp` is 4 (RGBA) or 1 (a grey v
// read as (v, v, v, 255)).
void sumar_fila(const std::uint8_t* fila, std::uint32_t ancho, std::size_t bpp, std::uint32_t tx0, std::uint32_t tx1,
                std::uint64_t* sumas) {
  for (std::uint32_t tx = tx0; tx < tx1; ++tx) {
    const auto [cx0, cx1] = celda_miniatura(tx, ancho);
    std::uint64_t* s = sumas + std::size_t{tx - tx0} * 4;
    const std::uint8_t* p = fila + std::size_t{cx0} * bpp;
    // Partial sums in 32 bits, which 2^24 bytes of 255 cannot overflow.
    for (std::uint32_t x = cx0; x < cx1;) {
      const std::uint32_t n = std::min<std::uint32_t>(cx1 - x, 1u << 24);
      if (bpp == 4) {
        std::uint32_t a = 0, b = 0, c = 0, d = 0;
        for (std::uint32_t i = 0; i < n; ++i, p += 4) a += p[0], b += p[1], c += p[2], d += p[3];
        s[0] += a, s[1] += b, s[2] += c, s[3] += d;
      } else {
        std::uint32_t v = 0;
        for (std::uint32_t i = 0; i < n; ++i) v += p[i];
        p += n;
        s[0] += v, s[1] += v, s[2] += v, s[3] += std::uint64_t{255} * n;
      }
      x += n;
    }
  }
}

// The thumbnail pixels [tx0, tx1) of row ty from their cells' sums.
void volcar(std::span<std::uint8_t> salida, std::uint32_t ty, std::uint32_t tx0, std::uint32_t tx1,
            const std::uint64_t* sumas, std::uint32_t ancho, std::uint32_t filas) {
  for (std::uint32_t tx = tx0; tx < tx1; ++tx) {
    const auto [cx0, cx1] = celda_miniatura(tx, ancho);
    const std::uint64_t cuenta = std::uint64_t{filas} * (cx1 - cx0);
    const std::uint64_t* s = sumas + std::size_t{tx - tx0} * 4;
    for (int c = 0; c < 4; ++c) {
      salida[(std::size_t{ty} * kLado + tx) * 4 + c] = static_cast<std::uint8_t>((s[c] + cuenta / 2) / cuenta);
    }
  }
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> celda_miniatura(std::uint32_t t, std::uint32_t tam) {
  const auto a = static_cast<std::uint32_t>(std::uint64_t{t} * tam / kLado);
  const auto b = static_cast<std::uint32_t>(std::uint64_t{t + 1} * tam / kLado);
  return {a, std::max(b, a + 1)};
}

void promediar_filas(std::span<std::uint8_t> salida, std::span<const std::uint8_t> bytes, std::uint32_t ancho,
                     std::uint32_t alto, bool mascara, const varnel_tiles::Rect& caja) {
  if (ancho == 0 || alto == 0) return;
  const std::size_t bpp = mascara ? 1 : 4;
  // The cells the box meets: a run of columns, and each row of cells one task.
  std::uint32_t tx0 = kLado, tx1 = 0;
  for (std::uint32_t t = 0; t < kLado; ++t) {
    const auto [a, b] = celda_miniatura(t, ancho);
    if (b > caja.x0 && a < caja.x1) tx0 = std::min(tx0, t), tx1 = t + 1;
  }
  if (tx0 >= tx1) return;
  const auto fila_de_celdas = [&](std::size_t i, std::size_t) {
    const auto ty = static_cast<std::uint32_t>(i);
    const auto [cy0, cy1] = celda_miniatura(ty, alto);
    if (cy1 <= caja.y0 || cy0 >= caja.y1) return;
    std::vector<std::uint64_t> sumas(std::size_t{tx1 - tx0} * 4, 0);
    for (std::uint32_t y = cy0; y < cy1; ++y) {
      sumar_fila(bytes.data() + std::size_t{y} * ancho * bpp, ancho, bpp, tx0, tx1, sumas.data());
    }
    volcar(salida, ty, tx0, tx1, sumas.data(), ancho, cy1 - cy0);
  };
  // Below this many pixels one thread is quicker than starting others.
  constexpr std::size_t kPixelesParaHilos = std::size_t{1} << 18;
  if (std::size_t{ancho} * alto >= kPixelesParaHilos) {
    base::en_paralelo(kLado, fila_de_celdas);
  } else {
    for (std::size_t ty = 0; ty < kLado; ++ty) fila_de_celdas(ty, 0);
  }
}

MiniaturaPorFilas::MiniaturaPorFilas(std::uint32_t ancho, std::uint32_t alto)
    : ancho_(ancho), alto_(alto), salida_(std::size_t{kLado} * kLado * 4, 0), sumas_(std::size_t{kLado} * kLado * 4, 0) {}

void MiniaturaPorFilas::anadir(std::span<const std::uint8_t> fila) {
  if (y_ >= alto_ || ancho_ == 0 || fila.size() < std::size_t{ancho_} * 4) return;
  for (std::uint32_t ty = 0; ty < kLado; ++ty) {
    const auto [cy0, cy1] = celda_miniatura(ty, alto_);
    if (y_ < cy0 || y_ >= cy1) continue;
    std::uint64_t* sumas = sumas_.data() + std::size_t{ty} * kLado * 4;
    sumar_fila(fila.data(), ancho_, 4, 0, kLado, sumas);
    if (y_ + 1 == cy1) volcar(salida_, ty, 0, kLado, sumas, ancho_, cy1 - cy0);
  }
  ++y_;
}

std::vector<std::uint8_t> MiniaturaPorFilas::terminar() && { return std::move(salida_); }

}  // namespace varnel_render
