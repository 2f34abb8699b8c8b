/*
 * Builds the header line and the layers panel. The header packs canvas size, layer count,
 * provider, zoom, tool, colour and status into one string, and leaves out the zoom and colour
 * parts when they do not apply. The panel lists lienzo.capas in reverse order. Each row is
 * indented by a depth counted through a map of parent ids, and holds thumbnails, a label button or
 * the rename field, and fixed-size controls. Every control sends a message carrying the layer id.
 * Rows animate in under a key taken from the id's bytes.
 */
#include "varnel/view/capas.h"

#include <chrono>
#include <cmath>
#include <fmt/format.h>
#include <variant>

#include "brisole_icons/icons.h"
#include "brisole_widget_slider/slider.h"
#include "brisole_widget_text_input/state.h"
#include "brisole_widget_text_input/view.h"
#include "comun.h"

namespace varnel::view::capas {

namespace bc = brisole_compositor;
namespace capa = varnel_core::capa;
using comun::centrar_ambos;
using comun::centrar_cruz;
using comun::mensaje;
using comun::sin_encoger;

std::string texto_header(const model::Model& m) {
  std::string zoom;
  // Shown only when zoom differs from 1 by at least 0.0001. A zoom of 1.5 gives " · vista 150%".
  if (std::fabs(m.zoom - 1.0f) >= 0.0001f) zoom = fmt::format(" · vista {:.0f}%", m.zoom * 100.0f);
  const std::string herramienta = fmt::format(" · ⌨ {}", model::etiqueta(m.herramienta));
  std::string color;
  if (m.color) {
    const model::Rgba& c = *m.color;
    // Channels print as uppercase hex and alpha as a decimal: {255,128,0,200} gives " · 🎨 #FF8000
    // α=200".
    color = fmt::format(" · 🎨 #{:02X}{:02X}{:02X} α={}", c[0], c[1], c[2], c[3]);
  }
  // Absent optional parts are empty strings, so they leave no separator behind.
  return fmt::format("varnel · {}×{} · {} capas · IA: {}{}{}{} · {}", m.lienzo.ancho, m.lienzo.alto,
                     m.lienzo.capas.size(), m.proveedor_texto, zoom, herramienta, color, m.estado);
}

View header(const Theme& t, const model::Model& m) {
  return centrar_cruz(bc::View::row().width(bc::percent(1.0f)).height(28).padding(12, 12, 0, 0))
      .background(t.surface)
      .children(bc::View::new_().text_aligned(texto_header(m), 12, t.text_muted, 0));
}

MapaPadres mapa_padres(const varnel_core::lienzo::Lienzo& l) {
  MapaPadres out;
  // operator[] overwrites, so if an id appears twice the later layer's parent wins.
  for (const capa::Capa& c : l.capas) out[c.id] = c.padre;
  return out;
}

// Counts parent links upward. If c has parent A and A has parent B with no parent, the result is
// 2. The count stops when a parent is missing from the map or it reaches 65, so a cycle among
// parents still ends.
std::size_t profundidad(const MapaPadres& padres, const capa::Capa& c) {
  constexpr std::size_t kTope = 65;
  if (!c.padre) return 0;
  std::size_t d = 1;
  base::Uuid actual = *c.padre;
  while (d < kTope) {
    const auto it = padres.find(actual);
    if (it == padres.end() || !it->second) break;
    actual = *it->second;
    ++d;
  }
  return d;
}

std::string_view nombre_modo(capa::ModoFusion modo) {
  // Indexed by the enum's numeric value. The first entry is empty, and any value at or past
  // kModosFusion yields an empty name.
  static constexpr std::string_view kNombres[capa::kModosFusion] = {
      "",           "multiplicar",   "pantalla",       "superponer",       "aclarar",
      "oscurecer",  "diferencia",    "aditivo",        "subexp-quemado",   "sublineal-quemado",
      "sobreexp-aclarado", "luz-fuerte", "luz-suave",  "luz-viva",         "luz-lineal",
      "luz-punto",  "mezcla-dura",   "exclusión",      "resta",            "división",
      "hsl-tono",   "hsl-saturación", "hsl-color",     "hsl-luminosidad",  "color-más-oscuro",
      "color-más-claro", "disolver",
  };
  const auto i = static_cast<std::size_t>(modo);
  return i < capa::kModosFusion ? kNombres[i] : std::string_view();
}

namespace {

constexpr std::string_view kStale = " · stale";

// The class is tested before the origin, so a group, adjustment, text or vector layer never shows
// its origin. A composite shows its op label and source count, for example "x ×3" for three
// madres, plus " · stale" when stale.
std::string palabra_clase(const capa::Capa& c) {
  if (std::holds_alternative<capa::ClaseCapa::Grupo>(c.clase)) return "grupo";
  if (std::holds_alternative<capa::ClaseCapa::Ajuste>(c.clase)) return "ajuste";
  if (std::holds_alternative<capa::ClaseCapa::Texto>(c.clase)) return "texto";
  if (std::holds_alternative<capa::ClaseCapa::Vector>(c.clase)) return "vector";
  if (const auto* d = std::get_if<capa::OrigenCapa::Derivada>(&c.origen)) {
    return fmt::format("{}{}", d->transformacion.etiqueta(),
                       d->frescura == capa::Frescura::Stale ? kStale : std::string_view());
  }
  if (const auto* k = std::get_if<capa::OrigenCapa::Compuesta>(&c.origen)) {
    return fmt::format("{} ×{}{}", k->op.etiqueta(), k->madres.size(),
                       k->frescura == capa::Frescura::Stale ? kStale : std::string_view());
  }
  return "raster";
}

std::string_view marca_clase(const capa::Capa& c) {
  if (std::holds_alternative<capa::ClaseCapa::Grupo>(c.clase)) return "📁 ";
  if (std::holds_alternative<capa::ClaseCapa::Ajuste>(c.clase)) return "◫ ";
  if (std::holds_alternative<capa::ClaseCapa::Texto>(c.clase)) return "T ";
  if (std::holds_alternative<capa::ClaseCapa::Vector>(c.clase)) return "⬡ ";
  // Each marker ends in a space so it can sit directly before the name. Other layers get nothing.
  return "";
}

}  // namespace

std::string etiqueta_fila(const capa::Capa& c) {
  std::string opacidad;
  // Opacity appears only when it is more than 0.001 away from 1. A raster layer "Fondo" at 0.5 in
  // Normal mode reads "Fondo  ·  raster  ·  α 0.50".
  if (std::fabs(c.opacidad - 1.0f) > 0.001f) opacidad = fmt::format("  ·  α {:.2f}", c.opacidad);
  std::string modo;
  if (c.modo != capa::ModoFusion::Normal) modo = fmt::format("  ·  {}", nombre_modo(c.modo));
  return fmt::format("{}{}{}{}  ·  {}{}{}", c.clipping ? "↳ " : "", marca_clase(c), c.mascara ? "🎭 " : "",
                     c.nombre, palabra_clase(c), opacidad, modo);
}

std::uint64_t clave_fila(const base::Uuid& id) {
  std::uint64_t k = 0;
  // Packs bytes 8 to 15 of the id, first byte highest, into one 64-bit key. Ids that share those
  // eight bytes share a key.
  for (std::size_t i = 8; i < 16; ++i) k = (k << 8) | id.bytes[i];
  return k;
}

// The row's fixed parts keep their sizes however long the label is: a flex item shrinks by
// default, down to its content (a glyph, or nothing for an image), so each says it does not.
View mini_btn(std::string_view label, Msg msg, const brisole_widget_button::ButtonPalette& paleta) {
  bc::Style estilo;
  estilo.size = {bc::Length(34), bc::Length(24)};
  estilo.padding = {2, 2, 0, 0};
  estilo.align_items = bc::AlignItems::Center;
  estilo.justify_content = bc::AlignContent::Center;
  estilo.flex_shrink = 0;
  return brisole_widget_button::button_styled(std::string(label), std::move(estilo), 1, paleta, std::move(msg));
}

View mini_btn_icono(std::string_view label, brisole_icons::Icon icono, Msg msg,
                    const brisole_widget_button::ButtonPalette& paleta) {
  // The text label is removed and a 14×14 icon is added as the child, so the button keeps
  // mini_btn's size and palette.
  View v = mini_btn(label, std::move(msg), paleta);
  v.text().reset();
  return std::move(v).children(
      bc::View::new_().width(14).height(14).children(brisole_icons::icon_view(icono, paleta.text, 1.6f)));
}

namespace {

// What the row's main element takes: all the width the fixed parts leave, and no more, since it
// may give way down to nothing.
void elemento_principal(bc::Style& estilo) {
  estilo.size.width = bc::percent(1.0f);
  estilo.flex_grow = 1;
  // A zero minimum width lets the element shrink below its content's width, which a flex item
  // otherwise will not do.
  estilo.min_size.width = bc::Length(0);
}

View campo_renombrar(const Theme& t, const model::EdicionTexto& edicion) {
  // Every event of the field goes back to the editor with the layer being renamed.
  brisole_widget_text_input::TextInputCallback mapa = [capa = edicion.capa](model::TextInputEvent e) {
    return mensaje(model::msg::RenombrarEntrada{std::move(e), capa});
  };
  brisole_widget_text_input::TextInputHandler destino{std::move(mapa)};
  View caja = bc::View::new_().height(26).padding(2, 2, 0, 0);
  elemento_principal(caja.style());
  // The model's own field: the caret, the selection and the painted width are the ones it edits.
  return std::move(caja).children(brisole_widget_text_input::build_input(edicion.campo, "nuevo nombre…", true,
                                                                         paleta_campo(t), std::move(destino)));
}

View boton_etiqueta(const Theme& t, const model::Model& m, const capa::Capa& c) {
  bc::Style estilo;
  estilo.size.height = bc::Length(26);
  elemento_principal(estilo);
  estilo.padding = {10, 8, 0, 0};
  estilo.align_items = bc::AlignItems::Center;
  // The active layer's button gets the alternate surface, and a hidden layer's text is muted.
  const bool activa = m.capa_activa == c.id;
  const brisole_widget_button::ButtonPalette paleta{
      .bg = activa ? t.surface_alt : t.surface,
      .hover = t.control_hover,
      .text = c.visible ? t.text : t.text_muted,
      .radius = 4,
  };
  // One line: a label longer than the room left ends in "…", broken inside a word if it must.
  View boton = brisole_widget_button::button_styled(etiqueta_fila(c), std::move(estilo), 0, paleta,
                                                    mensaje(model::msg::SeleccionarCapa{c.id}));
  // Allows a break inside a word, so a single long word can still be cut to one line with "…".
  boton.text()->break_anywhere = true;
  return std::move(boton).ellipsis(1).clip(true);
}

}  // namespace

View fila_capa(const Theme& t, const model::Model& m, const capa::Capa& c, std::size_t depth) {
  std::vector<View> hijos;
  // Indents 14 px per level, so depth 2 gets a 28 px spacer. Top-level layers get no spacer.
  if (depth > 0) hijos.push_back(sin_encoger(bc::View::new_().width(static_cast<float>(depth) * 14.0f).height(24)));

  // Thumbnails are looked up by the layer's contenido. Until one exists, a plain 24×24 square
  // holds its place so the labels stay aligned.
  if (const auto it = m.thumbs.find(c.contenido); it != m.thumbs.end()) {
    hijos.push_back(sin_encoger(bc::View::new_().width(24).height(24).padding(1, 3, 1, 1).image(it->second)));
  } else {
    hijos.push_back(sin_encoger(bc::View::new_().width(24).height(24).background(t.surface_alt)));
  }
  // A mask thumbnail is shown only when both the mask and its thumbnail exist, with no
  // placeholder.
  if (c.mascara) {
    if (const auto it = m.thumbs_mascara.find(*c.mascara); it != m.thumbs_mascara.end()) {
      hijos.push_back(sin_encoger(bc::View::new_().width(16).height(24).padding(0, 3, 1, 1).image(it->second)));
    }
  }

  // Only the row of the layer being renamed swaps its label button for the field.
  if (m.renombrando && m.renombrando->capa == c.id) {
    hijos.push_back(campo_renombrar(t, *m.renombrando));
  } else {
    hijos.push_back(boton_etiqueta(t, m, c));
  }

  const brisole_widget_button::ButtonPalette paleta = paleta_boton(t);
  hijos.push_back(mini_btn(c.visible ? "👁" : "—", mensaje(model::msg::AlternarVisible{c.id}), paleta));
  const base::Uuid id = c.id;
  // The slider takes its parts' sizes (no label, the 56 px track, the 36 px value) rather than a
  // share of the row: what they leave goes to the label.
  View deslizador = brisole_widget_slider::slider_view(
      "", c.opacidad, 0.0f, 1.0f, paleta_slider_opacidad(t),
      [id](float cantidad) { return mensaje(model::msg::CambiarOpacidad{id, cantidad}); });
  // The width is reset to auto so the slider sizes to its parts.
  deslizador.style().size.width = bc::auto_len;
  hijos.push_back(sin_encoger(std::move(deslizador)));
  hijos.push_back(mini_btn("blnd", mensaje(model::msg::BlendSiguiente{id}), paleta));
  hijos.push_back(mini_btn("↑", mensaje(model::msg::SubirCapa{id}), paleta));
  hijos.push_back(mini_btn("↓", mensaje(model::msg::BajarCapa{id}), paleta));
  // No face the interface draws with has this glyph: its icon stands in for it.
  hijos.push_back(mini_btn_icono("⎘", brisole_icons::Icon::from_glyph("⎘"), mensaje(model::msg::DuplicarCapa{id}),
                                 paleta));
  hijos.push_back(mini_btn("⊕", mensaje(model::msg::CombinarCapaAbajo{id}), paleta));
  // The clip button shows the alternate surface while clipping is on, as the active layer's label
  // does.
  const brisole_widget_button::ButtonPalette paleta_clip =
      c.clipping ? brisole_widget_button::ButtonPalette{t.surface_alt, t.control_hover, t.text, 4} : paleta;
  hijos.push_back(mini_btn("↳", mensaje(model::msg::AlternarClipping{id}), paleta_clip));
  hijos.push_back(mini_btn("✕", mensaje(model::msg::EliminarCapa{id}), paleta));

  View fila = centrar_cruz(bc::View::row().width(bc::percent(1.0f)).height(28).padding(2, 2, 1, 1))
                  .children(std::move(hijos))
                  .animated_enter(clave_fila(id), std::chrono::milliseconds(160));
  fila.rare()->anim->easing = bc::anim::ease_out_cubic;
  fila.rare()->anim->fade_in_on_content = false;
  return fila;
}

View panel_capas(const Theme& t, const model::Model& m) {
  std::vector<View> hijos;
  // One extra slot for the heading.
  hijos.reserve(m.lienzo.capas.size() + 1);
  hijos.push_back(bc::View::new_()
                      .width(bc::percent(1.0f))
                      .height(22)
                      .padding(10, 10, 4, 0)
                      .text_aligned("capas (top→fondo)", 11, t.text_muted, 0));
  const MapaPadres padres = mapa_padres(m.lienzo);
  // Reverse order puts the last layer in capas at the top of the panel, as the heading says.
  for (auto it = m.lienzo.capas.rbegin(); it != m.lienzo.capas.rend(); ++it) {
    hijos.push_back(fila_capa(t, m, *it, profundidad(padres, *it)));
  }
  return bc::View::column()
      .width(bc::percent(1.0f))
      .height(bc::percent(1.0f))
      .padding(4, 4, 4, 4)
      .background(t.surface)
      .children(std::move(hijos));
}

}  // namespace varnel::view::capas
