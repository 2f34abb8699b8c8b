// Stand-ins for the operations panel's sections while they are not part of the build: every
// section body is empty and a tooth's panel has no height. The build leaves this file out as soon
// as another source of src/view defines the sections.
#include "varnel/view/ops_panel.h"

namespace varnel::view::ops_panel {

View seccion_view(const Theme&, const model::Model&, model::Diente, std::size_t) { return cuerpo({}); }

View panel_diente(const Theme&, const model::Model&, model::Diente) { return cuerpo({}); }

float alto_del_panel(const model::Model&, model::Diente) { return 0.0f; }

}  // namespace varnel::view::ops_panel
