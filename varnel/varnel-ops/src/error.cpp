/*
 * Renders each alternative of the error variant as a Spanish message by visiting the variant that
 * Error derives from.
 */
#include "varnel_ops/error.h"

#include <type_traits>

#include "varnel_render/error.h"

namespace varnel_ops {

std::string Error::texto() const {
  // The cast to the base variant is what lets std::visit dispatch on an Error.
  return std::visit(
      [](const auto& e) -> std::string {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, BufferFaltante>) {
          return "buffer faltante: hash " + varnel_render::hash_entre_corchetes(e.hash);
        } else if constexpr (std::is_same_v<T, TamanoBuffer>) {
          return "tamaño de buffer Rgba8 inválido: esperaba " + std::to_string(e.esperado) + ", encontré " +
                 std::to_string(e.encontrado);
        } else if constexpr (std::is_same_v<T, IaNoLocal>) {
          return "operación IA '" + e.modelo +
                 "' no se ejecuta en varnel-ops: la sirve el daemon de IA pixel-dulsa-daemon";
        } else if constexpr (std::is_same_v<T, Proveedor>) {
          return "op IA: el proveedor devolvió un error: " + e.texto;
        } else if constexpr (std::is_same_v<T, ParamsIa>) {
          return "params de op IA mal formados (cable): " + e.texto;
        } else if constexpr (std::is_same_v<T, Dimensiones>) {
          return "op IA devolvió dimensiones inesperadas: esperaba " + std::to_string(e.esperado_ancho) + "×" +
                 std::to_string(e.esperado_alto) + ", vino " + std::to_string(e.vino_ancho) + "×" +
                 std::to_string(e.vino_alto);
        } else {
          // Any alternative not matched above lands here, so it must have nombre, pide and tiene
          // fields or this will not compile.
          return "la op compuesta '" + e.nombre + "' pide " + std::to_string(e.pide) + " madres y tiene " +
                 std::to_string(e.tiene);
        }
      },
      static_cast<const variant&>(*this));
}

}  // namespace varnel_ops
