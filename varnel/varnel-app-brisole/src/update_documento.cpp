// Document arms of the central update: the layer stack and layer properties,
// renaming, derived, adjustment, AI, boolean, text and vector shape layers,
// masks, canvas rotation and trimming, layers from files, and the exports.
#include <algorithm>
#include <cctype>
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
#include "varnel/ops/capas.h"
#include "varnel/ops/seleccion.h"
#include "varnel/ops/vectores.h"
#include "varnel/trabajos.h"
#include "varnel/update.h"
#include "varnel_ops/regenerar.h"
#include "varnel_render/almacen.h"
#include "varnel_render/exportar.h"

namespace varnel::update::detalle {

namespace carga = varnel_core::comando::carga;
namespace capa = varnel_core::capa;
using lonte_localize::t;
using varnel_core::comando::ClavePaso;

namespace {

// Closes an undo step without key.
void cerrar(model::Model& m) { historial::pushear_snapshot(m, std::nullopt); }

// A step is closed only when the operation reports a change, so an action that does nothing pushes
// no snapshot.
void cerrar_si(model::Model& m, bool cambio) {
  if (cambio) cerrar(m);
}

}  // namespace

// Layer stack and properties.

void brazo(Contexto& c, Msg::BlendSiguiente&& x) {
  // If the layer is missing, no command is sent, but the composite is still rebuilt and a step
  // closed.
  if (const auto* capa = c.m.lienzo.capa(x.id))
    historial::mandar(c.m, carga::Mezcla{x.id, blend::siguiente_blend(capa->modo)});
  compose::aplicar_y_recomponer(c.m);
  cerrar(c.m);
}

// This mirrors BlendSiguiente and steps the mode backwards.
void brazo(Contexto& c, Msg::BlendAnterior&& x) {
  if (const auto* capa = c.m.lienzo.capa(x.id))
    historial::mandar(c.m, carga::Mezcla{x.id, blend::blend_anterior(capa->modo)});
  compose::aplicar_y_recomponer(c.m);
  cerrar(c.m);
}

void brazo(Contexto& c, Msg::SubirCapa&& x) {
  // If history refuses the move, the arm returns before recomposing, so no step is closed.
  if (!historial::mandar(c.m, carga::MoverCapa{x.id, true})) return;
  compose::aplicar_y_recomponer(c.m);
  cerrar(c.m);
}

void brazo(Contexto& c, Msg::BajarCapa&& x) {
  if (!historial::mandar(c.m, carga::MoverCapa{x.id, false})) return;
  compose::aplicar_y_recomponer(c.m);
  cerrar(c.m);
}

void brazo(Contexto& c, Msg::DuplicarCapa&& x) {
  // The id for the copy is made before the command so the copy can become the active layer once
  // the command succeeds.
  const base::Uuid nuevo = base::Uuid::v4();
  if (!historial::mandar(c.m, carga::Duplicar{x.id, nuevo})) return;
  c.m.capa_activa = nuevo;
  compose::aplicar_y_recomponer(c.m);
  cerrar(c.m);
}

void brazo(Contexto& c, Msg::EliminarCapa&& x) {
  // The active layer changes only when the deleted layer was the active one. It then becomes the
  // top remaining layer (back of capas), or none when the stack is empty.
  if (historial::mandar(c.m, carga::EliminarCapa{x.id}) && c.m.capa_activa == x.id) {
    c.m.capa_activa = c.m.lienzo.capas.empty() ? std::nullopt : std::optional(c.m.lienzo.capas.back().id);
  }
  compose::aplicar_y_recomponer(c.m);
  cerrar(c.m);
}

void brazo(Contexto& c, Msg::AgruparCapa&& x) {
  const base::Uuid grupo = base::Uuid::v4();
  // Wraps only this layer in a new group named "grupo", which then becomes the active layer.
  if (!historial::mandar(c.m, carga::Agrupar{{x.id}, "grupo", grupo})) return;
  c.m.capa_activa = grupo;
  compose::aplicar_y_recomponer(c.m);
  cerrar(c.m);
  c.m.estado = "capa agrupada";
}

void brazo(Contexto& c, Msg::VoltearCapa&& x) { cerrar_si(c.m, ops::vectores::voltear_capa_activa(c.m, x.horizontal)); }

void brazo(Contexto& c, Msg::AlternarClipping&& x) {
  const auto* capa = c.m.lienzo.capa(x.id);
  if (capa == nullptr) return;
  // The old flag is copied first and decides both the new value sent and which status message
  // shows.
  const bool estaba = capa->clipping;
  if (!historial::mandar(c.m, carga::Clipping{x.id, !estaba})) return;
  compose::aplicar_y_recomponer(c.m);
  cerrar(c.m);
  c.m.estado = t(estaba ? "varnel-clip-off" : "varnel-clip-on");
}

void brazo(Contexto& c, Msg::AgregarCapaRelleno&&) {
  ops::capas::agregar_capa_relleno(c.m);
  cerrar(c.m);
}

void brazo(Contexto& c, Msg::CombinarCapaAbajo&& x) { cerrar_si(c.m, ops::capas::combinar_capa_abajo(c.m, x.id)); }

void brazo(Contexto& c, Msg::AplanarVisibles&&) { cerrar_si(c.m, ops::seleccion::aplanar_capas_visibles(c.m)); }

// Rename in place.

namespace {

// This is also true for an empty string, so an emptied field counts as blank. Each char is cast to
// unsigned char so that isspace gets a valid value.
bool solo_espacios(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char ch) { return std::isspace(ch) != 0; });
}

}  // namespace

void brazo(Contexto& c, Msg::RenombrarIniciar&& x) {
  const auto* capa = c.m.lienzo.capa(x.id);
  if (capa == nullptr) return;
  // The field is seeded with the current name, and the layer being renamed becomes active.
  model::EdicionTexto edicion{x.id, {}};
  edicion.campo.set_text(capa->nombre);
  c.m.renombrando = std::move(edicion);
  c.m.capa_activa = x.id;
  c.m.estado = "renombrando · Enter confirma · Esc cancela";
}

void brazo(Contexto& c, Msg::RenombrarTecla&& x) {
  if (!c.m.renombrando) return;
  // Keys are ignored unless a rename is open; the clipboard is passed for paste and copy keys.
  c.m.renombrando->campo.handle(model::TextInputEvent{std::move(x.tecla)}, portapapeles_texto(c.m));
}

void brazo(Contexto& c, Msg::RenombrarEntrada&& x) {
  // An input event aimed at another layer's field is dropped.
  if (!c.m.renombrando || c.m.renombrando->capa != x.id) return;
  c.m.renombrando->campo.handle(x.evento, portapapeles_texto(c.m));
}

void brazo(Contexto& c, Msg::RenombrarConfirmar&&) {
  // The rename state is taken out first, so confirming always ends the rename, even when no
  // command is sent.
  auto edicion = std::exchange(c.m.renombrando, std::nullopt);
  if (edicion) {
    std::string texto = edicion->campo.text();
    const auto* capa = c.m.lienzo.capa(edicion->capa);
    // A command is sent only for a name that is not blank, on a layer that still exists, and that
    // differs from the current name. The step closes only if the command succeeds.
    if (!solo_espacios(texto) && capa != nullptr && capa->nombre != texto &&
        historial::mandar(c.m, carga::Renombrar{edicion->capa, std::move(texto)})) {
      cerrar(c.m);
    }
  }
  c.m.estado = "listo";
}

void brazo(Contexto& c, Msg::RenombrarCancelar&&) {
  c.m.renombrando.reset();
  c.m.estado = "listo";
}

// Derived, adjustment, AI, boolean and text layers.

namespace {

// Puts the layer at the top of the stack, makes it active and rebuilds.
void apilar_activa(model::Model& m, capa::Capa nueva) {
  // The id is copied before the layer is moved. Inserting at index capas.size() puts the layer on
  // top. It becomes active only if the insert succeeded, but the composite is rebuilt either way.
  const base::Uuid id = nueva.id;
  if (historial::insertar_capa(m, std::move(nueva), m.lienzo.capas.size())) m.capa_activa = id;
  compose::aplicar_y_recomponer(m);
}

const char* nombre_op_ia(const pixel_dulsa_core::OpPixel& op) {
  // Indexed by the alternative index of the OpPixel variant, so these six names must follow its
  // alternatives in order.
  static constexpr const char* kNombres[] = {"segmentar", "inpaint", "restyle", "generar", "escalar", "profundidad"};
  return kNombres[op.valor.index()];
}

}  // namespace

void brazo(Contexto& c, Msg::AgregarDerivada&& x) {
  // A derived layer takes the active layer as its source, so without one nothing is added.
  if (!c.m.capa_activa) return;
  std::string nombre(ops::capas::op_etiqueta(x.op));
  apilar_activa(c.m, capa::Capa::derivada(std::move(nombre), *c.m.capa_activa,
                                          capa::TransformacionPixel::Local{std::move(x.op)}, base::Hash32{}));
  cerrar(c.m);
}

void brazo(Contexto& c, Msg::AgregarAjuste&& x) {
  std::string nombre = "ajuste · " + std::string(ops::capas::op_etiqueta(x.op));
  capa::Capa ajuste = capa::Capa::ajuste(std::move(nombre), std::move(x.op));
  if (c.m.capa_activa) {
    // The adjustment gets the active layer's parent and so sits in the same group. Without an
    // active layer it keeps the parent Capa::ajuste gave it.
    if (const auto* activa = c.m.lienzo.capa(*c.m.capa_activa)) ajuste.padre = activa->padre;
  }
  apilar_activa(c.m, std::move(ajuste));
  cerrar(c.m);
}

void brazo(Contexto& c, Msg::OperacionIa&& x) {
  if (!c.m.capa_activa) return;
  // Without a provider an empty ModelId is used. The attested transformation is chosen only when
  // the model carries an attestation.
  const pixel_dulsa_core::ModelId modelo = c.m.proveedor ? c.m.proveedor->model_id() : pixel_dulsa_core::ModelId{};
  std::string nombre = std::string("ia:") + nombre_op_ia(x.op);
  capa::TransformacionPixel tr = modelo.atestacion
                                     ? varnel_ops::transformacion_ia_atestada(modelo.nombre, x.op, *modelo.atestacion)
                                     : varnel_ops::transformacion_ia(modelo.nombre, x.op);
  apilar_activa(c.m, capa::Capa::derivada(std::move(nombre), *c.m.capa_activa, std::move(tr), base::Hash32{}));
  cerrar(c.m);
}

void brazo(Contexto& c, Msg::AjustarParametro&& x) {
  // Values above NivelesGamma's value are dropped before the cast.
  if (x.parametro > static_cast<std::uint8_t>(ops::capas::ParametroDerivada::NivelesGamma)) return;
  const auto p = static_cast<ops::capas::ParametroDerivada>(x.parametro);
  // The slider sends the movement since its previous message: the amount goes through as it came.
  if (!ops::capas::ajustar_parametro_derivada(c.m, x.id, p, x.cantidad)) return;
  compose::aplicar_y_recomponer(c.m);
  // The snapshot is keyed by layer and parameter label, so further moves of the same slider can
  // extend one step.
  historial::pushear_snapshot(c.m, ClavePaso{x.id, std::string(varnel_ops::etiqueta_parametro(p))});
}

void brazo(Contexto& c, Msg::AgregarSombra&&) {
  if (c.m.capa_activa) cerrar_si(c.m, ops::capas::agregar_sombra(c.m, *c.m.capa_activa));
}

void brazo(Contexto& c, Msg::TextoACurvas&&) {
  if (c.m.capa_activa) cerrar_si(c.m, ops::capas::convertir_texto_a_vector(c.m, *c.m.capa_activa));
}

void brazo(Contexto& c, Msg::TextoSobreCapaAbajo&&) {
  if (c.m.capa_activa) cerrar_si(c.m, ops::capas::texto_sobre_capa_abajo(c.m, *c.m.capa_activa));
}

namespace {
// All three boolean arms share this: it needs an active layer and closes a step only if the
// operation changed something.
void booleano(model::Model& m, capa::OpBooleano op) {
  if (m.capa_activa) cerrar_si(m, ops::capas::booleano_segun_perilla(m, *m.capa_activa, op));
}
}  // namespace

void brazo(Contexto& c, Msg::BooleanoUnion&&) { booleano(c.m, capa::OpBooleano::Union); }
void brazo(Contexto& c, Msg::BooleanoInterseccion&&) { booleano(c.m, capa::OpBooleano::Interseccion); }
void brazo(Contexto& c, Msg::BooleanoResta&&) { booleano(c.m, capa::OpBooleano::Diferencia); }

void brazo(Contexto& c, Msg::AlternarBooleanoVivo&&) {
  // Only the flag and the status change here; no layer is touched.
  c.m.booleano_vivo = !c.m.booleano_vivo;
  c.m.estado = t(c.m.booleano_vivo ? "varnel-bool-live-msg" : "varnel-bool-baked-msg");
}

// Vector shape layers, each sized from the canvas.

namespace {

using varnel_core::vector::ParamsVector;

// Adds the vector layer, closes an unkeyed step and sets the given status, in that order.
void agregar_forma(model::Model& m, ParamsVector params, std::string nombre, std::string estado) {
  ops::vectores::agregar_capa_vector(m, std::move(params), std::move(nombre));
  cerrar(m);
  m.estado = std::move(estado);
}

struct Lados {
  float w, h, menor;
};
// menor is the shorter side and sizes shapes that must fit both dimensions.
Lados lados(const model::Model& m) {
  const float w = static_cast<float>(m.lienzo.ancho), h = static_cast<float>(m.lienzo.alto);
  return {w, h, std::min(w, h)};
}

}  // namespace

void brazo(Contexto& c, Msg::AgregarRectangulo&&) {
  const auto [w, h, menor] = lados(c.m);
  // The shape is centred at half size, and the fill is the picked colour or else a default.
  // Example: 800×600 gives x 200, y 150, w 400, h 300.
  const model::Rgba color = c.m.color.value_or(model::Rgba{60, 120, 220, 255});
  agregar_forma(c.m, ParamsVector::rectangulo(0.25f * w, 0.25f * h, 0.5f * w, 0.5f * h, color), t("varnel-rect"),
                t("varnel-vector-rect"));
}

void brazo(Contexto& c, Msg::AgregarElipse&&) {
  const auto [w, h, menor] = lados(c.m);
  const model::Rgba color = c.m.color.value_or(model::Rgba{220, 90, 60, 255});
  // Centred, with 0.3 of the width and 0.3 of the height as the size. Example: 800×600 gives 240
  // and 180.
  agregar_forma(c.m, ParamsVector::elipse(0.5f * w, 0.5f * h, 0.3f * w, 0.3f * h, color), "elipse",
                "vector · elipse agregada");
}

void brazo(Contexto& c, Msg::AgregarRectRedondeado&&) {
  const auto [w, h, menor] = lados(c.m);
  const model::Rgba color = c.m.color.value_or(model::Rgba{90, 180, 130, 255});
  // Corner radius is 0.08 of the shorter side. Example: 800×600 gives 48.
  agregar_forma(c.m, ParamsVector::rect_redondeado(0.25f * w, 0.25f * h, 0.5f * w, 0.5f * h, 0.08f * menor, color),
                "rect redondeado", "vector · rect redondeado");
}

void brazo(Contexto& c, Msg::AgregarEstrella&&) {
  const auto [w, h, menor] = lados(c.m);
  const model::Rgba color = c.m.color.value_or(model::Rgba{230, 200, 60, 255});
  // Outer radius is 0.35 of the shorter side and inner radius 0.42 of that, with five points.
  // Example: 600 gives 210 and 88.2.
  const float r = 0.35f * menor;
  agregar_forma(c.m, ParamsVector::estrella(0.5f * w, 0.5f * h, r, 0.42f * r, 5, color), "estrella",
                "vector · estrella");
}

void brazo(Contexto& c, Msg::AgregarHexagono&&) {
  const auto [w, h, menor] = lados(c.m);
  const model::Rgba color = c.m.color.value_or(model::Rgba{120, 150, 230, 255});
  // A six-sided polygon, centred, with a radius of 0.35 of the shorter side.
  agregar_forma(c.m, ParamsVector::poligono_regular(0.5f * w, 0.5f * h, 0.35f * menor, 6, color),
                t("varnel-hexagon-msg"), t("varnel-vector-hexagon"));
}

void brazo(Contexto& c, Msg::AgregarLinea&&) {
  const auto [w, h, menor] = lados(c.m);
  const model::Rgba color = c.m.color.value_or(model::Rgba{20, 20, 20, 255});
  // Runs the diagonal from 20% to 80% of the canvas. Its width is 1% of the shorter side but at
  // least 2. Example: a 100-px side gives 1, raised to 2.
  agregar_forma(c.m, ParamsVector::linea(0.2f * w, 0.2f * h, 0.8f * w, 0.8f * h, color, std::max(0.01f * menor, 2.0f)),
                t("varnel-line"), t("varnel-vector-line"));
}

// Masks and mask painting.

void brazo(Contexto& c, Msg::AgregarMascara&&) { cerrar_si(c.m, ops::seleccion::agregar_mascara(c.m)); }
void brazo(Contexto& c, Msg::MascaraDeSeleccion&&) {
  cerrar_si(c.m, ops::seleccion::agregar_mascara_de_seleccion(c.m));
}
void brazo(Contexto& c, Msg::InvertirMascara&&) { cerrar_si(c.m, ops::seleccion::invertir_mascara(c.m)); }
void brazo(Contexto& c, Msg::QuitarMascara&&) { cerrar_si(c.m, ops::seleccion::quitar_mascara(c.m)); }
void brazo(Contexto& c, Msg::AplicarMascara&&) { cerrar_si(c.m, ops::seleccion::aplicar_mascara(c.m)); }

void brazo(Contexto& c, Msg::AlternarEdicionMascara&&) {
  // Only the mode and the status change here. The status shows the current gray the brush will
  // paint.
  c.m.editando_mascara = !c.m.editando_mascara;
  c.m.estado = c.m.editando_mascara
                   ? "editando máscara (pincel → " + std::to_string(c.m.gris_mascara) + " · borrador oculta)"
                   : "editando contenido";
}

// The slider sends the movement since its previous message: each amount is added.
void brazo(Contexto& c, Msg::GrisPincelMascara&& x) {
  // The sum is taken in 64 bits and clamped to 0..255. Example: gray 250 with delta +10 gives 255;
  // 3 with −10 gives 0.
  const std::int64_t v = std::clamp<std::int64_t>(std::int64_t{c.m.gris_mascara} + x.delta, 0, 255);
  c.m.gris_mascara = static_cast<std::uint8_t>(v);
  c.m.estado = "valor pincel máscara " + std::to_string(v) + " (gris)";
}

// Canvas and layers from files.

void brazo(Contexto& c, Msg::RotarLienzo&& x) { cerrar_si(c.m, ops::seleccion::rotar_lienzo(c.m, x.horario)); }
void brazo(Contexto& c, Msg::RecortarAVisible&&) { cerrar_si(c.m, ops::capas::recortar_lienzo_a_visible(c.m)); }

void brazo(Contexto& c, Msg::AgregarCapaDesdeArchivo&& x) {
  // The toast id is taken before the operation so that success and failure use the same one.
  const std::uint64_t toast_id = c.m.contador++;
  if (ops::capas::agregar_capa_desde_archivo(c.m, x.ruta)) {
    cerrar(c.m);
    push_toast(c.m, c.handle,
               model::Toast::success(toast_id, "📥 importada · " + ops::capas::nombre_de_archivo(x.ruta), kVidaToast));
  } else {
    // On failure the error toast shows whatever status the operation left behind.
    push_toast(c.m, c.handle, model::Toast::error(toast_id, c.m.estado, kVidaToast));
  }
}

void brazo(Contexto& c, Msg::AlternarVisible&& x) {
  // Like the blend arms, an unknown layer still leads to a rebuild and an unkeyed snapshot.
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

// The picture is composed (or the composite shown taken as it stands) here;
// the encoding and the writing go to a job, which answers with the same texts
// a synchronous export shows and then emits the checkpoint.
void brazo(Contexto& c, Msg::ExportarImagen&& x) {
  // The same second is used for the file name and for the checkpoint given to the job.
  const std::uint64_t secs = exportar::segundos_epoch();
  const std::string_view ext = exportar::extension(x.formato);
  const std::uint64_t toast_id = c.m.contador++;
  // Sets the status and raises an error toast with the same text. Both failure paths return
  // through it.
  auto fallo = [&](const std::string& error) {
    c.m.estado = "export falló: " + error;
    push_toast(c.m, c.handle, model::Toast::error(toast_id, c.m.estado, kVidaToast));
  };
  // The name is taken on this thread before anything is written, so a second
  // export in the same second, even while this one is written, gets a name of its own.
  auto ruta = exportar::reservar_nombre({}, secs, ext);
  if (!ruta) return fallo(ruta.error());
  auto imagen = compose::imagen_para_exportar(c.m);
  if (!imagen) {
    std::error_code ec;
    // Composition failed after the name was reserved: that path is removed, and any removal error
    // is caught in ec and ignored.
    std::filesystem::remove(*ruta, ec);
    return fallo(compose::motivo_del_fallo(c.m.lienzo, imagen.error()));
  }
  c.m.estado = "exportando → " + ruta->string() + "…";
  // The job captures the composed image, the path, format, quality, toast id and checkpoint by
  // value, so it never reads the model. Its return value arrives later as a message.
  c.handle.spawn([imagen = std::move(*imagen), ruta = *ruta, formato = x.formato, calidad = x.calidad, toast_id,
                  checkpoint = exportar::checkpoint_de(c.m, ext, secs)]() -> model::Msg {
    return exportar::escribir_exportacion(imagen, ruta, formato, calidad, toast_id, checkpoint);
  });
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
  // The job gets the canvas, the path, a clone of the store, the toast id and the layer count, so
  // the writer works on the clone and not on the model's store.
  foreign_psd::export_::TrabajoPsd trabajo{c.m.lienzo, *ruta, c.m.almacen.clone(), toast_id, c.m.lienzo.capas.size()};
  c.handle.spawn([trabajo = std::move(trabajo)]() mutable -> model::Msg {
    // The path is kept aside before trabajo is moved into the writer, so it can still be removed
    // on error.
    const std::filesystem::path ruta = trabajo.ruta;
    // The writer reads whole buffers: bring back those the store keeps only as tiles.
    for (const auto& capa : trabajo.lienzo.capas) {
      trabajo.almacen.traer(capa.contenido);
      if (capa.mascara) trabajo.almacen.traer(*capa.mascara);
    }
    auto r = foreign_psd::export_::escribir_archivo_psd(std::move(trabajo));
    if (r.error) {
      std::error_code ec;
      std::filesystem::remove(ruta, ec);  // the name reserved for it, still empty
    }
    return mensaje_de(std::move(r));
  });
}

void brazo(Contexto& c, Msg::ExportarSvg&&) {
  // Only layers that yield vector parameters are exported. With none, the arm shows an error and
  // returns before any name is reserved.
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
    // The SVG text's bytes are viewed as uint8_t for the writer; no copy is made.
    const auto* p = reinterpret_cast<const std::uint8_t*>(texto.data());
    if (auto r = varnel_render::escribir_archivo(ruta, {p, texto.size()}); !r) {
      std::error_code ec;
      std::filesystem::remove(ruta, ec);
      // On a failed write the path is removed and an error result is returned with the same toast
      // id.
      return mensaje_de(foreign_svg::TrabajoTerminado{true, "export SVG falló: " + r.error().mensaje, toast_id});
    }
    return mensaje_de(foreign_svg::TrabajoTerminado{
        false, "💾 SVG → " + ruta.string() + " (" + std::to_string(formas.size()) + " vectores)", toast_id});
  });
}

}  // namespace varnel::update::detalle
