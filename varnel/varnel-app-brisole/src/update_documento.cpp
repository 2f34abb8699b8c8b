// Document arms of the central update: layer properties and the raster export.
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

#include "brisole_widget_toast/toast.h"
#include "foreign_psd/trabajo.h"
#include "foreign_svg/exportar.h"
#include "lonte_localize/localize.h"
#include "varnel_render/escritura.h"
#include "sarpik_emit/emisor.h"
#include "brazos.h"
#include "varnel/compose.h"
#include "varnel/exportar.h"
#include "varnel/historial.h"
#include "varnel/trabajos.h"
#include "varnel/update.h"
#include "varnel_render/almacen.h"
#include "varnel_render/exportar.h"

namespace varnel::update::detalle {

namespace carga = varnel_core::comando::carga;
using varnel_core::comando::ClavePaso;

void brazo(Contexto& c, Msg::AlternarVisible&& x) {
  if (const auto* capa = c.m.lienzo.capa(x.id)) historial::mandar(c.m, carga::Visibilidad{x.id, !capa->visible});
  compose::aplicar_y_recomponer(c.m);
  historial::pushear_snapshot(c.m, std::nullopt);
}

// The slider sends the movement since its previous message: each amount is added.
void brazo(Contexto& c, Msg::CambiarOpacidad&& x) {
  if (const auto* capa = c.m.lienzo.capa(x.id))
    historial::mandar(c.m, carga::Opacidad{x.id, capa->opacidad + x.delta});
  compose::aplicar_y_recomponer(c.m);
  historial::pushear_snapshot(c.m, ClavePaso{x.id, "opacidad"});
}

void brazo(Contexto& c, Msg::ExportarImagen&& x) {
  const std::uint64_t secs = exportar::segundos_epoch();
  const std::string_view ext = exportar::extension(x.formato);
  const std::uint64_t toast_id = c.m.contador++;
  auto fallo = [&](const std::string& error) {
    c.m.estado = "export falló: " + error;
    push_toast(c.m, c.handle, model::Toast::error(toast_id, c.m.estado, kVidaToast));
  };
  // The name is taken on this thread before anything is written, so a second
  // export in the same second gets a name of its own.
  auto ruta = exportar::reservar_nombre({}, secs, ext);
  if (!ruta) return fallo(ruta.error());
  auto r = varnel_render::exportar(c.m.lienzo, c.m.almacen, *ruta, x.formato, x.calidad);
  if (!r) {
    std::error_code ec;
    std::filesystem::remove(*ruta, ec);
    return fallo(r.error().texto());
  }
  c.m.estado = "exportado → " + ruta->string();
  push_toast(c.m, c.handle, model::Toast::success(toast_id, "💾 exportado → " + ruta->string(), kVidaToast));
  if (auto cp = exportar::checkpoint_de(c.m, ext, secs)) sarpik_emit::emitir_silencioso(cp->a_evento());
}

void brazo(Contexto& c, Msg::ExportarPsd&&) {
  const std::uint64_t secs = exportar::segundos_epoch();
  const std::uint64_t toast_id = c.m.contador++;
  auto ruta = exportar::reservar_nombre({}, secs, "psd");
  if (!ruta) {
    c.m.estado = "export PSD falló: " + ruta.error();
    push_toast(c.m, c.handle, model::Toast::error(toast_id, c.m.estado, kVidaToast));
    return;
  }
  c.m.estado = "exportando → " + ruta->string() + "…";
  foreign_psd::export_::TrabajoPsd trabajo{c.m.lienzo, *ruta, c.m.almacen.clone(), toast_id, c.m.lienzo.capas.size()};
  c.handle.spawn([trabajo = std::move(trabajo)]() mutable -> model::Msg {
    const std::filesystem::path ruta = trabajo.ruta;
    auto r = foreign_psd::export_::escribir_archivo_psd(std::move(trabajo));
    if (r.error) {
      std::error_code ec;
      std::filesystem::remove(ruta, ec);  // the name reserved for it, still empty
    }
    return mensaje_de(std::move(r));
  });
}

void brazo(Contexto& c, Msg::ExportarSvg&&) {
  std::vector<varnel_core::vector::ParamsVector> formas;
  for (const auto& capa : c.m.lienzo.capas)
    if (auto p = varnel_core::capa::params_vector(capa)) formas.push_back(std::move(*p));
  const std::uint64_t toast_id = c.m.contador++;
  if (formas.empty()) {
    c.m.estado = lonte_localize::t("varnel-svg-export-no-vectors");
    push_toast(c.m, c.handle, model::Toast::error(toast_id, lonte_localize::t("varnel-svg-no-vectors"), kVidaToast));
    return;
  }
  auto ruta = exportar::reservar_nombre({}, exportar::segundos_epoch(), "svg");
  if (!ruta) {
    c.m.estado = "export SVG falló: " + ruta.error();
    push_toast(c.m, c.handle, model::Toast::error(toast_id, c.m.estado, kVidaToast));
    return;
  }
  c.m.estado = "exportando → " + ruta->string() + "…";
  c.handle.spawn([formas = std::move(formas), ruta = *ruta, toast_id, w = c.m.lienzo.ancho,
                  h = c.m.lienzo.alto]() -> model::Msg {
    const std::string texto = foreign_svg::exportar_svg(formas, w, h);
    const auto* p = reinterpret_cast<const std::uint8_t*>(texto.data());
    if (auto r = varnel_render::escribir_archivo(ruta, {p, texto.size()}); !r) {
      std::error_code ec;
      std::filesystem::remove(ruta, ec);
      return mensaje_de(foreign_svg::TrabajoTerminado{true, "export SVG falló: " + r.error().mensaje, toast_id});
    }
    return mensaje_de(foreign_svg::TrabajoTerminado{
        false, "💾 SVG → " + ruta.string() + " (" + std::to_string(formas.size()) + " vectores)", toast_id});
  });
}

}  // namespace varnel::update::detalle
