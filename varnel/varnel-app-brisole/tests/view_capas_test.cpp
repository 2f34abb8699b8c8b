// The layers panel: its rows, buttons, messages, rename field, opacity slider and entry animation.
#include <gtest/gtest.h>

#include <concepts>
#include <string>
#include <type_traits>

#include "brisole_text/typesetter.h"
#include "brisole_widget_text_input/medir.h"
#include "varnel/view/capas.h"
#include "varnel/view/tema.h"
#include "view_kit.h"

namespace {

using namespace view_kit;
namespace capas = varnel::view::capas;
namespace model = varnel::model;
namespace capa = varnel_core::capa;
using capa::Capa;
using varnel::view::dark_theme;

const varnel::view::Theme kT = dark_theme();

TEST(PanelCapas, RowsButtonsAndMessages) {
  model::Model m;
  const Capa abajo = Capa::raster("abajo", hash_de(1));
  Capa medio = Capa::raster("medio", hash_de(2));
  medio.visible = false;
  medio.mascara = hash_de(9);
  Capa arriba = Capa::raster("arriba", hash_de(3));
  arriba.clipping = true;
  m.lienzo.capas = {abajo, medio, arriba};
  m.capa_activa = arriba.id;
  m.thumbs.emplace(hash_de(1), imagen(8, 8));
  m.thumbs_mascara.emplace(hash_de(9), imagen(8, 8));

  const bc::View panel = capas::panel_capas(kT, m);
  EXPECT_EQ(tk::background_of(panel), kT.surface);
  const bc::View& titulo = panel.children().at(0);
  EXPECT_EQ(tk::text_of(titulo), "capas (top→fondo)");
  EXPECT_EQ(titulo.text()->size, 11.0f);
  EXPECT_EQ(tk::height_px(titulo), 22.0f);
  ASSERT_EQ(panel.children().size(), 4u);

  const std::array<const Capa*, 3> orden = {&arriba, &medio, &abajo};
  for (std::size_t i = 0; i < 3; ++i) {
    const Capa& c = *orden[i];
    SCOPED_TRACE(c.nombre);
    const bc::View& fila = panel.children()[i + 1];
    EXPECT_EQ(tk::height_px(fila), 28.0f);
    EXPECT_NE(tk::find_text_containing(fila, c.nombre + "  ·  raster"), nullptr);
    const auto* sel = msg_as<model::msg::SeleccionarCapa>(tk::click_text(fila, capas::etiqueta_fila(c)));
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(sel->id, c.id);
    // The row's buttons by their glyph, which is each one's accessible label (the duplicate
    // button draws an icon in its place).
    const auto pulsar = [&](std::string_view glifo) -> bc::OptMsg {
      const bc::View* b = tk::find_by_label(fila, glifo);
      return b ? tk::click(*b) : bc::OptMsg{};
    };
    const auto id_de = [&](std::string_view glifo) -> std::optional<base::Uuid> {
      const bc::OptMsg msg = pulsar(glifo);
      const auto* app = tk::as<model::Msg>(msg);
      if (!app) return std::nullopt;
      return std::visit(
          [](const auto& v) -> std::optional<base::Uuid> {
            if constexpr (requires { requires std::same_as<std::remove_cvref_t<decltype(v.id)>, base::Uuid>; }) {
              return v.id;
            } else {
              return std::nullopt;
            }
          },
          static_cast<const model::MsgVariante&>(*app));
    };
    EXPECT_NE(msg_as<model::msg::AlternarVisible>(pulsar(c.visible ? "👁" : "—")), nullptr);
    EXPECT_NE(msg_as<model::msg::BlendSiguiente>(pulsar("blnd")), nullptr);
    EXPECT_NE(msg_as<model::msg::SubirCapa>(pulsar("↑")), nullptr);
    EXPECT_NE(msg_as<model::msg::BajarCapa>(pulsar("↓")), nullptr);
    EXPECT_NE(msg_as<model::msg::DuplicarCapa>(pulsar("⎘")), nullptr);
    EXPECT_NE(msg_as<model::msg::CombinarCapaAbajo>(pulsar("⊕")), nullptr);
    EXPECT_NE(msg_as<model::msg::AlternarClipping>(pulsar("↳")), nullptr);
    EXPECT_NE(msg_as<model::msg::EliminarCapa>(pulsar("✕")), nullptr);
    for (std::string_view g : {c.visible ? "👁" : "—", "blnd", "↑", "↓", "⎘", "⊕", "↳", "✕"}) {
      EXPECT_EQ(id_de(g), c.id) << g;
      // Every fixed part keeps its size beside a long label: none of them shrinks.
      const bc::View* b = tk::find_by_label(fila, g);
      ASSERT_NE(b, nullptr) << g;
      EXPECT_EQ(b->style().flex_shrink, 0.0f) << g;
    }
    // No face has "⎘": its button draws the icon that stands for it, and no text.
    const bc::View* duplicar = tk::find_by_label(fila, "⎘");
    EXPECT_EQ(tk::text_of(*duplicar), "");
    EXPECT_NE(tk::find_if(*duplicar, [](const bc::View& v) { return static_cast<bool>(v.painter()); }), nullptr);
    EXPECT_EQ(tk::find_by_text(fila, "⎘"), nullptr);
    // The label takes what is left, on one line: it may give way to nothing, ends in an ellipsis
    // when too long, and clips.
    const bc::View* etiqueta = tk::find_text_containing(fila, c.nombre + "  ·  raster");
    ASSERT_NE(etiqueta, nullptr);
    EXPECT_EQ(etiqueta->style().min_size.width, bc::Length(0));
    EXPECT_EQ(etiqueta->text()->max_lines, 1u);
    EXPECT_TRUE(etiqueta->text()->ellipsis);
    EXPECT_TRUE(etiqueta->clip());
    // Everything else keeps its size; the slider takes its parts' sizes, not a share of the row.
    for (const bc::View& parte : fila.children()) {
      if (&parte == etiqueta) continue;
      EXPECT_EQ(parte.style().flex_shrink, 0.0f) << tk::outline(parte);
      if (parte.semantics() && parte.semantics()->role == bc::semantics::Role::Slider) {
        EXPECT_EQ(parte.style().size.width, bc::auto_len);
      }
    }
    EXPECT_EQ(fila.rare()->anim->key, capas::clave_fila(c.id));
  }

  // The label colour follows visibility; the active row's button sits on surface_alt.
  const bc::View* oculto = tk::find_text_containing(panel.children()[2], "medio  ·  raster");
  EXPECT_EQ(oculto->text()->color, kT.text_muted);
  const bc::View* visible = tk::find_text_containing(panel.children()[3], "abajo  ·  raster");
  EXPECT_EQ(visible->text()->color, kT.text);

  // Thumbnails: an image for a known hash, the placeholder otherwise; the mask thumbnail only when known.
  const bc::View& fila_abajo = panel.children()[3];
  EXPECT_TRUE(fila_abajo.children()[0].rare() && fila_abajo.children()[0].rare()->image.has_value());
  EXPECT_EQ(fila_abajo.children()[0].style().padding.right, bc::LengthPercent(3.0f));
  const bc::View& fila_arriba = panel.children()[1];
  EXPECT_EQ(tk::background_of(fila_arriba.children()[0]), kT.surface_alt);
  EXPECT_EQ(tk::width_px(fila_arriba.children()[0]), 24.0f);
  const bc::View& fila_medio = panel.children()[2];
  EXPECT_EQ(tk::width_px(fila_medio.children()[1]), 16.0f);
  EXPECT_TRUE(fila_medio.children()[1].rare()->image.has_value());

  // 👁 and the clipped layer's ↳ use their own palettes: a clipped layer's is surface_alt.
  const bc::View* boton_clip = tk::find_by_label(fila_arriba, "↳");
  const bc::View* clip_abajo = tk::find_by_label(fila_abajo, "↳");
  EXPECT_NE(tk::background_of(*boton_clip), tk::background_of(*clip_abajo));
  EXPECT_EQ(tk::width_px(*boton_clip), 34.0f);
  EXPECT_EQ(tk::height_px(*boton_clip), 24.0f);
}

TEST(PanelCapas, EmptyDocumentShowsTheTitleAlone) {
  model::Model m;
  const bc::View panel = capas::panel_capas(kT, m);
  EXPECT_EQ(panel.children().size(), 1u);
}

TEST(PanelCapas, RenameFieldOnlyOnTheRenamedRow) {
  model::Model m;
  const Capa a = Capa::raster("a", hash_de(1));
  const Capa b = Capa::raster("b", hash_de(2));
  m.lienzo.capas = {a, b};
  model::TextInputState nombre;
  nombre.set_text("nuevo b");
  m.renombrando = model::EdicionTexto{b.id, std::move(nombre)};
  const bc::View panel = capas::panel_capas(kT, m);
  const bc::View& fila_b = panel.children()[1];
  const bc::View& fila_a = panel.children()[2];
  EXPECT_EQ(tk::find_text_containing(fila_b, "b  ·  raster"), nullptr);
  EXPECT_NE(tk::find_text_containing(fila_a, "a  ·  raster"), nullptr);
  const bc::View& campo = fila_b.children()[1];
  EXPECT_EQ(tk::height_px(campo), 26.0f);
  EXPECT_EQ(campo.style().flex_grow, 1.0f);
  const auto clicks = tk::clickables(campo);
  ASSERT_FALSE(clicks.empty());
  // A press on the field reaches the editor as the field's own pointer event, with the layer.
  const auto* entrada = msg_as<model::msg::RenombrarEntrada>(tk::click_at(*clicks.front(), 12, 8, 100, 26));
  ASSERT_NE(entrada, nullptr);
  EXPECT_EQ(entrada->id, b.id);
  EXPECT_TRUE(std::holds_alternative<brisole_widget_text_input::PointerDown>(entrada->evento.evento));
}

// The field is drawn over the model's own state: the width it is painted at reaches the state the
// update maps clicks with, and the caret and the selection are the model's, not the text's end.
TEST(PanelCapas, RenameFieldPaintsTheModelsFieldState) {
  model::Model m;
  const Capa a = Capa::raster("a", hash_de(1));
  m.lienzo.capas = {a};
  model::TextInputState nombre;
  nombre.set_text("abcdef");
  nombre.editor.cursor.set_caret(nombre.editor.buffer, 0, 2);
  nombre.editor.cursor.anchor = brisole_widget_text_editor_core::buffer::Position{0, 4};
  m.renombrando = model::EdicionTexto{a.id, std::move(nombre)};
  const bc::View panel = capas::panel_capas(kT, m);
  const bc::View* cuerpo =
      tk::find_if(panel.children()[1], [](const bc::View& v) { return v.rare() && v.rare()->paint_over; });
  ASSERT_NE(cuerpo, nullptr);
  const auto dibujado = tk::record_painter(*cuerpo, bc::NodeRect{100, 10, 137, 22});
  EXPECT_EQ(m.renombrando->campo.ancho_caja->load(), 137.0f);
  // Two fills of the over-layer: the selection between columns 2 and 4, then the caret at 2.
  std::vector<tk::Recorded> rellenos;
  for (const auto& r : dibujado)
    if (r.kind == tk::Recorded::Kind::Fill && r.color && r.color->a < 1.0f) rellenos.push_back(r);
  ASSERT_EQ(rellenos.size(), 1u) << "one selection band";
  const auto banda = rellenos[0].bounds();
  brisole_text::MEASURE_TS::with([&](brisole_text::Typesetter& ts) {
    const double x2 = 110 + brisole_widget_text_input::prefijo_con_ts(ts, "abcdef", 2);
    const double x4 = 110 + brisole_widget_text_input::prefijo_con_ts(ts, "abcdef", 4);
    EXPECT_NEAR(banda[0], x2, 0.01);
    EXPECT_NEAR(banda[2], x4, 0.01);
  });
}

TEST(PanelCapas, OpacitySliderSendsCambiarOpacidad) {
  model::Model m;
  const Capa a = Capa::raster("a", hash_de(1));
  m.lienzo.capas = {a};
  const bc::View panel = capas::panel_capas(kT, m);
  const bc::View* pista = tk::find_if(panel, [](const bc::View& v) { return tk::has_drag(v); });
  ASSERT_NE(pista, nullptr);
  EXPECT_EQ(tk::width_px(*pista), 56.0f);
  const auto* cambio = msg_as<model::msg::CambiarOpacidad>(tk::drag(*pista, bc::DragPhase::Moved, 28, 0));
  ASSERT_NE(cambio, nullptr);
  EXPECT_EQ(cambio->id, a.id);
  EXPECT_FLOAT_EQ(cambio->delta, 0.5f);
  EXPECT_FALSE(tk::drag(*pista, bc::DragPhase::Ended, 0, 0).has_value());
}

TEST(PanelCapas, EnterAnimationKey) {
  const base::Uuid id = *base::Uuid::parse("00112233-4455-6677-8899-aabbccddeeff");
  EXPECT_EQ(capas::clave_fila(id), 0x8899aabbccddeeffull);
  model::Model m;
  Capa c = Capa::raster("a", hash_de(1));
  c.id = id;
  m.lienzo.capas = {c};
  const bc::View panel = capas::panel_capas(kT, m);
  const auto& anim = panel.children()[1].rare()->anim;
  ASSERT_TRUE(anim.has_value());
  EXPECT_EQ(anim->key, 0x8899aabbccddeeffull);
  EXPECT_EQ(anim->duration, std::chrono::milliseconds(160));
  EXPECT_TRUE(anim->enter);
  EXPECT_FALSE(anim->exit);
  EXPECT_EQ(anim->easing(0.5f), bc::anim::ease_out_cubic(0.5f));
}

}  // namespace
