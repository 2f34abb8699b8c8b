/*
 * Turns GPU compositor errors into one-line Spanish messages, and converts errors from the CPU
 * compositor into this error type. Both functions use std::visit over the variant the error type
 * derives from, and pick a branch at compile time from the alternative's type. Hash-carrying
 * errors are printed through hash_entre_corchetes.
 */
#include "varnel_render_gpu/error.h"

#include <type_traits>

namespace varnel_render_gpu {

using varnel_render::hash_entre_corchetes;

std::string Error::texto() const {
  return std::visit(
      [](const auto& e) -> std::string {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, SinAdaptador>) {
          return "no se encontró un adaptador GPU";
        } else if constexpr (std::is_same_v<T, SolicitudDispositivo>) {
          return "request_device falló: " + e.mensaje;
        } else if constexpr (std::is_same_v<T, BufferFaltante>) {
          // hash_entre_corchetes prints the hash as bracketed, comma-separated two-digit hex
          // bytes, as the tests spell out in full.
          return "buffer faltante: hash " + hash_entre_corchetes(e.hash);
        } else if constexpr (std::is_same_v<T, TamanioRgba>) {
          return "tamaño de buffer Rgba8 inválido para " + hash_entre_corchetes(e.hash) + ": esperaba " +
                 std::to_string(e.esperado) + ", encontré " + std::to_string(e.encontrado);
        } else if constexpr (std::is_same_v<T, TamanioMascara>) {
          return "tamaño de máscara inválido para " + hash_entre_corchetes(e.hash) + ": esperaba " +
                 std::to_string(e.esperado) + ", encontré " + std::to_string(e.encontrado);
        } else if constexpr (std::is_same_v<T, LienzoVacio>) {
          return "lienzo vacío (0 píxeles)";
        } else if constexpr (std::is_same_v<T, MapeoReadback>) {
          return "mapeo de readback falló";
        } else if constexpr (std::is_same_v<T, RecorteCompartido>) {
          return "recorte del compositor compartido: " + e.mensaje;
        } else {
          // Every alternative not matched above ends up here, so each one must have a mensaje
          // member for this to compile; the tests reach it with FalloGpu{"device lost"}.
          return "la GPU falló: " + e.mensaje;
        }
      },
      static_cast<const variant&>(*this));
}

Error del_render(const varnel_render::Error& error) {
  // Only the three CPU variants that carry a hash keep their kind and fields. Any other CPU error
  // is flattened into RecorteCompartido, so its message survives but its kind is lost. For
  // example, Io{"disco"} becomes RecorteCompartido{"io export: disco"}.
  return std::visit(
      [&](const auto& e) -> Error {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, varnel_render::Error::BufferFaltante>) {
          return Error::BufferFaltante{e.hash};
        } else if constexpr (std::is_same_v<T, varnel_render::Error::TamanioRgba>) {
          return Error::TamanioRgba{e.hash, e.esperado, e.encontrado};
        } else if constexpr (std::is_same_v<T, varnel_render::Error::TamanioMascara>) {
          return Error::TamanioMascara{e.hash, e.esperado, e.encontrado};
        } else {
          // The lambda captures the whole CPU error by reference, so the text comes from that
          // error's own texto() rather than being rebuilt here.
          return Error::RecorteCompartido{error.texto()};
        }
      },
      static_cast<const varnel_render::Error::variant&>(error));
}

}  // namespace varnel_render_gpu
