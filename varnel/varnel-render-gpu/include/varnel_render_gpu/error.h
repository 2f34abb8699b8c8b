// The GPU compositor's error, with the texts the application would show. The
// buffer errors are the CPU compositor's, carried over unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <variant>

#include "base/blake3.h"
#include "varnel_render/error.h"

namespace varnel_render_gpu {

using base::Hash32;

namespace error {
struct SinAdaptador {
  bool operator==(const SinAdaptador&) const = default;
};
struct SolicitudDispositivo {
  std::string mensaje;
  bool operator==(const SolicitudDispositivo&) const = default;
};
// The buffer errors are the CPU compositor's own records.
using varnel_render::error::BufferFaltante;
using varnel_render::error::TamanioMascara;
using varnel_render::error::TamanioRgba;
struct LienzoVacio {
  bool operator==(const LienzoVacio&) const = default;
};
struct MapeoReadback {
  bool operator==(const MapeoReadback&) const = default;
};
struct RecorteCompartido {
  std::string mensaje;
  bool operator==(const RecorteCompartido&) const = default;
};
// The GPU refused or lost the work: a failed submission or fence wait (a lost
// device among them), a buffer it could not allocate, a pipeline it could not
// build. The caller composes on the CPU instead of showing an unfinished image.
struct FalloGpu {
  std::string mensaje;
  bool operator==(const FalloGpu&) const = default;
};
}  // namespace error

struct Error : std::variant<error::SinAdaptador, error::SolicitudDispositivo, error::BufferFaltante,
                            error::TamanioRgba, error::TamanioMascara, error::LienzoVacio, error::MapeoReadback,
                            error::RecorteCompartido, error::FalloGpu> {
  using SinAdaptador = error::SinAdaptador;
  using SolicitudDispositivo = error::SolicitudDispositivo;
  using BufferFaltante = error::BufferFaltante;
  using TamanioRgba = error::TamanioRgba;
  using TamanioMascara = error::TamanioMascara;
  using LienzoVacio = error::LienzoVacio;
  using MapeoReadback = error::MapeoReadback;
  using RecorteCompartido = error::RecorteCompartido;
  using FalloGpu = error::FalloGpu;
  using variant::variant;
  bool operator==(const Error&) const = default;

  std::string texto() const;
};

// A CPU compositor error as this module's: the buffer errors keep their
// fields; image and file errors (which cropping never gives) keep their text.
Error del_render(const varnel_render::Error& error);

}  // namespace varnel_render_gpu
