/*
 * Tests the vector path helpers on `ParamsVector`: pen edits of the command list, reversing,
 * anchors and control handles, nearest segment, splitting cubics, flattening into point rings,
 * rebuilding from rings and combining two shapes. Most tests are tables of named cases run under
 * `SCOPED_TRACE`, so a failure names its case. `cubica` gives the reference Bernstein point for
 * checks that points lie on the unsplit curve.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "varnel_core/trazado.h"

namespace {

using namespace varnel_core::vector;
using P = ComandoPath;

const Rgba kRojo{255, 0, 0, 255};
// Blue has alpha 200 and differs from red, so style checks can tell which shape a copied colour
// came from.
const Rgba kAzul{0, 0, 255, 200};

// Only the path is set; every other field keeps its default.
ParamsVector con_path(std::vector<ComandoPath> path) {
  ParamsVector v;
  v.path = std::move(path);
  return v;
}

TEST(Trazado, PenEditsOfTheCommandList) {
  struct Caso {
    const char* nombre;
    std::vector<ComandoPath> antes;
    void (*editar)(ParamsVector&);
    std::vector<ComandoPath> despues;
  };
  // Rules in the table: closing an empty or already closed path does nothing; adding to an empty
  // path starts a MoverA and adding to a closed one goes before its Cerrar; removing a Cerrar or
  // an index past the end changes nothing; a split at t 0, 1 or NaN, at index 0, after a Cerrar or
  // past the end leaves the path as it was. Reversing the closed polyline (0,0),(1,0),(1,1) starts
  // it at (1,1) and walks back to (0,0), keeping the Cerrar at the end.
  const std::vector<Caso> casos = {
      {"close empty", {}, [](ParamsVector& v) { cerrar_path(v); }, {}},
      {"close closed", {P::MoverA{0, 0}, P::Cerrar{}}, [](ParamsVector& v) { cerrar_path(v); },
       {P::MoverA{0, 0}, P::Cerrar{}}},
      {"close open", {P::MoverA{0, 0}, P::LineaA{1, 0}}, [](ParamsVector& v) { cerrar_path(v); },
       {P::MoverA{0, 0}, P::LineaA{1, 0}, P::Cerrar{}}},
      {"add to empty", {}, [](ParamsVector& v) { agregar_vertice(v, 3, 4); }, {P::MoverA{3, 4}}},
      {"add to closed", {P::MoverA{0, 0}, P::LineaA{1, 0}, P::Cerrar{}},
       [](ParamsVector& v) { agregar_vertice(v, 3, 4); },
       {P::MoverA{0, 0}, P::LineaA{1, 0}, P::LineaA{3, 4}, P::Cerrar{}}},
      {"add to only Cerrar", {P::Cerrar{}}, [](ParamsVector& v) { agregar_vertice(v, 3, 4); },
       {P::MoverA{3, 4}, P::Cerrar{}}},
      {"add to open", {P::MoverA{0, 0}}, [](ParamsVector& v) { agregar_vertice(v, 3, 4); },
       {P::MoverA{0, 0}, P::LineaA{3, 4}}},
      {"remove Cerrar", {P::MoverA{0, 0}, P::Cerrar{}}, [](ParamsVector& v) { eliminar_vertice(v, 1); },
       {P::MoverA{0, 0}, P::Cerrar{}}},
      {"remove past end", {P::MoverA{0, 0}}, [](ParamsVector& v) { eliminar_vertice(v, 1); },
       {P::MoverA{0, 0}}},
      {"remove line", {P::MoverA{0, 0}, P::LineaA{1, 0}, P::Cerrar{}},
       [](ParamsVector& v) { eliminar_vertice(v, 1); }, {P::MoverA{0, 0}, P::Cerrar{}}},
      {"split line", {P::MoverA{0, 0}, P::LineaA{10, 0}},
       [](ParamsVector& v) { insertar_vertice_en_segmento(v, 1, 0.5f); },
       {P::MoverA{0, 0}, P::LineaA{5, 0}, P::LineaA{10, 0}}},
      {"split at t 0", {P::MoverA{0, 0}, P::LineaA{10, 0}},
       [](ParamsVector& v) { insertar_vertice_en_segmento(v, 1, 0.0f); }, {P::MoverA{0, 0}, P::LineaA{10, 0}}},
      {"split at t 1", {P::MoverA{0, 0}, P::LineaA{10, 0}},
       [](ParamsVector& v) { insertar_vertice_en_segmento(v, 1, 1.0f); }, {P::MoverA{0, 0}, P::LineaA{10, 0}}},
      {"split at NaN", {P::MoverA{0, 0}, P::LineaA{10, 0}},
       [](ParamsVector& v) { insertar_vertice_en_segmento(v, 1, std::nanf("")); },
       {P::MoverA{0, 0}, P::LineaA{10, 0}}},
      {"split index 0", {P::MoverA{0, 0}, P::LineaA{10, 0}},
       [](ParamsVector& v) { insertar_vertice_en_segmento(v, 0, 0.5f); }, {P::MoverA{0, 0}, P::LineaA{10, 0}}},
      {"split after Cerrar", {P::MoverA{0, 0}, P::Cerrar{}, P::LineaA{10, 0}},
       [](ParamsVector& v) { insertar_vertice_en_segmento(v, 2, 0.5f); },
       {P::MoverA{0, 0}, P::Cerrar{}, P::LineaA{10, 0}}},
      {"split index past end", {P::MoverA{0, 0}, P::LineaA{10, 0}},
       [](ParamsVector& v) { insertar_vertice_en_segmento(v, 2, 0.5f); }, {P::MoverA{0, 0}, P::LineaA{10, 0}}},
      {"translate", {P::MoverA{0, 0}, P::CurvaA{1, 2, 3, 4, 5, 6}, P::Cerrar{}},
       [](ParamsVector& v) { trasladar(v, 10, -1); },
       {P::MoverA{10, -1}, P::CurvaA{11, 1, 13, 3, 15, 5}, P::Cerrar{}}},
      {"reverse closed polyline", {P::MoverA{0, 0}, P::LineaA{1, 0}, P::LineaA{1, 1}, P::Cerrar{}},
       [](ParamsVector& v) { invertir_orientacion(v); },
       {P::MoverA{1, 1}, P::LineaA{1, 0}, P::LineaA{0, 0}, P::Cerrar{}}},
      {"reverse curve swaps controls, keeps leading commands and open subpaths",
       {P::Cerrar{}, P::MoverA{0, 0}, P::CurvaA{1, 2, 3, 4, 5, 6}, P::LineaA{7, 8}, P::MoverA{9, 9}},
       [](ParamsVector& v) { invertir_orientacion(v); },
       {P::Cerrar{}, P::MoverA{7, 8}, P::LineaA{5, 6}, P::CurvaA{3, 4, 1, 2, 0, 0}, P::MoverA{9, 9}}},
      {"reverse subpath with a Cerrar inside: the run after it starts at the subpath start",
       {P::MoverA{0, 0}, P::LineaA{1, 0}, P::Cerrar{}, P::LineaA{5, 5}, P::LineaA{6, 6}},
       [](ParamsVector& v) { invertir_orientacion(v); },
       {P::MoverA{1, 0}, P::LineaA{0, 0}, P::Cerrar{}, P::MoverA{6, 6}, P::LineaA{5, 5}, P::LineaA{0, 0}}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    ParamsVector v = con_path(caso.antes);
    // The fill is set before each edit and checked after it, proving the edits touch only the
    // path.
    v.relleno = kAzul;
    caso.editar(v);
    EXPECT_EQ(v.path, caso.despues);
    EXPECT_EQ(v.relleno, kAzul);
  }
}

TEST(Trazado, ReversingTwiceGivesThePathBack) {
  // The ellipse's path must differ when reversed, so the double reversal is not trivially the
  // identity.
  ParamsVector v = ParamsVector::elipse(10, 10, 5, 3, kRojo);
  const ParamsVector antes = v;
  invertir_orientacion(v);
  EXPECT_NE(v.path, antes.path);
  invertir_orientacion(v);
  EXPECT_EQ(v.path, antes.path);
}

TEST(Trazado, AnchorsAndControlHandles) {
  const ParamsVector v = con_path({P::MoverA{0, 1}, P::LineaA{2, 3}, P::CurvaA{4, 5, 6, 7, 8, 9}, P::Cerrar{}});
  // Each anchor records its command index and end point, and Cerrar has none; both controls belong
  // to the curve at index 2, the flag true for its first control (4,5) and false for its second
  // (6,7).
  EXPECT_EQ(puntos_ancla(v), (std::vector<Ancla>{{0, 0, 1}, {1, 2, 3}, {2, 8, 9}}));
  EXPECT_EQ(puntos_control(v), (std::vector<Control>{{2, true, 4, 5}, {2, false, 6, 7}}));
}

TEST(Trazado, NearestSegment) {
  struct Caso {
    const char* nombre;
    std::vector<ComandoPath> path;
    float x, y;
    std::optional<SegmentoCercano> esperado;
  };
  // Each expectation is {segment index, t, distance}. Past the end, (13,4) clamps to t 1 at
  // (10,0), distance √(9+16)=5. In the closing-edge case the edge from (10,10) back to (0,0) lies
  // about 3.54 from (0,5), nearer than segment 1's 5, yet segment 1 is expected. The straight
  // cubic with controls (0,0) and (10,0) passes (5,0) at t 0.5, so (5,2) lies 2 from it.
  const std::vector<Caso> casos = {
      {"above the middle", {P::MoverA{0, 0}, P::LineaA{10, 0}}, 5, 3, SegmentoCercano{1, 0.5f, 3}},
      {"before the start", {P::MoverA{0, 0}, P::LineaA{10, 0}}, -4, 3, SegmentoCercano{1, 0, 5}},
      {"past the end", {P::MoverA{0, 0}, P::LineaA{10, 0}}, 13, 4, SegmentoCercano{1, 1, 5}},
      {"one move", {P::MoverA{0, 0}}, 1, 1, std::nullopt},
      {"empty", {}, 1, 1, std::nullopt},
      {"line without a start point only sets it", {P::LineaA{0, 0}, P::LineaA{10, 0}}, 5, 1,
       SegmentoCercano{1, 0.5f, 1}},
      {"degenerate line", {P::MoverA{2, 0}, P::LineaA{2, 0}}, 2, 4, SegmentoCercano{1, 0, 4}},
      {"closing edge is no candidate",
       {P::MoverA{0, 0}, P::LineaA{10, 0}, P::LineaA{10, 10}, P::Cerrar{}}, 0, 5, SegmentoCercano{1, 0, 5}},
      {"equal distance keeps the earlier segment",
       {P::MoverA{0, 0}, P::LineaA{10, 0}, P::MoverA{0, 10}, P::LineaA{10, 10}}, 5, 5,
       SegmentoCercano{1, 0.5f, 5}},
      {"curve samples: the middle of a straight cubic", {P::MoverA{0, 0}, P::CurvaA{0, 0, 10, 0, 10, 0}}, 5, 2,
       SegmentoCercano{1, 0.5f, 2}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    EXPECT_EQ(segmento_mas_cercano(con_path(caso.path), caso.x, caso.y), caso.esperado);
  }
}

// Bernstein form of a cubic, the reference for points "on the curve".
std::pair<double, double> cubica(const std::array<double, 8>& c, double t) {
  // `c` holds the four points as x,y pairs: start, first control, second control, end.
  const double u = 1 - t;
  return {u * u * u * c[0] + 3 * u * u * t * c[2] + 3 * u * t * t * c[4] + t * t * t * c[6],
          u * u * u * c[1] + 3 * u * u * t * c[3] + 3 * u * t * t * c[5] + t * t * t * c[7]};
}

TEST(Trazado, SplittingACubicKeepsItsShape) {
  const std::array<double, 8> c{0, 0, 10, 40, 50, -20, 60, 10};
  ParamsVector v = con_path({P::MoverA{0, 0}, P::CurvaA{10, 40, 50, -20, 60, 10}});
  insertar_vertice_en_segmento(v, 1, 0.5f);
  ASSERT_EQ(v.path.size(), 3u);
  const auto mitad = std::get<P::CurvaA>(v.path[1]);
  const auto [mx, my] = cubica(c, 0.5);
  EXPECT_FLOAT_EQ(mitad.x, mx);
  EXPECT_FLOAT_EQ(mitad.y, my);
  // The second half still ends at the original end point (60,10).
  EXPECT_EQ(std::get<P::CurvaA>(v.path[2]).x, 60);

  // Point s of the first half is the unsplit curve at s/2, of the second at (1+s)/2.
  const auto anillos = aplanar(v, 8);
  ASSERT_EQ(anillos.size(), 1u);
  // Eight segments for each half plus the start point gives 17, and point i lies on the unsplit
  // curve at t = i/16.
  ASSERT_EQ(anillos[0].size(), 17u);
  for (std::size_t i = 0; i < anillos[0].size(); ++i) {
    SCOPED_TRACE(i);
    const auto [ex, ey] = cubica(c, static_cast<double>(i) / 16);
    EXPECT_NEAR(anillos[0][i].first, ex, 1e-4);
    EXPECT_NEAR(anillos[0][i].second, ey, 1e-4);
  }
}

TEST(Trazado, FlatteningRingCounts) {
  struct Caso {
    const char* nombre;
    ParamsVector forma;
    std::uint32_t segmentos;
    std::vector<std::size_t> tamanos;
  };
  // The open line gives no ring and the two-point first subpath is dropped; a 0 segment count
  // still yields a 5-point ring for the ellipse rather than none.
  const std::vector<Caso> casos = {
      {"rectangle", ParamsVector::rectangulo(0, 0, 10, 5, kRojo), kSegmentosPorCurva, {4}},
      {"ellipse", ParamsVector::elipse(10, 10, 5, 3, kRojo), kSegmentosPorCurva, {97}},
      {"ellipse with 0 segments", ParamsVector::elipse(10, 10, 5, 3, kRojo), 0, {5}},
      {"open line", ParamsVector::linea(0, 0, 5, 5, kRojo, 1), kSegmentosPorCurva, {}},
      {"two subpaths, one too short",
       con_path({P::MoverA{0, 0}, P::LineaA{1, 0}, P::MoverA{5, 5}, P::LineaA{6, 5}, P::LineaA{6, 6}}),
       kSegmentosPorCurva, {3}},
      {"after Cerrar a line continues from the subpath start",
       con_path({P::MoverA{0, 0}, P::LineaA{1, 0}, P::LineaA{1, 1}, P::Cerrar{}, P::LineaA{2, 2},
                 P::LineaA{3, 3}, P::LineaA{4, 4}}),
       kSegmentosPorCurva, {3, 3}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    const auto anillos = aplanar(caso.forma, caso.segmentos);
    std::vector<std::size_t> tamanos;
    for (const Anillo& a : anillos) tamanos.push_back(a.size());
    EXPECT_EQ(tamanos, caso.tamanos);
  }
  const auto elipse = aplanar(ParamsVector::elipse(10, 10, 5, 3, kRojo), kSegmentosPorCurva);
  // The ellipse ring repeats its first point at the end, and that point is center (10,10) plus the
  // x radius 5.
  EXPECT_EQ(elipse[0].front(), elipse[0].back());
  EXPECT_EQ(elipse[0].front(), (std::pair<double, double>{15, 10}));
  // A quarter of the way round (y down) the ellipse passes its bottom point.
  EXPECT_NEAR(elipse[0][24].first, 10, 1e-6);
  // Center y 10 plus the y radius 3 gives 13.
  EXPECT_NEAR(elipse[0][24].second, 13, 1e-6);
}

TEST(Trazado, CurveBeforeAnyPointStartsAtTheOrigin) {
  // The curve starts from (0,0). With 4 segments the first point kept is t 0.25: x =
  // 3·0.75·0.0625·10 + 0.015625·10 = 1.5625 and y = 3·0.5625·0.25·10 + 3·0.75·0.0625·10 = 5.625,
  // so the origin itself is not in the ring.
  const auto anillos = aplanar(con_path({P::CurvaA{0, 10, 10, 10, 10, 0}}), 4);
  ASSERT_EQ(anillos.size(), 1u);
  ASSERT_EQ(anillos[0].size(), 4u);
  EXPECT_EQ(anillos[0][0], (std::pair<double, double>{1.5625, 5.625}));
}

TEST(Trazado, BuildingFromRings) {
  ParamsVector estilo = ParamsVector::rectangulo(0, 0, 1, 1, kRojo);
  estilo.trazo = kAzul;
  estilo.ancho_trazo = 2;
  estilo.estilo = EstiloTrazo{CapTrazo::Redondo, JoinTrazo::Bisel, {1, 2}};
  estilo.regla = ReglaRelleno::NoCero;

  // The third y collapses to 1 as a float. The rule comes back ParImpar even though the style says
  // NoCero, while colours, width and stroke style are copied from `estilo`.
  const ParamsVector tres = desde_anillos({{{0, 0}, {1.5, 0}, {1, 1.0000000001}}}, estilo);
  EXPECT_EQ(tres.path, (std::vector<ComandoPath>{P::MoverA{0, 0}, P::LineaA{1.5f, 0}, P::LineaA{1, 1},
                                                 P::Cerrar{}}));
  EXPECT_EQ(tres.regla, ReglaRelleno::ParImpar);
  EXPECT_EQ(tres.relleno, kRojo);
  EXPECT_EQ(tres.trazo, kAzul);
  EXPECT_EQ(tres.ancho_trazo, 2);
  EXPECT_EQ(tres.estilo, estilo.estilo);

  // A ring of two points and an empty ring both give an empty path, yet the style is still copied.
  const ParamsVector dos = desde_anillos({{{0, 0}, {1, 1}}, {}}, estilo);
  EXPECT_TRUE(dos.path.empty());
  EXPECT_EQ(dos.relleno, kRojo);
  EXPECT_EQ(dos.regla, ReglaRelleno::ParImpar);

  // Flatten and rebuild: the rectangle's outline comes back as a polygon.
  const ParamsVector rect = ParamsVector::rectangulo(2, 3, 4, 5, kRojo);
  // The rectangle flattens to a 4-point ring, which is rebuilt into the same command list.
  EXPECT_EQ(desde_anillos(aplanar(rect, kSegmentosPorCurva), rect).path, rect.path);
}

TEST(Trazado, CombiningKeepsSelfsStyle) {
  ParamsVector a = ParamsVector::rectangulo(0, 0, 10, 10, kRojo);
  a.trazo = kAzul;
  a.ancho_trazo = 3;
  const ParamsVector b = ParamsVector::elipse(5, 5, 2, 2, kAzul);
  for (const bool excluir : {true, false}) {
    SCOPED_TRACE(excluir);
    const ParamsVector c = combinar_con(a, b, excluir);
    ASSERT_EQ(c.path.size(), a.path.size() + b.path.size());
    EXPECT_TRUE(std::equal(a.path.begin(), a.path.end(), c.path.begin()));
    // Offset 5 is the rectangle's command count, shown by the size check and the prefix match
    // above: b's commands follow a's unchanged.
    EXPECT_TRUE(std::equal(b.path.begin(), b.path.end(), c.path.begin() + 5));
    EXPECT_EQ(c.relleno, kRojo);
    EXPECT_EQ(c.trazo, kAzul);
    EXPECT_EQ(c.ancho_trazo, 3);
    // Excluding gives ParImpar and joining gives NoCero; every other style field comes from `a`.
    EXPECT_EQ(c.regla, excluir ? ReglaRelleno::ParImpar : ReglaRelleno::NoCero);
  }
}

}  // namespace
