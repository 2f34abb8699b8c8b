#include "varnel/compose.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <utility>

#include "base/memoria.h"
#include "base/paralelo.h"
#include "varnel/historial.h"
#include "varnel/regeneracion.h"
#include "varnel_render/compositor.h"
#include "varnel_render/miniatura.h"
#include "varnel_render/vista.h"
#include "varnel_render_gpu/celda.h"

namespace varnel::compose {

namespace {
std::atomic<bool> gpu_habilitada{true};

// Canvas-sized composites no image holds any more, each with the id of the
// image whose pixels it still has: the next composite is made in one of them,
// so it faults in no fresh memory and, after a change in a box, copies only
// what changed since. Few: the composite shown and the one or two before it.
struct Reciclado {
  std::uint64_t id = 0;
  std::vector<std::uint8_t> bytes;
};
struct Reciclaje {
  std::mutex cerrojo;
  std::vector<Reciclado> libres;
};
constexpr std::size_t kMaxReciclados = 2;
constexpr std::size_t kMinReciclable = std::size_t{1} << 20;
// The steps of history an image carries (see scene::ImageData).
constexpr std::size_t kMaxHistoria = 8;

// Never destroyed: images may be let go while the process ends.
Reciclaje& reciclaje() {
  static auto* r = new Reciclaje;
  return *r;
}

// Image data whose bytes go back to the pool when the last image holding it is let go.
std::shared_ptr<const scene::ImageData> datos_reciclables(std::vector<std::uint8_t> bytes,
                                                           std::vector<scene::ImageChange> historia) {
  return std::shared_ptr<const scene::ImageData>(
      new scene::ImageData(std::move(bytes), std::move(historia)), [](const scene::ImageData* d) {
        auto* propio = const_cast<scene::ImageData*>(d);
        Reciclado r{propio->id(), propio->take_bytes()};
        delete propio;
        if (r.bytes.size() < kMinReciclable) return;
        Reciclaje& p = reciclaje();
        std::lock_guard cerrojo(p.cerrojo);
        if (p.libres.size() >= kMaxReciclados) p.libres.erase(p.libres.begin());
        p.libres.push_back(std::move(r));
      });
}

// A buffer of `largo` bytes from the pool: preferably one holding an image of
// `historia` (taken newest first), with in `paso` the index of its step; else
// any of that size (`paso` empty), else a new one.
std::vector<std::uint8_t> tomar_reciclado(std::size_t largo, std::span<const scene::ImageChange> historia,
                                          std::optional<std::size_t>& paso) {
  paso.reset();
  Reciclaje& p = reciclaje();
  std::lock_guard cerrojo(p.cerrojo);
  auto elegido = p.libres.end();
  for (auto it = p.libres.begin(); it != p.libres.end(); ++it) {
    if (it->bytes.size() != largo) continue;
    for (std::size_t k = 0; k < historia.size(); ++k) {
      if (historia[k].base == it->id && (!paso || k < *paso)) {
        paso = k;
        elegido = it;
      }
    }
    if (!paso) elegido = it;
  }
  if (elegido == p.libres.end()) {
    // Its pages brought in at once, not one by one as they are zeroed.
    std::vector<std::uint8_t> nuevo;
    nuevo.reserve(largo);
    base::poblar(nuevo.data(), largo);
    nuevo.resize(largo);
    return nuevo;
  }
  std::vector<std::uint8_t> bytes = std::move(elegido->bytes);
  p.libres.erase(elegido);
  return bytes;
}

scene::Image imagen_compuesta(std::uint32_t ancho, std::uint32_t alto, std::vector<std::uint8_t> rgba,
                              std::vector<scene::ImageChange> historia) {
  scene::Image img = imagen_escena(ancho, alto, {});
  img.data = datos_reciclables(std::move(rgba), std::move(historia));
  return img;
}

// The history of an image made from `previa` by changing `caja`.
std::vector<scene::ImageChange> historia_desde(const scene::Image& previa, const scene::ImageChange& caja) {
  std::vector<scene::ImageChange> h{caja};
  for (const auto& paso : previa.data->history()) {
    if (h.size() == kMaxHistoria) break;
    h.push_back(paso);
  }
  return h;
}

void copiar_caja(std::span<const std::uint8_t> de, std::span<std::uint8_t> a, std::uint32_t ancho,
                 std::uint32_t alto, const scene::ImageChange& c) {
  const std::uint32_t x0 = std::min(c.x0, ancho), x1 = std::min(c.x1, ancho);
  const std::uint32_t y0 = std::min(c.y0, alto), y1 = std::min(c.y1, alto);
  if (x0 >= x1) return;
  for (std::uint32_t y = y0; y < y1; ++y) {
    const std::size_t i = (std::size_t{y} * ancho + x0) * 4;
    std::memcpy(a.data() + i, de.data() + i, std::size_t{x1 - x0} * 4);
  }
}

// Adds (`sumar`) or takes away the counts of the box's pixels.
void contar_caja(model::Histograma& h, std::span<const std::uint8_t> rgba, std::uint32_t ancho,
                 const scene::ImageChange& c, bool sumar) {
  const std::uint32_t paso = sumar ? 1u : ~0u;  // +1 or -1, modulo 2^32
  for (std::uint32_t y = c.y0; y < c.y1; ++y) {
    const std::uint8_t* p = rgba.data() + (std::size_t{y} * ancho + c.x0) * 4;
    for (std::uint32_t x = c.x0; x < c.x1; ++x, p += 4) {
      h[0][p[0]] += paso;
      h[1][p[1]] += paso;
      h[2][p[2]] += paso;
    }
  }
}

// Whether the document now is the composited one with only the change applied.
bool solo_el_cambio(const model::Model& m, const model::CambioLocal& c) {
  if (!m.lienzo_compuesto) return false;
  model::Lienzo esperado = *m.lienzo_compuesto;
  const auto misma = [&](const auto& capa) { return capa.id == c.capa; };
  const auto antes = std::find_if(esperado.capas.begin(), esperado.capas.end(), misma);
  const auto ahora = std::find_if(m.lienzo.capas.begin(), m.lienzo.capas.end(), misma);
  if (antes == esperado.capas.end() || ahora == m.lienzo.capas.end()) return false;
  if (c.mascara) {
    if (antes->mascara != std::optional<base::Hash32>{c.previo}) return false;
    antes->mascara = ahora->mascara;
  } else {
    if (antes->contenido != c.previo) return false;
    antes->contenido = ahora->contenido;
  }
  return esperado == m.lienzo;
}

// Composes again only the box of the change, on the CPU, into a buffer from
// the pool brought up to date with the composite shown, and updates the
// histogram by the box. False (nothing done) when the change is not the only
// difference from the composited document or the box cannot be composed.
bool recomponer_caja(model::Model& m, const model::CambioLocal& c) {
  const std::uint32_t w = m.lienzo.ancho, h = m.lienzo.alto;
  if (!m.compuesto || !m.compuesto->data || !m.histograma) return false;
  const scene::Image& actual = *m.compuesto;
  const std::size_t largo = std::size_t{w} * h * 4;
  if (actual.width != w || actual.height != h || actual.data->bytes().size() != largo) return false;
  if (!solo_el_cambio(m, c)) return false;
  const scene::ImageChange caja{actual.data->id(), std::min(c.x0, w), std::min(c.y0, h), std::min(c.x1, w),
                                std::min(c.y1, h)};
  if (caja.x0 >= caja.x1 || caja.y0 >= caja.y1) return true;

  const varnel_render::Ventana region{caja.x0, caja.y0, caja.x1, caja.y1, w, h};
  std::vector<std::uint8_t> nuevos(region.pixeles() * 4);
  std::vector<base::Uuid> cadena;
  varnel_render::detalle::Reserva reserva;
  auto acc = varnel_render::detalle::componer_lista_en(m.lienzo, std::nullopt, m.almacen, region, cadena, reserva,
                                                       nuevos.data());
  if (!acc) return false;

  const auto historia = actual.data->history();
  std::optional<std::size_t> paso;
  std::vector<std::uint8_t> destino = tomar_reciclado(largo, historia, paso);
  if (paso) {
    for (std::size_t k = 0; k <= *paso; ++k) copiar_caja(actual.data->bytes(), destino, w, h, historia[k]);
  } else {
    std::memcpy(destino.data(), actual.data->bytes().data(), largo);
  }
  contar_caja(*m.histograma, actual.data->bytes(), w, caja, false);
  const std::size_t fila = std::size_t{caja.x1 - caja.x0} * 4;
  for (std::uint32_t y = caja.y0; y < caja.y1; ++y) {
    std::memcpy(destino.data() + (std::size_t{y} * w + caja.x0) * 4, nuevos.data() + (y - caja.y0) * fila, fila);
  }
  contar_caja(*m.histograma, destino, w, caja, true);
  m.compuesto = imagen_compuesta(w, h, std::move(destino), historia_desde(actual, caja));
  return true;
}

}  // namespace

void usar_gpu(bool si) { gpu_habilitada = si; }
bool gpu_en_uso() { return gpu_habilitada; }

scene::Image imagen_escena(std::uint32_t ancho, std::uint32_t alto, std::vector<std::uint8_t> rgba) {
  scene::Image img;
  img.data = std::make_shared<const scene::ImageData>(std::move(rgba));
  img.width = ancho;
  img.height = alto;
  img.format = scene::ImageFormat::Rgba8;
  img.x_extend = scene::Extend::Pad;
  img.y_extend = scene::Extend::Pad;
  img.quality = scene::ImageQuality::Medium;
  img.alpha = 1.0f;
  return img;
}

namespace {

// The whole document composed again: on the GPU when `en_gpu`, else on the
// CPU into a buffer from the pool.
std::optional<scene::Image> recomponer_todo(const model::Lienzo& lienzo, const model::AlmacenEnMemoria& almacen,
                                            const std::optional<scene::Image>& previa, bool en_gpu = gpu_en_uso()) {
  std::optional<std::size_t> paso;
  const std::size_t largo = std::size_t{lienzo.ancho} * lienzo.alto * 4;
  varnel_render::ImagenRgba8 imagen;
  if (en_gpu) {
    auto gpu = varnel_render_gpu::recomponer(varnel_render_gpu::celda_global(), lienzo, almacen);
    if (!gpu) return std::nullopt;
    imagen = std::move(*gpu);
  } else {
    imagen.bytes = tomar_reciclado(largo, {}, paso);
    if (!varnel_render::componer_en(lienzo, almacen, imagen)) return std::nullopt;
  }
  // Said to be the previous composite changed everywhere, so that a drawing
  // cache may reuse its copy's memory.
  std::vector<scene::ImageChange> historia;
  if (previa && previa->data && previa->width == imagen.ancho && previa->height == imagen.alto) {
    historia.push_back({previa->data->id(), 0, 0, imagen.ancho, imagen.alto});
  }
  return imagen_compuesta(imagen.ancho, imagen.alto, std::move(imagen.bytes), std::move(historia));
}

}  // namespace

std::optional<scene::Image> recomponer(const model::Lienzo& lienzo, const model::AlmacenEnMemoria& almacen) {
  return recomponer_todo(lienzo, almacen, std::nullopt);
}

std::optional<scene::Image> recomponer_en_cpu(const model::Lienzo& lienzo, const model::AlmacenEnMemoria& almacen) {
  return recomponer_todo(lienzo, almacen, std::nullopt, false);
}

model::Histograma histograma_rgb(std::span<const std::uint8_t> rgba) {
  const auto contar = [](std::span<const std::uint8_t> px, model::Histograma& h) {
    for (std::size_t i = 0; i + 4 <= px.size(); i += 4) {
      ++h[0][px[i]];
      ++h[1][px[i + 1]];
      ++h[2][px[i + 2]];
    }
  };
  model::Histograma h{};
  // A large picture is counted in whole-pixel stretches on several threads; the counts add up the same.
  constexpr std::size_t kPixelesPorTramo = std::size_t{1} << 20;
  const std::size_t tramos = rgba.size() / 4 / kPixelesPorTramo;
  if (tramos < 2) {
    contar(rgba, h);
    return h;
  }
  std::vector<model::Histograma> parciales(tramos, model::Histograma{});
  base::en_paralelo(tramos, [&](std::size_t t, std::size_t) {
    const std::size_t inicio = t * kPixelesPorTramo * 4;
    const std::size_t fin = t + 1 == tramos ? rgba.size() : inicio + kPixelesPorTramo * 4;
    contar(rgba.subspan(inicio, fin - inicio), parciales[t]);
  });
  for (const auto& p : parciales) {
    for (std::size_t c = 0; c < 3; ++c) {
      for (std::size_t v = 0; v < 256; ++v) h[c][v] += p[c][v];
    }
  }
  return h;
}

namespace {

constexpr std::uint32_t kLado = varnel_render::kLadoMiniatura;

}  // namespace

std::vector<std::uint8_t> miniatura_rgba(std::span<const std::uint8_t> rgba, std::uint32_t ancho,
                                         std::uint32_t alto) {
  std::vector<std::uint8_t> out(std::size_t{kLado} * kLado * 4, 0);
  if (ancho == 0 || alto == 0 || rgba.size() / 4 / ancho < alto) return out;
  varnel_render::promediar_filas(out, rgba, ancho, alto, false, {0, 0, ancho, alto});
  return out;
}

std::vector<std::uint8_t> miniatura_rgba_referencia(std::span<const std::uint8_t> rgba, std::uint32_t ancho,
                                                    std::uint32_t alto) {
  std::vector<std::uint8_t> out(std::size_t{kLado} * kLado * 4, 0);
  if (ancho == 0 || alto == 0 || rgba.size() / 4 / ancho < alto) return out;
  const auto pixel = [&](std::uint32_t x, std::uint32_t y) { return rgba.data() + (std::size_t{y} * ancho + x) * 4; };
  varnel_render::promediar_celdas(out, ancho, alto, pixel, {0, 0, ancho, alto});
  return out;
}

namespace {

// The thumbnail of a whole in-memory buffer (RGBA, or a grey mask shown
// opaque); with `previa`, the thumbnail of a version differing only inside
// the box, whose other pixels are kept.
std::vector<std::uint8_t> miniatura_de(std::span<const std::uint8_t> bytes, std::uint32_t w, std::uint32_t h,
                                       bool mascara, const scene::Image* previa, const model::CambioLocal* cambio) {
  std::uint32_t x0 = 0, y0 = 0, x1 = w, y1 = h;
  std::vector<std::uint8_t> out(std::size_t{kLado} * kLado * 4, 0);
  if (previa && cambio && previa->data && previa->data->bytes().size() == out.size()) {
    std::copy(previa->data->bytes().begin(), previa->data->bytes().end(), out.begin());
    x0 = cambio->x0, y0 = cambio->y0, x1 = cambio->x1, y1 = cambio->y1;
  }
  if (w == 0 || h == 0) return out;
  varnel_render::promediar_filas(out, bytes, w, h, mascara, {x0, y0, x1, y1});
  return out;
}

// Thumbnails for the hashes that have none. A hash the change made from one
// with a thumbnail gets that thumbnail with only the cells of the box redone.
void sincronizar_thumbs(model::Model& m, const std::optional<model::CambioLocal>& cambio) {
  const std::uint32_t w = m.lienzo.ancho, h = m.lienzo.alto;
  const std::size_t pixeles = std::size_t{w} * h;
  auto solo_en_baldosas = [&](const base::Hash32& hash) {
    return !m.almacen.materializados.contains(hash) && m.almacen.mosaicos.contains(hash);
  };
  // The previous thumbnail and the change, when `hash` is what the change made.
  auto desde = [&](const model::MapaMiniaturas& mapa, const base::Hash32& hash,
                   bool mascara) -> std::pair<const scene::Image*, const model::CambioLocal*> {
    if (!cambio || cambio->mascara != mascara) return {nullptr, nullptr};
    const auto capa = std::find_if(m.lienzo.capas.begin(), m.lienzo.capas.end(),
                                   [&](const auto& c) { return c.id == cambio->capa; });
    if (capa == m.lienzo.capas.end()) return {nullptr, nullptr};
    const base::Hash32 nuevo = mascara ? capa->mascara.value_or(base::Hash32{}) : capa->contenido;
    const auto previa = mapa.find(cambio->previo);
    if (nuevo != hash || previa == mapa.end()) return {nullptr, nullptr};
    return {&previa->second, &*cambio};
  };

  std::unordered_set<base::Hash32, model::HashDeHash> contenidos;
  for (const auto& capa : m.lienzo.capas) contenidos.insert(capa.contenido);
  model::MapaMiniaturas nuevas;
  for (const auto& capa : m.lienzo.capas) {
    if (m.thumbs.contains(capa.contenido) || nuevas.contains(capa.contenido)) continue;
    std::vector<std::uint8_t> mini;
    if (solo_en_baldosas(capa.contenido)) {
      const auto vista = m.almacen.vista(capa.contenido);
      if (!vista) continue;
      mini = varnel_render::miniatura(*vista);
    } else {
      const auto bytes = m.almacen.obtener(capa.contenido);
      if (!bytes || bytes->size() < pixeles * 4) continue;
      const auto [previa, c] = desde(m.thumbs, capa.contenido, false);
      mini = miniatura_de(bytes->first(pixeles * 4), w, h, false, previa, c);
    }
    nuevas.emplace(capa.contenido, imagen_escena(kLado, kLado, std::move(mini)));
  }
  std::erase_if(m.thumbs, [&](const auto& e) { return !contenidos.contains(e.first); });
  m.thumbs.merge(nuevas);

  std::unordered_set<base::Hash32, model::HashDeHash> mascaras;
  for (const auto& capa : m.lienzo.capas) {
    if (capa.mascara) mascaras.insert(*capa.mascara);
  }
  nuevas.clear();
  for (const auto& hash : mascaras) {
    if (m.thumbs_mascara.contains(hash)) continue;
    std::vector<std::uint8_t> mini;
    if (solo_en_baldosas(hash)) {
      const auto vista = m.almacen.vista_mascara(hash);
      if (!vista) continue;
      mini = varnel_render::miniatura(*vista);
    } else {
      const auto bytes = m.almacen.obtener(hash);
      if (!bytes || bytes->size() != pixeles) continue;
      const auto [previa, c] = desde(m.thumbs_mascara, hash, true);
      mini = miniatura_de(*bytes, w, h, true, previa, c);
    }
    nuevas.emplace(hash, imagen_escena(kLado, kLado, std::move(mini)));
  }
  std::erase_if(m.thumbs_mascara, [&](const auto& e) { return !mascaras.contains(e.first); });
  m.thumbs_mascara.merge(nuevas);
}

}  // namespace

void sincronizar_thumbs(model::Model& m) { sincronizar_thumbs(m, std::nullopt); }

void aplicar_y_recomponer(model::Model& m) {
  m.almacen.preparar(m.lienzo, model::hashes_protegidos(m));
  m.almacen.recolectar(model::hashes_alcanzables(m));

  auto regen = regeneracion::regenerar_stale_con_ia(m.lienzo, m.almacen, m.proveedor.get());
  // What was regenerated is logged even when a later layer failed, so that a
  // replay of the log reproduces the live document.
  for (const auto& capa : regen.regeneradas) {
    historial::mandar(m, historial::Carga::ReemplazarContenido{capa.id, capa.contenido});
    historial::mandar(m, historial::Carga::CambiarOrigen{capa.id, capa.origen});
  }
  if (regen.error) {
    m.estado = "error ops: " + *regen.error;
  } else if (!regen.regeneradas.empty()) {
    m.estado = "regeneradas " + std::to_string(regen.regeneradas.size());
  } else {
    m.estado = "listo";
  }

  // A change the edit described, in a box, is composed again in that box only.
  const std::optional<model::CambioLocal> cambio = std::exchange(m.cambio_local, std::nullopt);
  if (cambio && regen.regeneradas.empty() && !regen.error && recomponer_caja(m, *cambio)) {
    m.lienzo_compuesto = m.lienzo;
    sincronizar_thumbs(m, cambio);
    return;
  }
  if (auto imagen = recomponer_todo(m.lienzo, m.almacen, m.compuesto)) {
    m.compuesto = std::move(*imagen);
    m.lienzo_compuesto = m.lienzo;
  } else {
    m.estado = "error compositor";
    m.lienzo_compuesto.reset();
  }
  if (m.compuesto && m.compuesto->data) {
    m.histograma = histograma_rgb(m.compuesto->data->bytes());
  } else {
    m.histograma.reset();
  }
  sincronizar_thumbs(m, std::nullopt);
}

}  // namespace varnel::compose
