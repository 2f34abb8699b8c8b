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
#include "base/utf8.h"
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

using Caja = varnel_tiles::Rect;

bool vacia(const Caja& c) { return c.x0 >= c.x1 || c.y0 >= c.y1; }

Caja unir(const Caja& a, const Caja& b) {
  if (vacia(a)) return b;
  if (vacia(b)) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

Caja recortar(const Caja& c, std::uint32_t ancho, std::uint32_t alto) {
  return {std::min(c.x0, ancho), std::min(c.y0, alto), std::min(c.x1, ancho), std::min(c.y1, alto)};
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

// The red, green and blue counts of the box's pixels, on a few threads for a
// large box (counts add up the same in any order).
model::Histograma contar_caja(std::span<const std::uint8_t> rgba, std::uint32_t ancho, const Caja& c) {
  constexpr std::uint32_t kFilasPorTarea = 64;
  const std::uint32_t filas = vacia(c) ? 0 : c.y1 - c.y0;
  const std::size_t tareas = (filas + kFilasPorTarea - 1) / kFilasPorTarea;
  std::vector<model::Histograma> parciales(varnel_render::detalle::hilos_para(tareas), model::Histograma{});
  varnel_render::detalle::en_paralelo(tareas, [&](std::size_t t, std::size_t hilo) {
    model::Histograma& h = parciales[hilo];
    const std::uint32_t y0 = c.y0 + static_cast<std::uint32_t>(t) * kFilasPorTarea;
    for (std::uint32_t y = y0; y < std::min(c.y1, y0 + kFilasPorTarea); ++y) {
      const std::uint8_t* p = rgba.data() + (std::size_t{y} * ancho + c.x0) * 4;
      for (std::uint32_t x = c.x0; x < c.x1; ++x, p += 4) {
        ++h[0][p[0]];
        ++h[1][p[1]];
        ++h[2][p[2]];
      }
    }
  });
  model::Histograma total{};
  for (const auto& h : parciales) {
    for (std::size_t k = 0; k < 3; ++k)
      for (std::size_t v = 0; v < 256; ++v) total[k][v] += h[k][v];
  }
  return total;
}

// The histogram of `ahora` from that of `antes`, two images of the same size
// that differ only inside the box: the box's counts taken away and added again.
void actualizar_histograma(model::Histograma& h, std::span<const std::uint8_t> antes,
                           std::span<const std::uint8_t> ahora, std::uint32_t ancho, std::uint32_t alto,
                           const Caja& caja) {
  if (vacia(caja)) return;
  if (caja.x0 == 0 && caja.y0 == 0 && caja.x1 == ancho && caja.y1 == alto) {
    h = contar_caja(ahora, ancho, caja);
    return;
  }
  const model::Histograma menos = contar_caja(antes, ancho, caja);
  const model::Histograma mas = contar_caja(ahora, ancho, caja);
  for (std::size_t k = 0; k < 3; ++k)
    for (std::size_t v = 0; v < 256; ++v) h[k][v] = h[k][v] - menos[k][v] + mas[k][v];
}

// The smallest box outside which the two images (same size) are equal; empty when they are equal.
Caja caja_distinta(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, std::uint32_t ancho,
                   std::uint32_t alto) {
  constexpr std::uint32_t kFilasPorTarea = 32;
  const std::size_t tareas = (alto + kFilasPorTarea - 1) / kFilasPorTarea;
  std::vector<Caja> cajas(tareas);
  const std::size_t fila = std::size_t{ancho} * 4;
  varnel_render::detalle::en_paralelo(tareas, [&](std::size_t t, std::size_t) {
    const std::uint32_t y0 = static_cast<std::uint32_t>(t) * kFilasPorTarea;
    Caja c{};
    for (std::uint32_t y = y0; y < std::min(alto, y0 + kFilasPorTarea); ++y) {
      const std::uint8_t* pa = a.data() + fila * y;
      const std::uint8_t* pb = b.data() + fila * y;
      if (std::memcmp(pa, pb, fila) == 0) continue;
      std::uint32_t x0 = 0, x1 = ancho;
      while (std::memcmp(pa + std::size_t{x0} * 4, pb + std::size_t{x0} * 4, 4) == 0) ++x0;
      while (std::memcmp(pa + std::size_t{x1 - 1} * 4, pb + std::size_t{x1 - 1} * 4, 4) == 0) --x1;
      c = unir(c, Caja{x0, y, x1, y + 1});
    }
    cajas[t] = c;
  });
  Caja total{};
  for (const Caja& c : cajas) total = unir(total, c);
  return total;
}

// The layer as the compositor sees it: without the name and origin it never reads.
varnel_core::capa::Capa como_se_compone(varnel_core::capa::Capa capa) {
  capa.nombre.clear();
  capa.origen = {};
  return capa;
}

bool compone_igual(const model::Lienzo& a, const model::Lienzo& b) {
  if (a.ancho != b.ancho || a.alto != b.alto || a.capas.size() != b.capas.size()) return false;
  for (std::size_t i = 0; i < a.capas.size(); ++i) {
    if (como_se_compone(a.capas[i]) != como_se_compone(b.capas[i])) return false;
  }
  return true;
}

// One layer's pixels or mask that differ between the composited document and
// the current one, and the box outside which the two buffers are equal.
struct CambioPixeles {
  base::Uuid capa;
  bool mascara = false;
  base::Hash32 antes{};
  base::Hash32 ahora{};
  Caja caja;
};

// Where two versions of a layer's buffer differ: the box the edit reported
// when it made `ahora` from `antes`, else the tiles whose hashes differ, else
// the whole canvas.
Caja caja_de_cambio(const model::Model& m, const CambioPixeles& c, const std::optional<model::CambioLocal>& pista) {
  const std::uint32_t w = m.lienzo.ancho, h = m.lienzo.alto;
  if (pista && pista->capa == c.capa && pista->mascara == c.mascara && pista->previo == c.antes) {
    return recortar(Caja{pista->x0, pista->y0, pista->x1, pista->y1}, w, h);
  }
  const varnel_tiles::Mosaico* a = m.almacen.mosaico(c.antes);
  const varnel_tiles::Mosaico* b = m.almacen.mosaico(c.ahora);
  if (a == nullptr || b == nullptr || a->ancho != w || a->alto != h || a->baldosas.size() != b->baldosas.size()) {
    return Caja{0, 0, w, h};
  }
  const auto distintas = varnel_tiles::Mosaico::distintas(*a, *b);
  if (!distintas) return Caja{0, 0, w, h};
  Caja caja{};
  for (const std::size_t i : *distintas) {
    caja = unir(caja, a->rect(static_cast<std::uint32_t>(i % a->columnas()), static_cast<std::uint32_t>(i / a->columnas())));
  }
  return caja;
}

// The layers whose pixels or masks differ between the composited document and
// the current one, when that is all that differs for the compositor (names and
// origins it never reads); none when anything else changed.
std::optional<std::vector<CambioPixeles>> cambios_de_pixeles(const model::Model& m,
                                                            const std::optional<model::CambioLocal>& pista) {
  if (!m.lienzo_compuesto) return std::nullopt;
  const model::Lienzo& antes = *m.lienzo_compuesto;
  const model::Lienzo& ahora = m.lienzo;
  if (antes.ancho != ahora.ancho || antes.alto != ahora.alto || antes.capas.size() != ahora.capas.size()) {
    return std::nullopt;
  }
  std::vector<CambioPixeles> cambios;
  for (std::size_t i = 0; i < ahora.capas.size(); ++i) {
    const auto& b = ahora.capas[i];
    auto a = antes.capas[i];
    if (a.mascara.has_value() != b.mascara.has_value()) return std::nullopt;
    if (a.contenido != b.contenido) cambios.push_back({b.id, false, a.contenido, b.contenido, {}});
    if (a.mascara != b.mascara) cambios.push_back({b.id, true, *a.mascara, *b.mascara, {}});
    a.contenido = b.contenido;
    a.mascara = b.mascara;
    if (como_se_compone(std::move(a)) != como_se_compone(b)) return std::nullopt;
  }
  for (auto& c : cambios) c.caja = caja_de_cambio(m, c, pista);
  return cambios;
}

// Composes again only the box, on the CPU, into a buffer from the pool brought
// up to date with the composite shown, and updates the histogram by the box.
// False (nothing done) when there is no composite of the canvas size with its
// histogram to start from, or the box cannot be composed.
bool recomponer_caja(model::Model& m, const Caja& c) {
  const std::uint32_t w = m.lienzo.ancho, h = m.lienzo.alto;
  if (!m.compuesto || !m.compuesto->data || !m.histograma) return false;
  const scene::Image& actual = *m.compuesto;
  const std::size_t largo = std::size_t{w} * h * 4;
  if (actual.width != w || actual.height != h || actual.data->bytes().size() != largo) return false;
  const Caja caja = recortar(c, w, h);
  if (vacia(caja)) return true;

  const auto historia = actual.data->history();
  std::optional<std::size_t> paso;
  std::vector<std::uint8_t> destino = tomar_reciclado(largo, historia, paso);
  if (paso) {
    for (std::size_t k = 0; k <= *paso; ++k) copiar_caja(actual.data->bytes(), destino, w, h, historia[k]);
  } else {
    std::memcpy(destino.data(), actual.data->bytes().data(), largo);
  }
  const varnel_render::Ventana region{caja.x0, caja.y0, caja.x1, caja.y1, w, h};
  if (!varnel_render::componer_region_en(m.lienzo, m.almacen, region, destino)) return false;
  actualizar_histograma(*m.histograma, actual.data->bytes(), destino, w, h, caja);
  m.compuesto = imagen_compuesta(w, h, std::move(destino),
                                 historia_desde(actual, {actual.data->id(), caja.x0, caja.y0, caja.x1, caja.y1}));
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

// A whole composition: its bytes, and whether the CPU compositor made them.
struct Composicion {
  varnel_render::ImagenRgba8 imagen;
  bool cpu = false;
};

// The whole document composed on the CPU into a buffer from the pool.
std::expected<varnel_render::ImagenRgba8, varnel_render::Error> componer_en_cpu(const model::Lienzo& lienzo,
                                                                                const model::AlmacenEnMemoria& almacen) {
  varnel_render::ImagenRgba8 imagen;
  std::optional<std::size_t> paso;
  imagen.bytes = tomar_reciclado(std::size_t{lienzo.ancho} * lienzo.alto * 4, {}, paso);
  if (auto r = varnel_render::componer_en(lienzo, almacen, imagen); !r) return std::unexpected(r.error());
  return imagen;
}

// The whole document composed again: on the GPU compositor when `en_gpu` and
// there is one to compose on, else on the CPU.
std::optional<Composicion> componer_todo(const model::Lienzo& lienzo, const model::AlmacenEnMemoria& almacen,
                                         bool en_gpu = gpu_en_uso()) {
  if (en_gpu) {
    if (auto* gpu = varnel_render_gpu::para_componer(varnel_render_gpu::celda_global())) {
      const auto bandas = gpu->calcular_bandas(lienzo.ancho, lienzo.alto);
      if (auto imagen = gpu->componer_con_bandas(lienzo, almacen, bandas)) return Composicion{std::move(*imagen), false};
    }
  }
  auto imagen = componer_en_cpu(lienzo, almacen);
  if (!imagen) return std::nullopt;
  return Composicion{std::move(*imagen), true};
}

// A composition as the composite image, with no history.
std::optional<scene::Image> como_imagen(std::optional<Composicion> c) {
  if (!c) return std::nullopt;
  return imagen_compuesta(c->imagen.ancho, c->imagen.alto, std::move(c->imagen.bytes), {});
}

// Sets the composite after a whole composition. Against a previous composite of
// the same size (with its histogram) only the box where they differ counts as
// changed: the histogram is updated by that box and the new image says so, so
// a drawing cache converts only those pixels; an equal image keeps the old one.
void poner_compuesto(model::Model& m, Composicion c) {
  const std::uint32_t w = c.imagen.ancho, h = c.imagen.alto;
  m.compuesto_cpu = c.cpu;
  const std::optional<scene::Image>& previa = m.compuesto;
  if (previa && previa->data && previa->width == w && previa->height == h && m.histograma &&
      previa->data->bytes().size() == c.imagen.bytes.size()) {
    const Caja caja = caja_distinta(previa->data->bytes(), c.imagen.bytes, w, h);
    if (vacia(caja)) {
      // The same pixels: the new buffer goes back to the pool.
      imagen_compuesta(w, h, std::move(c.imagen.bytes), {});
      return;
    }
    actualizar_histograma(*m.histograma, previa->data->bytes(), c.imagen.bytes, w, h, caja);
    auto historia = historia_desde(*previa, {previa->data->id(), caja.x0, caja.y0, caja.x1, caja.y1});
    m.compuesto = imagen_compuesta(w, h, std::move(c.imagen.bytes), std::move(historia));
    return;
  }
  m.compuesto = imagen_compuesta(w, h, std::move(c.imagen.bytes), {});
  m.histograma = contar_caja(m.compuesto->data->bytes(), w, Caja{0, 0, w, h});
}

}  // namespace

namespace {

// A layer's name as a short message quotes it: at most 24 characters.
std::string nombre_corto(std::string_view nombre) {
  constexpr std::size_t kMaximo = 24;
  std::size_t caracteres = 0;
  for (std::size_t i = 0; i < nombre.size(); ++i) {
    if (base::is_utf8_continuation(static_cast<unsigned char>(nombre[i]))) continue;
    if (caracteres++ == kMaximo) return std::string(nombre.substr(0, i)) + "…";
  }
  return std::string(nombre);
}

}  // namespace

std::string motivo_del_fallo(const model::Lienzo& lienzo, const varnel_render::Error& error) {
  using varnel_render::Error;
  // The layer that names the buffer: as pixels it draws (groups and
  // adjustments name an all-zero hash they never read), or as its mask.
  const auto capa_de = [&](const base::Hash32& hash, bool mascara) -> const varnel_core::capa::Capa* {
    for (const auto& capa : lienzo.capas) {
      if (mascara ? capa.mascara == hash
                  : capa.contenido == hash && !std::holds_alternative<varnel_core::capa::ClaseCapa::Grupo>(capa.clase) &&
                        !std::holds_alternative<varnel_core::capa::ClaseCapa::Ajuste>(capa.clase)) {
        return &capa;
      }
    }
    return nullptr;
  };
  const auto cual = [&](const varnel_core::capa::Capa* capa) {
    return capa ? "de la capa '" + nombre_corto(capa->nombre) + "'" : std::string("de una capa");
  };
  if (const auto* e = std::get_if<Error::BufferFaltante>(&error)) {
    if (const auto* capa = capa_de(e->hash, false)) return "falta el contenido " + cual(capa);
    if (const auto* capa = capa_de(e->hash, true)) return "falta la máscara " + cual(capa);
    return "falta el contenido de una capa";
  }
  if (const auto* e = std::get_if<Error::TamanioRgba>(&error)) {
    return "el contenido " + cual(capa_de(e->hash, false)) + " no tiene el tamaño del lienzo";
  }
  if (const auto* e = std::get_if<Error::TamanioMascara>(&error)) {
    return "la máscara " + cual(capa_de(e->hash, true)) + " no tiene el tamaño del lienzo";
  }
  return error.texto();
}

std::optional<scene::Image> recomponer(const model::Lienzo& lienzo, const model::AlmacenEnMemoria& almacen) {
  return como_imagen(componer_todo(lienzo, almacen));
}

std::expected<scene::Image, varnel_render::Error> imagen_para_exportar(const model::Model& m) {
  const std::uint32_t w = m.lienzo.ancho, h = m.lienzo.alto;
  if (m.compuesto_cpu && m.compuesto && m.compuesto->data && m.compuesto->width == w && m.compuesto->height == h &&
      m.compuesto->data->bytes().size() == std::size_t{w} * h * 4 && m.lienzo_compuesto &&
      compone_igual(*m.lienzo_compuesto, m.lienzo)) {
    return *m.compuesto;
  }
  auto imagen = componer_en_cpu(m.lienzo, m.almacen);
  if (!imagen) return std::unexpected(imagen.error());
  return imagen_compuesta(imagen->ancho, imagen->alto, std::move(imagen->bytes), {});
}

std::expected<scene::Image, varnel_render::Error> recomponer_en_cpu(const model::Lienzo& lienzo,
                                                                    const model::AlmacenEnMemoria& almacen) {
  auto imagen = componer_en_cpu(lienzo, almacen);
  if (!imagen) return std::unexpected(imagen.error());
  return imagen_compuesta(imagen->ancho, imagen->alto, std::move(imagen->bytes), {});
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
                                       bool mascara, const scene::Image* previa, const Caja* caja) {
  std::uint32_t x0 = 0, y0 = 0, x1 = w, y1 = h;
  std::vector<std::uint8_t> out(std::size_t{kLado} * kLado * 4, 0);
  if (previa && caja && previa->data && previa->data->bytes().size() == out.size()) {
    std::copy(previa->data->bytes().begin(), previa->data->bytes().end(), out.begin());
    x0 = caja->x0, y0 = caja->y0, x1 = caja->x1, y1 = caja->y1;
  }
  if (w == 0 || h == 0) return out;
  varnel_render::promediar_filas(out, bytes, w, h, mascara, {x0, y0, x1, y1});
  return out;
}

// Thumbnails for the hashes that have none. A hash one of the changes made
// from a buffer with a thumbnail gets that thumbnail with only the cells of
// the change's box redone.
void sincronizar_thumbs(model::Model& m, std::span<const CambioPixeles> cambios) {
  const std::uint32_t w = m.lienzo.ancho, h = m.lienzo.alto;
  const std::size_t pixeles = std::size_t{w} * h;
  auto solo_en_baldosas = [&](const base::Hash32& hash) {
    return !m.almacen.materializados.contains(hash) && m.almacen.mosaicos.contains(hash);
  };
  // The previous thumbnail and the box, when a change made `hash` from a buffer that has one.
  auto desde = [&](const model::MapaMiniaturas& mapa, const base::Hash32& hash,
                   bool mascara) -> std::pair<const scene::Image*, const Caja*> {
    for (const CambioPixeles& c : cambios) {
      if (c.mascara != mascara || c.ahora != hash) continue;
      if (const auto previa = mapa.find(c.antes); previa != mapa.end()) return {&previa->second, &c.caja};
    }
    return {nullptr, nullptr};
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
      const auto [previa, caja] = desde(m.thumbs, capa.contenido, false);
      mini = miniatura_de(bytes->first(pixeles * 4), w, h, false, previa, caja);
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
      const auto [previa, caja] = desde(m.thumbs_mascara, hash, true);
      mini = miniatura_de(*bytes, w, h, true, previa, caja);
    }
    nuevas.emplace(hash, imagen_escena(kLado, kLado, std::move(mini)));
  }
  std::erase_if(m.thumbs_mascara, [&](const auto& e) { return !mascaras.contains(e.first); });
  m.thumbs_mascara.merge(nuevas);
}

}  // namespace

void sincronizar_thumbs(model::Model& m) { sincronizar_thumbs(m, {}); }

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

  // When only layers' pixels or masks changed since the last composition (an
  // edit, its undo or redo, a regeneration), only the box where they changed
  // is composed again, and only their thumbnails' cells in it are redone.
  const std::optional<model::CambioLocal> pista = std::exchange(m.cambio_local, std::nullopt);
  const auto cambios = cambios_de_pixeles(m, pista);
  if (cambios) {
    Caja caja{};
    for (const CambioPixeles& c : *cambios) caja = unir(caja, c.caja);
    if (recomponer_caja(m, caja)) {
      m.lienzo_compuesto = m.lienzo;
      sincronizar_thumbs(m, *cambios);
      return;
    }
  }
  if (auto c = componer_todo(m.lienzo, m.almacen)) {
    poner_compuesto(m, std::move(*c));
    m.lienzo_compuesto = m.lienzo;
  } else {
    m.estado = "error compositor";
    m.lienzo_compuesto.reset();
  }
  if (!m.compuesto || !m.compuesto->data) m.histograma.reset();
  sincronizar_thumbs(m, cambios ? std::span<const CambioPixeles>(*cambios) : std::span<const CambioPixeles>{});
}

void recomponer_todo_de_cero(model::Model& m) {
  m.lienzo_compuesto.reset();
  m.cambio_local.reset();
  m.compuesto.reset();
  m.histograma.reset();
  m.thumbs.clear();
  m.thumbs_mascara.clear();
  aplicar_y_recomponer(m);
}

}  // namespace varnel::compose
