// A long seeded walk through every payload kind, checking after each step that
// the live document is the replay of the log and that undo n, redo n is the identity.
#include <array>

#include <gtest/gtest.h>

#include "aleatorio.h"
#include "varnel_core/comando.h"

namespace {

using namespace varnel_core::comando;
using varnel_core::prueba::Aleatorio;

TEST(Replay, RandomHistoryMatchesTheLog) {
  Aleatorio azar(20261214);
  Lienzo vivo = azar.lienzo(4);
  Pasos pasos = Pasos::nuevo(vivo, 6);
  std::array<int, std::variant_size_v<Carga::variant>> aplicadas{};
  std::array<int, std::variant_size_v<Carga::variant>> fallidas{};
  const std::array<std::string, 3> etiquetas = {"opacidad", "pincel", "curva"};
  int deshechos = 0, rehechos = 0, fusiones = 0;

  for (int paso = 0; paso < 10000; ++paso) {
    SCOPED_TRACE(paso);
    const std::uint32_t accion = azar.entero(100);
    if (accion < 70) {
      bool cambio = false;
      for (std::uint32_t n = 1 + azar.entero(2); n > 0; --n) {
        Carga carga = azar.carga(vivo);
        const std::size_t tipo = carga.index();
        auto hecho = pasos.mandar(vivo, Comando{Causa::Usuario{}, std::move(carga), azar.uuid()});
        if (hecho) {
          ++aplicadas[tipo];
          cambio = true;
        } else {
          // Not logged, so the replay check below also proves it changed nothing.
          ++fallidas[tipo];
        }
      }
      if (cambio) {
        std::optional<ClavePaso> clave;
        if (!vivo.capas.empty() && azar.moneda(0.6))
          clave = ClavePaso{vivo.capas[0].id, etiquetas[azar.entero(3)]};
        const std::size_t marcas = pasos.marcas.size();
        pasos.cerrar(clave);
        if (pasos.marcas.size() == marcas && marcas < pasos.limite) ++fusiones;
      }
    } else if (accion < 85) {
      if (auto atras = pasos.deshacer()) {
        vivo = std::move(*atras);
        ++deshechos;
      }
    } else if (accion < 99) {
      if (auto adelante = pasos.rehacer()) {
        vivo = std::move(*adelante);
        ++rehechos;
      }
    } else {
      vivo = azar.lienzo(azar.entero(6));
      pasos.reiniciar(vivo);
    }

    ASSERT_LE(pasos.marcas.size(), pasos.limite);
    ASSERT_EQ(pasos.marcas.front(), 0u);
    ASSERT_EQ(pasos.marcas.back(), pasos.registro.comandos.size());

    // Undo n then redo n gives back the live document and the cursor; the
    // last redo is the replay to the cursor, so it also proves that the live
    // document equals the replay of the log. The key they forget is put back
    // so the walk goes on unchanged.
    if (pasos.cursor > 0) {
      const std::size_t cursor = pasos.cursor;
      const std::optional<ClavePaso> clave = pasos.clave;
      const std::size_t n = 1 + azar.entero(static_cast<std::uint32_t>(std::min<std::size_t>(cursor, 2)));
      for (std::size_t i = 0; i < n; ++i) ASSERT_TRUE(pasos.deshacer());
      std::optional<Lienzo> otra_vez;
      for (std::size_t i = 0; i < n; ++i) ASSERT_TRUE(otra_vez = pasos.rehacer());
      ASSERT_EQ(pasos.cursor, cursor);
      ASSERT_EQ(*otra_vez, vivo) << "the live document differs from the replay of the log";
      pasos.clave = clave;
    } else {
      auto repetido = pasos.reproducir_al_cursor();
      ASSERT_TRUE(repetido);
      ASSERT_EQ(*repetido, vivo) << "the live document differs from the replay of the log";
    }
  }

  for (std::size_t tipo = 0; tipo < aplicadas.size(); ++tipo) EXPECT_GT(aplicadas[tipo], 0) << tipo;
  EXPECT_GT(fallidas[1] + fallidas[3] + fallidas[12], 0);
  EXPECT_GT(deshechos, 100);
  EXPECT_GT(rehechos, 100);
  EXPECT_GT(fusiones, 10);
}

}  // namespace
