/*
 * Turns each render error into readable text: a visitor over the error's variant builds one
 * message per alternative, and any hash is shown as bracketed hex bytes.
 */
#include "varnel_render/error.h"

#include <type_traits>

namespace varnel_render {

std::string hash_entre_corchetes(const Hash32& hash) {
  static constexpr char kDigitos[] = "0123456789abcdef";
  std::string texto = "[";
  // Each byte becomes two lowercase hex digits, high nibble first, joined by commas; bytes 0x0a,
  // 0xff give "[0a, ff]", and an empty hash gives "[]".
  for (std::size_t i = 0; i < hash.size(); ++i) {
    if (i != 0) texto += ", ";
    texto += kDigitos[hash[i] >> 4];
    texto += kDigitos[hash[i] & 15];
  }
  return texto + "]";
}

std::string Error::texto() const {
  return std::visit(
      [](const auto& e) -> std::string {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, BufferFaltante>) {
          return "buffer faltante: hash " + hash_entre_corchetes(e.hash);
        } else if constexpr (std::is_same_v<T, TamanioRgba>) {
          return "tamaño de buffer Rgba8 inválido para " + hash_entre_corchetes(e.hash) + ": esperaba " +
                 std::to_string(e.esperado) + ", encontré " + std::to_string(e.encontrado);
        } else if constexpr (std::is_same_v<T, TamanioMascara>) {
          return "tamaño de máscara inválido para " + hash_entre_corchetes(e.hash) + ": esperaba " +
                 std::to_string(e.esperado) + ", encontré " + std::to_string(e.encontrado);
        } else if constexpr (std::is_same_v<T, Imagen>) {
          return "guardar imagen falló: " + e.mensaje;
        } else {
          return "io export: " + e.mensaje;
        }
      },
      static_cast<const variant&>(*this));
}

}  // namespace varnel_render
