/*
 * Tests importar_archivo on ArchivoPsd values built by hand or parsed from fixture bytes, and how
 * PSD groups become the flat layer list of a Lienzo. Hand-built layers have no channels, so their
 * pixels are transparent; groups are keyed by id and point to a parent id. A fake Componer logs
 * the names of the layers each flattening receives, so order and bookkeeping can be checked
 * without real pixels. Groups that dissolve put their members at the top level with a path name
 * and a folded opacity; flattened groups go through Componer and become one layer. Stacking order,
 * cycles, depth, modes, flat files, shared buffers and the memory cap are covered too.
 */
#include "foreign_psd/importar.h"

#include <gtest/gtest.h>

#include "psd_fixture.h"
#include "varnel_core/hash.h"

namespace foreign_psd {
namespace {

using psd_fixture::Bytes;
using varnel_core::capa::ModoFusion;
namespace fx = psd_fixture;

// Stands in for the compositor where only the flattening's bookkeeping
// matters: remembers the layers it was given and returns a buffer of their count.
struct ComponerFalso {
  // Shared so that the lambda from funcion() and every copy of this struct append to one log,
  // which the test reads after the import; each entry holds the names of one composed lienzo,
  // bottom to top.
  std::shared_ptr<std::vector<std::vector<std::string>>> llamadas = std::make_shared<std::vector<std::vector<std::string>>>();
  Componer funcion() const {
    auto l = llamadas;
    // Captures the pointer by value, so the log outlives a temporary such as
    // ComponerFalso{}.funcion().
    return [l](const varnel_core::lienzo::Lienzo& lienzo, const VistaBuffers& vista) -> std::expected<Bytes, std::string> {
      std::vector<std::string> nombres;
      for (const auto& c : lienzo.capas) {
        // A layer whose buffer the view cannot give makes the composition fail, so a flattening
        // that does not register its members' buffers shows up as an import error.
        if (!vista.obtener(c.contenido)) return std::unexpected(std::string("buffer faltante"));
        nombres.push_back(c.nombre);
      }
      l->push_back(nombres);
      // The buffer holds ancho·alto·4 bytes, each equal to the layer count: two members on the 2×1
      // canvas give 8 bytes of value 2.
      return Bytes(std::size_t{lienzo.ancho} * lienzo.alto * 4, static_cast<std::uint8_t>(lienzo.capas.size()));
    };
  }
};

// A file shaped by hand: layers without channels (transparent pixels) and groups with any parents.
ArchivoPsd archivo_a_mano(std::vector<CapaPsd> capas, std::vector<GrupoPsd> grupos) {
  // The canvas is always 2×1; groups are stored under their own id, and emplace keeps the first
  // group when two share an id.
  ArchivoPsd a;
  a.ancho = 2, a.alto = 1;
  a.capas = std::move(capas);
  for (auto& g : grupos) a.grupos.emplace(g.id, g);
  return a;
}
// grupo is the id of the enclosing group, or none for the top level.
CapaPsd capa(std::string nombre, std::optional<std::uint32_t> grupo = std::nullopt, std::uint8_t opacidad = 255) {
  CapaPsd c;
  c.nombre = std::move(nombre);
  c.grupo = grupo;
  c.opacidad = opacidad;
  return c;
}
// modo is the raw PSD mode number; in these tests 0 dissolves the group, 1 is normal, and 4, 9 and
// 20 flatten it as Multiply, Screen and Difference.
GrupoPsd grupo(std::uint32_t id, std::string nombre, std::optional<std::uint32_t> padre = std::nullopt,
               std::uint8_t modo = 0, std::uint8_t opacidad = 255, bool visible = true) {
  GrupoPsd g;
  g.id = id, g.nombre = std::move(nombre), g.padre = padre, g.modo = modo, g.opacidad = opacidad, g.visible = visible;
  return g;
}

// The per-layer properties the tests compare; opacity is compared as an exact float, so expected
// values are written with the same arithmetic, e.g. 128 / 255.0f.
struct Resumen {
  std::string nombre;
  float opacidad;
  bool visible;
  ModoFusion modo;
  bool operator==(const Resumen&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Resumen& r) {
  return o << r.nombre << " " << r.opacidad << " " << r.visible << " " << int(r.modo);
}
std::vector<Resumen> resumen(const DocumentoPsdImportado& d) {
  std::vector<Resumen> r;
  for (const auto& c : d.lienzo.capas) r.push_back({c.nombre, c.opacidad, c.visible, c.modo});
  return r;
}

// The bytes the import keeps under a hash.
Bytes guardado(const DocumentoPsdImportado& d, const base::Hash32& hash) {
  const auto bytes = d.buffers.at(hash).bytes();
  return Bytes(bytes.begin(), bytes.end());
}

// A default ComponerFalso gives a fresh log that no test reads; on failure the error text is
// printed and an empty document is returned.
DocumentoPsdImportado importar_ok(const ArchivoPsd& a, const ComponerFalso& componer = {}) {
  auto r = importar_archivo(a, componer.funcion());
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().texto());
  return r ? std::move(*r) : DocumentoPsdImportado{};
}

// G has mode 0 and opacity 128: its members come out at the top level at 128/255, named "G/a" and,
// for the unnamed layer, just "G".
TEST(ImportarPsd, GrupoPassThroughSeDisuelveEnSusMiembros) {
  auto d = importar_ok(archivo_a_mano({capa("a", 0), capa("", 0)}, {grupo(0, "G", std::nullopt, 0, 128)}));
  EXPECT_EQ(resumen(d), (std::vector<Resumen>{{"G/a", 128 / 255.0f, true, ModoFusion::Normal},
                                              {"G", 128 / 255.0f, true, ModoFusion::Normal}}));
  EXPECT_EQ(d.informe, (InformeImportacion{{}, {}, 2, 1, {}}));
  // Dissolved members keep no parent and no mask and stay raster layers.
  for (const auto& c : d.lienzo.capas) {
    EXPECT_FALSE(c.padre.has_value());
    EXPECT_FALSE(c.mascara.has_value());
    EXPECT_TRUE(std::holds_alternative<varnel_core::capa::ClaseCapa::Raster>(c.clase));
  }
  // Both layers are transparent: one buffer serves both.
  EXPECT_EQ(d.buffers.size(), 1u);
  EXPECT_EQ(d.lienzo.capas[0].contenido, d.lienzo.capas[1].contenido);
}

// The group is at 102 (0.4) and normal; the pass-through group is at 128; the layer is at 255, so
// x ends at 102/255 · 128/255.
TEST(ImportarPsd, GruposNormalesOcultosYAnidados) {
  // x in pass-through B (opacity 128) in normal A (opacity 51): A/B/x at 0.4 × 128/255.
  auto d = importar_ok(archivo_a_mano({capa("x", 1, 255), capa("y", 2)},
                                      {grupo(0, "A", std::nullopt, 1, 102), grupo(1, "B", 0, 0, 128),
                                       grupo(2, "Oculto", std::nullopt, 0, 255, false)}));
  ASSERT_EQ(d.lienzo.capas.size(), 2u);
  EXPECT_EQ(d.lienzo.capas[0].nombre, "A/B/x");
  EXPECT_FLOAT_EQ(d.lienzo.capas[0].opacidad, 102 / 255.0f * 128 / 255.0f);
  // A hidden group passes its visibility down: y comes out hidden.
  EXPECT_EQ(d.lienzo.capas[1].nombre, "Oculto/y");
  EXPECT_FALSE(d.lienzo.capas[1].visible);
}

// Sombra (mode 4, opacity 128) is flattened: one call with members a and b, the hidden b included;
// the result takes the group's name, its opacity and Multiplicar, while fondo outside stays as it
// is.
TEST(ImportarPsd, GrupoMultiplicarSeAplanaEnUnaCapa) {
  ComponerFalso componer;
  CapaPsd oculta = capa("b", 0);
  oculta.visible = false;
  auto d = importar_ok(archivo_a_mano({capa("fondo"), capa("a", 0, 51), oculta},
                                      {grupo(0, "Sombra", std::nullopt, 4, 128, true)}),
                       componer);
  EXPECT_EQ(resumen(d), (std::vector<Resumen>{{"fondo", 1.0f, true, ModoFusion::Normal},
                                              {"Sombra", 128 / 255.0f, true, ModoFusion::Multiplicar}}));
  EXPECT_EQ(d.informe.rasterizados, (std::vector<std::pair<std::string, std::string>>{{"Sombra", "Multiply"}}));
  EXPECT_EQ(d.informe.capas, 2u);
  EXPECT_EQ(d.informe.grupos, 1u);
  EXPECT_EQ(*componer.llamadas, (std::vector<std::vector<std::string>>{{"a", "b"}}));
  // The fake was given two layers, so the stored buffer is 8 bytes of 2.
  EXPECT_EQ(guardado(d, d.lienzo.capas[1].contenido), Bytes(8, 2));
}

// Dentro is flattened first; its result layer, named "Dentro", joins y in Fuera's composition, so
// the calls are {x} then {Dentro, y} and the report lists inner before outer.
TEST(ImportarPsd, GruposAnidadosSeAplananDeDentroAFuera) {
  ComponerFalso componer;
  auto d = importar_ok(archivo_a_mano({capa("x", 1), capa("y", 0)},
                                      {grupo(0, "Fuera", std::nullopt, 9), grupo(1, "Dentro", 0, 20)}),
                       componer);
  EXPECT_EQ(d.informe.rasterizados,
            (std::vector<std::pair<std::string, std::string>>{{"Dentro", "Difference"}, {"Fuera", "Screen"}}));
  EXPECT_EQ(*componer.llamadas, (std::vector<std::vector<std::string>>{{"x"}, {"Dentro", "y"}}));
  EXPECT_EQ(resumen(d), (std::vector<Resumen>{{"Fuera", 1.0f, true, ModoFusion::Pantalla}}));
}

// Layers are given bottom to top and so are the expected names: a group's members stay together at
// the place of its first member, an empty pass-through group gives nothing, an empty flattened
// group gives one layer at the top, and an unknown parent or group id means the top level.
TEST(ImportarPsd, OrdenDeApilado) {
  struct Caso {
    const char* nombre;
    std::vector<CapaPsd> capas;
    std::vector<GrupoPsd> grupos;
    std::vector<std::string> esperado;
  };
  const std::vector<Caso> casos = {
      {"grupo con la capa de abajo antes que una capa encima de todos sus miembros",
       {capa("a", 0), capa("b"), capa("c", 0)}, {grupo(0, "G")}, {"G/a", "G/c", "b"}},
      {"capa debajo de un grupo", {capa("b"), capa("a", 0)}, {grupo(0, "G")}, {"b", "G/a"}},
      {"grupo vacío pass-through no da nada", {capa("a")}, {grupo(0, "V")}, {"a"}},
      {"grupo vacío aplanado da una capa, al final", {capa("a")}, {grupo(0, "V", std::nullopt, 4)}, {"a", "V"}},
      {"padre desconocido es el nivel superior", {capa("a", 7), capa("b", 0)}, {grupo(0, "G", 9)}, {"a", "G/b"}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    auto d = importar_ok(archivo_a_mano(caso.capas, caso.grupos));
    std::vector<std::string> nombres;
    for (const auto& c : d.lienzo.capas) nombres.push_back(c.nombre);
    EXPECT_EQ(nombres, caso.esperado);
  }
}

// A chain of kProfundidadMaxima groups, each the child of the one before, with x in the deepest,
// is accepted; the group added after it makes the chain one level too deep.
TEST(ImportarPsd, CiclosYProfundidadSonInvalidos) {
  std::vector<GrupoPsd> profundos;
  for (std::uint32_t i = 0; i < kProfundidadMaxima; ++i)
    profundos.push_back(grupo(i, "g", i == 0 ? std::nullopt : std::optional<std::uint32_t>(i - 1)));
  EXPECT_TRUE(importar_archivo(archivo_a_mano({capa("x", kProfundidadMaxima - 1)}, profundos), ComponerFalso{}.funcion()));
  profundos.push_back(grupo(kProfundidadMaxima, "g", kProfundidadMaxima - 1));

  struct Caso {
    const char* nombre;
    std::vector<GrupoPsd> grupos;
    std::string texto;
  };
  const std::vector<Caso> casos = {
      {"dos grupos", {grupo(0, "A", 1), grupo(1, "B", 0)}, "ciclo"},
      {"su propio padre", {grupo(0, "A", 0)}, "ciclo"},
      {"ciclo bajo un grupo sano", {grupo(0, "A"), grupo(1, "B", 2), grupo(2, "C", 3), grupo(3, "D", 1)}, "ciclo"},
      {"demasiado profundo", profundos, "más de 64 niveles"},
  };
  // Every case is an Invalido error whose text starts with "psd inválido: " and contains the
  // case's fragment; a cycle is found even when it hangs beside a sound group.
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    auto r = importar_archivo(archivo_a_mano({capa("x", 0)}, caso.grupos), ComponerFalso{}.funcion());
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().tipo, ImportPsdError::Tipo::Invalido);
    EXPECT_NE(r.error().texto().find(caso.texto), std::string::npos) << r.error().texto();
    EXPECT_EQ(r.error().texto().rfind("psd inválido: ", 0), 0u);
  }
}

// Layer modes 0 and 1 both give Normal, and none of these counts as normalised; nombre_modo_psd
// gives 13 the name "Overlay" and 0 an empty name.
TEST(ImportarPsd, ModosDeCapa) {
  const std::vector<std::pair<std::uint8_t, ModoFusion>> casos = {
      {0, ModoFusion::Normal}, {1, ModoFusion::Normal}, {2, ModoFusion::Disolver},
      {5, ModoFusion::SubExpQuemado}, {7, ModoFusion::ColorMasOscuro}, {27, ModoFusion::HslLuminosidad}};
  for (auto [psd, modo] : casos) {
    SCOPED_TRACE(int(psd));
    CapaPsd c = capa("c");
    c.modo = psd;
    auto d = importar_ok(archivo_a_mano({c}, {}));
    EXPECT_EQ(d.lienzo.capas.at(0).modo, modo);
    EXPECT_TRUE(d.informe.normalizados.empty());
  }
  EXPECT_EQ(nombre_modo_psd(13), "Overlay");
  EXPECT_EQ(nombre_modo_psd(0), "");
}

// A file with no layers becomes one "composición" layer over the whole canvas; its planes
// {10,20},{30,40},{50,60} interleave to RGBA with alpha 255: 10,30,50,255,20,40,60,255.
TEST(ImportarPsd, ArchivoPlanoEsUnaCapaComposicion) {
  fx::Archivo f = fx::archivo(2, 1);
  f.compuesta = {{10, 20}, {30, 40}, {50, 60}};
  const Bytes bytes = fx::escribir(f);
  auto a = ArchivoPsd::leer(bytes);
  ASSERT_TRUE(a.has_value());
  auto d = importar_ok(*a);
  EXPECT_EQ(resumen(d), (std::vector<Resumen>{{"composición", 1.0f, true, ModoFusion::Normal}}));
  EXPECT_EQ(d.informe, (InformeImportacion{{}, {}, 1, 0, {}}));
  EXPECT_EQ(d.lienzo.ancho, 2u);
  EXPECT_EQ(d.lienzo.alto, 1u);
  EXPECT_EQ(guardado(d, d.lienzo.capas[0].contenido), (Bytes{10, 30, 50, 255, 20, 40, 60, 255}));
}

// a and b are the same solid colour, so they share one buffer; c covers only canvas pixel (1,1),
// bytes 12 to 15 of the 2×2 canvas, and its content is the hash of those bytes.
TEST(ImportarPsd, PixelesYBuffersCompartidos) {
  fx::Archivo f = fx::archivo(2, 2);
  f.capas = {fx::capa_solida("a", 2, 2, 9, 8, 7), fx::capa_solida("b", 2, 2, 9, 8, 7),
             fx::capa_rgba("c", 1, 1, 2, 2, {1, 2, 3, 4}, true)};
  const Bytes bytes = fx::escribir(f);
  auto a = ArchivoPsd::leer(bytes);
  ASSERT_TRUE(a.has_value());
  auto d = importar_ok(*a);
  ASSERT_EQ(d.lienzo.capas.size(), 3u);
  EXPECT_EQ(d.buffers.size(), 2u);
  EXPECT_EQ(d.lienzo.capas[0].contenido, d.lienzo.capas[1].contenido);
  const Bytes c = guardado(d, d.lienzo.capas[2].contenido);
  EXPECT_EQ(c, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}));
  EXPECT_EQ(d.lienzo.capas[2].contenido, varnel_core::hash_bytes(c));
}

// The cap does not stop the parse: it is hit during the import, when the two 4×4 layers ask for 64
// + 64 = 128 bytes, more than 100.
TEST(ImportarPsd, TopeDeMemoriaEsInvalido) {
  fx::Archivo f = fx::archivo(4, 4);
  f.capas = {fx::capa_solida("a", 4, 4, 1, 1, 1), fx::capa_solida("b", 4, 4, 2, 2, 2)};
  const Bytes bytes = fx::escribir(f);
  auto a = ArchivoPsd::leer(bytes, Limites{.bytes_maximos = 100});
  ASSERT_TRUE(a.has_value());
  auto r = importar_archivo(*a, ComponerFalso{}.funcion());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().texto(), "psd inválido: el archivo pide más de 100 bytes de píxeles");
}

}  // namespace
}  // namespace foreign_psd
