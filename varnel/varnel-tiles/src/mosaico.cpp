/*
 * Geometry of a tiled buffer, comparison of two mosaics, their binary form, the saturating buffer
 * length and the error text. rect and the tile counts compute in 64 bits so that sides near 2^32
 * neither wrap nor reach past the buffer.
 */
#include "varnel_tiles/mosaico.h"

#include <algorithm>
#include <limits>

namespace varnel_tiles {

Rect Mosaico::rect(std::uint32_t tx, std::uint32_t ty) const {
  // 64-bit so that tile positions past a width near 2^32 cannot wrap.
  const std::uint64_t x0 = std::uint64_t{tx} * kLadoBaldosa;
  const std::uint64_t y0 = std::uint64_t{ty} * kLadoBaldosa;
  // Both ends are clamped to the side: with ancho 0xFFFFFFFF the last column starts at 0xFFFFFF00
  // and ends at 0xFFFFFFFF, not at 2^32.
  const auto x1 = std::min<std::uint64_t>(ancho, x0 + kLadoBaldosa);
  const auto y1 = std::min<std::uint64_t>(alto, y0 + kLadoBaldosa);
  // A tile index past the grid gives an empty rectangle at the far edge.
  return {static_cast<std::uint32_t>(std::min<std::uint64_t>(x0, ancho)),
          static_cast<std::uint32_t>(std::min<std::uint64_t>(y0, alto)), static_cast<std::uint32_t>(x1),
          static_cast<std::uint32_t>(y1)};
}

std::optional<std::vector<std::size_t>> Mosaico::distintas(const Mosaico& a, const Mosaico& b) {
  if (a.ancho != b.ancho || a.alto != b.alto || a.bpp != b.bpp) return std::nullopt;
  std::vector<std::size_t> indices;
  // Only the common prefix is compared, so tiles beyond the shorter list are never reported.
  const std::size_t n = std::min(a.baldosas.size(), b.baldosas.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a.baldosas[i] != b.baldosas[i]) indices.push_back(i);
  }
  return indices;
}

// Order: the hash list, each hash as 32 raw bytes, then ancho and alto as varints and bpp as one
// byte; leer reads them back in the same order.
void Mosaico::escribir(format::cable::Escritor& escritor) const {
  escritor.lista(baldosas, [](format::cable::Escritor& e, const Hash32& h) { e.crudos(h); });
  escritor.varint(ancho);
  escritor.varint(alto);
  escritor.byte(bpp);
}

format::cable::Resultado<Mosaico> Mosaico::leer(format::cable::Lector& lector) {
  format::cable::Lector::Esperando esperando(lector, "struct Mosaico");
  Mosaico m;
  auto baldosas = lector.lista([](format::cable::Lector& l) { return l.fijos<32>(); }, 32);
  if (!baldosas) return std::unexpected(baldosas.error());
  m.baldosas = std::move(*baldosas);
  auto ancho = lector.varint32();
  if (!ancho) return std::unexpected(ancho.error());
  auto alto = lector.varint32();
  if (!alto) return std::unexpected(alto.error());
  auto bpp = lector.byte();
  if (!bpp) return std::unexpected(bpp.error());
  // The fields are set only after every read has succeeded.
  m.ancho = *ancho;
  m.alto = *alto;
  m.bpp = *bpp;
  return m;
}

std::size_t largo_buffer(std::uint32_t ancho, std::uint32_t alto, std::size_t bpp) {
  const std::size_t pixeles = std::size_t{ancho} * alto;  // < 2^64 always
  // bpp 0 gives 0; 0xFFFFFFFF × 0xFFFFFFFF × 4 exceeds 64 bits and returns SIZE_MAX.
  if (bpp != 0 && pixeles > std::numeric_limits<std::size_t>::max() / bpp) {
    return std::numeric_limits<std::size_t>::max();
  }
  return pixeles * bpp;
}

std::string ErrorBaldosas::texto() const {
  return std::visit(
      [](const auto& e) -> std::string {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, LargoIncorrecto>) {
          return "largo de buffer incorrecto: esperaba " + std::to_string(e.esperado) + ", encontré " +
                 std::to_string(e.real);
        } else if constexpr (std::is_same_v<T, BaldosaFaltante>) {
          return "baldosa faltante: " + base::hex(e.hash);
        } else {
          return "rectángulo (" + std::to_string(e.x0) + ", " + std::to_string(e.y0) + ")..(" +
                 std::to_string(e.x1) + ", " + std::to_string(e.y1) + ") fuera de " + std::to_string(e.ancho) +
                 "×" + std::to_string(e.alto);
        }
      },
      static_cast<const variant&>(*this));
}

}  // namespace varnel_tiles
