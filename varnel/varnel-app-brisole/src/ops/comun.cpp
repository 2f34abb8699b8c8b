#include "comun.h"

#include <algorithm>
#include <memory>
#include <type_traits>

#include <fstream>
#include <iterator>

#include "base/numeric.h"
#include "lonte_localize/localize.h"
#include "varnel/compose.h"
#include "varnel/historial.h"
#include "varnel_paint/pintura.h"
#include "varnel_render/decodificar.h"
#include "varnel_render/remuestreo.h"
#include "varnel_ops/regenerar.h"
#include "varnel_render/compositor.h"

namespace varnel::ops::comun {

namespace capa = varnel_core::capa;
namespace comando = varnel_core::comando;

// The operations go through the shell's own history and pipeline.
bool mandar(Model& m, Carga carga) { return historial::mandar(m, std::move(carga)); }
void propagar_stale(Model& m, const base::Uuid& id) { historial::propagar_stale(m, id); }
bool marcar_stale(Model& m, const base::Uuid& id) { return historial::marcar_stale(m, id); }
bool insertar_capa(Model& m, Capa capa, std::uint64_t indice) {
  return historial::insertar_capa(m, std::move(capa), indice);
}
bool insertar_encima_de(Model& m, Capa capa, const base::Uuid& referencia) {
  return historial::insertar_encima_de(m, std::move(capa), referencia);
}
bool insertar_encima_de_la_seleccionada(Model& m, Capa capa) {
  return historial::insertar_encima_de_la_seleccionada(m, std::move(capa));
}
void aplicar_y_recomponer(Model& m) { compose::aplicar_y_recomponer(m); }

std::string t(std::string_view id) { return lonte_localize::t(id); }

Capa* activa(Model& m) { return m.capa_activa ? m.lienzo.capa(*m.capa_activa) : nullptr; }

bool es_plana(const Capa& c) { return std::holds_alternative<capa::OrigenCapa::Ninguno>(c.origen); }

std::optional<varnel_ops::Rectangulo> rect(const Model& m) {
  if (!m.seleccion) return std::nullopt;
  return varnel_ops::Rectangulo{m.seleccion->x0, m.seleccion->y0, m.seleccion->x1, m.seleccion->y1};
}

scene::Image imagen(std::vector<std::uint8_t> rgba, std::uint32_t ancho, std::uint32_t alto) {
  scene::Image i;
  i.data = std::make_shared<const scene::ImageData>(std::move(rgba));
  i.width = ancho;
  i.height = alto;
  return i;
}

std::string diagnostico(const varnel_render::Error& e) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        namespace er = varnel_render::error;
        if constexpr (std::is_same_v<T, er::BufferFaltante>) {
          return "BufferFaltante(" + varnel_render::hash_entre_corchetes(v.hash) + ")";
        } else if constexpr (std::is_same_v<T, er::TamanioRgba>) {
          return "TamanioRgba(" + varnel_render::hash_entre_corchetes(v.hash) + ", " + numero(v.esperado) + ", " +
                 numero(v.encontrado) + ")";
        } else if constexpr (std::is_same_v<T, er::TamanioMascara>) {
          return "TamanioMascara(" + varnel_render::hash_entre_corchetes(v.hash) + ", " + numero(v.esperado) + ", " +
                 numero(v.encontrado) + ")";
        } else if constexpr (std::is_same_v<T, er::Imagen>) {
          return "Imagen(\"" + v.mensaje + "\")";
        } else {
          return "Io(\"" + v.mensaje + "\")";
        }
      },
      static_cast<const varnel_render::Error::variant&>(e));
}

std::string numero(std::uint64_t n) { return std::to_string(n); }

std::optional<Imagen> cargar_imagen(const std::filesystem::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  if (!f) return std::nullopt;
  const Bytes bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) return std::nullopt;
  std::string extension = ruta.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  auto img = varnel_render::decodificar_imagen(bytes, extension);
  if (!img) return std::nullopt;
  return Imagen{img->ancho, img->alto, std::move(img->bytes)};
}

std::optional<Bytes> ajustar_a_lienzo(std::span<const std::uint8_t> rgba, std::uint32_t ancho, std::uint32_t alto,
                                      std::uint32_t lienzo_ancho, std::uint32_t lienzo_alto) {
  if (ancho == lienzo_ancho && alto == lienzo_alto) return Bytes(rgba.begin(), rgba.end());
  if (ancho == 0 || alto == 0 || lienzo_ancho == 0 || lienzo_alto == 0) return std::nullopt;
  const std::uint64_t largo = std::uint64_t{ancho} * alto * 4;
  if (largo / 4 / alto != ancho || largo > rgba.size()) return std::nullopt;
  const float s = std::min(static_cast<float>(lienzo_ancho) / static_cast<float>(ancho),
                           static_cast<float>(lienzo_alto) / static_cast<float>(alto));
  const auto lado = [](float v, std::uint32_t maximo) {
    return std::clamp<std::uint32_t>(base::round_cast<std::uint32_t>(v), 1, maximo);
  };
  const std::uint32_t fw = lado(static_cast<float>(ancho) * s, lienzo_ancho);
  const std::uint32_t fh = lado(static_cast<float>(alto) * s, lienzo_alto);
  const Bytes ajustada = varnel_render::redimensionar_lanczos3(rgba, ancho, alto, fw, fh);
  if (ajustada.empty()) return std::nullopt;
  const Bytes vacio(std::size_t{lienzo_ancho} * lienzo_alto * 4, 0);
  auto r = varnel_paint::blit_alpha_sobre(vacio, lienzo_ancho, lienzo_alto, ajustada, fw, fh,
                                          static_cast<std::int32_t>((lienzo_ancho - fw) / 2),
                                          static_cast<std::int32_t>((lienzo_alto - fh) / 2));
  if (!r) return std::nullopt;
  return std::move(*r);
}

}  // namespace varnel::ops::comun
