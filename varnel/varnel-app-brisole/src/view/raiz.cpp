/*
 * Builds the whole window from the model. vista stacks the menubar titles, the layer header and a
 * main row of canvas plus right sidebar. It records the window size each time the root is painted
 * and adds a toast stack beside the root only while toasts are visible. vista_overlay returns at
 * most one floating layer, checked in a fixed priority: the edit menu of a field being renamed,
 * the canvas context menu, an open menubar dropdown, a sidebar control card, then the file picker.
 * Both rebuild the dark theme and its menubar palette on every call.
 */
#include "varnel/view/raiz.h"

#include <string>
#include <utility>

#include "brisole_module_file_picker/file_picker.h"
#include "brisole_widget_context_menu/context_menu.h"
#include "brisole_widget_edit_menu/edit_menu.h"
#include "brisole_widget_toast/toast.h"
#include "varnel/avisos.h"
#include "varnel/menus.h"
#include "varnel/view/capas.h"
#include "varnel/view/dientes.h"
#include "varnel/view/lienzo.h"

namespace varnel::view::raiz {

namespace bc = brisole_compositor;
namespace cm = brisole_widget_context_menu;
using model::Msg;

// Positional aggregate initialisation: the order of the theme fields here must match the field
// order of ThemeColors, or colours land in the wrong slots.
brisole_widget_menubar::ThemeColors colores(const Theme& t) {
  return {t.background, t.surface,   t.surface_alt, t.field,      t.field_focus, t.control,
          t.control_hover, t.selection, t.hover,    t.text,       t.text_muted,  t.text_faint,
          t.danger,     t.border,    t.focus,       t.accent};
}

// Right-clicking the canvas only emits the open message with the pointer position; the overlay
// builds the menu from the model afterwards.
View lienzo(const Theme& t, const model::Model& m) {
  // The runtime hands this handler the pointer in window coordinates, where the menu is placed.
  return view::lienzo::panel_lienzo(t, m).on_right_click_screen(
      [](float x, float y, float, float) { return Msg(Msg::ContextMenuOpen{x, y}); });
}

View vista(const model::Model& m, Instante ahora, viewport::Tamano ventana) {
  const Theme tema = dark_theme();
  const brisole_widget_menubar::ThemeColors paleta = colores(tema);
  const app_bus::AppMenu barra = app_menu(m);
  // The titles row uses the same spec as the dropdown in vista_overlay, so both agree on which
  // menu is open.
  View titulos =
      brisole_widget_menubar::titles_row(menubar_spec(barra, m.menubar_abierto, paleta, ventana), false);

  View principal = View::row()
                       .width(bc::percent(1.0f))
                       .height(bc::percent(1.0f))
                       .flex_grow(1)
                       .children(lienzo(tema, m), dientes::sidebar_derecho(tema, m));
  // Grow and shrink together make the main row take exactly the height left under the titles and
  // header.
  principal.style().flex_shrink = 1.0f;

  View raiz = View::column()
                  .width(bc::percent(1.0f))
                  .height(bc::percent(1.0f))
                  .background(tema.background)
                  .children(std::move(titulos), capas::header(tema, m), std::move(principal))
                  // The root fills the window: its rectangle is the window's current size.
                  .paint_with([](scene::Scene&, brisole_text::Typesetter&, bc::NodeRect r) {
                    // The size is written during paint, so it reflects the last laid-out frame,
                    // while the ventana argument of this call comes from the caller.
                    viewport::ventana_set({r.width, r.height});
                  });

  const std::vector<model::Toast> vivos = toasts_visibles(m.toasts, ahora);
  // Without live toasts the root is returned alone, so the extra row wrapper appears only while
  // toasts are visible.
  if (vivos.empty()) return raiz;
  return View::row()
      .width(bc::percent(1.0f))
      .height(bc::percent(1.0f))
      .children(std::move(raiz),
                brisole_widget_toast::toast_stack_view(vivos, ventana.ancho, ventana.alto, [](std::uint64_t id) {
                  // Each toast reports its own id when it expires, so the update can drop just
                  // that one.
                  return Msg(Msg::ToastExpired{id});
                }));
}

std::optional<View> vista_overlay(const model::Model& m, Instante ahora, viewport::Tamano ventana) {
  const Theme tema = dark_theme();
  const brisole_widget_menubar::ThemeColors paleta = colores(tema);

  // The edit menu needs both its anchor and an active rename, since its enable flags come from the
  // rename field's editor and whether it is masked.
  if (m.menu_edicion && m.renombrando) {
    const auto& campo = m.renombrando->campo;
    const auto flags = brisole_widget_edit_menu::EditFlags::from_editor(campo.editor, campo.is_masked);
    cm::ContextMenuSpec menu_edicion = brisole_widget_edit_menu::edit_context_menu(
        m.menu_edicion->first, m.menu_edicion->second, ventana.ancho, ventana.alto, paleta, flags,
        Msg(Msg::MenusClose{}), [](brisole_widget_edit_menu::EditAction a) { return Msg(Msg::EditMenuAction{a}); });
    // Carries the keyboard-highlighted item over from the model.
    menu_edicion.highlighted = m.menu_edicion_item;
    cm::ContextMenuExtras extras;
    // The open animation is derived from its start time and the current instant.
    extras.progress = progreso_apertura(m.anim_menu_edicion, ahora);
    return cm::context_menu_view_ex(std::move(menu_edicion), std::move(extras));
  }

  if (m.menu_lienzo) {
    cm::ContextMenuExtras extras;
    // The canvas menu skips the open animation and is drawn fully at once.
    extras.progress = 1.0f;
    return cm::context_menu_view_ex(spec_menu_lienzo(m, m.menu_lienzo->first, m.menu_lienzo->second, paleta, ventana),
                                    std::move(extras));
  }

  if (m.menubar_abierto) {
    const app_bus::AppMenu barra = app_menu(m);
    std::optional<View> menu = brisole_widget_menubar::menubar_overlay_core(
        menubar_spec(barra, m.menubar_abierto, paleta, ventana), m.menubar_item,
        progreso_apertura(m.anim_menubar, ahora));
    // If the menubar core returns no view, the checks go on to the sidebar card and the picker.
    if (menu) return menu;
  }

  if (std::optional<View> tarjeta = dientes::control_sidebar_overlay(tema, m)) return tarjeta;

  if (m.picker) {
    brisole_module_file_picker::PickerPalette p{
        .theme_name = std::string(tema.name),
        .theme = paleta,
        .panel = tema.surface,
        .header = tema.surface_alt,
        .selected = tema.selection,
        .selected_text = tema.text,
        .text = tema.text_muted,
    };
    View selector = brisole_module_file_picker::view(
        *m.picker, m.imagenes, m.raiz, p,
        // By reference: moved through a by-value copy, GCC 12 at -O2 wrongly sees the message uninitialized.
        [](brisole_module_file_picker::PickerMsg&& pm) { return Msg(Msg::Picker{std::move(pm)}); });
    // The picker is not full-window: padding insets it from the window edges.
    return View::column()
        .width(bc::percent(1.0f))
        .height(bc::percent(1.0f))
        .padding(120, 120, 80, 0)
        .children(std::move(selector));
  }
  // No overlay state is set, so nothing floats over the window.
  return std::nullopt;
}

}  // namespace varnel::view::raiz
