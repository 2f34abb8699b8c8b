// Curve, text, pen, vector-style and free-transform arms of the central update.
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "brazos.h"
#include "lonte_localize/localize.h"
#include "puntero.h"
#include "varnel/historial.h"
#include "varnel/ops/capas.h"
#include "varnel/ops/vectores.h"

namespace varnel::update::detalle {

using varnel_core::comando::ClavePaso;
namespace vec = ops::vectores;

namespace {

void cerrar(model::Model& m) { historial::pushear_snapshot(m, std::nullopt); }

constexpr model::Rgba kRelleno{60, 120, 220, 255};
constexpr model::Rgba kTrazo{20, 20, 20, 255};

model::Rgba transparente(model::Rgba c) { return {c[0], c[1], c[2], 0}; }

// The style arms close a step whatever the operation did.
void estilo(model::Model& m, const vec::EdicionVector& e) {
  vec::editar_vector_seleccionado(m, e);
  cerrar(m);
}

}  // namespace

// ---- Curves editor ----

void brazo(Contexto& c, Msg::CurvaPress&& x) { ops::capas::curva_press(c.m, x.id, x.p.x, x.p.y, x.p.w, x.p.h); }

void brazo(Contexto& c, Msg::CurvaArrastrar&& x) { ops::capas::curva_arrastrar(c.m, x.id, x.d.dx, x.d.dy); }

// Keyed by the layer, so consecutive drags on one curve undo as one step.
void brazo(Contexto& c, Msg::CurvaSoltar&& x) {
  c.m.curva_arrastre.reset();
  historial::pushear_snapshot(c.m, ClavePaso{x.id, "curva"});
}

void brazo(Contexto& c, Msg::CurvaReset&& x) {
  if (ops::capas::curva_reset(c.m, x.id)) historial::pushear_snapshot(c.m, ClavePaso{x.id, "curva-reset"});
}

// ---- Text tool ----

void brazo(Contexto& c, Msg::TextoClick&& x) {
  auto& m = c.m;
  const auto p = pixel_en<std::uint32_t>(m, x.p.x, x.p.y, x.p.w, x.p.h);
  if (!p) {
    m.estado = lonte_localize::t("varnel-text-outside");
    return;
  }
  const base::Uuid id = vec::agregar_capa_texto(m, p->first, p->second);
  model::TextInputState campo;
  campo.set_text("Texto");
  m.texto_editando = model::EdicionTexto{id, std::move(campo)};
  cerrar(m);
  m.estado = lonte_localize::t("varnel-text-typing");
}

// Typing logs the layer's text but closes no step. Copy and paste go through the editor's text
// clipboard, as in every other field.
void brazo(Contexto& c, Msg::TextoTecla&& x) {
  auto& m = c.m;
  if (!m.texto_editando) return;
  m.texto_editando->campo.apply_key_with_clipboard(x.tecla, portapapeles_texto(m));
  const base::Uuid id = m.texto_editando->capa;
  vec::editar_params_texto(m, id, m.texto_editando->campo.text());
}

void brazo(Contexto& c, Msg::TextoTamano&& x) {
  auto& m = c.m;
  std::optional<base::Uuid> capa;
  if (m.texto_editando) {
    capa = m.texto_editando->capa;
  } else if (const auto* a = m.activa(); a && std::holds_alternative<varnel_core::capa::ClaseCapa::Texto>(a->clase)) {
    capa = a->id;
  }
  if (!capa) return;
  vec::editar_params_texto(m, *capa, x.delta);
  historial::pushear_snapshot(m, ClavePaso{*capa, "texto-tamano"});
}

void brazo(Contexto& c, Msg::TextoListo&&) {
  auto& m = c.m;
  if (!m.texto_editando) return;
  m.texto_editando.reset();
  cerrar(m);
  m.estado = lonte_localize::t("varnel-text-done");
}

// ---- Pen ----

void brazo(Contexto& c, Msg::PlumaPress&& x) {
  if (!vec::pluma_press(c.m, x.p.x, x.p.y, x.p.w, x.p.h)) return;
  cerrar(c.m);
  c.m.estado = lonte_localize::t("varnel-pen-vertex");
}

void brazo(Contexto& c, Msg::PlumaArrastrar&& x) { vec::pluma_arrastrar(c.m, x.d.dx, x.d.dy); }

// Both grabs end, so no point stays grabbed for drags without a press; the
// whole drag becomes one step.
void brazo(Contexto& c, Msg::PlumaSoltar&&) {
  auto& m = c.m;
  const bool agarrado = m.pluma_ancla_arrastre.has_value() || m.pluma_arrastre.cual != model::PuntoControl::Ninguno;
  m.pluma_ancla_arrastre.reset();
  m.pluma_arrastre.cual = model::PuntoControl::Ninguno;
  if (agarrado) cerrar(m);
}

void brazo(Contexto& c, Msg::PlumaCerrar&&) {
  vec::pluma_cerrar(c.m);
  cerrar(c.m);
  c.m.estado = "pluma · path cerrado";
}

// ---- Vector style of the active vector layer ----

void brazo(Contexto& c, Msg::ColorRelleno&&) {
  estilo(c.m, vec::edicion::Relleno{c.m.color.value_or(kRelleno)});
}

void brazo(Contexto& c, Msg::QuitarRelleno&&) { estilo(c.m, vec::edicion::QuitarRelleno{}); }

void brazo(Contexto& c, Msg::ColorTrazo&&) { estilo(c.m, vec::edicion::Trazo{c.m.color.value_or(kTrazo)}); }

void brazo(Contexto& c, Msg::QuitarTrazo&&) { estilo(c.m, vec::edicion::QuitarTrazo{}); }

void brazo(Contexto& c, Msg::AnchoTrazo&& x) { estilo(c.m, vec::edicion::AnchoTrazo{x.delta}); }

// The fill fades from the colour to the same colour fully transparent.
void brazo(Contexto& c, Msg::GradienteLineal&&) {
  const model::Rgba a = c.m.color.value_or(kRelleno);
  estilo(c.m, vec::edicion::GradienteLineal{a, transparente(a)});
}

void brazo(Contexto& c, Msg::GradienteRadial&&) {
  const model::Rgba a = c.m.color.value_or(kRelleno);
  estilo(c.m, vec::edicion::GradienteRadial{a, transparente(a)});
}

void brazo(Contexto& c, Msg::QuitarGradiente&&) { estilo(c.m, vec::edicion::QuitarGradiente{}); }

void brazo(Contexto& c, Msg::CiclarRemate&&) {
  vec::editar_estilo_trazo(c.m, vec::EstiloEdicion::Remate);
  cerrar(c.m);
}

void brazo(Contexto& c, Msg::CiclarUnion&&) {
  vec::editar_estilo_trazo(c.m, vec::EstiloEdicion::Union);
  cerrar(c.m);
}

void brazo(Contexto& c, Msg::AlternarGuiones&&) {
  vec::editar_estilo_trazo(c.m, vec::EstiloEdicion::Guiones);
  cerrar(c.m);
}

void brazo(Contexto& c, Msg::CombinarVectores&& x) {
  if (vec::combinar_vectores_seleccion(c.m, x.excluir)) cerrar(c.m);
}

void brazo(Contexto& c, Msg::ClipVectores&& x) {
  if (vec::clip_vectores_seleccion(c.m, x.intersectar)) cerrar(c.m);
}

void brazo(Contexto& c, Msg::AlinearCentro&& x) {
  vec::alinear_vector_centro(c.m, x.horizontal, x.vertical);
  cerrar(c.m);
}

// ---- Free transform: the operations write the status, and confirming closes its own step ----

void brazo(Contexto& c, Msg::TransformIniciar&&) { vec::iniciar_transform(c.m); }

void brazo(Contexto& c, Msg::TransformPress&& x) { vec::transform_press(c.m, x.p.x, x.p.y, x.p.w, x.p.h); }

void brazo(Contexto& c, Msg::TransformArrastrar&& x) { vec::transform_arrastrar(c.m, x.d.dx, x.d.dy); }

void brazo(Contexto& c, Msg::TransformSoltar&&) {
  if (c.m.transform) c.m.transform->modo = model::ModoTransform::Quieto;
}

void brazo(Contexto& c, Msg::TransformConfirmar&&) { vec::confirmar_transform(c.m); }

void brazo(Contexto& c, Msg::TransformCancelar&&) { vec::cancelar_transform(c.m); }

}  // namespace varnel::update::detalle
