// The sections of the operations panel by tooth: the dispatch from (tooth, index) to a body, the
// three bodies that live here (documento, histograma, el pincel), the accordion and its height.
#include <algorithm>
#include <cstdint>
#include <fmt/format.h>

#include "base/numeric.h"
#include "brisole_compositor/mount.h"
#include "brisole_widget_accordion/accordion.h"
#include "brisole_widget_scroll/scroll.h"
#include "comun.h"
#include "lonte_localize/localize.h"
#include "varnel/view/capas.h"
#include "varnel/view/ops_panel.h"

namespace varnel::view::ops_panel {

namespace bc = brisole_compositor;
using comun::mensaje;
using lonte_localize::t;
using model::Diente;
using model::Herramienta;

namespace {

// A title's position in each table is the section index that seccion_view dispatches on and that
// the open-section list stores, so both must stay in the same order.
constexpr std::string_view kLienzo[] = {"herramienta", "documento", "histograma"};
constexpr std::string_view kSeleccion[] = {"herramientas", "la selección", "portapapeles", "píxeles", "máscara"};
constexpr std::string_view kPintura[] = {"herramientas", "el pincel"};
constexpr std::string_view kFormas[] = {"herramientas", "agregar", "texto", "vector", "precisión"};
constexpr std::string_view kAjustes[] = {"parámetros", "curva"};
constexpr std::string_view kAplicar[] = {"aplicar"};
constexpr std::string_view kExportar[] = {"exportar"};

// A body whose only row is the tooth's tool buttons; it serves section 0 of several teeth.
View con_herramientas(const Theme& th, const model::Model& m, Diente d) {
  std::vector<View> filas;
  filas.push_back(herramientas_de(th, m, d));
  return cuerpo(std::move(filas));
}

}  // namespace

// The span's length is the number of accordion sections per tooth: Capas has none, and Locales and
// Ia share the single "aplicar" title.
std::span<const std::string_view> titulos(Diente d) {
  switch (d) {
    case Diente::Capas: return {};
    case Diente::Lienzo: return kLienzo;
    case Diente::Seleccion: return kSeleccion;
    case Diente::Pintura: return kPintura;
    case Diente::Formas: return kFormas;
    case Diente::Ajustes: return kAjustes;
    case Diente::Locales:
    case Diente::Ia: return kAplicar;
    case Diente::Salida: return kExportar;
  }
  // Reached only for a value outside the named teeth; it yields no sections.
  return {};
}

View herramientas_de(const Theme& th, const model::Model& m, Diente d) {
  return fila_botones(botones_herramientas(th, m, d));
}

// Pairs of tooth and index with no case here, and all of Capas, fall through to an empty body, so
// an index past the titles table still yields a view.
View seccion_view(const Theme& th, const model::Model& m, Diente d, std::size_t i) {
  switch (d) {
    case Diente::Capas: break;
    case Diente::Lienzo:
      if (i == 0) return con_herramientas(th, m, d);
      if (i == 1) return documento(th, m);
      if (i == 2) return histograma(th, m);
      break;
    case Diente::Seleccion:
      if (i == 0) {
        std::vector<View> filas;
        filas.push_back(herramientas_de(th, m, d));
        // The wand mode row is an empty view unless the wand is the current tool, so the row adds
        // nothing for other tools.
        filas.push_back(varita_modo(th, m));
        return cuerpo(std::move(filas));
      }
      if (i == 1) return la_seleccion(th, m);
      if (i == 2) return portapapeles(th, m);
      // pixeles gets only the selection flag and the colour rather than the whole model.
      if (i == 3) return pixeles(th, m.seleccion.has_value(), rgb_de(m.color));
      if (i == 4) return mascara(th, m);
      break;
    case Diente::Pintura:
      if (i == 0) return con_herramientas(th, m, d);
      if (i == 1) return el_pincel(th, m);
      break;
    case Diente::Formas:
      if (i == 0) return con_herramientas(th, m, d);
      if (i == 1) return agregar(th, m);
      if (i == 2) return texto(th, m);
      if (i == 3) return vector(th, m);
      if (i == 4) return precision(th, m);
      break;
    case Diente::Ajustes:
      if (i == 0) return capas::sliders_parametros_capa(th, m);
      if (i == 1) return seccion_curva(th, m);
      break;
    case Diente::Locales:
      if (i == 0) return operaciones_locales(th, m);
      break;
    case Diente::Ia:
      if (i == 0) return operaciones_ia(th, m);
      break;
    case Diente::Salida:
      if (i == 0) return exportar(th, m);
      break;
  }
  return cuerpo({});
}

View documento(const Theme& th, const model::Model& m) {
  // Counts only visible layers for the flatten label, e.g. 3 of 5 visible reads "Aplanar las 3
  // visibles".
  const auto visibles = std::count_if(m.lienzo.capas.begin(), m.lienzo.capas.end(),
                                      [](const varnel_core::capa::Capa& c) { return c.visible; });
  std::string s;
  if (m.seleccion) {
    // Widened so that a reversed rectangle shows a negative size rather than a wrapped one.
    const std::int64_t w = std::int64_t{m.seleccion->x1} - m.seleccion->x0;
    const std::int64_t h = std::int64_t{m.seleccion->y1} - m.seleccion->y0;
    // With x0 10 and x1 4 the width shows as −6 rather than a huge unsigned number.
    s = fmt::format(" ({}×{})", w, h);
  }
  std::vector<View> botones;
  botones.push_back(boton(th, Icon::flatten, fmt::format("Aplanar las {} visibles · Ctrl+Shift+E", visibles), false,
                          true, mensaje(model::msg::AplanarVisibles{})));
  botones.push_back(boton(th, Icon::shadow, "Sombra paralela", false, true, mensaje(model::msg::AgregarSombra{})));
  botones.push_back(boton(th, Icon::rotate_cw, t("varnel-rotate-cw"), false, true,
                          mensaje(model::msg::RotarLienzo{true})));
  botones.push_back(boton(th, Icon::rotate_ccw, t("varnel-rotate-ccw"), false, true,
                          mensaje(model::msg::RotarLienzo{false})));
  botones.push_back(boton(th, Icon::trim, "Recortar a lo visible (auto-trim)", false, true,
                          mensaje(model::msg::RecortarAVisible{})));
  // Cropping to the selection is enabled only while a selection exists, and its label then carries
  // the size, e.g. " (120×80)".
  botones.push_back(boton(th, Icon::crop, fmt::format("Recortar a la selección{}", s), false, m.seleccion.has_value(),
                          mensaje(model::msg::RecortarASeleccion{})));
  std::vector<View> filas;
  filas.push_back(fila_botones(std::move(botones)));
  // The note sums up the canvas, e.g. "800×600 · 4 capas".
  filas.push_back(nota(th, fmt::format("{}×{} · {} capas", m.lienzo.ancho, m.lienzo.alto, m.lienzo.capas.size())));
  return cuerpo(std::move(filas));
}

View histograma(const Theme& th, const model::Model& m) {
  std::vector<View> filas;
  // Without histogram data, a note takes the place of the 72-high chart.
  if (m.histograma) {
    filas.push_back(capas::vista_histograma(m).width(bc::percent(1.0f)).height(72).background(th.field));
  } else {
    filas.push_back(nota(th, t("varnel-nothing-to-measure")));
  }
  return cuerpo(std::move(filas));
}

View el_pincel(const Theme& th, const model::Model& m) {
  // The size rows count as enabled only for the brush and the eraser, and the closing note
  // explains which case holds.
  const bool pincel = m.herramienta == Herramienta::Pincel || m.herramienta == Herramienta::Borrador;
  // In 64 bits: the diameter of the largest radius does not fit in 32.
  const std::int64_t diametro = 2 * std::int64_t{m.radio_pincel} + 1;
  // Hardness is a fraction shown as a percentage, e.g. 0.35 reads 35%.
  const std::int32_t dureza = base::round_cast<std::int32_t>(m.dureza_pincel * 100.0f);
  static constexpr std::string_view kSimbolos[] = {"✕", "↔", "↕", "✛"};
  const auto simetria = static_cast<std::size_t>(m.simetria);

  std::vector<View> filas;
  {
    std::vector<std::pair<std::string, Msg>> pasos;
    pasos.emplace_back("−", mensaje(model::msg::RadioPincel{-1}));
    pasos.emplace_back("+", mensaje(model::msg::RadioPincel{1}));
    filas.push_back(fila_pasos(th, Icon::brush, fmt::format("Radio del pincel — ⌀ {} px", diametro), std::move(pasos),
                               pincel));
  }
  {
    std::vector<std::pair<std::string, Msg>> pasos;
    pasos.emplace_back("−", mensaje(model::msg::DurezaPincel{-0.1f}));
    pasos.emplace_back("+", mensaje(model::msg::DurezaPincel{0.1f}));
    filas.push_back(
        fila_pasos(th, Icon::blur, fmt::format("Dureza del borde — {}%", dureza), std::move(pasos), pincel));
  }
  {
    std::vector<View> botones;
    botones.push_back(boton(th, Icon::mirror,
                            fmt::format("Simetría del trazo: {} · s", simetria < 4 ? kSimbolos[simetria] : "?"),
                            m.simetria != model::Simetria::Ninguna, true, mensaje(model::msg::CiclarSimetria{})));
    filas.push_back(fila_botones(std::move(botones)));
  }
  filas.push_back(nota(th, t(pincel ? "varnel-radius-belongs" : "varnel-pick-brush")));
  return cuerpo(std::move(filas));
}

View acordeon(const Theme& th, const model::Model& m, Diente d, const ConstructorSeccion& cuerpo_de) {
  // The model keeps per tooth which sections are open; model::abiertas turns that stored value
  // into a list of indices.
  const std::vector<std::size_t> abiertas = model::abiertas(d, m.secciones_abiertas[model::indice(d)]);
  const auto tabla = titulos(d);
  brisole_widget_accordion::AccordionSpec acordeon;
  acordeon.sections.reserve(tabla.size());
  for (std::size_t i = 0; i < tabla.size(); ++i) {
    const bool abierta = std::find(abiertas.begin(), abiertas.end(), i) != abiertas.end();
    // Only open sections build their body; a closed one gets an empty view, so the panel's cost
    // grows with what is open.
    View cuerpo_seccion = abierta ? cuerpo_de(d, i) : bc::View::new_();
    acordeon.sections.push_back(brisole_widget_accordion::Seccion::new_(
        tabla[i], [v = std::move(cuerpo_seccion)]() mutable { return std::move(v); }));
  }
  acordeon.open = abiertas;
  acordeon.palette = paleta_acordeon(th);
  // The toggle message carries the tooth as well as the index, so the update knows which tooth's
  // open list to change.
  acordeon.on_toggle = [d](std::size_t i) { return mensaje(model::msg::AlternarSeccion{i, d}); };
  return brisole_widget_accordion::accordion_view(std::move(acordeon));
}

View panel_diente(const Theme& th, const model::Model& m, Diente d) {
  // th and m are captured by reference; acordeon calls the builder only while it runs, so the
  // references stay valid.
  return acordeon(th, m, d, [&](Diente diente, std::size_t i) { return seccion_view(th, m, diente, i); });
}

// Builds the whole panel with the dark theme only to measure its laid-out height, so each call
// costs one full build.
float alto_del_panel(const model::Model& m, Diente d) {
  const Theme th = dark_theme();
  // 12: the drawer content's left and right padding; std::max keeps 1 for a NaN width too.
  const float w = std::max(1.0f, m.rag.width - 12.0f);
  // The Capas tooth has no accordion; its height is that of the layer panel.
  if (d == Diente::Capas) return bc::render::medicion::measured_height(capas::panel_capas(th, m), w);
  return bc::render::medicion::measured_height(panel_diente(th, m, d), w);
}

// Clamps a scroll offset against the measured panel height and the viewer height kAltoVisor; it
// recomputes the height every call.
float scroll_acotado(const model::Model& m, Diente d, float offset) {
  return brisole_widget_scroll::clamp_offset(offset, alto_del_panel(m, d), kAltoVisor);
}

}  // namespace varnel::view::ops_panel
