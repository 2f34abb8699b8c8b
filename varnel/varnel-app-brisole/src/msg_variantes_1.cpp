// The build, copy and move of the messages of one range of variants (see msg_variantes.h).
#define VARNEL_MSG_VARIANTES_DEFINIR
#include "msg_variantes.h"

namespace varnel::model::variantes {
VARNEL_MSG_VARIANTES_PARTE(1)
}  // namespace varnel::model::variantes
