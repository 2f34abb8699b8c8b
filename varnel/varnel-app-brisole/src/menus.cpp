/*
 * Builds the menu bar and the canvas context menu from the model, and turns a chosen command id
 * back into a model message. Enabled states come from Reglas, which reads the undo cursor, the
 * active layer and the selection. The bar reports a pick as MenuCommand carrying its id. The
 * context menu instead maps a picked row index to an id through a shared list kept beside its
 * rows. mensaje_de_comando translates an id into a Msg and handle_menu_command passes it to
 * update. An id with no matching case produces no message and leaves the model unchanged, so row
 * ids and the cases there must agree.
 */
#include "varnel/menus.h"

#include <utility>

#include "lonte_localize/localize.h"
#include "varnel/update.h"
#include "varnel_core/capa.h"

namespace varnel {

namespace {

namespace cm = brisole_widget_context_menu;
using app_bus::Menu;
using app_bus::MenuItem;
using model::Msg;
using varnel_core::capa::OpLocal;

// app_menu fills this by position, in this order: label, id, shortcut, enabled, separator.
struct Fila {
  std::string_view etiqueta;  // a literal, or a "varnel-" message id
  std::string_view id;
  std::string_view atajo;  // empty: none
  bool habilitada = true;
  bool separador = false;
};

std::string texto(std::string_view etiqueta) {
  // Labels that start with "varnel-" are looked up for localization; every other label is shown
  // exactly as written.
  if (etiqueta.starts_with("varnel-")) return lonte_localize::t(std::string(etiqueta));
  return std::string(etiqueta);
}

Menu menu_de(std::string_view titulo, std::initializer_list<Fila> filas) {
  Menu menu{std::string(titulo), {}};
  for (const Fila& f : filas) {
    MenuItem it(texto(f.etiqueta), std::string(f.id));
    if (!f.atajo.empty()) it.shortcut = std::string(f.atajo);
    it.enabled = f.habilitada;
    it.separator_before = f.separador;
    // The builder takes the menu by value and returns it, so the menu is moved out and reassigned
    // for each row; rows keep the order given.
    menu = std::move(menu).item(std::move(it));
  }
  return menu;
}

// What the enabled rules read of the model.
struct Reglas {
  // Undo needs a cursor above 0. Redo needs a mark after the cursor: cursor 2 with 4 marks gives 3
  // < 4, true; cursor 3 gives 4 < 4, false.
  bool deshacer, rehacer, capa, seleccion;
  explicit Reglas(const model::Model& m)
      : deshacer(m.pasos.cursor > 0),
        rehacer(m.pasos.cursor + 1 < m.pasos.marcas.size()),
        capa(m.capa_activa.has_value()),
        seleccion(m.seleccion.has_value()) {}
};

}  // namespace

app_bus::AppMenu app_menu(const model::Model& m) {
  const Reglas r(m);
  // These name the boolean columns of each row: the fourth column says whether the row is enabled,
  // the fifth whether a separator comes before it.
  const bool si = true, no = false;
  return app_bus::AppMenu{}
      .menu(menu_de("Archivo", {
                                   {"varnel-menu-open-image", "file.abrir", "Ctrl+P", si, no},
                                   {"Exportar PNG", "file.png", "Ctrl+S", si, si},
                                   {"Exportar JPEG", "file.jpeg", "", si, no},
                                   {"Exportar WebP", "file.webp", "Ctrl+Shift+S", si, no},
                                   {"Exportar PSD (capas)", "file.psd", "", si, no},
                                   {"Exportar SVG (vectores)", "file.svg", "", si, no},
                               }))
      .menu(menu_de("Editar", {
                                  {"Deshacer", "edit.undo", "Ctrl+Z", r.deshacer, no},
                                  {"Rehacer", "edit.redo", "Ctrl+Shift+Z", r.rehacer, no},
                                  {"Duplicar capa", "edit.duplicar", "Ctrl+D", r.capa, no},
                                  {"varnel-menu-delete-layer", "edit.eliminar", "", r.capa, no},
                                  {"varnel-menu-merge-down", "edit.combinar", "", r.capa, no},
                                  {"Aplanar visibles", "edit.aplanar", "", si, si},
                                  {"Copiar", "edit.copiar", "Ctrl+C", r.seleccion, si},
                                  {"Cortar", "edit.cortar", "Ctrl+X", r.seleccion, no},
                                  {"Pegar", "edit.pegar", "Ctrl+V", si, no},
                                  {"varnel-menu-dup-sel", "edit.dup_sel", "Ctrl+J", r.seleccion, no},
                                  {"varnel-menu-select-all", "sel.todo", "Ctrl+A", si, si},
                                  {"varnel-menu-invert-sel", "sel.invertir", "", si, no},
                                  {"varnel-menu-feather-sel", "sel.desvanecer", "", si, no},
                                  {"Varita: contigua/global", "sel.varita_modo", "", si, no},
                                  {"varnel-menu-clear-sel", "sel.limpiar", "Esc", r.seleccion, no},
                                  {"varnel-menu-crop-sel", "edit.recortar_sel", "", r.seleccion, no},
                              }))
      .menu(menu_de("Capa", {
                                {"Agrupar", "capa.agrupar", "", si, no},
                                {"varnel-menu-clip-mask", "capa.clipping", "", si, no},
                                {"Voltear capa ↔", "capa.voltear_h", "", si, no},
                                {"Voltear capa ↕", "capa.voltear_v", "", si, no},
                                {"Transformar libre (Ctrl+T)", "capa.transformar", "", si, si},
                                {"Ajuste: Brillo", "capa.ajuste.brillo", "", si, no},
                                {"Ajuste: Contraste", "capa.ajuste.contraste", "", si, no},
                                {"Ajuste: Niveles", "capa.ajuste.niveles", "", si, no},
                                {"Ajuste: Curvas", "capa.ajuste.curvas", "", si, no},
                                {"varnel-menu-adj-saturation", "capa.ajuste.saturacion", "", si, no},
                                {"Ajuste: Tonalidad", "capa.ajuste.tonalidad", "", si, no},
                                {"Ajuste: Invertir", "capa.ajuste.invertir", "", si, no},
                            }))
      .menu(menu_de("Ver", {
                               {"Acercar", "view.zoom_in", "+", si, no},
                               {"Alejar", "view.zoom_out", "-", si, no},
                               {"Restablecer vista", "view.reset", "0", si, si},
                               {"Rotar horario", "view.rotar_cw", "", si, no},
                               {"Rotar antihorario", "view.rotar_ccw", "", si, no},
                               {"varnel-menu-autotrim", "view.autotrim", "", si, no},
                           }))
      .menu(menu_de("Ayuda", {{"Acerca de", "help.about", "", si, no}}));
}

// The bar's open menu index and commands come back only as messages: on_open carries the index, or
// none to close, and on_command carries the chosen item's id.
brisole_widget_menubar::MenuBarSpec menubar_spec(const app_bus::AppMenu& menu, std::optional<std::size_t> abierto,
                                                 const brisole_widget_menubar::ThemeColors& paleta,
                                                 viewport::Tamano ventana) {
  return brisole_widget_menubar::MenuBarSpec{
      .open = abierto,
      .menu = menu,
      .palette = paleta,
      .on_open = [](std::optional<std::size_t> i) { return Msg(Msg::MenubarOpen{i}); },
      .on_command = [](std::string_view id) { return Msg(Msg::MenuCommand{std::string(id)}); },
      .window_w = ventana.ancho,
      .window_h = ventana.alto,
      .bar_height = kAltoBarraMenu,
  };
}

MenuLienzo menu_lienzo(const model::Model& m) {
  const Reglas r(m);
  // Pasting from the context menu is enabled only when the pixel clipboard holds something.
  const bool pegar = m.portapapeles.has_value();
  MenuLienzo out;
  const auto* activa = m.activa();
  // The title names the active layer, for example "capa · Fondo", or reads "lienzo" when no layer
  // is active.
  out.titulo = activa ? "capa · " + activa->nombre : "lienzo";

  // `ids` runs parallel to out.filas. Each row and each separator push exactly one entry, so
  // picked row i maps to ids[i].
  std::vector<std::string> ids;
  auto fila = [&](std::string_view etiqueta, std::string_view atajo, bool habilitada, std::string_view id) {
    cm::ContextMenuItem it;
    it.label = texto(etiqueta);
    if (!atajo.empty()) it.shortcut = std::string(atajo);
    it.enabled = habilitada;
    out.filas.push_back(std::move(it));
    ids.emplace_back(id);
  };
  auto separador = [&] {
    cm::ContextMenuItem it;
    it.enabled = false;
    it.separator = true;
    out.filas.push_back(std::move(it));
    // A separator gets an empty id, which matches no command in mensaje_de_comando.
    ids.emplace_back();
  };
  fila("Duplicar capa", "Ctrl+D", r.capa, "edit.duplicar");
  fila("varnel-menu-merge-down", "", r.capa, "edit.combinar");
  fila("Aplanar visibles", "", true, "edit.aplanar");
  separador();
  fila("Copiar", "Ctrl+C", r.seleccion, "edit.copiar");
  fila("Cortar", "Ctrl+X", r.seleccion, "edit.cortar");
  // Unlike the menu bar's row, pasting here needs something in the pixel clipboard.
  fila("Pegar", "Ctrl+V", pegar, "edit.pegar");
  fila("varnel-menu-dup-sel", "Ctrl+J", r.seleccion, "edit.dup_sel");
  separador();
  fila("varnel-menu-select-all", "Ctrl+A", true, "sel.todo");
  fila("varnel-menu-clear-sel", "", r.seleccion, "sel.limpiar");
  fila("varnel-menu-delete-layer", "", r.capa, "edit.eliminar");
  // Marks the row pushed last, delete layer, as dangerous, so this line must stay right after that
  // row is added.
  out.filas.back().danger = true;
  // Held as a shared const list, so the pick closure keeps the ids alive after the menu's rows are
  // moved into the spec.
  out.ids = std::make_shared<const std::vector<std::string>>(std::move(ids));
  return out;
}

cm::PickFn context_menu_canvas(IdsMenu ids) {
  return [ids = std::move(ids)](std::size_t i) {
    // An index past the end gives an empty id, which leads to no message.
    return Msg(Msg::MenuCommand{i < ids->size() ? (*ids)[i] : std::string()});
  };
}

cm::ContextMenuSpec spec_menu_lienzo(const model::Model& m, float x, float y,
                                     const brisole_widget_menubar::ThemeColors& paleta, viewport::Tamano ventana) {
  MenuLienzo menu = menu_lienzo(m);
  // The colours are derived from the menu bar palette through dropdown_palette, so the context
  // menu matches the bar's dropdowns.
  cm::ContextMenuSpec contenido{
      .items = std::move(menu.filas),
      .title = std::move(menu.titulo),
      .on_close = Msg(Msg::MenusClose{}),
      .on_pick = context_menu_canvas(std::move(menu.ids)),
      .x = x,
      .y = y,
      .window_w = ventana.ancho,
      .window_h = ventana.alto,
      .highlighted = -1,
      .palette = brisole_widget_menubar::dropdown_palette(paleta),
  };
  return contenido;
}

std::optional<Msg> mensaje_de_comando(const model::Model& m, std::string_view id) {
  // Commands that act on the active layer.
  if (id == "edit.duplicar" || id == "edit.eliminar" || id == "edit.combinar" || id == "capa.agrupar" ||
      id == "capa.clipping") {
    // These five commands need an active layer. Without one, no message is produced and
    // handle_menu_command returns the model as is.
    if (!m.capa_activa) return std::nullopt;
    const base::Uuid capa = *m.capa_activa;
    if (id == "edit.duplicar") return Msg::DuplicarCapa{capa};
    if (id == "edit.eliminar") return Msg::EliminarCapa{capa};
    if (id == "edit.combinar") return Msg::CombinarCapaAbajo{capa};
    if (id == "capa.agrupar") return Msg::AgruparCapa{capa};
    return Msg::AlternarClipping{capa};
  }
  if (id == "file.abrir") return Msg::Picker{model::PickerMsg{brisole_module_file_picker::Open{}}};
  // The first number is the format byte that exportar::extension maps: 0 png, 1 jpg, 2 webp. Only
  // JPEG passes a second value other than 0, namely 90.
  if (id == "file.png") return Msg::ExportarImagen{0, 0};
  if (id == "file.jpeg") return Msg::ExportarImagen{1, 90};
  if (id == "file.webp") return Msg::ExportarImagen{2, 0};
  if (id == "file.psd") return Msg::ExportarPsd{};
  if (id == "file.svg") return Msg::ExportarSvg{};
  if (id == "edit.undo") return Msg::Deshacer{};
  if (id == "edit.redo") return Msg::Rehacer{};
  if (id == "edit.aplanar") return Msg::AplanarVisibles{};
  if (id == "edit.copiar") return Msg::Copiar{};
  if (id == "edit.cortar") return Msg::Cortar{};
  if (id == "edit.pegar") return Msg::Pegar{};
  if (id == "edit.dup_sel") return Msg::DuplicarSeleccionACapa{};
  if (id == "edit.recortar_sel") return Msg::RecortarASeleccion{};
  if (id == "sel.todo") return Msg::SeleccionarTodo{};
  if (id == "sel.invertir") return Msg::InvertirSeleccion{};
  // Feathering from the menu always uses the fixed amount 3.
  if (id == "sel.desvanecer") return Msg::DesvanecerSeleccion{3};
  if (id == "sel.varita_modo") return Msg::AlternarModoVarita{};
  if (id == "sel.limpiar") return Msg::LimpiarSeleccion{};
  if (id == "capa.voltear_h") return Msg::VoltearCapa{true};
  if (id == "capa.voltear_v") return Msg::VoltearCapa{false};
  if (id == "capa.transformar") return Msg::TransformIniciar{};
  // Every adjustment starts neutral: it leaves the pixels as they are.
  if (id == "capa.ajuste.brillo") return Msg::AgregarAjuste{OpLocal::Brillo{0.0f}};
  if (id == "capa.ajuste.contraste") return Msg::AgregarAjuste{OpLocal::Contraste{1.0f}};
  if (id == "capa.ajuste.niveles") return Msg::AgregarAjuste{OpLocal::Niveles{0.0f, 1.0f, 1.0f}};
  if (id == "capa.ajuste.curvas") return Msg::AgregarAjuste{OpLocal::curvas_identidad()};
  if (id == "capa.ajuste.saturacion") return Msg::AgregarAjuste{OpLocal::Saturacion{1.0f}};
  if (id == "capa.ajuste.tonalidad") return Msg::AgregarAjuste{OpLocal::Tonalidad{0.0f}};
  if (id == "capa.ajuste.invertir") return Msg::AgregarAjuste{OpLocal::Invertir{}};
  // The two factors are reciprocals, so zooming in and then out returns to the same zoom, up to
  // float rounding.
  if (id == "view.zoom_in") return Msg::Zoom{std::nullopt, 1.1f};
  if (id == "view.zoom_out") return Msg::Zoom{std::nullopt, 1.0f / 1.1f};
  if (id == "view.reset") return Msg::ResetVista{};
  if (id == "view.rotar_cw") return Msg::RotarLienzo{true};
  if (id == "view.rotar_ccw") return Msg::RotarLienzo{false};
  if (id == "view.autotrim") return Msg::RecortarAVisible{};
  return std::nullopt;
}

// Takes the model by value. update runs only when the id yields a message; otherwise the model
// comes back unchanged.
model::Model handle_menu_command(model::Model m, std::string_view id, Handle& handle) {
  std::optional<Msg> msg = mensaje_de_comando(m, id);
  if (!msg) return m;
  return update::update(std::move(m), std::move(*msg), handle);
}

}  // namespace varnel
