// Arbitrary bytes as a stored AI operation record and as a daemon reply or
// request: reading must never crash, hang or leak, and whatever is accepted must
// write back to bytes that read as the same value.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "pixel_dulsa_core/pixel_dulsa_core.h"
#include "pixel_dulsa_daemon/wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (auto op = pixel_dulsa_core::decodificar_op(bytes)) {
    if (pixel_dulsa_core::decodificar_op(pixel_dulsa_core::codificar_op(*op)) != op) abort();
  }
  if (auto r = pixel_dulsa_daemon::wire::Response::desde_compacto(bytes)) {
    if (pixel_dulsa_daemon::wire::Response::desde_compacto(r->a_compacto()) != r) abort();
  }
  if (auto q = pixel_dulsa_daemon::wire::Request::desde_compacto(bytes)) {
    if (pixel_dulsa_daemon::wire::Request::desde_compacto(q->a_compacto()) != q) abort();
  }
  return 0;
}
