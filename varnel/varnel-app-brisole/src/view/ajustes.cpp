// Sections that act on the active layer or the whole picture: the parameter sliders and the curve
// of the ajustes tooth, local operations, AI operations and export.
#include <fmt/format.h>
#include <variant>

#include "brisole_widget_button/button.h"
#include "brisole_widget_slider/slider.h"
#include "comun.h"
#include "lonte_localize/localize.h"
#include "varnel/view/capas.h"
#include "varnel/view/ops_panel.h"

namespace varnel::view {

namespace bc = brisole_compositor;
namespace capa = varnel_core::capa;
using bc::View;
using brisole_icons::Icon;
using comun::mensaje;
using lonte_localize::t;
namespace msg = model::msg;
using capa::OpLocal;

// Finds a local pixel operation on the active layer, either as an adjustment layer's op or as the
// Local transformation of a derived layer. It returns nullptr when there is no active layer or the
// layer is any other kind. The pointer is into the model's layer.
const OpLocal* ops_panel::op_local_activa(const model::Model& m) {
  const capa::Capa* c = m.activa();
  if (c == nullptr) return nullptr;
  // The adjustment class is checked first, so an Ajuste layer's op is returned before its origin
  // is looked at.
  if (const auto* a = std::get_if<capa::ClaseCapa::Ajuste>(&c->clase)) return &a->op;
  if (const auto* d = std::get_if<capa::OrigenCapa::Derivada>(&c->origen)) {
    if (const auto* l = std::get_if<capa::TransformacionPixel::Local>(&d->transformacion)) return &l->op;
  }
  return nullptr;
}

namespace {

// One parameter slider: label, value, range and the index the update knows the parameter by.
struct Parametro {
  std::string_view etiqueta;
  float valor, min, max;
  // The number AjustarParametro carries so that the update knows which field to change. It is
  // independent of the slider's position in the list.
  std::uint8_t indice;
};

// Each op with tunable fields gets one slider per field with a fixed range. Contraste, for
// example, goes from 0 to 3 with index 1. Niveles gives three sliders, listed γ, blanco, negro,
// with indices 8, 7 and 6. Any other op, Curvas among them, gives an empty list.
std::vector<Parametro> parametros(const OpLocal& op) {
  if (const auto* o = std::get_if<OpLocal::Brillo>(&op)) return {{"brillo", o->delta, -1, 1, 0}};
  if (const auto* o = std::get_if<OpLocal::Contraste>(&op)) return {{"contraste", o->factor, 0, 3, 1}};
  if (const auto* o = std::get_if<OpLocal::Niveles>(&op)) {
    return {{"niveles γ", o->gamma, 0.1f, 4, 8}, {"niveles blanco", o->blanco, 0, 1, 7},
            {"niveles negro", o->negro, 0, 1, 6}};
  }
  if (const auto* o = std::get_if<OpLocal::Blur>(&op)) return {{"radio blur", o->radio, 0, 20, 4}};
  if (const auto* o = std::get_if<OpLocal::Opacidad>(&op)) return {{"opacidad op", o->factor, 0, 1, 5}};
  if (const auto* o = std::get_if<OpLocal::Saturacion>(&op)) return {{"saturación", o->factor, 0, 3, 2}};
  if (const auto* o = std::get_if<OpLocal::Tonalidad>(&op)) return {{"tonalidad", o->grados, -180, 180, 3}};
  return {};
}

// Wraps one localized note as a whole panel body. Both empty cases use it.
View una_nota(const Theme& th, std::string_view id) {
  std::vector<View> filas;
  filas.push_back(ops_panel::nota(th, t(id)));
  return ops_panel::cuerpo(std::move(filas));
}

}  // namespace

View capas::sliders_parametros_capa(const Theme& th, const model::Model& m) {
  const OpLocal* op = ops_panel::op_local_activa(m);
  const std::vector<Parametro> lista = op != nullptr ? parametros(*op) : std::vector<Parametro>{};
  // An empty list covers both no local op and an op without sliders.
  if (lista.empty()) return una_nota(th, "varnel-layer-no-params");
  // Reached only when op_local_activa found a layer through m.activa().
  const base::Uuid id = *m.capa_activa;
  const brisole_widget_slider::SliderPalette paleta = paleta_slider(th);
  std::vector<View> filas;
  for (const Parametro& p : lista) {
    // The slider reports each move's change of value; the update adds it and clamps to the range.
    filas.push_back(ops_panel::envolver_fila(brisole_widget_slider::slider_view(
        p.etiqueta, p.valor, p.min, p.max, paleta, [id, i = p.indice](float cantidad) {
          return mensaje(msg::AjustarParametro{id, cantidad, i});
        })));
  }
  return ops_panel::cuerpo(std::move(filas));
}

namespace ops_panel {

View seccion_curva(const Theme& th, const model::Model& m) {
  const OpLocal* op = op_local_activa(m);
  const auto* curvas = op != nullptr ? std::get_if<OpLocal::Curvas>(op) : nullptr;
  // The editor appears only for a Curvas op. Any other op, or none, shows a note instead.
  if (curvas == nullptr) return una_nota(th, "varnel-pick-curves-layer");
  const base::Uuid id = *m.capa_activa;
  std::vector<View> filas;
  filas.push_back(
      capas::vista_editor_curva(th, m, id, curvas->puntos).width(bc::percent(1.0f)).height(170).background(th.field));
  // The reset message carries the layer id. Its update arm records a step keyed "curva-reset" only
  // when the reset changed something.
  filas.push_back(envolver_fila(
      brisole_widget_button::button_view("↺ reset curva", paleta_boton(th), mensaje(msg::CurvaReset{id}))));
  return cuerpo(std::move(filas));
}

View operaciones_locales(const Theme& th, const model::Model& m) {
  // a is passed to every button and step row. Without an active layer, a note asking for one is
  // added at the end.
  const bool a = m.capa_activa.has_value();
  struct Boton {
    Icon icon;
    std::string_view etiqueta;
    OpLocal op;
  };
  // Each button adds a new derived layer with a fixed op whose values match its label, such as
  // Blur radius 4 or Niveles 0.1, 0.9, γ1.2.
  const Boton tabla[] = {
      {Icon::invert, "Invertir", OpLocal::Invertir{}},
      {Icon::color_wheel, "Tonalidad 90°", OpLocal::Tonalidad{90.0f}},
      {Icon::mirror, "Espejar en horizontal", OpLocal::EspejarHorizontal{}},
      {Icon::mirror_v, "Espejar en vertical", OpLocal::EspejarVertical{}},
      {Icon::blur, "Desenfocar (radio 4)", OpLocal::Blur{4.0f}},
      {Icon::levels, "Niveles 0.1–0.9 γ1.2", OpLocal::Niveles{0.1f, 0.9f, 1.2f}},
      {Icon::curve, "Curvas", OpLocal::curvas_identidad()},
  };
  std::vector<View> botones;
  for (const Boton& b : tabla) {
    botones.push_back(boton(th, b.icon, b.etiqueta, false, a, mensaje(msg::AgregarDerivada{b.op})));
  }
  std::vector<View> filas;
  filas.push_back(fila_botones(std::move(botones)));

  struct Pasos {
    Icon icon;
    std::string etiqueta;
    OpLocal menos, mas;
  };
  // Each row pairs a lowering op and a raising op: Brillo -0.15/+0.15, Contraste 0.7/1.3,
  // Saturacion 0/1.5. Every press adds another derived layer and does not edit an existing one.
  const Pasos pasos[] = {
      {Icon::brightness, "Brillo", OpLocal::Brillo{-0.15f}, OpLocal::Brillo{0.15f}},
      {Icon::contrast, "Contraste", OpLocal::Contraste{0.7f}, OpLocal::Contraste{1.3f}},
      {Icon::droplet, t("varnel-saturation"), OpLocal::Saturacion{0.0f}, OpLocal::Saturacion{1.5f}},
  };
  for (const Pasos& p : pasos) {
    std::vector<std::pair<std::string, Msg>> lista;
    lista.emplace_back("−", mensaje(msg::AgregarDerivada{p.menos}));
    lista.emplace_back("+", mensaje(msg::AgregarDerivada{p.mas}));
    filas.push_back(fila_pasos(th, p.icon, p.etiqueta, std::move(lista), a));
  }
  if (!a) filas.push_back(nota(th, t("varnel-pick-layer-first")));
  return cuerpo(std::move(filas));
}

View operaciones_ia(const Theme& th, const model::Model& m) {
  using pixel_dulsa_core::OpPixel;
  const bool a = m.capa_activa.has_value();
  struct Boton {
    Icon icon;
    std::string etiqueta;
    OpPixel op;
  };
  const Boton tabla[] = {
      {Icon::leaf, "Reestilizar: tropical", OpPixel::Restyle{"tropical"}},
      {Icon::cloud, t("varnel-restyle-cold"), OpPixel::Restyle{t("varnel-cold")}},
      {Icon::segment, t("varnel-segment-center"), OpPixel::Segmentar{std::nullopt}},
      {Icon::bandage, "Rellenar huecos (inpaint)", OpPixel::Inpaint{std::nullopt}},
      {Icon::sparkle, "Generar: atardecer", OpPixel::Generar{"atardecer", m.lienzo.ancho, m.lienzo.alto}},
      {Icon::upscale, "Escalar ×4 (upscale)", OpPixel::Escalar{4}},
  };
  std::vector<View> botones;
  for (const Boton& b : tabla) {
    botones.push_back(boton(th, b.icon, b.etiqueta, false, a, mensaje(msg::OperacionIa{b.op})));
  }
  std::vector<View> filas;
  filas.push_back(fila_botones(std::move(botones)));
  // The note shows m.proveedor_texto, the same text the header prints after "IA:".
  filas.push_back(nota(th, fmt::format("proveedor: {}", m.proveedor_texto)));
  if (!a) filas.push_back(nota(th, t("varnel-pick-layer-first")));
  return cuerpo(std::move(filas));
}

View exportar(const Theme& th, const model::Model&) {
  std::vector<View> filas;
  // Formats are sent as numbers 0, 1 and 2. Only JPEG sets calidad, to 90; the other two leave it
  // at the message's default.
  filas.push_back(boton_ancho(th, t("varnel-png"), mensaje(msg::ExportarImagen{.formato = 0})));
  filas.push_back(boton_ancho(th, t("varnel-jpeg"), mensaje(msg::ExportarImagen{.formato = 1, .calidad = 90})));
  filas.push_back(boton_ancho(th, t("varnel-webp"), mensaje(msg::ExportarImagen{.formato = 2})));
  filas.push_back(nota(th, "Ctrl+S · Ctrl+Shift+S"));
  return cuerpo(std::move(filas));
}

}  // namespace ops_panel

}  // namespace varnel::view
