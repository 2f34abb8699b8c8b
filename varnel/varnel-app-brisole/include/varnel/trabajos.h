// The background export jobs answer with their own result records; every job
// hands its record through here, so the editor receives one job-finished
// message (error flag, text, toast id) whatever the job.
#pragma once

#include "foreign_psd/trabajo.h"
#include "foreign_svg/exportar.h"
#include "varnel/msg.h"

namespace varnel {

model::Msg mensaje_de(foreign_psd::export_::TrabajoTerminado r);
model::Msg mensaje_de(foreign_svg::TrabajoTerminado r);

}  // namespace varnel
