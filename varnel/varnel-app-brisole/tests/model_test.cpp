/*
 * Unit tests that build model values directly and check one property each, with no document
 * pipeline involved. They pin the index and name of several Msg variants and show that copying a
 * Msg copies its curve and key payloads. They check that a tooth's open sections ignore bits past
 * its section count, and the labels of tools. They check which hashes hashes_protegidos returns
 * and in what order, and, at compile time, that Model cannot be copy-constructed.
 */
#include <gtest/gtest.h>

#include <array>
#include <type_traits>

#include "varnel/model.h"
#include "varnel/msg.h"

namespace {

using namespace varnel::model;

TEST(Msg, VariantsKeepTheirPlaceInTheVocabulary) {
  // Each pair pins a variant to an expected index, so any change to where these variants sit in
  // Msg fails here.
  const std::array<std::pair<Msg, std::size_t>, 8> casos = {{
      {Msg::SeleccionarCapa{}, 0},
      {Msg::Recomponer{}, 15},
      {Msg::TrabajoTerminado{}, 19},
      {Msg::Deshacer{}, 27},
      {Msg::Zoom{}, 29},
      {Msg::Tick{}, 133},
      {Msg::ToastExpired{}, 136},
      {Msg::RagSidebar{}, 146},
  }};
  for (const auto& [m, indice] : casos) {
    // Tags each failure with the variant's name, so a mismatch says which case broke.
    SCOPED_TRACE(nombre(m));
    EXPECT_EQ(m.indice(), indice);
  }
  EXPECT_STREQ(nombre(Msg{Msg::ElegirDiente{}}), "ElegirDiente");
}

TEST(Msg, CopiesOwnTheirPayloads) {
  varnel_core::capa::OpLocal curvas = varnel_core::capa::OpLocal::Curvas{{{0.0f, 0.0f}, {1.0f, 1.0f}}};
  Msg original = Msg::AgregarDerivada{curvas};
  Msg copia = original;
  // Changes the second curve point through the copy only; the original must still read (1, 1), so
  // the two do not share curve storage.
  std::get<varnel_core::capa::OpLocal::Curvas>(std::get<Msg::AgregarDerivada>(copia).op).puntos[1] = {0.5f, 0.2f};
  const auto& puntos = std::get<varnel_core::capa::OpLocal::Curvas>(std::get<Msg::AgregarDerivada>(original).op).puntos;
  EXPECT_EQ(puntos[1], std::make_pair(1.0f, 1.0f));

  brisole_entrada::KeyEvent a;
  a.text = "a";
  Msg tecla = Msg::RenombrarTecla{a};
  Msg otra = tecla;
  std::get<Msg::RenombrarTecla>(otra).tecla.text = "b";
  EXPECT_EQ(std::get<Msg::RenombrarTecla>(tecla).tecla.text, "a");
}

TEST(Diente, OpenSectionsIgnoreBitsBeyondTheToothsSections) {
  // 0xFFFF sets every bit, yet Seleccion yields only 0–4. For Lienzo, 0b1010 sets bits 1 and 3,
  // and only 1 comes back, so bit 3 lies past Lienzo's sections.
  EXPECT_EQ(abiertas(Diente::Seleccion, 0xFFFF), (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(abiertas(Diente::Lienzo, 0b1010), (std::vector<std::size_t>{1}));
  EXPECT_TRUE(abiertas(Diente::Capas, 0xFFFF).empty());
  // For every tooth, its initial section mask opens exactly as many sections as the tooth has.
  for (std::size_t d = 0; d < kDientes; ++d) {
    const auto diente = static_cast<Diente>(d);
    EXPECT_EQ(abiertas(diente, kSeccionesIniciales[d]).size(), secciones(diente)) << etiqueta(diente);
  }
}

TEST(Herramienta, LabelsInToolOrder) {
  EXPECT_EQ(etiqueta(Herramienta::Mover), "mover");
  EXPECT_EQ(etiqueta(Herramienta::Degrade), "degradé");
  EXPECT_EQ(etiqueta(Herramienta::LazoPoligonal), "lazo poligonal");
  EXPECT_EQ(etiqueta(Herramienta::Pluma), "pluma");
}

TEST(Model, ProtectedHashesInOrderAndOnlyWhenPresent) {
  Model m;
  const base::Hash32 contenido{1}, mascara{2}, sel{3}, clip{4}, snap{5};
  auto capa = varnel_core::capa::Capa::raster("fondo", contenido);
  capa.mascara = mascara;
  m.lienzo = {4, 4, {capa}};
  // The layer has content and a mask, but no layer is active yet and nothing else is set, so
  // nothing is protected.
  EXPECT_TRUE(hashes_protegidos(m).empty());
  m.capa_activa = capa.id;
  m.seleccion_mascara = sel;
  m.portapapeles = varnel::ops::seleccion::Portapapeles{clip, 1, 1, 0, 0};
  m.transform = EstadoTransform{.capa = capa.id, .instantanea = snap};
  // The expected order is the active layer's content, then its mask, the selection mask, the
  // clipboard and the transform snapshot.
  EXPECT_EQ(hashes_protegidos(m), (std::vector<base::Hash32>{contenido, mascara, sel, clip, snap}));
  // With no active layer, its content and mask drop out while the other three remain.
  m.capa_activa = base::Uuid{};
  EXPECT_EQ(hashes_protegidos(m), (std::vector<base::Hash32>{sel, clip, snap}));
}

TEST(Model, MovesButDoesNotCopy) {
  static_assert(std::is_nothrow_move_constructible_v<Model> || std::is_move_constructible_v<Model>);
  static_assert(!std::is_copy_constructible_v<Model>);
}

}  // namespace
