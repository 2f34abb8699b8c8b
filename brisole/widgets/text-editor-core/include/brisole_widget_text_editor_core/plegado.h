// Folding by indentation alone, with no knowledge of the language: a line opens a fold when the
// lines after it are indented deeper. Also the chain of enclosing block headers that the editor
// keeps in sight as sticky lines. Pure functions over line texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brisole_widget_text_editor_core/buffer.h"

namespace brisole_widget_text_editor_core::plegado {

// Header line < end line; the end is the block's last non-blank line.
struct Pliegue {
  std::uint64_t cabecera = 0;
  std::uint64_t fin = 0;
  friend bool operator==(const Pliegue&, const Pliegue&) = default;
};

// What the fold functions read: a line count and the text of each line, break included.
class FuenteDeLineas {
 public:
  virtual ~FuenteDeLineas() = default;
  virtual std::uint64_t num_lineas() const = 0;
  virtual std::string linea(std::uint64_t i) const = 0;
};

class FuenteBuffer final : public FuenteDeLineas {
 public:
  explicit FuenteBuffer(const buffer::Buffer& buf) : buf_(buf) {}
  std::uint64_t num_lineas() const override { return buf_.len_lines(); }
  std::string linea(std::uint64_t i) const override { return buf_.line(i); }

 private:
  const buffer::Buffer& buf_;
};

// Width in columns of the leading spaces and tabs (a tab goes to the next multiple of 4); none
// for a blank line (only spaces and tabs before a CR, LF or the end).
std::optional<std::uint64_t> sangria(std::string_view linea);
std::optional<Pliegue> plegable_desde(const FuenteDeLineas& fuente, std::uint64_t linea);
// Same answer as asking `plegable_desde`, reading only up to the next non-blank line.
bool hay_plegable_en(const FuenteDeLineas& fuente, std::uint64_t linea);
// Every fold of the lines, sorted by header: exactly what `plegable_desde` finds line by line.
std::vector<Pliegue> plegables(std::vector<std::string> lineas);
std::optional<Pliegue> plegable_en(const std::vector<Pliegue>& pliegues, std::uint64_t linea);
// The headers enclosing the line, outermost first, reading at most `limite` lines each way.
std::vector<std::uint64_t> cadena_de_bloques(const FuenteDeLineas& fuente, std::uint64_t linea,
                                             std::uint64_t limite);

}  // namespace brisole_widget_text_editor_core::plegado
