// Mask primitives: combine, shift, feather, grow and shrink, lasso, bucket, brush, gradient.
#include "varnel_paint/mascara.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "interno.h"

namespace varnel_paint {

using interno::Ventana;

// Mode 0 replaces the mask with b. Mode 1 is the union (per-byte max) and mode 3 the intersection
// (per-byte min). Any other mode subtracts b from a, scaling a by (255 - b) / 255.
Bytes combinar_mascaras(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                        std::uint8_t modo) {
  // Mode 0 returns all of b, so the result can be longer or shorter than a.
  if (modo == 0) return Bytes(b.begin(), b.end());
  // The other modes stop at the shorter input, so trailing bytes of the longer one are dropped.
  Bytes r(std::min(a.size(), b.size()));
  const std::size_t n = r.size();
  if (modo == 1) {
    for (std::size_t i = 0; i < n; ++i) r[i] = std::max(a[i], b[i]);
  } else if (modo == 3) {
    for (std::size_t i = 0; i < n; ++i) r[i] = std::min(a[i], b[i]);
  } else {
    // Rounded a * (255 - b) / 255. For example, a = 200 and b = 100 give (31000 + 127) / 255 =
    // 122. b = 0 keeps a exactly, and b = 255 gives 0.
    for (std::size_t i = 0; i < n; ++i)
      r[i] = static_cast<std::uint8_t>((std::uint32_t{a[i]} * (255u - b[i]) + 127u) / 255u);
  }
  return r;
}

// Moves every byte by (dx, dy). Pixels with no source inside the image become 0.
Resultado<Bytes> trasladar_mascara(std::span<const std::uint8_t> mascara, std::uint32_t ancho,
                                   std::uint32_t alto, std::int32_t dx, std::int32_t dy) {
  if (auto ok = interno::exigir_largo(mascara.size(), ancho, alto, 1); !ok)
    return std::unexpected(ok.error());
  // 64-bit copies keep w + dx and the row offsets from overflowing when dx or dy is near the
  // 32-bit limits.
  const std::int64_t w = ancho, h = alto;
  Bytes r(static_cast<std::size_t>(w * h), 0);
  // Target columns x with 0 <= x - dx < w, rows y with 0 <= y - dy < h.
  const std::int64_t x0 = std::max<std::int64_t>(0, dx), x1 = std::min<std::int64_t>(w, w + dx);
  const std::int64_t y0 = std::max<std::int64_t>(0, dy), y1 = std::min<std::int64_t>(h, h + dy);
  // Example: w = 10 and dx = -3 give target columns 0..6 from source columns 3..9. With |dx| >= w,
  // x0 >= x1 and no row is copied, so the result is all zero.
  for (std::int64_t y = y0; y < y1 && x0 < x1; ++y)
    std::copy_n(mascara.data() + (y - dy) * w + (x0 - dx), x1 - x0, r.data() + y * w + x0);
  return r;
}

namespace {

// One truncating box-filter pass along a row of n bytes: the window x - r .. x + r with
// indices clamped into [0, n - 1]. Running sums: each step adds the byte entering and
// drops the byte leaving, the same integer sums as adding up the whole window.
void caja_1d(const std::uint8_t* in, std::uint8_t* out, std::size_t n, std::int64_t r) {
  const std::int64_t ultimo = static_cast<std::int64_t>(n) - 1;
  auto en = [&](std::int64_t i) -> std::uint64_t {
    return in[static_cast<std::size_t>(std::clamp<std::int64_t>(i, 0, ultimo))];
  };
  const std::uint64_t divisor = static_cast<std::uint64_t>(2 * r + 1);
  // Window of x = 0: r + 1 copies of the first byte, then indices 1 .. r clamped.
  std::uint64_t suma = static_cast<std::uint64_t>(r + 1) * en(0);
  // When r reaches past the row, the indices beyond the last byte clamp to it. For example, n = 3
  // and r = 5 give 6 * in[0] + in[1] + in[2] + 3 * in[2], which is 11 = 2r + 1 terms.
  const std::int64_t dentro = std::min(r, ultimo);
  for (std::int64_t i = 1; i <= dentro; ++i) suma += en(i);
  suma += static_cast<std::uint64_t>(r - dentro) * en(ultimo);
  for (std::int64_t x = 0; x <= ultimo; ++x) {
    // Integer division truncates. Because clamped indices repeat the edge bytes, the window always
    // holds 2r + 1 terms and the divisor never changes.
    out[x] = static_cast<std::uint8_t>(suma / divisor);
    // Add before subtracting: the sum still contains the leaving byte, so the unsigned value never
    // goes below zero.
    suma += en(x + r + 1);
    suma -= en(x - r);
  }
}

// The maximum (crecer) or minimum of the clamped window x - r .. x + r, which is the extreme of
// the in-range window [max(x - r, 0), min(x + r, n - 1)]; a monotonic queue of candidates.
void extremo_1d(const std::uint8_t* in, std::uint8_t* out, std::size_t n, std::int64_t r,
                bool crecer, std::deque<std::int64_t>& cola) {
  // The caller reuses one deque for every row and column, so leftovers from the previous line are
  // cleared first.
  cola.clear();
  const std::int64_t ultimo = static_cast<std::int64_t>(n) - 1;
  // Using >= (or <=) also pops equal values, so the queue keeps the later index, which stays in
  // the window longer.
  auto domina = [&](std::uint8_t nuevo, std::uint8_t viejo) {
    return crecer ? nuevo >= viejo : nuevo <= viejo;
  };
  // siguiente is the next index to admit. Each index is pushed once and popped at most once, so
  // one line costs O(n).
  std::int64_t siguiente = 0;
  for (std::int64_t x = 0; x <= ultimo; ++x) {
    const std::int64_t hi = std::min(x + r, ultimo), lo = std::max<std::int64_t>(x - r, 0);
    for (; siguiente <= hi; ++siguiente) {
      while (!cola.empty() && domina(in[siguiente], in[cola.back()])) cola.pop_back();
      cola.push_back(siguiente);
    }
    while (cola.front() < lo) cola.pop_front();
    out[x] = in[cola.front()];
  }
}

}  // namespace

// Separable box blur: a horizontal pass into fila, then a vertical pass into r. Each pass
// truncates, so the row 0, 0, 255 with radius 1 gives 85 in the middle.
Resultado<Bytes> desenfocar_mascara(std::span<const std::uint8_t> mascara, std::uint32_t ancho,
                                    std::uint32_t alto, std::int32_t radio) {
  if (auto ok = interno::exigir_largo(mascara.size(), ancho, alto, 1); !ok)
    return std::unexpected(ok.error());
  Bytes r(mascara.begin(), mascara.end());
  // Zero dimensions or radius 0 return the mask unchanged.
  if (ancho == 0 || alto == 0 || radio == 0) return r;
  const std::size_t w = ancho, h = alto;
  // A negative radius clears the first w * h bytes to 0.
  if (radio < 0) {
    std::fill_n(r.begin(), w * h, 0);
    return r;
  }
  Bytes fila(w * h);
  for (std::size_t y = 0; y < h; ++y) caja_1d(mascara.data() + y * w, fila.data() + y * w, w, radio);
  // The vertical pass keeps one running sum per column and walks the rows in order.
  const std::int64_t rr = radio, ultima = static_cast<std::int64_t>(h) - 1;
  const std::uint64_t divisor = static_cast<std::uint64_t>(2 * rr + 1);
  // Clamps row indices the same way caja_1d clamps columns, so edge rows repeat.
  auto renglon = [&](std::int64_t y) {
    return fila.data() + static_cast<std::size_t>(std::clamp<std::int64_t>(y, 0, ultima)) * w;
  };
  std::vector<std::uint64_t> sumas(w);
  const std::int64_t dentro = std::min(rr, ultima);
  // Initial window of row 0, per column: the same setup caja_1d makes for x = 0.
  for (std::size_t x = 0; x < w; ++x)
    sumas[x] = static_cast<std::uint64_t>(rr + 1) * renglon(0)[x] +
               static_cast<std::uint64_t>(rr - dentro) * renglon(ultima)[x];
  for (std::int64_t i = 1; i <= dentro; ++i) {
    const std::uint8_t* f = renglon(i);
    for (std::size_t x = 0; x < w; ++x) sumas[x] += f[x];
  }
  for (std::int64_t y = 0; y <= ultima; ++y) {
    std::uint8_t* out = r.data() + static_cast<std::size_t>(y) * w;
    const std::uint8_t* entra = renglon(y + rr + 1);
    const std::uint8_t* sale = renglon(y - rr);
    for (std::size_t x = 0; x < w; ++x) {
      out[x] = static_cast<std::uint8_t>(sumas[x] / divisor);
      // Adds the entering row before removing the leaving one, so the unsigned sum never goes
      // negative.
      sumas[x] = sumas[x] + entra[x] - sale[x];
    }
  }
  return r;
}

// A positive radius grows the mask (square max filter); a negative radius shrinks it (square min
// filter). The window is 2|r| + 1 wide, applied separably by rows, then columns.
Resultado<Bytes> morfologia_mascara(std::span<const std::uint8_t> mascara, std::uint32_t ancho,
                                    std::uint32_t alto, std::int32_t radio) {
  if (auto ok = interno::exigir_largo(mascara.size(), ancho, alto, 1); !ok)
    return std::unexpected(ok.error());
  Bytes r(mascara.begin(), mascara.end());
  if (ancho == 0 || alto == 0 || radio == 0) return r;
  const std::size_t w = ancho, h = alto;
  const bool crecer = radio > 0;
  // Negating in 64 bits keeps the most negative int32 radius from overflowing.
  const std::int64_t rr = radio < 0 ? -std::int64_t{radio} : std::int64_t{radio};
  std::deque<std::int64_t> cola;
  Bytes fila(w * h);
  for (std::size_t y = 0; y < h; ++y)
    extremo_1d(mascara.data() + y * w, fila.data() + y * w, w, rr, crecer, cola);
  // extremo_1d reads and writes contiguous lines, so each column is copied out and back through
  // these buffers.
  std::vector<std::uint8_t> columna(h), salida(h);
  for (std::size_t x = 0; x < w; ++x) {
    for (std::size_t y = 0; y < h; ++y) columna[y] = fila[y * w + x];
    extremo_1d(columna.data(), salida.data(), h, rr, crecer, cola);
    for (std::size_t y = 0; y < h; ++y) r[y * w + x] = salida[y];
  }
  return r;
}

// Scanline fill with the even-odd rule. Inside pixels are written as 255 into a fresh buffer, and
// other pixels are left as bytes_nuevos returns them.
Resultado<Bytes> poligono_a_mascara(std::span<const std::pair<std::int32_t, std::int32_t>> puntos,
                                    std::uint32_t ancho, std::uint32_t alto) {
  auto r = interno::bytes_nuevos(interno::bytes_imagen(ancho, alto, 1));
  if (!r) return r;
  // Fewer than three points enclose no area.
  if (puntos.size() < 3 || alto == 0) return r;
  const std::int64_t ultima_columna = std::int64_t{ancho} - 1;
  std::vector<float> cortes;
  for (std::uint32_t y = 0; y < alto; ++y) {
    // Each row is tested at its pixel centre, y + 0.5.
    const float yc = static_cast<float>(y) + 0.5f;
    cortes.clear();
    for (std::size_t k = 0; k < puntos.size(); ++k) {
      // k == 0 pairs the last point with the first, closing the polygon.
      const auto& pa = puntos[k == 0 ? puntos.size() - 1 : k - 1];
      const auto& pb = puntos[k];
      const float xa = static_cast<float>(pa.first), ya = static_cast<float>(pa.second);
      const float xb = static_cast<float>(pb.first), yb = static_cast<float>(pb.second);
      // The half-open test counts a vertex shared by two edges once. It also never admits a
      // horizontal edge (ya == yb), so the division below is never by zero.
      if ((ya <= yc && yc < yb) || (yb <= yc && yc < ya))
        cortes.push_back((yc - ya) / (yb - ya) * (xb - xa) + xa);
    }
    // After sorting, crossings (0, 1), (2, 3), and so on bound the inside spans. A final unpaired
    // crossing is ignored.
    std::stable_sort(cortes.begin(), cortes.end());
    std::uint8_t* fila = r->data() + std::size_t{y} * ancho;
    for (std::size_t k = 0; k + 1 < cortes.size(); k += 2) {
      // Columns from ceil(left) to floor(right), clamped to the row. For example, crossings 2.3
      // and 5.0 fill x = 3, 4 and 5.
      const std::int64_t desde = std::max<std::int64_t>(base::saturate_cast<std::int64_t>(std::ceil(cortes[k])), 0);
      const std::int64_t hasta = std::min(base::saturate_cast<std::int64_t>(std::floor(cortes[k + 1])), ultima_columna);
      for (std::int64_t x = desde; x <= hasta; ++x) fila[x] = 255;
    }
  }
  return r;
}

Resultado<std::optional<Bytes>> flood_fill_mascara(std::span<const std::uint8_t> mascara,
                                                   std::uint32_t ancho, std::uint32_t alto,
                                                   std::uint32_t x, std::uint32_t y,
                                                   std::uint8_t valor, std::uint32_t tolerancia,
                                                   Recorte recorte) {
  if (auto ok = interno::exigir_largo(mascara.size(), ancho, alto, 1); !ok)
    return std::unexpected(ok.error());
  // A seed outside the clip window gives nullopt with no change.
  const Ventana v = interno::ventana(recorte, ancho, alto);
  if (!v.contiene(x, y)) return std::nullopt;
  // Matches are measured against the seed byte in the unmodified input, so writes into r never
  // change which pixels match.
  const std::uint8_t s = mascara[std::size_t{y} * ancho + x];
  Bytes r(mascara.begin(), mascara.end());
  bool cambio = false;
  interno::recorrer_region(
      ancho, alto, v, x, y,
      [&](std::size_t i) {
        const std::uint8_t b = mascara[i];
        // The absolute difference from the seed byte, compared with tolerancia.
        return static_cast<std::uint32_t>(b > s ? b - s : s - b) <= tolerancia;
      },
      [&](std::size_t i) {
        if (r[i] != valor) {
          r[i] = valor;
          cambio = true;
        }
      });
  // nullopt means no byte changed value, including when the region already held valor.
  if (!cambio) return std::nullopt;
  return r;
}

Resultado<void> estampar_disco_mascara(std::span<std::uint8_t> mascara, std::uint32_t ancho,
                                       std::uint32_t alto, std::int32_t cx, std::int32_t cy,
                                       std::int32_t radio, std::uint8_t valor, float dureza,
                                       Recorte recorte) {
  // A short or oversized mask returns the error before any byte is written.
  if (auto ok = interno::exigir_largo(mascara.size(), ancho, alto, 1); !ok) return ok;
  if (radio < 0) return {};
  const Ventana v = interno::ventana(recorte, ancho, alto);
  if (v.vacia()) return {};
  const std::int64_t R = radio;
  const float r = static_cast<float>(radio);
  const float r_in = dureza * r;
  // A hard dab sets valor outright. A soft one blends toward it by coverage; a NaN dureza compares
  // false, so it counts as soft.
  const bool dura = radio <= 0 || dureza >= 1.0f;
  const float objetivo = valor;
  // The loop is bounded by both the radius and the clip window, so no row outside either is
  // touched. For example, cy = 2, R = 5 and window rows 0..3 give dy from -2 to 1.
  for (std::int64_t dy = std::max(-R, v.y0 - cy); dy <= std::min(R, v.y1 - 1 - cy); ++dy) {
    std::uint8_t* fila = mascara.data() + static_cast<std::size_t>((cy + dy) * std::int64_t{ancho});
    for (std::int64_t dx = std::max(-R, v.x0 - cx); dx <= std::min(R, v.x1 - 1 - cx); ++dx) {
      // Pixels outside the integer disc dx² + dy² <= R² are skipped.
      if (dx * dx + dy * dy > R * R) continue;
      const auto c = interno::cobertura(static_cast<std::uint64_t>(dx * dx + dy * dy), r, r_in, !dura);
      if (!c) continue;
      std::uint8_t& b = fila[cx + dx];
      if (dura) {
        b = valor;
        continue;
      }
      const float actual = b;
      // Moves the byte toward valor by the coverage fraction. For example, b = 0, valor = 200 and
      // c = 0.5 give 100.
      b = base::round_cast<std::uint8_t>(*c * (objetivo - actual) + actual);
    }
  }
  return {};
}

Resultado<void> trazar_linea_mascara(std::span<std::uint8_t> mascara, std::uint32_t ancho,
                                     std::uint32_t alto, std::int32_t x0, std::int32_t y0,
                                     std::int32_t x1, std::int32_t y1, std::int32_t radio,
                                     std::uint8_t valor, float dureza, Recorte recorte) {
  if (auto ok = interno::exigir_largo(mascara.size(), ancho, alto, 1); !ok) return ok;
  // recorrer_trazo calls the lambda once per dab centre. Each dab repeats the length check and
  // clip, so its result can be dropped after the check above.
  interno::recorrer_trazo(x0, y0, x1, y1, radio, interno::ventana(recorte, ancho, alto),
                          [&](std::int32_t cx, std::int32_t cy) {
                            (void)estampar_disco_mascara(mascara, ancho, alto, cx, cy, radio,
                                                         valor, dureza, recorte);
                          });
  return {};
}

Resultado<Bytes> rellenar_gradiente_mascara(std::span<const std::uint8_t> mascara,
                                            std::uint32_t ancho, std::uint32_t alto, float x0,
                                            float y0, float x1, float y1, std::uint8_t valor,
                                            Recorte recorte) {
  if (auto ok = interno::exigir_largo(mascara.size(), ancho, alto, 1); !ok)
    return std::unexpected(ok.error());
  Bytes r(mascara.begin(), mascara.end());
  const Ventana v = interno::ventana(recorte, ancho, alto);
  if (v.vacia()) return r;
  const interno::Gradiente g(x0, y0, x1, y1);
  const float objetivo = valor;
  for (std::int64_t y = v.y0; y < v.y1; ++y) {
    for (std::int64_t x = v.x0; x < v.x1; ++x) {
      const float t = g.t(x, y);
      std::uint8_t& b = r[static_cast<std::size_t>(y * ancho + x)];
      const float actual = b;
      // Weight 1 - t: t = 0 sets the byte to valor and t = 1 leaves it unchanged. For example, t =
      // 0.25, a byte of 0 and valor 200 give 150.
      b = base::round_cast<std::uint8_t>((1.0f - t) * (objetivo - actual) + actual);
    }
  }
  return r;
}

}  // namespace varnel_paint
