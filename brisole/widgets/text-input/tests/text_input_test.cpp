/*
 * Tests text measuring, the single-line TextInputState, its view and the rico caret helpers.
 * Measuring maps between pixel x and columns with prefix_width_m and col_from_x_pad_m. The state
 * tests follow editing, scrolling and pointer handling, where ancho_caja must be stored before
 * scroll_x and col_at_x give non-zero results. The view tests build the field through build_input
 * or text_input_view_full and inspect the resulting compositor tree, its semantics and its
 * handlers. The last tests paint the caret into a scene and check the blink timing, the caret
 * chase and the unstable-width log file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "brisole_compositor/testkit.h"
#include "brisole_text/typesetter.h"
#include "brisole_widget_text_input/medir.h"
#include "brisole_widget_text_input/rico.h"
#include "brisole_widget_text_input/state.h"
#include "brisole_widget_text_input/view.h"
#include "scene/raster.h"
#include "scene/scene.h"

namespace {

namespace bc = brisole_compositor;
namespace tk = brisole_compositor::testkit;
using namespace brisole_widget_text_input;
using brisole_entrada::Key;
using brisole_entrada::KeyEvent;
using brisole_widget_text_editor_core::clipboard::MemClipboard;
using std::chrono::milliseconds;

// Builds a key event for a typed string, with the string both as the key and as its text.
KeyEvent tecla(const std::string& t) { return KeyEvent{Key::character(t), t, {}, false, false}; }

TEST(Measuring, TrailingSpacesAndSnapping) {
  const Metricas m;
  const float ab = prefix_width_m("ab ", 2, m);
  const float ab_space = prefix_width_m("ab ", 3, m);
  EXPECT_NEAR(medir_crudo("ab ", m), medir_crudo("ab", m), 0.01f);  // the typesetter alone drops the space
  // Measuring a prefix keeps the trailing space's width, so "ab " is clearly wider than "ab".
  EXPECT_GT(ab_space, ab + 1.0f);
  // The space adds about what a space between letters adds, within half a pixel.
  EXPECT_NEAR(ab_space - ab, medir_crudo("a b", m) - medir_crudo("ab", m), 0.5f);
  EXPECT_EQ(prefix_width_m("ab", 0, m), 0.0f);
  // A prefix longer than the text is clamped to the whole text.
  EXPECT_FLOAT_EQ(prefix_width_m("ab", 99, m), medir_crudo("ab", m));

  const std::string t = "W\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80x";  // W é € emoji x
  // The pad is 11 here, so x equal to the pad is column 0 and any x left of it clamps to 0.
  EXPECT_EQ(col_from_x_pad_m(t, 11.0f, 11.0f, m), 0u);
  EXPECT_EQ(col_from_x_pad_m(t, 5.0f, 11.0f, m), 0u);
  // An x far to the right clamps to 5, the number of characters rather than bytes.
  EXPECT_EQ(col_from_x_pad_m(t, 5000.0f, 11.0f, m), 5u);
  const float w1 = prefix_width_m(t, 1, m);
  EXPECT_EQ(col_from_x_pad_m(t, 11.0f + w1 * 0.5f - 0.5f, 11.0f, m), 0u);
  // Columns snap to the nearest boundary: half a pixel either side of the first character's middle
  // gives 0 or 1.
  EXPECT_EQ(col_from_x_pad_m(t, 11.0f + w1 * 0.5f + 0.5f, 11.0f, m), 1u);
  for (std::uint64_t k = 0; k <= 5; ++k) {
    SCOPED_TRACE(k);
    // Every boundary maps back to its own column: multi-byte chars are never split.
    EXPECT_EQ(col_from_x_pad_m(t, 11.0f + prefix_width_m(t, k, m) + 0.01f, 11.0f, m), k);
  }
  EXPECT_EQ(Metricas::mono(10).alto_linea, 14.0f);
  EXPECT_EQ(Metricas::mono(10).familia, "Liberation Mono");
  // con_zoom scales the size, and the two asserts pin its results at a large and a small factor.
  EXPECT_FLOAT_EQ(Metricas{}.con_zoom(5.0f).tamano, 39.0f);
  EXPECT_FLOAT_EQ(Metricas{}.con_zoom(0.1f).tamano, 6.5f);
  EXPECT_FLOAT_EQ(Metricas{}.con_zoom(0.1f).alto_linea, 10.0f);  // 9.5 rounds away from zero
}

TEST(TextInputState, ConstructionAndText) {
  TextInputState s;
  EXPECT_TRUE(s.editor.options.single_line);
  EXPECT_FALSE(TextInputState::multiline().editor.options.single_line);
  EXPECT_TRUE(TextInputState::masked().is_masked);
  s.push_str("ab");
  s.push_str("\xC3\xA9");
  EXPECT_EQ(s.text(), "ab\xC3\xA9");
  // pop removes whole characters, returning the two-byte é as one code point.
  EXPECT_EQ(s.pop(), U'\u00e9');
  EXPECT_EQ(s.pop(), U'b');
  EXPECT_EQ(s.text(), "a");
  EXPECT_EQ(s.editor.cursor.caret.column, 1u);
  // push_str and pop edit without recording undo entries.
  EXPECT_TRUE(s.editor.undo.undo_entries.empty());
  s.clear();
  // pop on empty text returns an empty result.
  EXPECT_FALSE(s.pop());

  s.set_text("hola");
  const std::uint64_t rev = s.editor.revision;
  s.insertar("");
  // Inserting an empty string changes neither the revision nor the undo history.
  EXPECT_EQ(s.editor.revision, rev);
  EXPECT_TRUE(s.editor.undo.undo_entries.empty());
  // With no selection there is nothing to delete and the call returns false.
  EXPECT_FALSE(s.borrar_seleccion());
  s.insertar("!");
  s.insertar("?");
  EXPECT_EQ(s.text(), "hola!?");
  EXPECT_EQ(s.editor.undo.undo_entries.size(), 2u);  // never merged
  s.editor.extend_selection_to(0, 0);
  // Extending from the end back to (0, 0) selects everything, so deleting empties the text.
  EXPECT_TRUE(s.borrar_seleccion());
  EXPECT_EQ(s.text(), "");

  TextInputState m = TextInputState::masked();
  m.set_text("a\xC3\xA9z");
  // A masked field shows one bullet per character, so the two-byte é still gives one bullet.
  EXPECT_EQ(m.display_text(), "\u2022\u2022\u2022");
  Metricas big;
  big.tamano = 20.0f;
  m.set_metricas(big);
  EXPECT_EQ(m.metricas(), big);
  m.marcar_actividad(77);
  EXPECT_EQ(m.actividad_ms(), 77u);
}

TEST(TextInputState, ScrollAndColumns) {
  TextInputState s;
  s.set_text("una frase bastante larga para no caber en la caja del campo");
  EXPECT_EQ(s.scroll_x(s.display_text()), 0.0f);  // never painted
  // With no width stored, any x maps to column 0.
  EXPECT_EQ(s.col_at_x(11.0f), 0u);
  s.ancho_caja->store(122.0f);  // avail 100
  const float total = prefix_width(s.display_text(), 999);
  // With the caret at the end, the scroll makes the text's right end meet the right edge of the
  // 100 px area.
  EXPECT_FLOAT_EQ(s.scroll_x(s.display_text()), total - 100.0f);  // caret at the end
  s.editor.set_caret_at(0, 0);
  EXPECT_EQ(s.scroll_x(s.display_text()), 0.0f);
  // A column maps to the char shown under x once scrolled.
  s.editor.set_caret_at(0, 30);
  const float scroll = s.scroll_x(s.display_text());
  EXPECT_GT(scroll, 0.0f);
  const float x20 = prefix_width(s.display_text(), 20) - scroll + 11.0f;
  // The column is found in shown coordinates: pad 11 plus the prefix width minus the scroll.
  EXPECT_EQ(s.col_at_x(x20 + 0.1f), 20u);

  TextInputState corto;
  corto.set_text("ab");
  corto.ancho_caja->store(122.0f);
  // Text narrower than the area never scrolls.
  EXPECT_EQ(corto.scroll_x("ab"), 0.0f);

  // Masked fields measure bullets, not the hidden text.
  TextInputState m = TextInputState::masked();
  m.set_text("iiiiiiiiii");
  const float bullet = prefix_width("\u2022", 1);
  // Three bullet widths past the pad give column 3, although the narrow hidden characters would
  // give more.
  EXPECT_EQ(m.col_at_x(11.0f + bullet * 3 + 0.1f), 3u);
}

TEST(TextInputState, PointerEvents) {
  MemClipboard clip;
  TextInputState s;
  s.set_text("abcdefghij");
  const float w1 = prefix_width("abcdefghij", 1);
  const float x_of = 11.0f;
  // A drag with no press first places the caret under start_x.
  EXPECT_TRUE(s.handle(TextInputEvent{PointerDrag{x_of + 0.1f, 5, 0, 0}}, clip));
  EXPECT_TRUE(s.dragging);
  EXPECT_EQ(s.editor.cursor.anchor, (brisole_widget_text_editor::state::Position{0, 0}));
  EXPECT_TRUE(s.handle(TextInputEvent{PointerDrag{x_of + 0.1f, 5, 5, 0}}, clip));
  EXPECT_TRUE(s.handle(TextInputEvent{PointerDrag{x_of + 0.1f, 5, 7, 0}}, clip));
  // The dx values 5 and 7 add up, so drag_x is the start x plus 12.
  EXPECT_FLOAT_EQ(s.drag_x, x_of + 0.1f + 12.0f);
  EXPECT_EQ(s.editor.cursor.caret.column, s.col_at_x(x_of + 12.1f));
  // Ending a drag reports no change but clears the dragging flag.
  EXPECT_FALSE(s.handle(TextInputEvent{DragEnd{}}, clip));
  EXPECT_FALSE(s.dragging);
  // A context-menu event is not consumed by the state.
  EXPECT_FALSE(s.handle(TextInputEvent{ContextMenu{3, 4}}, clip));

  const brisole_widget_text_editor::state::Instant t0{};
  s.handle_at(TextInputEvent{PointerDown{x_of + w1 * 3, 0}}, clip, t0);
  EXPECT_EQ(s.editor.cursor.caret.column, 3u);
  EXPECT_FALSE(s.editor.cursor.has_selection());
  s.handle_at(TextInputEvent{PointerDown{x_of + w1 * 3, 0}}, clip, t0 + milliseconds(100));
  // A second press at the same point 100 ms later selects the word, here the whole text as it has
  // no spaces.
  EXPECT_EQ(s.editor.selected_text(), "abcdefghij");  // the word

  // Typing replaces the selected word.
  EXPECT_TRUE(s.handle(TextInputEvent{tecla("x")}, clip));
  EXPECT_EQ(s.text(), "x");
  // Enter is not consumed by a single-line field.
  EXPECT_FALSE(
      s.handle(TextInputEvent{KeyEvent{Key::named_key(brisole_entrada::NamedKey::Enter), {}, {}, false, false}}, clip));
  EXPECT_TRUE(s.handle(TextInputEvent{brisole_entrada::ImeEvent::commit("y")}, clip));
  // An IME enabled event changes nothing and returns false.
  EXPECT_FALSE(s.apply_ime(brisole_entrada::ImeEvent::enabled()));
}

// Wraps a field event in a message so the tests can get the event back from the view's handlers.
struct Evento {
  TextInputEvent e;
};
struct Clic {};

// Used as the message mapper of text_input_view_full, so each handler's event shows up as an
// Evento.
bc::Msg mapear(TextInputEvent e) { return Evento{std::move(e)}; }

TEST(TextInputView, FramesByFocus) {
  TextInputState s;
  const TextInputPalette p;
  const bc::View vacio = build_input(s, "Nombre", false, p, TextInputHandler{bc::Msg(Clic{})});
  EXPECT_EQ(vacio.style().size.height, bc::Length(34.0f));
  EXPECT_NE(tk::find_by_text(vacio, "Nombre"), nullptr);
  EXPECT_EQ(tk::find_by_text(vacio, "Nombre")->text()->color, p.placeholder);
  // One line however narrow: the caret is measured on one line.
  EXPECT_TRUE(tk::find_by_text(vacio, "Nombre")->text()->no_wrap);
  ASSERT_TRUE(vacio.semantics());
  EXPECT_EQ(vacio.semantics()->role, bc::semantics::Role::TextInput);
  EXPECT_EQ(std::string_view(*vacio.semantics()->description), "Nombre");
  EXPECT_EQ(std::string_view(*vacio.semantics()->value), "");
  EXPECT_TRUE(tk::as<Clic>(tk::click(vacio)));
  // Built with a fixed message, the field gets a click handler but no drag handler.
  EXPECT_FALSE(vacio.rare()->draggable_at);  // a message handler makes no pointer events
  EXPECT_EQ(vacio.background(), p.border);
  EXPECT_EQ(vacio.rare()->shadow->color, bc::Color::rgba8(0, 0, 0, 44));
  EXPECT_DOUBLE_EQ(vacio.rare()->shadow->spread, -1.0);
  // Unfocused, the inner body is not painted over by a caret painter.
  EXPECT_FALSE(vacio.children()[0].rare() && vacio.children()[0].rare()->paint_over);

  s.set_text("abc");
  const bc::View foco = text_input_view_full(s, "Nombre", true, p, mapear);
  EXPECT_EQ(foco.background(), p.border_focused);
  EXPECT_EQ(vacio.style().padding.left, bc::LengthPercent(1.0f));
  EXPECT_EQ(foco.style().padding.top, bc::LengthPercent(2.0f));
  EXPECT_EQ(foco.children()[0].style().padding.left, bc::LengthPercent(10.0f));
  EXPECT_EQ(foco.children()[0].style().padding.top, bc::LengthPercent(0.0f));
  EXPECT_DOUBLE_EQ(foco.children()[0].radius(), 7.0);
  EXPECT_EQ(foco.rare()->shadow->color, bc::Color::rgba8(0, 0, 0, 60));
  EXPECT_DOUBLE_EQ(foco.rare()->shadow->blur, 6.0);
  EXPECT_EQ(foco.children()[0].background(), p.background_focused);
  EXPECT_TRUE(foco.children()[0].rare()->paint_over);
  EXPECT_EQ(std::string_view(*foco.semantics()->value), "abc");
  // A field with text has no description, while the empty one used its placeholder.
  EXPECT_EQ(std::string_view(*foco.semantics()->description), "");
  EXPECT_EQ(foco.rare()->cursor, bc::CursorKind::Text);
  const bc::OptMsg down = foco.rare()->on_click_at(14.0f, 9.0f, 100.0f, 34.0f);
  ASSERT_TRUE(tk::as<Evento>(down));
  // The click position is passed through unchanged as the PointerDown x.
  EXPECT_FLOAT_EQ(std::get<PointerDown>(tk::as<Evento>(down)->e.evento).x, 14.0f);
  const bc::OptMsg drag = foco.rare()->draggable_at(bc::DragPhase::Moved, 3.0f, 0.0f, 20.0f, 9.0f);
  // The drag handler maps start_x 20 and dx 3 into the PointerDrag fields.
  EXPECT_FLOAT_EQ(std::get<PointerDrag>(tk::as<Evento>(drag)->e.evento).start_x, 20.0f);
  EXPECT_FLOAT_EQ(std::get<PointerDrag>(tk::as<Evento>(drag)->e.evento).dx, 3.0f);
  EXPECT_TRUE(std::holds_alternative<DragEnd>(
      tk::as<Evento>(foco.rare()->draggable_at(bc::DragPhase::Ended, 0, 0, 20, 9))->e.evento));
  EXPECT_TRUE(std::holds_alternative<ContextMenu>(
      tk::as<Evento>(foco.rare()->on_right_click_screen(300, 200, 0, 0))->e.evento));

  // A scrolled focused field shifts its text left; unfocused it shows the start.
  TextInputState largo;
  largo.set_text("una frase bastante larga para no caber en la caja del campo");
  largo.ancho_caja->store(122.0f);
  const float scroll = largo.scroll_x(largo.display_text());
  ASSERT_GT(scroll, 0.0f);
  const bc::View desplazado = build_input(largo, "", true, p, TextInputHandler{bc::Msg(Clic{})});
  const bc::View& texto = desplazado.children()[0].children()[0];
  ASSERT_TRUE(texto.rare() && texto.rare()->transform);
  // The inner text is shifted left by exactly the scroll amount.
  EXPECT_DOUBLE_EQ(texto.rare()->transform->e, -static_cast<double>(scroll));
  const bc::View quieto = build_input(largo, "", false, p, TextInputHandler{bc::Msg(Clic{})});
  EXPECT_FALSE(quieto.children()[0].children()[0].rare() && quieto.children()[0].children()[0].rare()->transform);

  TextInputState m = TextInputState::masked();
  m.set_text("abc");
  const bc::View oculto = build_input(m, "Clave", false, p, TextInputHandler{bc::Msg(Clic{})});
  EXPECT_NE(tk::find_by_text(oculto, "\u2022\u2022\u2022"), nullptr);
  // A masked field exposes an empty value to accessibility while showing bullets.
  EXPECT_EQ(std::string_view(*oculto.semantics()->value), "");

  TextInputPalette plano = p;
  plano.relief = false;
  const bc::View llano = build_input(s, "", true, plano, TextInputHandler{bc::Msg(Clic{})});
  // With relief off the field has no shadow and its body has no painter.
  EXPECT_FALSE(llano.rare() && llano.rare()->shadow);
  EXPECT_FALSE(llano.children()[0].painter());
  EXPECT_FLOAT_EQ(float_target(false, TextInputState().editor), 0.0f);
  EXPECT_FLOAT_EQ(float_target(true, TextInputState().editor), 1.0f);
  // The target is 0 only for an unfocused field with empty text; focus or text gives 1.
  EXPECT_FLOAT_EQ(float_target(false, s.editor), 1.0f);
}

TEST(TextInputView, CaretPainterClampsAndSkipsNarrowBodies) {
  brisole_text::Typesetter ts;
  std::atomic<float> ancho{0.0f};
  CaretPintado p;
  p.shown = "abcdef";
  p.caret = 6;
  p.sel_start = 0;
  p.sel_end = 6;
  p.scroll = 500.0f;  // everything scrolled out to the left: both ends clamp to `left`
  p.caret_color = bc::Color::rgba8(255, 0, 0);
  p.selection_color = bc::Color::rgba8(0, 0, 255);
  {
    scene::Scene s;
    pintar_caret(s, ts, {0, 0, 100, 30}, p, ancho);
    // Painting stores the body width it was given into the shared atomic.
    EXPECT_FLOAT_EQ(ancho.load(), 100.0f);
    EXPECT_EQ(s.encoding().draw_tags.size(), 1u);  // the caret; the clamped selection is empty
  }
  p.scroll = 0.0f;
  p.caret = 2;
  {
    scene::Scene s;
    pintar_caret(s, ts, {0, 0, 100, 30}, p, ancho);
    EXPECT_EQ(s.encoding().draw_tags.size(), 2u);
    auto px = scene::Rasterizer().render(s, {0, 0, 0, 1}, 100, 30);
    ASSERT_TRUE(px.has_value());
    // The caret's x is the 10 px inset plus the width of "ab".
    const float cx = 10.0f + prefijo_con_ts(ts, "abcdef", 2);
    EXPECT_GT(px->pixel(static_cast<std::uint32_t>(cx + 0.7f), 15)[0], 200);  // the caret
    EXPECT_GT(px->pixel(12, 15)[2], 60);                                      // the selection
    EXPECT_EQ(px->pixel(95, 15)[2], 0);                                       // right of the clamp
  }
  p.show_caret = false;
  {
    scene::Scene s;
    pintar_caret(s, ts, {0, 0, 100, 30}, p, ancho);
    // With the caret hidden, only the selection is drawn.
    EXPECT_EQ(s.encoding().draw_tags.size(), 1u);
  }
  {
    scene::Scene s;
    pintar_caret(s, ts, {0, 0, 19, 30}, p, ancho);
    // A 19 px body draws nothing but still stores its width.
    EXPECT_TRUE(s.encoding().draw_tags.empty());
    EXPECT_FLOAT_EQ(ancho.load(), 19.0f);
  }
  scene::Scene brillo;
  pintar_brillo(brillo, {0, 0, 0, 30}, 8.0f, bc::Color::rgba8(0, 0, 0));
  // A zero-width rectangle draws nothing.
  EXPECT_TRUE(brillo.encoding().draw_tags.empty());
}

TEST(Rico, BlinkChaseAndWidthLog) {
  rico::CaretEstilo e;
  e.retardo_ms = 500;
  e.medio_periodo_ms = 500;
  // With activity at 1000, times 1999 and 2500 are visible and 2000 to 2499 are hidden; a time
  // before the activity counts as visible.
  EXPECT_TRUE(e.visible_en(1999, 1000));
  EXPECT_FALSE(e.visible_en(2000, 1000));
  EXPECT_FALSE(e.visible_en(2499, 1000));
  EXPECT_TRUE(e.visible_en(2500, 1000));
  EXPECT_TRUE(e.visible_en(0, 1000));
  e.medio_periodo_ms = 0;
  // A zero half period hides the caret at 1501.
  EXPECT_FALSE(e.visible_en(1501, 1000));
  e.parpadeo = false;
  // With blinking off the caret stays visible at a time the blink would hide it.
  EXPECT_TRUE(e.visible_en(2000, 1000));

  // With the fifth argument true the result is the target (100, 20) itself and the chase stops.
  const auto [x, y, sigue] = rico::perseguir(100, 20, 0, 0, true, 16.0f, e, false);
  EXPECT_EQ(x, 100.0);
  EXPECT_EQ(y, 20.0);
  EXPECT_FALSE(sigue);
  // With it false, x lands strictly between 0 and 100 and the chase goes on.
  const auto [x2, y2, sigue2] = rico::perseguir(100, 0, 0, 0, false, 16.0f, e, false);
  EXPECT_GT(x2, 0.0);
  EXPECT_LT(x2, 100.0);
  EXPECT_TRUE(sigue2);

  const std::string dir = std::string(::testing::TempDir()) + "jitter_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string ruta = dir + "/log";
  // The counter is reset so the first logged line is numbered #0.
  rico::VECES = 0;
  rico::avisar_ancho_inestable_en(ruta, 0.5f, 100.0f);  // never measured
  // A half-pixel change writes no line.
  rico::avisar_ancho_inestable_en(ruta, 100.0f, 100.5f);
  rico::avisar_ancho_inestable_en(ruta, 100.0f, 120.25f);
  std::ifstream in(ruta);
  std::string linea;
  std::getline(in, linea);
  // The change from 100 to 120.25 is logged with one decimal each.
  EXPECT_EQ(linea, "#0 ancho 100.0 -> 120.2");
  struct stat st {};
  ASSERT_EQ(::stat(ruta.c_str(), &st), 0);
  // The log file is created readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A symbolic link at the path is not followed.
  const std::string victima = dir + "/victima";
  { std::ofstream(victima) << ""; }
  const std::string enlace = dir + "/enlace";
  ASSERT_EQ(::symlink(victima.c_str(), enlace.c_str()), 0);
  rico::avisar_ancho_inestable_en(enlace, 50.0f, 60.0f);
  // The target of the link stays empty.
  EXPECT_EQ(std::filesystem::file_size(victima), 0u);
  rico::VECES = 200;
  rico::avisar_ancho_inestable_en(ruta, 50.0f, 60.0f);
  // The counter still advances when it is already at 200.
  EXPECT_EQ(rico::VECES.load(), 201u);
  std::filesystem::remove_all(dir);
}

}  // namespace
