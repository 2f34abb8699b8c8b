// The one-line header, the layers panel with its rows, the small glyph button the rows and the
// stepper rows share, and the histogram and curve-editor views.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "base/uuid.h"
#include "brisole_compositor/msg.h"
#include "brisole_compositor/view.h"
#include "brisole_icons/icons.h"
#include "brisole_widget_button/button.h"
#include "varnel/model.h"
#include "varnel/view/tema.h"
#include "varnel_core/capa.h"

namespace varnel::view::capas {

using brisole_compositor::Msg;
using brisole_compositor::View;

// "varnel · W×H · N capas · IA: provider[ · vista Z%][ · ⌨ tool][ · 🎨 #RRGGBB α=A] · status".
std::string texto_header(const model::Model& m);
// The status bar above the canvas; no handlers.
View header(const Theme& t, const model::Model& m);

// The title and one row per layer, top of the stack first.
View panel_capas(const Theme& t, const model::Model& m);

// The layer's id → its parent id, for every layer of the document.
using MapaPadres = std::map<base::Uuid, std::optional<base::Uuid>>;
MapaPadres mapa_padres(const varnel_core::lienzo::Lienzo& l);
// How many ancestors the layer has, counting an unknown parent id and stopping at 65.
std::size_t profundidad(const MapaPadres& padres, const varnel_core::capa::Capa& c);

// "↳ ⬡ 🎭 name  ·  kind  ·  α 0.50  ·  mode": what the row's label button shows.
std::string etiqueta_fila(const varnel_core::capa::Capa& c);
// The blend mode's name, by mode 1 to 26; empty for the normal mode.
std::string_view nombre_modo(varnel_core::capa::ModoFusion modo);

// One layer's row at a depth.
View fila_capa(const Theme& t, const model::Model& m, const varnel_core::capa::Capa& c, std::size_t depth);

// The key of a row's enter animation: the id's last eight bytes, big-endian.
std::uint64_t clave_fila(const base::Uuid& id);

// A 34 × 24 px button with a centred glyph; it does not shrink.
View mini_btn(std::string_view label, Msg msg, const brisole_widget_button::ButtonPalette& paleta);
// The same button drawing `icono` in the label's colour, for a glyph no interface face has; the
// glyph stays its accessible label.
View mini_btn_icono(std::string_view label, brisole_icons::Icon icono, Msg msg,
                    const brisole_widget_button::ButtonPalette& paleta);

// The red, green and blue histogram of the composite, painted; no handlers.
View vista_histograma(const model::Model& m);
// The curve editor of an adjustment layer's curve: points, curve, grid and the summed histogram
// behind; presses and drags edit the layer's points.
View vista_editor_curva(const Theme& t, const model::Model& m, const base::Uuid& capa,
                        const std::vector<std::pair<float, float>>& puntos);

// The ajustes tooth's parameter sliders for the active layer's local operation, one 32 px row each,
// or a note when it has no parameters to change.
View sliders_parametros_capa(const Theme& t, const model::Model& m);

}  // namespace varnel::view::capas
