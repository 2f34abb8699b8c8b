// Update scenarios for the pointer tools, the selection, the lassos, the
// curves editor, the text tool, the pen and the free transform.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ops_escena.h"
#include "varnel/handle.h"
#include "varnel/update.h"

namespace {

using varnel::HandleDePrueba;
using varnel::model::Delta;
using varnel::model::Herramienta;
using varnel::model::Model;
using varnel::model::Msg;
using varnel::model::Punto;
using varnel::model::RectSeleccion;
using varnel_ops_escena::Bytes;
using varnel_ops_escena::Capa;
using varnel_ops_escena::Escena;
using varnel_ops_escena::solido;

// Side of the square test picture in pixels; Lienzo's default view uses the same size, so a view
// point and an image pixel coincide until a test changes vw or vh.
constexpr std::uint32_t kLado = 40;
const std::array<std::uint8_t, 4> kBlanco{255, 255, 255, 255};
const std::array<std::uint8_t, 4> kRojo{255, 0, 0, 255};

// A white 40 × 40 picture whose first column and the block (10..20, 10..20) are red.
Bytes lamina() {
  // The buffer is RGBA with four bytes per pixel in rows of kLado pixels, starting all white
  // before the red parts are painted over it.
  Bytes b = solido(kLado, kLado, kBlanco);
  // Byte offset of pixel (x, y) is (y * kLado + x) * 4; for example, pixel (10, 12) starts at byte
  // (12 * 40 + 10) * 4 = 1960.
  const auto pintar = [&](std::uint32_t x, std::uint32_t y) { std::copy(kRojo.begin(), kRojo.end(), b.begin() + (y * kLado + x) * 4); };
  // Column 0 on every row, so a contiguous wand click there selects exactly 40 pixels.
  for (std::uint32_t y = 0; y < kLado; ++y) pintar(0, y);
  // The block covers x and y from 10 to 19 inclusive, 100 red pixels that the bucket, clone and
  // move tests sample.
  for (std::uint32_t y = 10; y < 20; ++y)
    for (std::uint32_t x = 10; x < 20; ++x) pintar(x, y);
  return b;
}

// A 40 × 40 document with one raster layer, active; by default the view is
// 40 × 40 too, one view pixel per image pixel.
struct Lienzo : Escena {
  // Id of the one raster layer; color() and the pixel snapshots in the tests read this layer.
  base::Uuid capa;
  // The same handle is passed to every update call, so anything it records accumulates across one
  // test's messages.
  HandleDePrueba h;
  // View size used by en(); setting vw to 80 with vh 40 centres the 40-wide picture at view x
  // 20..60, and setting both to 80 makes two view pixels per image pixel.
  float vw = kLado, vh = kLado;
  Lienzo() : Escena(kLado, kLado) {
    capa = raster("fondo", lamina());
    empezar(capa);
  }
  // Each message replaces the model with the one update returns, so messages must be sent in the
  // order the real pointer would produce them.
  void enviar(Msg msg) { m = varnel::update::update(std::move(m), std::move(msg), h); }
  // Reads vw and vh at call time, so a change to the view size before a call affects only later
  // points.
  Punto en(float x, float y) const { return Punto{x, y, vw, vh}; }
  // Counts the undo markers in the model, which is how the tests tell whether a message closed a
  // step.
  std::size_t pasos() const { return m.pasos.marcas.size(); }
  // Copies the four channels of one pixel of the raster layer so results compare directly with
  // kRojo and kBlanco.
  std::array<std::uint8_t, 4> color(std::uint32_t x, std::uint32_t y) {
    const Bytes b = pixel(capa, x, y);
    return {b[0], b[1], b[2], b[3]};
  }
};

// ---- Messages that only report, table-driven ----

TEST(BrazosPuntero, StatusOfSettingsAndRefusals) {
  // One row of the table: setup, the messages to send, the exact status line expected and an extra
  // check on the model.
  struct Caso {
    const char* nombre;
    std::function<void(Lienzo&)> antes;
    std::vector<Msg> msgs;
    std::string estado;
    // Defaults to accepting any model, so rows that only check the status line can leave it out.
    std::function<bool(const Model&)> ok = [](const Model&) { return true; };
  };
  // Worked numbers: {5,5,20,20} grown by 10 would be {-5,-5,30,30}, which is clamped to
  // {0,0,30,30}, 30×30; shrunk by 2 it gives {7,7,18,18}, 11×11; a 100 px side shrunk by 60 on
  // each edge goes below zero and the selection is cleared.
  const std::vector<Caso> casos = {
      {"wand goes global", [](Lienzo&) {}, {Msg::AlternarModoVarita{}}, "varita: global (por color)",
       [](const Model& m) { return !m.varita_contigua; }},
      {"wand back to contiguous", [](Lienzo&) {}, {Msg::AlternarModoVarita{}, Msg::AlternarModoVarita{}},
       "varita: contigua", [](const Model& m) { return m.varita_contigua; }},
      {"shrink a 100 px rectangle by 60", [](Lienzo& l) { l.m.seleccion = RectSeleccion{0, 0, 100, 100}; },
       {Msg::ExpandirSeleccion{-60}}, "selección colapsada — limpia", [](const Model& m) { return !m.seleccion; }},
      {"grow clamps to the canvas", [](Lienzo& l) { l.m.seleccion = RectSeleccion{5, 5, 20, 20}; },
       {Msg::ExpandirSeleccion{10}}, "selección 30×30",
       [](const Model& m) { return m.seleccion == RectSeleccion{0, 0, 30, 30}; }},
      {"shrink a rectangle", [](Lienzo& l) { l.m.seleccion = RectSeleccion{5, 5, 20, 20}; },
       {Msg::ExpandirSeleccion{-2}}, "selección 11×11",
       [](const Model& m) { return m.seleccion == RectSeleccion{7, 7, 18, 18}; }},
      {"grow without selection", [](Lienzo&) {}, {Msg::ExpandirSeleccion{3}}, "no hay selección que ajustar",
       [](const Model& m) { return !m.seleccion; }},
      {"two-vertex polygon close",
       [](Lienzo& l) { l.m.lazo_poligonal = std::vector<varnel::model::PuntoImagen>{{1, 1}, {9, 9}}; },
       {Msg::LazoPoligonalCerrar{}}, "lazo poligonal · muy pocos vértices",
       [](const Model& m) { return !m.lazo_poligonal && !m.seleccion; }},
      {"polygon cancel", [](Lienzo& l) { l.m.lazo_poligonal = std::vector<varnel::model::PuntoImagen>{{1, 1}}; },
       {Msg::LazoPoligonalCancelar{}}, "lazo poligonal cancelado", [](const Model& m) { return !m.lazo_poligonal; }},
      {"polygon cancel without polygon", [](Lienzo& l) { l.m.estado = "antes"; }, {Msg::LazoPoligonalCancelar{}},
       "antes"},
      {"bucket on a view without area", [](Lienzo& l) { l.vw = 0; }, {Msg::BaldeClick{Punto{5, 5, 0, 40}}},
       "balde · fuera de la imagen"},
      {"text on a view without area", [](Lienzo&) {}, {Msg::TextoClick{Punto{5, 5, 40, 0}}},
       "texto · fuera de la imagen", [](const Model& m) { return m.lienzo.capas.size() == 1; }},
      {"wand on a view without area", [](Lienzo&) {}, {Msg::VaritaClick{Punto{5, 5, 0, 0}}},
       "varita · fuera de la imagen", [](const Model& m) { return !m.seleccion; }},
      {"clone without a source", [](Lienzo&) {},
       {Msg::ClonPress{Punto{25, 5, 40, 40}}, Msg::ClonArrastrar{Delta{3, 3}}},
       "clon · Alt+click para fijar el origen", [](const Model& m) { return !m.trazo.activo; }},
      {"clone source with Alt", [](Lienzo&) {},
       {Msg::ClonModificador{true}, Msg::ClonPress{Punto{5.5f, 6.5f, 40, 40}}}, "clon · origen fijado",
       [](const Model& m) {
         // The Alt press at (5.5, 6.5) in a 40 × 40 view lands on image pixel (5, 6); it only sets
         // the source, starting neither an offset nor a stroke.
         return m.origen_clon.fuente == varnel::model::PuntoImagen{5, 6} && !m.origen_clon.desplazamiento &&
                !m.trazo.activo;
       }},
      {"text size with a raster layer active", [](Lienzo& l) { l.m.estado = "antes"; }, {Msg::TextoTamano{8}},
       "antes"},
      {"text done while not typing", [](Lienzo& l) { l.m.estado = "antes"; }, {Msg::TextoListo{}}, "antes"},
  };
  // Each row gets a fresh Lienzo, so no state leaks from one case into the next.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    Lienzo l;
    c.antes(l);
    // Step count and pixels are captured after the setup, so the checks below cover only the
    // messages themselves.
    const std::size_t pasos = l.pasos();
    const Bytes antes = l.pixeles(l.capa);
    for (const auto& msg : c.msgs) l.enviar(msg);
    EXPECT_EQ(l.m.estado, c.estado);
    EXPECT_TRUE(c.ok(l.m));
    EXPECT_EQ(l.pasos(), pasos);  // none of these closes a step
    // No row may change pixels, including the ones that only fail with an outside-the-image
    // report.
    EXPECT_EQ(l.pixeles(l.capa), antes);
  }
}

// ---- Eyedropper ----

TEST(BrazosPuntero, EyedropperSamplesTheCompositeOrReportsOutside) {
  Lienzo l;
  // The eyedropper samples the composite, so the test needs one to be present from the start.
  ASSERT_TRUE(l.m.compuesto);
  // (15.5, 12.5) in the 40 × 40 view is image pixel (15, 12), inside the red block.
  l.enviar(Msg::Cuentagotas{l.en(15.5f, 12.5f)});
  EXPECT_EQ(l.m.estado, "color · #FF0000 α=255");
  EXPECT_EQ(l.m.color, (varnel::model::Rgba{255, 0, 0, 255}));
  // An 80-wide view centres the picture at x 20..60: x 70 is right of it.
  l.enviar(Msg::Cuentagotas{Punto{70, 5, 80, 40}});
  EXPECT_EQ(l.m.estado, "color · fuera de la imagen");
  // A sample outside the picture leaves the previous colour untouched.
  EXPECT_EQ(l.m.color, (varnel::model::Rgba{255, 0, 0, 255}));

  l.m.compuesto.reset();  // no composite: nothing at all
  l.m.estado = "antes";
  l.enviar(Msg::Cuentagotas{l.en(30, 30)});
  // Without a composite, even the status line is left as it was.
  EXPECT_EQ(l.m.estado, "antes");
}

// ---- Wand ----

TEST(BrazosPuntero, WandLeftOfTheImageActsOnTheFirstColumn) {
  Lienzo l;
  // In an 80 × 40 view the picture sits at x 20..60: x 5 is left of it, on row 7.
  l.enviar(Msg::VaritaClick{Punto{5, 7.5f, 80, 40}});
  // The click left of the picture acts on column 0; all 40 red pixels of that column are
  // contiguous, giving the 1 × 40 box.
  EXPECT_EQ(l.m.seleccion, (RectSeleccion{0, 0, 1, 40}));  // the red first column
  EXPECT_EQ(l.m.estado, "varita · 40 px seleccionados");
  // Right of the picture the operation itself reports the point outside.
  l.enviar(Msg::VaritaClick{Punto{75, 7.5f, 80, 40}});
  EXPECT_EQ(l.m.estado, "varita · fuera de la imagen");
  // A refused click keeps the earlier selection.
  EXPECT_EQ(l.m.seleccion, (RectSeleccion{0, 0, 1, 40}));
}

// ---- Marquee and pixel move ----

TEST(BrazosPuntero, MarqueeReportsItsRectangleOrAnEmptyOne) {
  Lienzo l;
  // A selection away from the press point, so the press counts as outside it.
  l.m.seleccion = RectSeleccion{30, 30, 35, 35};
  l.enviar(Msg::MarcoPress{l.en(5, 5)});  // outside the selection: a new marquee drops it
  EXPECT_TRUE(l.m.marco_arrastre.activo);
  EXPECT_FALSE(l.m.seleccion);
  // The rectangle from (5, 5) to (15.2, 12.5) comes out as {5,5,16,13}, 11 × 8, so the far edges
  // take in the partly covered pixel.
  l.enviar(Msg::MarcoArrastrar{Delta{10.2f, 7.5f}});
  l.enviar(Msg::MarcoSoltar{});
  EXPECT_EQ(l.m.seleccion, (RectSeleccion{5, 5, 16, 13}));
  EXPECT_EQ(l.m.estado, "selección 11×8 @ (5,5)");
  EXPECT_FALSE(l.m.marco_arrastre.activo);

  // Straight down from the press: no width, no rectangle.
  l.enviar(Msg::MarcoPress{l.en(2, 2)});
  l.enviar(Msg::MarcoArrastrar{Delta{0, 10}});
  // With zero width, nothing is selected, even while the drag is still going.
  EXPECT_FALSE(l.m.seleccion);
  l.enviar(Msg::MarcoSoltar{});
  EXPECT_EQ(l.m.estado, "selección vacía — Esc o re-drag");

  // A drag without a press does nothing.
  l.m.seleccion = RectSeleccion{1, 1, 3, 3};
  // The marquee drag is no longer active after the release, so this delta is ignored.
  l.enviar(Msg::MarcoArrastrar{Delta{5, 5}});
  EXPECT_EQ(l.m.seleccion, (RectSeleccion{1, 1, 3, 3}));
}

TEST(BrazosPuntero, MarqueeWithoutCompositeDoesNothing) {
  Lienzo l;
  l.m.compuesto.reset();
  l.m.seleccion = RectSeleccion{30, 30, 35, 35};
  // With no composite, the press neither starts a marquee nor drops the selection.
  l.enviar(Msg::MarcoPress{l.en(5, 5)});
  EXPECT_FALSE(l.m.marco_arrastre.activo);
  EXPECT_EQ(l.m.seleccion, (RectSeleccion{30, 30, 35, 35}));
}

TEST(BrazosPuntero, PixelMoveGoesByWholePixelsAsOneStep) {
  Lienzo l;
  l.vw = l.vh = 80;  // two view pixels per image pixel
  l.m.seleccion = RectSeleccion{10, 10, 20, 20};
  const std::size_t pasos = l.pasos();
  // 30 / 2 = 15 in image pixels, inside {10,10,20,20}, so the press starts a pixel move instead of
  // a marquee.
  l.enviar(Msg::MarcoPress{l.en(30, 30)});  // image (15, 15): inside
  ASSERT_TRUE(l.m.mover_arrastre.activo);
  EXPECT_FALSE(l.m.marco_arrastre.activo);
  l.enviar(Msg::MarcoArrastrar{Delta{0.9f, 0}});  // 0.45 image px: nothing moves
  EXPECT_EQ(l.pasos(), pasos);
  EXPECT_EQ(l.color(10, 12), kRojo);
  // The deltas add up: 0.9 + 0.2 = 1.1 view pixels, 0.55 image pixels, which is enough for a
  // one-pixel move.
  l.enviar(Msg::MarcoArrastrar{Delta{0.2f, 0}});  // 0.55: one pixel
  EXPECT_EQ(l.m.seleccion, (RectSeleccion{11, 10, 21, 20}));
  // Column 19 of the red block now lies at x 20.
  EXPECT_EQ(l.color(20, 12), kRojo);
  // The first whole-pixel move opens the step, and later moves in the same drag join it.
  EXPECT_EQ(l.pasos(), pasos + 1);
  l.enviar(Msg::MarcoArrastrar{Delta{2, 0}});  // 1.55: one more, same step
  EXPECT_EQ(l.m.seleccion, (RectSeleccion{12, 10, 22, 20}));
  EXPECT_EQ(l.pasos(), pasos + 1);
  l.enviar(Msg::MarcoSoltar{});
  // The status line reports the final top-left corner of the selection.
  EXPECT_EQ(l.m.estado, "movida a (12,10)");
  EXPECT_FALSE(l.m.mover_arrastre.activo);
  // The green channel is 0 there, so that pixel is no longer white.
  EXPECT_EQ(l.color(11, 12)[1], 0);
  EXPECT_EQ(l.color(10, 12), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));  // left behind: cleared
  // One undo reverts the whole two-pixel move, including the cleared pixels.
  l.enviar(Msg::Deshacer{});
  EXPECT_EQ(l.color(10, 12), kRojo);
  // Column 21 was white before the move and is white again.
  EXPECT_EQ(l.color(21, 12), kBlanco);
}

TEST(BrazosPuntero, MoveSelectionKeysItsStepByTheLayer) {
  Lienzo l;
  l.m.seleccion = RectSeleccion{10, 10, 20, 20};
  const std::size_t pasos = l.pasos();
  // Two nudges of the same layer merge into one step, shifting the rectangle to {11,11,21,21}.
  l.enviar(Msg::MoverSeleccion{1, 0});
  l.enviar(Msg::MoverSeleccion{0, 1});
  EXPECT_EQ(l.m.seleccion, (RectSeleccion{11, 11, 21, 21}));
  EXPECT_EQ(l.pasos(), pasos + 1);
  l.m.seleccion.reset();  // refused: no step
  // Without a selection the move is refused and adds no marker.
  l.enviar(Msg::MoverSeleccion{1, 0});
  EXPECT_EQ(l.pasos(), pasos + 1);
}

// ---- Commands on the selection ----

TEST(BrazosPuntero, SelectionCommandsCloseAStepOnlyOnAChange) {
  Lienzo l;
  const std::size_t pasos = l.pasos();
  l.enviar(Msg::BorrarPixelesSeleccion{});  // no selection: refused
  EXPECT_EQ(l.m.estado, "no hay selección — `r` y arrastrar");
  EXPECT_EQ(l.pasos(), pasos);
  // A 2 × 2 selection inside the red block.
  l.m.seleccion = RectSeleccion{10, 10, 12, 12};
  // Copy fills the clipboard that the later Pegar uses.
  l.enviar(Msg::Copiar{});
  ASSERT_TRUE(l.m.portapapeles);
  EXPECT_EQ(l.pasos(), pasos);  // a copy changes no document
  // Deleting pixels makes them transparent and closes one step.
  l.enviar(Msg::BorrarPixelesSeleccion{});
  EXPECT_EQ(l.color(10, 10)[3], 0);
  EXPECT_EQ(l.pasos(), pasos + 1);
  // Here the fill writes (128, 128, 128, 255) into the selection and closes a second step.
  l.enviar(Msg::RellenarSeleccion{});
  EXPECT_EQ(l.color(11, 11), (std::array<std::uint8_t, 4>{128, 128, 128, 255}));
  EXPECT_EQ(l.pasos(), pasos + 2);
  const std::size_t capas = l.m.lienzo.capas.size();
  // Pasting puts the clipboard on a new layer and closes a third step.
  l.enviar(Msg::Pegar{});
  EXPECT_EQ(l.m.lienzo.capas.size(), capas + 1);
  EXPECT_EQ(l.pasos(), pasos + 3);
  l.enviar(Msg::InvertirSeleccion{});
  // Inverting and feathering leave a mask selection behind but add no markers.
  l.enviar(Msg::DesvanecerSeleccion{3});
  EXPECT_TRUE(l.m.seleccion_mascara);
  EXPECT_EQ(l.pasos(), pasos + 3);  // selection changes close no step
}

// ---- Lassos ----

TEST(BrazosPuntero, FreehandLassoCollectsDistinctPixelsAndSelects) {
  Lienzo l;
  l.enviar(Msg::LazoArrastrar{Delta{1, 1}});  // no press: nothing
  EXPECT_FALSE(l.m.lazo);
  // The press at (5.5, 5.5) records pixel (5, 5) as the first point.
  l.enviar(Msg::LazoPress{l.en(5.5f, 5.5f)});
  // Deltas are relative to the pointer, which moves from (5.5, 5.5) to (25.5, 5.5), pixel (25, 5).
  l.enviar(Msg::LazoArrastrar{Delta{20, 0}});
  l.enviar(Msg::LazoArrastrar{Delta{0.2f, 0.2f}});  // same pixel: not appended
  // The pointer goes from (25.7, 5.7) to (25.7, 25.7), pixel (25, 25), so three distinct points
  // remain.
  l.enviar(Msg::LazoArrastrar{Delta{0, 20}});
  ASSERT_TRUE(l.m.lazo);
  EXPECT_EQ(l.m.lazo->puntos, (std::vector<varnel::model::PuntoImagen>{{5, 5}, {25, 5}, {25, 25}}));
  // The release ends the lasso and turns its points into a mask selection.
  l.enviar(Msg::LazoSoltar{});
  EXPECT_FALSE(l.m.lazo);
  ASSERT_TRUE(l.m.seleccion);
  EXPECT_TRUE(l.m.seleccion_mascara);
  // rfind at position 0 checks only that the status starts with "lazo · ".
  EXPECT_EQ(l.m.estado.rfind("lazo · ", 0), 0u) << l.m.estado;
}

TEST(BrazosPuntero, PolygonClosesOnlyNearItsFirstVertex) {
  struct Caso {
    float x, y;
    bool cierra;
  };
  // The first vertex is pixel (10, 10); clicks on (12, 11) or (8, 8) close the polygon, while (13,
  // 10), three pixels to the right, adds a fourth vertex.
  for (const Caso c : {Caso{12.5f, 11.5f, true}, Caso{13.5f, 10.5f, false}, Caso{8.5f, 8.5f, true}}) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    Lienzo l;
    l.enviar(Msg::LazoPoligonalClick{l.en(10.5f, 10.5f)});
    // The count shows distinct vertices, so a repeated pixel leaves it at 1.
    EXPECT_EQ(l.m.estado, "lazo poligonal · 1 vértices (Enter cierra)");
    l.enviar(Msg::LazoPoligonalClick{l.en(10.7f, 10.2f)});  // the same pixel again: not added
    EXPECT_EQ(l.m.estado, "lazo poligonal · 1 vértices (Enter cierra)");
    l.enviar(Msg::LazoPoligonalClick{l.en(30.5f, 10.5f)});
    l.enviar(Msg::LazoPoligonalClick{l.en(30.5f, 30.5f)});
    l.enviar(Msg::LazoPoligonalClick{l.en(c.x, c.y)});
    // A closing click ends the polygon and selects it right away, without needing Enter.
    if (c.cierra) {
      EXPECT_FALSE(l.m.lazo_poligonal);
      EXPECT_TRUE(l.m.seleccion_mascara);
      EXPECT_EQ(l.m.estado.rfind("lazo · ", 0), 0u) << l.m.estado;
    } else {
      ASSERT_TRUE(l.m.lazo_poligonal);
      // The far click became the fourth vertex, and the polygon stays open.
      EXPECT_EQ(l.m.lazo_poligonal->size(), 4u);
      EXPECT_EQ(l.m.estado, "lazo poligonal · 4 vértices (Enter cierra)");
      // Enter closes any open polygon of at least three vertices into a mask selection.
      l.enviar(Msg::LazoPoligonalCerrar{});
      EXPECT_FALSE(l.m.lazo_poligonal);
      EXPECT_TRUE(l.m.seleccion_mascara);
    }
  }
}

// ---- Clone, bucket, gradient ----

TEST(BrazosPuntero, TwoCloneStrokesAreOneStep) {
  Lienzo l;
  // The clone tool, with a 1 px brush radius so each dab stays small.
  l.m.herramienta = Herramienta::Clonar;
  l.m.radio_pincel = 1;
  // With Alt held, the press only fixes the source at pixel (15, 15); Alt is released before
  // painting.
  l.enviar(Msg::ClonModificador{true});
  l.enviar(Msg::ClonPress{l.en(15.5f, 15.5f)});  // source in the red block
  l.enviar(Msg::ClonModificador{false});
  // Counted after the source is set, since setting it closes no step.
  const std::size_t pasos = l.pasos();
  l.enviar(Msg::ClonPress{l.en(30.5f, 30.5f)});
  // The offset is source minus destination: (15, 15) − (30, 30) = (−15, −15).
  EXPECT_EQ(l.m.origen_clon.desplazamiento, (varnel::model::PuntoImagen{-15, -15}));
  EXPECT_EQ(l.color(30, 30), kRojo);
  l.enviar(Msg::ClonArrastrar{Delta{2, 0}});
  // Pixel (32, 30) copies from (17, 15), which is still inside the red block.
  EXPECT_EQ(l.color(32, 30), kRojo);
  l.enviar(Msg::ClonSoltar{});
  // The release drops the offset but keeps the source for the next stroke.
  EXPECT_FALSE(l.m.origen_clon.desplazamiento);
  EXPECT_EQ(l.m.origen_clon.fuente, (varnel::model::PuntoImagen{15, 15}));
  l.enviar(Msg::ClonArrastrar{Delta{2, 0}});  // released: nothing
  EXPECT_EQ(l.color(34, 30), kBlanco);
  // A new stroke computes a new offset, (15, 15) − (25, 30), so pixel (25, 30) copies the red (15,
  // 15).
  l.enviar(Msg::ClonPress{l.en(25.5f, 30.5f)});
  l.enviar(Msg::ClonSoltar{});
  EXPECT_EQ(l.color(25, 30), kRojo);
  // Both clone strokes share one step.
  EXPECT_EQ(l.pasos(), pasos + 1);
  // One undo clears both strokes.
  l.enviar(Msg::Deshacer{});
  EXPECT_EQ(l.color(30, 30), kBlanco);
  EXPECT_EQ(l.color(25, 30), kBlanco);

  // Healing keys its own step, so it does not join the clone step.
  Lienzo s;
  s.m.radio_pincel = 1;
  // The source is set directly on the model, with no Alt press.
  s.m.origen_clon.fuente = varnel::model::PuntoImagen{15, 15};
  const std::size_t antes = s.pasos();
  s.m.herramienta = Herramienta::Clonar;
  s.enviar(Msg::ClonPress{s.en(30.5f, 30.5f)});
  s.enviar(Msg::ClonSoltar{});
  // Switching to healing with a new source; its stroke must land in a step of its own.
  s.m.herramienta = Herramienta::Sanar;
  s.m.origen_clon.fuente = varnel::model::PuntoImagen{30, 30};
  s.enviar(Msg::ClonPress{s.en(20.5f, 15.5f)});  // on the edge of the red block
  s.enviar(Msg::ClonSoltar{});
  EXPECT_EQ(s.pasos(), antes + 2);
  // The step key records the last stroke's label.
  ASSERT_TRUE(s.m.pasos.clave);
  EXPECT_EQ(std::string(s.m.pasos.clave->etiqueta), "sanar");
}

TEST(BrazosPuntero, BucketAndGradientPaintAsOneStepEach) {
  Lienzo l;
  const std::size_t pasos = l.pasos();
  l.m.color = varnel::model::Rgba{0, 0, 255, 255};
  // Bucket fill at pixel (15, 15) recolours the red block, so (12, 12) turns blue.
  l.enviar(Msg::BaldeClick{l.en(15.5f, 15.5f)});
  EXPECT_EQ(l.color(12, 12), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
  EXPECT_EQ(l.pasos(), pasos + 1);

  l.enviar(Msg::DegradeArrastrar{Delta{5, 5}});  // no press: ignored
  l.enviar(Msg::DegradeSoltar{});
  EXPECT_EQ(l.pasos(), pasos + 1);
  // Gradient from image (2, 30); the start is kept in image coordinates.
  l.enviar(Msg::DegradePress{l.en(2, 30)});
  ASSERT_TRUE(l.m.degrade.activo);
  EXPECT_FLOAT_EQ(l.m.degrade.inicio_x, 2.0f);
  // The drag carries the end to (38, 30), almost the full width.
  l.enviar(Msg::DegradeArrastrar{Delta{36, 0}});
  l.enviar(Msg::DegradeSoltar{});
  EXPECT_FALSE(l.m.degrade.activo);
  EXPECT_EQ(l.pasos(), pasos + 2);
  // Two points along the gradient line get different colours.
  EXPECT_NE(l.color(5, 30), l.color(35, 30));
}

// ---- Curves ----

TEST(BrazosPuntero, CurveDragsOfOneLayerUndoAsOneStep) {
  Lienzo l;
  // An adjustment layer holding identity curves, made active for the curves editor.
  const auto aj = l.agregar(Capa::ajuste("curvas", varnel_core::capa::OpLocal::curvas_identidad()));
  l.empezar(aj);
  // Reaches the curve points through the layer and operation variants; std::get throws if the
  // layer is not a curves adjustment.
  const auto puntos = [&] {
    return std::get<varnel_core::capa::OpLocal::Curvas>(
               std::get<varnel_core::capa::ClaseCapa::Ajuste>(l.m.lienzo.capa(aj)->clase).op)
        .puntos.size();
  };
  const std::size_t pasos = l.pasos();
  // Curve points use their own 100 × 100 editor box, not the canvas view.
  l.enviar(Msg::CurvaPress{aj, Punto{50, 20, 100, 100}});
  l.enviar(Msg::CurvaArrastrar{aj, Delta{0, -5}});
  l.enviar(Msg::CurvaSoltar{aj});
  // The release clears the drag state.
  EXPECT_FALSE(l.m.curva_arrastre);
  l.enviar(Msg::CurvaPress{aj, Punto{25, 90, 100, 100}});
  l.enviar(Msg::CurvaArrastrar{aj, Delta{0, 5}});
  l.enviar(Msg::CurvaSoltar{aj});
  // Reset brings back 2 points, so each of the two presses added one, giving 4.
  EXPECT_EQ(puntos(), 4u);
  // Drags on the same layer merge into one step.
  EXPECT_EQ(l.pasos(), pasos + 1);
  l.enviar(Msg::CurvaReset{aj});  // another key: a step of its own
  EXPECT_EQ(puntos(), 2u);
  EXPECT_EQ(l.pasos(), pasos + 2);
  // The first undo reverts the reset; the second reverts both drags together.
  l.enviar(Msg::Deshacer{});
  EXPECT_EQ(puntos(), 4u);
  l.enviar(Msg::Deshacer{});
  EXPECT_EQ(puntos(), 2u);
}

// ---- Text tool ----

brisole_entrada::KeyEvent caracter(std::string t) {
  // Sets both the key and its text, since typing takes its characters from the text.
  brisole_entrada::KeyEvent e;
  e.key = brisole_entrada::Key::character(t);
  e.text = std::move(t);
  return e;
}

// Text parameters of a layer; std::get throws if that layer is not a text layer.
const varnel_core::vector::ParamsTexto& texto_de(const Model& m, const base::Uuid& id) {
  return std::get<varnel_core::capa::ClaseCapa::Texto>(m.lienzo.capa(id)->clase).params;
}

TEST(BrazosPuntero, TextClickTypesIntoANewLayer) {
  Lienzo l;
  const std::size_t pasos = l.pasos();
  l.vw = 80;  // left of the picture: the first column
  // (5, 7.5) in the 80 × 40 view lies left of the picture at x 20..60; the layer lands at column
  // 0, row 7.
  l.enviar(Msg::TextoClick{l.en(5, 7.5f)});
  ASSERT_TRUE(l.m.texto_editando);
  const base::Uuid id = l.m.texto_editando->capa;
  // The field starts with the placeholder text.
  EXPECT_EQ(l.m.texto_editando->campo.text(), "Texto");
  EXPECT_EQ(texto_de(l.m, id).x, 0u);
  EXPECT_EQ(texto_de(l.m, id).y, 7u);
  EXPECT_EQ(l.m.estado, "texto · escribe · Enter/Esc cierra");
  // Creating the text layer closes one step.
  EXPECT_EQ(l.pasos(), pasos + 1);
  l.enviar(Msg::TextoTecla{caracter("!")});
  // Each keystroke copies the field text into the layer parameters.
  EXPECT_EQ(texto_de(l.m, id).texto, l.m.texto_editando->campo.text());
  EXPECT_NE(texto_de(l.m, id).texto, "Texto");
  EXPECT_EQ(l.pasos(), pasos + 1);  // typing closes no step
  const float tamano = texto_de(l.m, id).tamano;
  l.enviar(Msg::TextoTamano{4});
  l.enviar(Msg::TextoTamano{4});
  // Two +4 steps add 8 to the size.
  EXPECT_FLOAT_EQ(texto_de(l.m, id).tamano, tamano + 8);
  EXPECT_EQ(l.pasos(), pasos + 2);  // size steps of one layer merge
  // Finishing the edit closes one more step.
  l.enviar(Msg::TextoListo{});
  EXPECT_FALSE(l.m.texto_editando);
  EXPECT_EQ(l.m.estado, "texto listo");
  EXPECT_EQ(l.pasos(), pasos + 3);
  l.enviar(Msg::TextoTecla{caracter("x")});  // no longer typing: dropped
  EXPECT_EQ(texto_de(l.m, id).texto.back(), '!');
  // The active text layer still takes size steps.
  l.m.capa_activa = id;
  // −4 from tamano + 8 leaves tamano + 4.
  l.enviar(Msg::TextoTamano{-4});
  EXPECT_FLOAT_EQ(texto_de(l.m, id).tamano, tamano + 4);
}

// ---- Pen ----

TEST(BrazosPuntero, PenPressesAddStepsAndADragIsOneStep) {
  Lienzo l;
  const std::size_t pasos = l.pasos();
  // The first press creates the vector layer that capa_pluma names.
  l.enviar(Msg::PlumaPress{l.en(5, 5)});
  ASSERT_TRUE(l.m.capa_pluma);
  EXPECT_EQ(l.m.estado, "pluma · vértice · Enter cierra");
  // Each vertex press closes its own step, so two presses give two steps.
  l.enviar(Msg::PlumaPress{l.en(30, 5)});
  EXPECT_EQ(l.pasos(), pasos + 2);
  l.m.estado = "antes";
  // (30, 6) lies one pixel from the anchor at (30, 5), so the press grabs that anchor instead of
  // adding a vertex.
  l.enviar(Msg::PlumaPress{l.en(30, 6)});  // grabs the anchor: no step yet
  ASSERT_TRUE(l.m.pluma_ancla_arrastre);
  EXPECT_EQ(l.m.estado, "antes");
  l.enviar(Msg::PlumaArrastrar{Delta{0, 5}});
  l.enviar(Msg::PlumaArrastrar{Delta{0, 5}});
  // Both drags and the release add up to one step.
  l.enviar(Msg::PlumaSoltar{});
  EXPECT_FALSE(l.m.pluma_ancla_arrastre);
  EXPECT_EQ(l.pasos(), pasos + 3);
  l.enviar(Msg::PlumaSoltar{});  // nothing grabbed: no step
  EXPECT_EQ(l.pasos(), pasos + 3);
  // Closing the path clears capa_pluma and closes a fourth step.
  l.enviar(Msg::PlumaCerrar{});
  EXPECT_EQ(l.m.estado, "pluma · path cerrado");
  EXPECT_FALSE(l.m.capa_pluma);
  EXPECT_EQ(l.pasos(), pasos + 4);
}

// ---- Vector style ----

TEST(BrazosPuntero, StyleArmsAlwaysCloseAStepBooleansOnlyOnAChange) {
  Lienzo l;
  l.enviar(Msg::PlumaPress{l.en(5, 5)});
  l.enviar(Msg::PlumaPress{l.en(30, 5)});
  // Three vertices make a path whose style the following messages edit.
  l.enviar(Msg::PlumaPress{l.en(30, 30)});
  const base::Uuid id = *l.m.capa_pluma;
  l.m.capa_activa = id;
  const auto params = [&] { return std::get<varnel_core::capa::ClaseCapa::Vector>(l.m.lienzo.capa(id)->clase).params; };
  const std::size_t pasos = l.pasos();
  // The fill takes the current colour, alpha included.
  l.m.color = varnel::model::Rgba{1, 2, 3, 200};
  l.enviar(Msg::ColorRelleno{});
  EXPECT_EQ(params().relleno, (varnel::model::Rgba{1, 2, 3, 200}));
  l.enviar(Msg::GradienteLineal{});
  ASSERT_TRUE(params().gradiente);
  l.enviar(Msg::QuitarTrazo{});  // nothing to remove: still a step
  // The width is clamped to 200.
  l.enviar(Msg::AnchoTrazo{500});
  EXPECT_FLOAT_EQ(params().ancho_trazo, 200.0f);
  l.enviar(Msg::CiclarRemate{});
  l.enviar(Msg::AlinearCentro{true, false});
  // Six style messages, six steps, with no merging between them.
  EXPECT_EQ(l.pasos(), pasos + 6);
  l.enviar(Msg::CombinarVectores{false});  // no vector layer below: refused
  EXPECT_EQ(l.m.estado, "no hay otra capa vectorial debajo para combinar");
  EXPECT_EQ(l.pasos(), pasos + 6);
}

// ---- Free transform ----

TEST(BrazosPuntero, TransformCancelClosesNoStep) {
  Lienzo l;
  // Starting a transform creates the transform state; the counts are taken after it.
  l.enviar(Msg::TransformIniciar{});
  ASSERT_TRUE(l.m.transform);
  const std::size_t pasos = l.pasos();
  const std::size_t comandos = l.comandos();
  // A press at the centre of the picture starts the Mover mode.
  l.enviar(Msg::TransformPress{l.en(20, 20)});
  EXPECT_EQ(l.m.transform->modo, varnel::model::ModoTransform::Mover);
  l.enviar(Msg::TransformArrastrar{Delta{5, 0}});
  l.enviar(Msg::TransformSoltar{});
  // The release goes back to Quieto while the transform stays open.
  EXPECT_EQ(l.m.transform->modo, varnel::model::ModoTransform::Quieto);
  l.enviar(Msg::TransformCancelar{});
  EXPECT_FALSE(l.m.transform);
  EXPECT_EQ(l.m.estado, "transformación cancelada");
  // After cancelling, the layer holds the original picture again.
  EXPECT_EQ(l.pixeles(l.capa), lamina());
  EXPECT_EQ(l.pasos(), pasos);
  EXPECT_GT(l.comandos(), comandos);  // they join the next step that closes
  l.enviar(Msg::TransformSoltar{});   // no transform: nothing
  EXPECT_FALSE(l.m.transform);

  l.enviar(Msg::TransformIniciar{});
  l.enviar(Msg::TransformPress{l.en(20, 20)});
  l.enviar(Msg::TransformArrastrar{Delta{5, 0}});
  l.enviar(Msg::TransformSoltar{});
  // Confirming applies the move and closes exactly one step.
  l.enviar(Msg::TransformConfirmar{});
  EXPECT_EQ(l.m.estado, "transformación aplicada");
  EXPECT_EQ(l.pasos(), pasos + 1);
}

}  // namespace
