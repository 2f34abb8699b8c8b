// Table-driven highlighting: one tokenizer steered by a language descriptor, the descriptors of
// the languages highlighted without a parser, and small tokenizers for data and markup formats.
// Every function returns one covering span list per line of highlight::iterate_lines.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "brisole_widget_text_editor_highlight/highlight.h"

namespace brisole_widget_text_editor_core::sintaxis {

using highlight::Lines;

struct Sintaxis {
  std::optional<std::string_view> bloque_abre;
  std::optional<std::string_view> bloque_cierra;
  std::span<const std::string_view> palabras_clave;
  std::span<const std::string_view> tipos;
  std::span<const std::string_view> constantes;
  std::span<const std::string_view> comentarios_linea;
  std::u32string_view comillas;
  std::u32string_view sufijos;
  std::u32string_view sigilos;
  std::u32string_view decoradores;
  bool comillas_triples = false;
  bool ignora_mayusculas = false;
  bool mayuscula_es_tipo = false;
  bool directivas = false;
};

Lines tokenizar(std::string_view text, const Sintaxis& sintaxis);

// First column >= start where pattern occurs; an empty pattern or one longer than the line is
// never found.
std::optional<std::size_t> buscar(std::span<const char32_t> line, std::size_t start,
                                  std::u32string_view pattern);
bool inicio_ident(char32_t c, std::u32string_view sigilos);
bool cuerpo_ident(char32_t c, const Sintaxis& sintaxis);
// Only entries of the word's byte length are compared; ignora_mayusculas folds ASCII letters only.
bool clasificar(std::string_view word, std::span<const std::string_view> list,
                bool ignora_mayusculas);

// A line's characters; a malformed UTF-8 run is one U+FFFD, as the editor's buffer stores it.
std::u32string decode(std::string_view line);

extern const Sintaxis RUST, PYTHON, JS, GO, C, JAVA, RUBY, PHP, SWIFT, LUA, ZIG, HASKELL, SHELL,
    SQL, RHAI, CSHARP, SCALA, DART, NIM, ELIXIR, ERLANG, CLOJURE, ERRE, PERL, JULIA, OCAML, ELISP,
    VIMSCRIPT, ASM, POWERSHELL, BATCH, MAKE, CMAKE, DOCKERFILE, NIX, HCL, PROTO, GRAPHQL, TEX,
    GROOVY, CRYSTAL;

// Tokenizers of data and markup formats. JSON and RON run tokenizar with their own descriptor and
// then mark keys (JSON strings, RON identifiers followed by ":") as Function.
namespace json {
extern const Sintaxis JSON;
Lines json(std::string_view text);
}  // namespace json
namespace ron {
extern const Sintaxis RON;
Lines ron(std::string_view text);
}  // namespace ron
// TOML, or INI when ini is set (";" also starts a comment).
Lines toml(std::string_view text, bool ini);
// The value part of a TOML or INI line, from column a to the line end.
void valor_toml(std::span<const char32_t> ch, std::size_t a, std::vector<highlight::Span>& spans);
Lines yaml(std::string_view text);
Lines markdown(std::string_view text);
// HTML and XML.
Lines marcado(std::string_view text);
Lines css(std::string_view text);
Lines diff(std::string_view text);

}  // namespace brisole_widget_text_editor_core::sintaxis
