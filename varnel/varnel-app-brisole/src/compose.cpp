#include "varnel/compose.h"

#include <atomic>
#include <memory>
#include <unordered_set>

#include "varnel/historial.h"
#include "varnel/regeneracion.h"
#include "varnel_render/compositor.h"
#include "varnel_render/vista.h"
#include "varnel_render_gpu/celda.h"

namespace varnel::compose {

namespace {
std::atomic<bool> gpu_habilitada{true};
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

std::optional<scene::Image> recomponer(const model::Lienzo& lienzo, const model::AlmacenEnMemoria& almacen) {
  auto imagen = gpu_en_uso() ? varnel_render_gpu::recomponer(varnel_render_gpu::celda_global(), lienzo, almacen)
                             : varnel_render::componer(lienzo, almacen);
  if (!imagen) return std::nullopt;
  return imagen_escena(imagen->ancho, imagen->alto, std::move(imagen->bytes));
}

model::Histograma histograma_rgb(std::span<const std::uint8_t> rgba) {
  model::Histograma h{};
  for (std::size_t i = 0; i + 4 <= rgba.size(); i += 4) {
    ++h[0][rgba[i]];
    ++h[1][rgba[i + 1]];
    ++h[2][rgba[i + 2]];
  }
  return h;
}

std::vector<std::uint8_t> miniatura_rgba(std::span<const std::uint8_t> rgba, std::uint32_t ancho,
                                         std::uint32_t alto) {
  constexpr std::uint32_t n = varnel_render::kLadoMiniatura;
  std::vector<std::uint8_t> out(std::size_t{n} * n * 4, 0);
  if (ancho == 0 || alto == 0 || rgba.size() / 4 / ancho < alto) return out;
  // Source cell [t·size/n, (t+1)·size/n), at least one pixel wide.
  auto celda = [](std::uint32_t t, std::uint32_t tam) {
    const auto a = static_cast<std::uint32_t>(std::uint64_t{t} * tam / n);
    const auto b = static_cast<std::uint32_t>(std::uint64_t{t + 1} * tam / n);
    return std::pair{a, std::max(b, a + 1)};
  };
  for (std::uint32_t ty = 0; ty < n; ++ty) {
    const auto [y0, y1] = celda(ty, alto);
    for (std::uint32_t tx = 0; tx < n; ++tx) {
      const auto [x0, x1] = celda(tx, ancho);
      std::uint64_t suma[4] = {0, 0, 0, 0};
      for (std::uint32_t y = y0; y < y1; ++y) {
        const std::uint8_t* s = rgba.data() + (std::size_t{y} * ancho + x0) * 4;
        for (std::uint32_t x = x0; x < x1; ++x, s += 4) {
          for (int c = 0; c < 4; ++c) suma[c] += s[c];
        }
      }
      const std::uint64_t cuenta = std::uint64_t{y1 - y0} * (x1 - x0);
      for (int c = 0; c < 4; ++c) {
        out[(std::size_t{ty} * n + tx) * 4 + c] = static_cast<std::uint8_t>((suma[c] + cuenta / 2) / cuenta);
      }
    }
  }
  return out;
}

void sincronizar_thumbs(model::Model& m) {
  constexpr std::uint32_t n = varnel_render::kLadoMiniatura;
  const std::uint32_t w = m.lienzo.ancho, h = m.lienzo.alto;
  const std::size_t pixeles = std::size_t{w} * h;
  auto solo_en_baldosas = [&](const base::Hash32& hash) {
    return !m.almacen.materializados.contains(hash) && m.almacen.mosaicos.contains(hash);
  };

  std::unordered_set<base::Hash32, model::HashDeHash> contenidos;
  for (const auto& capa : m.lienzo.capas) contenidos.insert(capa.contenido);
  std::erase_if(m.thumbs, [&](const auto& e) { return !contenidos.contains(e.first); });
  for (const auto& capa : m.lienzo.capas) {
    if (m.thumbs.contains(capa.contenido)) continue;
    std::vector<std::uint8_t> mini;
    if (solo_en_baldosas(capa.contenido)) {
      const auto vista = m.almacen.vista(capa.contenido);
      if (!vista) continue;
      mini = varnel_render::miniatura(*vista);
    } else {
      const auto bytes = m.almacen.obtener(capa.contenido);
      if (!bytes || bytes->size() < pixeles * 4) continue;
      mini = miniatura_rgba(bytes->first(pixeles * 4), w, h);
    }
    m.thumbs.emplace(capa.contenido, imagen_escena(n, n, std::move(mini)));
  }

  std::unordered_set<base::Hash32, model::HashDeHash> mascaras;
  for (const auto& capa : m.lienzo.capas) {
    if (capa.mascara) mascaras.insert(*capa.mascara);
  }
  std::erase_if(m.thumbs_mascara, [&](const auto& e) { return !mascaras.contains(e.first); });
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
      std::vector<std::uint8_t> gris(pixeles * 4);
      for (std::size_t i = 0; i < pixeles; ++i) {
        gris[i * 4] = gris[i * 4 + 1] = gris[i * 4 + 2] = (*bytes)[i];
        gris[i * 4 + 3] = 255;
      }
      mini = miniatura_rgba(gris, w, h);
    }
    m.thumbs_mascara.emplace(hash, imagen_escena(n, n, std::move(mini)));
  }
}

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

  if (auto imagen = recomponer(m.lienzo, m.almacen)) {
    m.compuesto = std::move(*imagen);
  } else {
    m.estado = "error compositor";
  }
  if (m.compuesto && m.compuesto->data) {
    m.histograma = histograma_rgb(m.compuesto->data->bytes());
  } else {
    m.histograma.reset();
  }
  sincronizar_thumbs(m);
}

}  // namespace varnel::compose
