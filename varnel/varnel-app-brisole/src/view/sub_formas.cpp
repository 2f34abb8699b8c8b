// The sub-panels of the formas tooth: new shapes and layers, the text layer, the vector layer with
// its booleans, and snapping and alignment.
#include <cmath>
#include <fmt/format.h>

#include "brisole_widget_button/button.h"
#include "comun.h"
#include "lonte_localize/localize.h"
#include "varnel/view/ops_panel.h"

namespace varnel::view::ops_panel {

namespace bc = brisole_compositor;
namespace capa = varnel_core::capa;
namespace vec = varnel_core::vector;
using comun::mensaje;
using lonte_localize::t;
namespace msg = model::msg;

std::string sin_decimales(float valor) {
  const double v = valor;
  // The float is widened to double first, so the test for an exact half and the rounding work on
  // the same exact value.
  double r = std::round(v);
  // std::round sends halves away from zero; an exact half goes to the even neighbour instead.
  if (std::fabs(v - std::trunc(v)) == 0.5 && std::fmod(r, 2.0) != 0.0) {
    // Steps the odd result one unit back toward zero, e.g. 2.5 rounds to 3, which is odd, so it
    // becomes 2.
    r -= std::copysign(1.0, r);
  }
  // + 0.0 turns a negative zero into zero, so -0.4 reads "0".
  return fmt::format("{:.0f}", r + 0.0);
}

// Only Plano and Redondo have their own words; the default branch names every other cap
// "cuadrado".
std::string_view nombre_remate(vec::CapTrazo cap) {
  switch (cap) {
    case vec::CapTrazo::Plano: return "plano";
    case vec::CapTrazo::Redondo: return "redondo";
    default: return "cuadrado";
  }
}

// Only Punta and Redondo have their own words; every other join reads "bisel".
std::string_view nombre_union(vec::JoinTrazo join) {
  switch (join) {
    case vec::JoinTrazo::Punta: return "punta";
    case vec::JoinTrazo::Redondo: return "redondo";
    default: return "bisel";
  }
}

// A full-width, 30-high text button with its label centred, set in its own fixed-height row by
// envolver_fila.
View boton_ancho(const Theme& th, std::string label, Msg m) {
  bc::Style estilo;
  estilo.size = {bc::percent(1.0f), bc::Length(30)};
  estilo.padding = {10, 10, 0, 0};
  estilo.align_items = bc::AlignItems::Center;
  estilo.justify_content = bc::AlignContent::Center;
  return envolver_fila(
      brisole_widget_button::button_styled(std::move(label), std::move(estilo), 1, paleta_boton(th), std::move(m)));
}

View agregar(const Theme& th, const model::Model& m) {
  // The colour shows as hex, or "gris" when there is none, in the fill, rectangle and ellipse
  // labels.
  const std::string color = texto_color(rgb_de(m.color));
  std::vector<View> b;
  b.push_back(boton(th, Icon::bucket, fmt::format("Capa de relleno {} ({}×{})", color, m.lienzo.ancho, m.lienzo.alto),
                    false, true, mensaje(msg::AgregarCapaRelleno{})));
  b.push_back(boton(th, Icon::square, fmt::format("Rectángulo vectorial {}", color), false, true,
                    mensaje(msg::AgregarRectangulo{})));
  b.push_back(boton(th, Icon::circle, fmt::format("Elipse vectorial {}", color), false, true,
                    mensaje(msg::AgregarElipse{})));
  b.push_back(boton(th, Icon::rounded_square, t("varnel-rounded-rect"), false, true,
                    mensaje(msg::AgregarRectRedondeado{})));
  b.push_back(boton(th, Icon::star, t("varnel-star"), false, true, mensaje(msg::AgregarEstrella{})));
  b.push_back(boton(th, Icon::hexagon, t("varnel-hexagon"), false, true, mensaje(msg::AgregarHexagono{})));
  b.push_back(boton(th, Icon::line, t("varnel-line-stroke"), false, true, mensaje(msg::AgregarLinea{})));
  b.push_back(boton(th, Icon::image, fmt::format("Capa desde archivo · {} candidatos · Ctrl+P", m.imagenes.size()),
                    false, true, mensaje(msg::Picker{model::PickerMsg{brisole_module_file_picker::Open{}}})));
  std::vector<View> filas;
  filas.push_back(fila_botones(std::move(b)));
  return cuerpo(std::move(filas));
}

View texto(const Theme& th, const model::Model& m) {
  const capa::Capa* activa = m.activa();
  // get_if yields null when the active layer is of another kind, so null here covers both having
  // no active layer and having a non-text one.
  const auto* clase = activa != nullptr ? std::get_if<capa::ClaseCapa::Texto>(&activa->clase) : nullptr;
  std::vector<View> filas;
  if (clase == nullptr) {
    filas.push_back(nota(th, t("varnel-pick-text-layer")));
    return cuerpo(std::move(filas));
  }
  std::vector<std::pair<std::string, Msg>> pasos;
  // Each step changes the text size by 4 px, shown with halves rounded to even.
  pasos.emplace_back("−A", mensaje(msg::TextoTamano{-4.0f}));
  pasos.emplace_back("A+", mensaje(msg::TextoTamano{4.0f}));
  filas.push_back(fila_pasos(th, Icon::type,
                             fmt::format("Tamaño del texto — {} px", sin_decimales(clase->params.tamano)),
                             std::move(pasos), true));
  std::vector<View> b;
  b.push_back(boton(th, Icon::pen, t("varnel-text-to-curves"), false, true, mensaje(msg::TextoACurvas{})));
  b.push_back(boton(th, Icon::curve, t("varnel-text-on-path"), false, true, mensaje(msg::TextoSobreCapaAbajo{})));
  filas.push_back(fila_botones(std::move(b)));
  return cuerpo(std::move(filas));
}

View vector(const Theme& th, const model::Model& m) {
  const capa::Capa* activa = m.activa();
  // As in texto, null means no active layer or a layer that is not a vector.
  const auto* clase = activa != nullptr ? std::get_if<capa::ClaseCapa::Vector>(&activa->clase) : nullptr;
  std::vector<View> filas;
  if (clase == nullptr) {
    filas.push_back(nota(th, t("varnel-pick-vector-layer")));
    return cuerpo(std::move(filas));
  }
  const vec::ParamsVector& p = clase->params;
  const bool relleno = p.relleno.has_value();
  const bool trazo = p.trazo.has_value();
  {
    std::vector<View> b;
    b.push_back(boton(th, Icon::square, t(relleno ? "varnel-fill-set" : "varnel-fill-unset"), relleno, true,
                      mensaje(msg::ColorRelleno{})));
    // The remove-fill, remove-stroke and remove-gradient buttons are enabled only while that part
    // is set.
    b.push_back(boton(th, Icon::x, t("varnel-remove-fill"), false, relleno, mensaje(msg::QuitarRelleno{})));
    b.push_back(boton(th, Icon::line, t(trazo ? "varnel-stroke-set" : "varnel-stroke-unset"), trazo, true,
                      mensaje(msg::ColorTrazo{})));
    b.push_back(boton(th, Icon::x, t("varnel-remove-stroke"), false, trazo, mensaje(msg::QuitarTrazo{})));
    b.push_back(boton(th, Icon::gradient, "Gradiente lineal", false, true, mensaje(msg::GradienteLineal{})));
    b.push_back(boton(th, Icon::color_wheel, "Gradiente radial", false, true, mensaje(msg::GradienteRadial{})));
    b.push_back(boton(th, Icon::x, t("varnel-remove-gradient"), false, p.gradiente.has_value(),
                      mensaje(msg::QuitarGradiente{})));
    filas.push_back(fila_botones(std::move(b)));
  }
  {
    std::vector<std::pair<std::string, Msg>> pasos;
    pasos.emplace_back("−", mensaje(msg::AnchoTrazo{-1.0f}));
    pasos.emplace_back("+", mensaje(msg::AnchoTrazo{1.0f}));
    filas.push_back(fila_pasos(th, Icon::line, fmt::format("Ancho del trazo — {} px", sin_decimales(p.ancho_trazo)),
                               std::move(pasos), true));
  }
  // A layer without its own stroke style shows the default style's cap, join and dashes.
  const vec::EstiloTrazo estilo = p.estilo.value_or(vec::EstiloTrazo{});
  filas.push_back(boton_ancho(th, fmt::format("remate: {}", nombre_remate(estilo.cap)), mensaje(msg::CiclarRemate{})));
  filas.push_back(boton_ancho(th, fmt::format("unión: {}", nombre_union(estilo.join)), mensaje(msg::CiclarUnion{})));
  // An empty dash list means a solid line.
  const std::string linea = t(estilo.guiones.empty() ? "varnel-solid" : "varnel-dashed");
  filas.push_back(boton_ancho(th, fmt::format("línea: {}", linea), mensaje(msg::AlternarGuiones{})));
  filas.push_back(nota(th, t("varnel-bool-vector")));
  // The flag picks the variant within one message: false unites and true excludes; for
  // ClipVectores, false subtracts and true intersects.
  filas.push_back(boton_ancho(th, "∪ unir", mensaje(msg::CombinarVectores{false})));
  filas.push_back(boton_ancho(th, "⊕ excluir", mensaje(msg::CombinarVectores{true})));
  filas.push_back(boton_ancho(th, "− restar", mensaje(msg::ClipVectores{false})));
  filas.push_back(boton_ancho(th, "∩ intersecar", mensaje(msg::ClipVectores{true})));
  filas.push_back(nota(th, t("varnel-bool-raster")));
  const bool vivo = m.booleano_vivo;
  // The live switch is shared by the three raster booleans below, whose labels gain " (vivo)"
  // while it is on.
  filas.push_back(boton_ancho(th, t(vivo ? "varnel-live" : "varnel-baked"), mensaje(msg::AlternarBooleanoVivo{})));
  const std::string_view sufijo = vivo ? " (vivo)" : "";
  filas.push_back(boton_ancho(th, fmt::format("∪ unión{}", sufijo), mensaje(msg::BooleanoUnion{})));
  filas.push_back(boton_ancho(th, fmt::format("∩ intersección{}", sufijo), mensaje(msg::BooleanoInterseccion{})));
  filas.push_back(boton_ancho(th, fmt::format("− resta{}", sufijo), mensaje(msg::BooleanoResta{})));
  return cuerpo(std::move(filas));
}

View precision(const Theme& th, const model::Model& m) {
  std::vector<View> b;
  b.push_back(boton(th, Icon::grid,
                    m.snap ? fmt::format("Snap a grilla de {} px (puesto — clic para soltar)", sin_decimales(m.grilla))
                           : t("varnel-snap-grid"),
                    m.snap, true, mensaje(msg::AlternarSnap{})));
  b.push_back(
      boton(th, Icon::contract, t("varnel-center-canvas"), false, true, mensaje(msg::AlinearCentro{true, true})));
  b.push_back(boton(th, Icon::mirror, "Centrar en horizontal", false, true, mensaje(msg::AlinearCentro{true, false})));
  b.push_back(boton(th, Icon::mirror_v, "Centrar en vertical", false, true, mensaje(msg::AlinearCentro{false, true})));
  std::vector<View> filas;
  filas.push_back(fila_botones(std::move(b)));
  return cuerpo(std::move(filas));
}

}  // namespace varnel::view::ops_panel
