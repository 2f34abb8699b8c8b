// Stand-ins for the operations panel's sections while they are not part of the build: every
// section body is empty (alto_panel_provisional.cpp gives the panel no height). The build leaves
// this file out as soon as another source of src/view defines the sections.
#include "varnel/view/ops_panel.h"

namespace varnel::view::ops_panel {

View seccion_view(const Theme&, const model::Model&, model::Diente, std::size_t) { return cuerpo({}); }

View panel_diente(const Theme&, const model::Model&, model::Diente) { return cuerpo({}); }

}  // namespace varnel::view::ops_panel
