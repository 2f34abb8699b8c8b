// Helpers the operations panel's tests share: the model they start from and the panel's
// buttons, sliders and texts read back.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "brisole_compositor/mount.h"
#include "brisole_widget_scroll/scroll.h"
#include "ops_escena.h"
#include "varnel/handle.h"
#include "varnel/ops/capas.h"
#include "varnel/update.h"
#include "varnel/view/capas.h"
#include "varnel/view/ops_panel.h"
#include "varnel/view/tema.h"
#include "view_kit.h"

namespace secciones_kit {

using namespace view_kit;
namespace ops = varnel::view::ops_panel;
namespace model = varnel::model;
namespace capa = varnel_core::capa;
namespace vec = varnel_core::vector;
namespace msg = varnel::model::msg;
using capa::Capa;
using capa::OpLocal;
using model::Diente;
using pixel_dulsa_core::OpPixel;
using varnel::view::dark_theme;
using varnel::view::Theme;

inline const Theme kT = dark_theme();

// Whether some node of the tree shows the text or carries it as its tooltip.
inline bool muestra(const bc::View& raiz, std::string_view texto) {
  return tk::find_if(raiz, [&](const bc::View& v) {
           return tk::text_of(v).find(texto) != std::string_view::npos ||
                  tk::tooltip_of(v).find(texto) != std::string_view::npos;
         }) != nullptr;
}

// The button whose tooltip is `label`; the test stops when there is none.
inline const bc::View& boton(const bc::View& raiz, std::string_view label) {
  const bc::View* b = tk::find_by_tooltip(raiz, label);
  if (b == nullptr) {
    ADD_FAILURE() << "no button \"" << label << "\" in\n" << tk::outline(raiz);
    static const bc::View vacio = bc::View::new_();
    return vacio;
  }
  return *b;
}

// The message a click on the button with that tooltip sends, when it is a T.
template <class T>
const T* clic(const bc::View& raiz, std::string_view label) {
  return msg_as<T>(tk::click(boton(raiz, label)));
}

inline bool habilitado(const bc::View& raiz, std::string_view label) {
  return tk::click(boton(raiz, label)).has_value();
}
inline bool activo(const bc::View& raiz, std::string_view label) {
  return tk::background_of(boton(raiz, label)).has_value();
}

// The first node with a drag handler (a slider's track), dragged by dx.
inline bc::OptMsg arrastrar(const bc::View& v, float dx, bc::DragPhase fase = bc::DragPhase::Moved) {
  const bc::View* pista = tk::find_if(v, [](const bc::View& n) { return tk::has_drag(n); });
  if (pista == nullptr) {
    ADD_FAILURE() << "no slider track";
    return std::nullopt;
  }
  return tk::drag(*pista, fase, dx, 0);
}

inline bool es_cuerpo(const bc::View& v) {
  return v.style().flex_direction == bc::FlexDirection::Column && v.style().padding.left == bc::LengthPercent(4.0f) &&
         v.style().padding.bottom == bc::LengthPercent(6.0f);
}

inline model::Model modelo_base() {
  model::Model m;
  m.lienzo.ancho = 512;
  m.lienzo.alto = 320;
  m.proveedor_texto = "mock v1";
  return m;
}

inline base::Uuid agregar_activa(model::Model& m, Capa c) {
  const base::Uuid id = c.id;
  m.lienzo.capas.push_back(std::move(c));
  m.capa_activa = id;
  return id;
}

}  // namespace secciones_kit
