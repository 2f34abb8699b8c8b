// The sub-panels of the selección tooth: wand mode, the selection, the clipboard, the selected
// pixels and the layer mask.
#include <fmt/format.h>

#include "base/numeric.h"
#include "brisole_widget_slider/slider.h"
#include "comun.h"
#include "lonte_localize/localize.h"
#include "varnel/view/ops_panel.h"

namespace varnel::view::ops_panel {

namespace bc = brisole_compositor;
using comun::mensaje;
using lonte_localize::t;
namespace msg = model::msg;

// Drops the alpha channel and keeps "no colour" as nullopt.
std::optional<Rgb> rgb_de(const std::optional<model::Rgba>& color) {
  if (!color) return std::nullopt;
  return Rgb{(*color)[0], (*color)[1], (*color)[2]};
}

std::string texto_color(const std::optional<Rgb>& color) {
  // Without a colour the labels say "gris"; otherwise two upper-case hex digits per channel, e.g.
  // 255, 128, 0 reads "#FF8000".
  if (!color) return "gris";
  return fmt::format("#{:02X}{:02X}{:02X}", (*color)[0], (*color)[1], (*color)[2]);
}

// Turns the slider's float change into a whole grey step through base::round_cast.
std::int32_t cantidad_gris(float cantidad) { return base::round_cast<std::int32_t>(cantidad); }

View varita_modo(const Theme& th, const model::Model& m) {
  // For any tool other than the wand, the row is an empty view.
  if (m.herramienta != model::Herramienta::Varita) return bc::View::new_();
  const bool contigua = m.varita_contigua;
  std::vector<View> botones;
  // The button is always drawn active; its icon and label show the current mode, and a click
  // toggles it.
  botones.push_back(boton(th, contigua ? Icon::segment : Icon::grid,
                          t(contigua ? "varnel-wand-contiguous" : "varnel-wand-global"), true, true,
                          mensaje(msg::AlternarModoVarita{})));
  return fila_botones(std::move(botones));
}

View la_seleccion(const Theme& th, const model::Model& m) {
  const bool hay = m.seleccion.has_value();
  std::vector<View> filas;
  {
    std::vector<View> botones;
    botones.push_back(boton(th, Icon::select_all,
                            fmt::format("Seleccionar todo ({}×{}) · Ctrl+A", m.lienzo.ancho, m.lienzo.alto), false,
                            true, mensaje(msg::SeleccionarTodo{})));
    botones.push_back(
        boton(th, Icon::x, t("varnel-clear-selection"), false, hay, mensaje(msg::LimpiarSeleccion{})));
    filas.push_back(fila_botones(std::move(botones)));
  }
  {
    std::vector<std::pair<std::string, Msg>> pasos;
    pasos.emplace_back("−1", mensaje(msg::ExpandirSeleccion{-1}));
    pasos.emplace_back("+1", mensaje(msg::ExpandirSeleccion{1}));
    // The steps are asymmetric: shrink by 1, grow by 1 or by 10.
    pasos.emplace_back("+10", mensaje(msg::ExpandirSeleccion{10}));
    filas.push_back(fila_pasos(th, Icon::expand, t("varnel-grow-shrink"), std::move(pasos), hay));
  }
  filas.push_back(nota(th, "mover su contenido · ←↑↓→ (Shift = 10 px)"));
  {
    struct Flecha {
      Icon icon;
      std::string_view id;
      std::int32_t dx, dy;
    };
    // Offsets in screen terms, with y growing downward, so up is −1; the buttons appear left, up,
    // down, right.
    const Flecha flechas[] = {
        {Icon::chevron_left, "varnel-move-left", -1, 0},
        {Icon::chevron_up, "varnel-move-up", 0, -1},
        {Icon::chevron_down, "varnel-move-down", 0, 1},
        {Icon::chevron_right, "varnel-move-right", 1, 0},
    };
    std::vector<View> botones;
    for (const Flecha& f : flechas) {
      // Each arrow moves the selection by one pixel and is enabled only while a selection exists.
      botones.push_back(boton(th, f.icon, t(f.id), false, hay, mensaje(msg::MoverSeleccion{f.dx, f.dy})));
    }
    filas.push_back(fila_botones(std::move(botones)));
  }
  return cuerpo(std::move(filas));
}

View portapapeles(const Theme& th, const model::Model& m) {
  const bool hay = m.seleccion.has_value();
  const auto& clip = m.portapapeles;
  std::vector<View> botones;
  botones.push_back(boton(th, Icon::copy, t("varnel-copy"), false, hay, mensaje(msg::Copiar{})));
  botones.push_back(boton(th, Icon::scissors, t("varnel-cut"), false, hay, mensaje(msg::Cortar{})));
  // The paste label shows the clipboard's size, and the button is enabled only while the clipboard
  // holds something.
  const std::string pegar =
      clip ? fmt::format("Pegar ({}×{}) · Ctrl+V", clip->ancho, clip->alto) : t("varnel-paste-empty");
  botones.push_back(boton(th, Icon::paste, pegar, false, clip.has_value(), mensaje(msg::Pegar{})));
  botones.push_back(
      boton(th, Icon::duplicate, t("varnel-dup-to-layer"), false, hay, mensaje(msg::DuplicarSeleccionACapa{})));
  std::vector<View> filas;
  filas.push_back(fila_botones(std::move(botones)));
  return cuerpo(std::move(filas));
}

// Takes the selection flag and the colour rather than the model, so the caller decides both.
View pixeles(const Theme& th, bool hay_seleccion, const std::optional<Rgb>& color) {
  std::vector<View> botones;
  botones.push_back(boton(th, Icon::trash, t("varnel-delete-pixels"), false, hay_seleccion,
                          mensaje(msg::BorrarPixelesSeleccion{})));
  botones.push_back(boton(th, Icon::bucket, fmt::format("Rellenar la selección con {} · ⇧Supr", texto_color(color)),
                          false, hay_seleccion, mensaje(msg::RellenarSeleccion{})));
  std::vector<View> filas;
  filas.push_back(fila_botones(std::move(botones)));
  return cuerpo(std::move(filas));
}

View mascara(const Theme& th, const model::Model& m) {
  const varnel_core::capa::Capa* activa = m.activa();
  // Only a mask on the active layer counts; with no active layer there is none.
  const bool con_mascara = activa != nullptr && activa->mascara.has_value();
  const bool hay = m.seleccion.has_value();
  std::vector<View> filas;
  {
    std::vector<View> botones;
    // The edit toggle is always enabled and appears active while mask editing is on.
    botones.push_back(boton(th, Icon::mask, t(m.editando_mascara ? "varnel-editing-mask" : "varnel-editing-content"),
                            m.editando_mascara, true, mensaje(msg::AlternarEdicionMascara{})));
    botones.push_back(boton(th, Icon::plus, t(con_mascara ? "varnel-mask-exists" : "varnel-add-white-mask"), false,
                            activa != nullptr && !con_mascara, mensaje(msg::AgregarMascara{})));
    botones.push_back(boton(th, Icon::marquee, t("varnel-mask-from-selection"), false, hay,
                            mensaje(msg::MascaraDeSeleccion{})));
    botones.push_back(
        boton(th, Icon::invert, t("varnel-invert-mask"), false, con_mascara, mensaje(msg::InvertirMascara{})));
    botones.push_back(boton(th, Icon::x, t("varnel-remove-mask"), false, con_mascara, mensaje(msg::QuitarMascara{})));
    botones.push_back(
        boton(th, Icon::check, t("varnel-apply-mask"), false, con_mascara, mensaje(msg::AplicarMascara{})));
    filas.push_back(fila_botones(std::move(botones)));
  }
  // The slider reports each move's change; the update adds it to the grey and clamps to 0..255.
  filas.push_back(envolver_fila(brisole_widget_slider::slider_view(
      fmt::format("pincel → {}", m.gris_mascara), static_cast<float>(m.gris_mascara), 0.0f, 255.0f,
      paleta_slider(th),
      [](float cantidad) { return mensaje(msg::GrisPincelMascara{cantidad_gris(cantidad)}); })));
  return cuerpo(std::move(filas));
}

}  // namespace varnel::view::ops_panel
