/*
 * Implements the operation names, the error display texts, the image length check and the compact
 * record of an OpPixel. escribir_op writes the variant index and then each field; leer_op reads
 * them back in the same order, so the two must change together. decodificar_op reads one record
 * and turns a compact-format failure into a Codificacion error.
 */
#include "pixel_dulsa_core/pixel_dulsa_core.h"

#include <string>

namespace pixel_dulsa_core {

namespace cable = format::cable;

const char* OpPixel::nombre() const {
  // Indexed by the variant index, so this list must follow the order of OpPixel::Valor.
  static constexpr const char* kNombres[] = {"segmentar", "inpaint", "restyle", "generar", "escalar", "profundidad"};
  return kNombres[valor.index()];
}

std::string Error::texto() const {
  struct Visitante {
    std::string operator()(const DimensionInvalida& e) const {
      return "dimensión inválida: " + std::to_string(e.ancho) + "×" + std::to_string(e.alto) + " debe ser " +
             std::to_string(e.esperado) + " bytes, vinieron " + std::to_string(e.vino);
    }
    std::string operator()(const OpNoSoportada& e) const {
      return std::string("op '") + e.op + "' no soportada por el modelo " + e.modelo;
    }
    std::string operator()(const SinEntrada&) const { return "op requiere imagen de entrada y no se proporcionó"; }
    std::string operator()(const Backend& e) const { return "backend de pixel-dulsa: " + e.texto; }
    std::string operator()(const Codificacion& e) const { return "formato cable: " + e.texto; }
  };
  // Each error alternative has its own overload, which builds that alternative's text.
  return std::visit(Visitante{}, valor);
}

std::expected<Imagen, Error> Imagen::nueva(std::uint32_t ancho, std::uint32_t alto, std::vector<std::uint8_t> bytes) {
  // The product is taken in 64 bits, so 65536 × 65536 × 4 gives 17179869184 instead of wrapping to
  // 0; 2 × 2 gives 16.
  const std::uint64_t esperado = std::uint64_t{ancho} * alto * 4;
  if (bytes.size() != esperado) {
    // The bytes were moved into this call and are dropped along with it.
    return std::unexpected(Error::DimensionInvalida{ancho, alto, esperado, bytes.size()});
  }
  return Imagen{std::move(bytes), ancho, alto};
}

void escribir_op(cable::Escritor& w, const OpPixel& op) {
  // The index comes first; leer_op uses it to choose which fields follow.
  w.variante(static_cast<std::uint32_t>(op.valor.index()));
  const auto texto_opcional = [&](const std::optional<std::string>& t) {
    w.opcion(t, [](cable::Escritor& e, const std::string& s) { e.texto(s); });
  };
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        // Segmentar and Inpaint share one layout, an optional text. Profundidad matches no branch
        // and writes nothing after its index.
        if constexpr (std::is_same_v<T, OpPixel::Segmentar> || std::is_same_v<T, OpPixel::Inpaint>) {
          texto_opcional(v.prompt);
        } else if constexpr (std::is_same_v<T, OpPixel::Restyle>) {
          w.texto(v.estilo);
        } else if constexpr (std::is_same_v<T, OpPixel::Generar>) {
          // Generar writes its prompt, then ancho and alto as varints, in the order case 3 of
          // leer_op reads them.
          w.texto(v.prompt);
          w.varint(v.ancho);
          w.varint(v.alto);
        } else if constexpr (std::is_same_v<T, OpPixel::Escalar>) {
          w.varint(v.factor);
        }
      },
      op.valor);
}

std::vector<std::uint8_t> codificar_op(const OpPixel& op) {
  cable::Escritor w;
  escribir_op(w, op);
  return std::move(w).datos();
}

cable::Resultado<OpPixel> leer_op(cable::Lector& r) {
  cable::Lector::Esperando guardia(r, "enum OpPixel");
  // Only six alternatives are allowed and any higher index fails, so the default case below can
  // only be index 5.
  auto indice = r.variante(6);
  if (!indice) return std::unexpected(indice.error());
  const auto texto_opcional = [&] { return r.opcional([](cable::Lector& l) { return l.texto(); }); };
  // Each case reads its fields in the order escribir_op wrote them and stops at the first error.
  switch (*indice) {
    case 0:
    case 1: {
      auto prompt = texto_opcional();
      if (!prompt) return std::unexpected(prompt.error());
      // Cases 0 and 1 read the same field, and the index alone picks Segmentar or Inpaint.
      if (*indice == 0) return OpPixel{OpPixel::Segmentar{std::move(*prompt)}};
      return OpPixel{OpPixel::Inpaint{std::move(*prompt)}};
    }
    case 2: {
      auto estilo = r.texto();
      if (!estilo) return std::unexpected(estilo.error());
      return OpPixel{OpPixel::Restyle{std::move(*estilo)}};
    }
    case 3: {
      auto prompt = r.texto();
      if (!prompt) return std::unexpected(prompt.error());
      auto ancho = r.varint32();
      if (!ancho) return std::unexpected(ancho.error());
      auto alto = r.varint32();
      if (!alto) return std::unexpected(alto.error());
      return OpPixel{OpPixel::Generar{std::move(*prompt), *ancho, *alto}};
    }
    case 4: {
      auto factor = r.varint32();
      if (!factor) return std::unexpected(factor.error());
      return OpPixel{OpPixel::Escalar{*factor}};
    }
    // Profundidad carries no fields.
    default:
      return OpPixel{OpPixel::Profundidad{}};
  }
}

// Only one record is read, and any bytes after it are left unread.
std::expected<OpPixel, Error> decodificar_op(std::span<const std::uint8_t> bytes) {
  cable::Lector r(bytes);
  auto op = leer_op(r);
  if (!op) return std::unexpected(error_codificacion(op.error()));
  return std::move(*op);
}

Error error_codificacion(const cable::Error& e) { return Error::Codificacion{e.texto()}; }

}  // namespace pixel_dulsa_core
