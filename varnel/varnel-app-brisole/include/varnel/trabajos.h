// The background export jobs answer with their own result records; the
// editor receives both as its one job-finished message.
#pragma once

#include "foreign_psd/trabajo.h"
#include "foreign_svg/exportar.h"
#include "varnel/msg.h"

namespace varnel {

model::Msg mensaje_de(foreign_psd::export_::TrabajoTerminado r);
model::Msg mensaje_de(foreign_svg::TrabajoTerminado r);

}  // namespace varnel
