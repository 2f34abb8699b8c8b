// The GPU compositor: a document and the buffers its layers name become the
// same straight-alpha RGBA8 image as the CPU compositor gives (to within one
// 8-bit level; dissolve exactly), composed by compute shaders on a device of
// its own, in full-width row bands. Built once per process; see celda.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "base/blake3.h"
#include "varnel_core/lienzo.h"
#include "varnel_render/compositor.h"
#include "varnel_render/fuente.h"
#include "varnel_render/ventana.h"
#include "varnel_render_gpu/bandas.h"
#include "varnel_render_gpu/error.h"

namespace varnel_render_gpu {

struct Opciones {
  // A CPU-type (software) device may serve when no GPU does.
  bool permitir_software = false;
};

// The environment's choice: a software device is allowed when
// BRISOLE_GPU_SOFTWARE is "1" (tests and CI set it).
Opciones opciones_del_entorno();

// A crop of a stored buffer, as the CPU compositor's `region_de` gives it.
using Recorte = std::function<std::expected<std::vector<std::uint8_t>, varnel_render::Error>(
    const base::Hash32& hash, const varnel_render::Ventana& region, std::size_t bpp)>;

// The kind of device a compositor runs on. A software (CPU-type) device, the
// only one a machine without a GPU offers, composes the same bytes as the CPU
// compositor many times slower.
enum class Dispositivo : std::uint8_t { Gpu, Software };

// What the last composition put on the GPU, for tests and traces.
struct Registro {
  std::size_t despachos = 0;  // compute dispatches recorded by the last composition
  std::size_t envios = 0;     // submissions, over the compositor's life
};

class Compositor {
 public:
  // Blocks until the device and the four pipelines are ready.
  static std::expected<Compositor, Error> nuevo();
  static std::expected<Compositor, Error> nuevo(const Opciones& opciones);

  Compositor(Compositor&&) noexcept;
  Compositor& operator=(Compositor&&) noexcept;
  ~Compositor();

  // Bands that keep every per-band buffer under seven eighths of the
  // storage-binding limit this compositor requested.
  std::vector<Band> calcular_bandas(std::uint32_t ancho, std::uint32_t alto) const;

  // The whole document, band by band, in one submission. Bands must lie on
  // whole rows inside the canvas (as `calcular_bandas` and `bandas_de_filas`
  // give them); pixels no band covers stay transparent black.
  template <varnel_render::FuenteBuffers F>
  std::expected<varnel_render::ImagenRgba8, Error> componer_con_bandas(const varnel_core::lienzo::Lienzo& lienzo,
                                                                       const F& fuente,
                                                                       std::span<const Band> bandas) {
    return componer_recortando(
        lienzo,
        [&fuente](const base::Hash32& hash, const varnel_render::Ventana& region, std::size_t bpp) {
          return varnel_render::region_de(fuente, hash, region, bpp);
        },
        bandas);
  }

  std::expected<varnel_render::ImagenRgba8, Error> componer_recortando(const varnel_core::lienzo::Lienzo& lienzo,
                                                                       const Recorte& recorte,
                                                                       std::span<const Band> bandas);

  // The device's name and type ("llvmpipe (...)", "Cpu").
  std::string adaptador() const;
  Dispositivo dispositivo() const;
  const Registro& registro() const;

  struct Estado;

 private:
  explicit Compositor(std::unique_ptr<Estado> estado);
  std::unique_ptr<Estado> estado_;
};

}  // namespace varnel_render_gpu
