#include "resaltado.h"

#include "brisole_widget_text_editor_highlight/sintaxis.h"

namespace brisole_widget_text_editor::state {

namespace sx = brisole_widget_text_editor_core::sintaxis;
namespace hl = brisole_widget_text_editor_core::highlight;

// Until the parsed route is in, Rust and Python take their table descriptors and WAT plain lines:
// every language still gets one covering span list per line, and no syntax tree exists to edit.
Lines resaltar(Language language, std::string_view text) {
  using L = Language;
  switch (language) {
    case L::Text:
      return hl::plain_lines(text);
    case L::Rust:
      return sx::tokenizar(text, sx::RUST);
    case L::Python:
      return sx::tokenizar(text, sx::PYTHON);
    case L::Wat:
      return hl::plain_lines(text);
    case L::Json:
      return sx::json::json(text);
    case L::Ron:
      return sx::ron::ron(text);
    case L::Toml:
      return sx::toml(text, false);
    case L::Ini:
      return sx::toml(text, true);
    case L::Yaml:
      return sx::yaml(text);
    case L::Markdown:
      return sx::markdown(text);
    case L::Html:
    case L::Xml:
      return sx::marcado(text);
    case L::Css:
      return sx::css(text);
    case L::Diff:
      return sx::diff(text);
    case L::Js:
    case L::Ts:
      return sx::tokenizar(text, sx::JS);
    case L::Go:
      return sx::tokenizar(text, sx::GO);
    case L::C:
    case L::Cpp:
      return sx::tokenizar(text, sx::C);
    case L::Java:
    case L::Kotlin:
      return sx::tokenizar(text, sx::JAVA);
    case L::Ruby:
      return sx::tokenizar(text, sx::RUBY);
    case L::Php:
      return sx::tokenizar(text, sx::PHP);
    case L::Swift:
      return sx::tokenizar(text, sx::SWIFT);
    case L::Lua:
      return sx::tokenizar(text, sx::LUA);
    case L::Zig:
      return sx::tokenizar(text, sx::ZIG);
    case L::Haskell:
      return sx::tokenizar(text, sx::HASKELL);
    case L::Shell:
      return sx::tokenizar(text, sx::SHELL);
    case L::Sql:
      return sx::tokenizar(text, sx::SQL);
    case L::Rhai:
      return sx::tokenizar(text, sx::RHAI);
    case L::CSharp:
      return sx::tokenizar(text, sx::CSHARP);
    case L::Scala:
      return sx::tokenizar(text, sx::SCALA);
    case L::Dart:
      return sx::tokenizar(text, sx::DART);
    case L::Nim:
      return sx::tokenizar(text, sx::NIM);
    case L::Elixir:
      return sx::tokenizar(text, sx::ELIXIR);
    case L::Erlang:
      return sx::tokenizar(text, sx::ERLANG);
    case L::Clojure:
      return sx::tokenizar(text, sx::CLOJURE);
    case L::R:
      return sx::tokenizar(text, sx::ERRE);
    case L::Perl:
      return sx::tokenizar(text, sx::PERL);
    case L::Julia:
      return sx::tokenizar(text, sx::JULIA);
    case L::OCaml:
      return sx::tokenizar(text, sx::OCAML);
    case L::Elisp:
      return sx::tokenizar(text, sx::ELISP);
    case L::VimScript:
      return sx::tokenizar(text, sx::VIMSCRIPT);
    case L::Asm:
      return sx::tokenizar(text, sx::ASM);
    case L::PowerShell:
      return sx::tokenizar(text, sx::POWERSHELL);
    case L::Batch:
      return sx::tokenizar(text, sx::BATCH);
    case L::Make:
      return sx::tokenizar(text, sx::MAKE);
    case L::CMake:
      return sx::tokenizar(text, sx::CMAKE);
    case L::Dockerfile:
      return sx::tokenizar(text, sx::DOCKERFILE);
    case L::Nix:
      return sx::tokenizar(text, sx::NIX);
    case L::Terraform:
      return sx::tokenizar(text, sx::HCL);
    case L::Protobuf:
      return sx::tokenizar(text, sx::PROTO);
    case L::GraphQL:
      return sx::tokenizar(text, sx::GRAPHQL);
    case L::TeX:
      return sx::tokenizar(text, sx::TEX);
    case L::Groovy:
      return sx::tokenizar(text, sx::GROOVY);
    case L::Crystal:
      return sx::tokenizar(text, sx::CRYSTAL);
  }
  return hl::plain_lines(text);
}

void aplicar_ediciones_pendientes(Language, const std::vector<InputEdit>&) {}

void invalidar_arboles() {}

}  // namespace brisole_widget_text_editor::state
