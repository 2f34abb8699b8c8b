// The built-in AI provider: deterministic, cheap, and always available, so the
// editor's AI operations work without a model daemon.
#pragma once

#include <cstdint>
#include <string_view>

#include "pixel_dulsa_core/pixel_dulsa_core.h"

namespace pixel_dulsa_mock {

class ProveedorMock final : public pixel_dulsa_core::Proveedor {
 public:
  // Named "pixel-dulsa-mock-v0", without attestation.
  static ProveedorMock nuevo() { return ProveedorMock(); }
  ProveedorMock();

  const pixel_dulsa_core::ModelId& model_id() const override { return model_; }
  std::expected<pixel_dulsa_core::Imagen, pixel_dulsa_core::Error> aplicar(
      const pixel_dulsa_core::OpPixel& op, std::optional<pixel_dulsa_core::Imagen> entrada) override;

 private:
  pixel_dulsa_core::ModelId model_;
};

// 64-bit FNV-1a: the key of the style and prompt driven results.
std::uint64_t fnv1a64(std::string_view bytes);

}  // namespace pixel_dulsa_mock
