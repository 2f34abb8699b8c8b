// Stand-in for the operations panel's measured height while the tooth panels
// are not laid out yet: nothing to scroll. Weak, so the measured height of the
// real panel replaces it without touching this file.
#include "varnel/view/ops_panel.h"

namespace varnel::view::ops_panel {

[[gnu::weak]] float alto_del_panel(const model::Model&, model::Diente) { return 0.0f; }

}  // namespace varnel::view::ops_panel
