// Decodes arbitrary bytes as an event, a checkpoint-log record and a daemon
// response. Whatever decodes must encode to bytes that decode to the same value.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "sarpik_checkpoint/checkpoint.h"
#include "sarpik_core/compacto.h"
#include "sarpik_core/proto.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);

  if (auto evento = sarpik_core::Evento::desde_compacto(bytes)) {
    auto otra_vez = sarpik_core::Evento::desde_compacto(sarpik_core::a_compacto(*evento));
    if (!otra_vez || *otra_vez != *evento) std::abort();
  }

  if (auto registro = sarpik_checkpoint::Registro::desde_carga(bytes)) {
    auto otra_vez = sarpik_checkpoint::Registro::desde_carga(registro->canonizar());
    if (!otra_vez || *otra_vez != *registro) std::abort();
  }

  (void)sarpik_core::proto::Respuesta::desde_compacto(bytes);
  return 0;
}
