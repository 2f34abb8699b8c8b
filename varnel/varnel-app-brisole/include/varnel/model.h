// The whole application state, owned by the UI thread and moved through the
// central update by value; the views read it. Nothing else holds state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/blake3.h"
#include "base/uuid.h"
#include "brisole_module_file_picker/file_picker.h"
#include "brisole_motion/motion.h"
#include "brisole_widget_rag_sidebar/state.h"
#include "brisole_widget_text_editor_core/clipboard.h"
#include "brisole_widget_text_input/state.h"
#include "brisole_widget_toast/toast.h"
#include "pixel_dulsa_core/pixel_dulsa_core.h"
#include "scene/scene.h"
#include "varnel/msg.h"
#include "varnel/tipos.h"
#include "varnel_core/comando.h"
#include "varnel_core/lienzo.h"
#include "varnel_render/almacen.h"

namespace varnel::ops::seleccion {

// The internal pixel clipboard: an RGBA8 clip in the store and where it was copied from.
struct Portapapeles {
  base::Hash32 hash{};
  std::uint32_t ancho = 0;
  std::uint32_t alto = 0;
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  bool operator==(const Portapapeles&) const = default;
};

}  // namespace varnel::ops::seleccion

namespace varnel::model {

using base::Hash32;
using base::Uuid;
using varnel_core::comando::Pasos;
using varnel_core::lienzo::Lienzo;
using varnel_render::AlmacenEnMemoria;
using varnel_render::HashDeHash;

using brisole_module_file_picker::PickerState;
using brisole_widget_text_input::TextInputState;
using Tween = brisole_motion::Tween<float>;
using Clipboard = brisole_widget_text_editor_core::clipboard::Clipboard;
using Toast = brisole_widget_toast::Toast;

using Rgba = std::array<std::uint8_t, 4>;
using Histograma = std::array<std::array<std::uint32_t, 256>, 3>;
using MapaMiniaturas = std::unordered_map<Hash32, scene::Image, HashDeHash>;

// A rectangle of image pixels, x1 and y1 exclusive.
struct RectSeleccion {
  std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const RectSeleccion&) const = default;
};

using PuntoImagen = std::pair<std::int32_t, std::int32_t>;

// The freehand lasso being drawn: its image points and the last pointer position.
struct Lazo {
  std::vector<PuntoImagen> puntos;
  float x = 0, y = 0, vw = 0, vh = 0;
  bool operator==(const Lazo&) const = default;
};

// The current brush, eraser, clone or heal stroke.
struct Trazo {
  bool activo = false;
  float x = 0, y = 0, vw = 0, vh = 0;
  std::int32_t ix = 0, iy = 0;
  bool operator==(const Trazo&) const = default;
};

struct OrigenClon {
  std::optional<PuntoImagen> fuente;
  std::optional<PuntoImagen> desplazamiento;
  bool operator==(const OrigenClon&) const = default;
};

// The marquee being dragged. After the flag: the start pixel, the pointer in
// view coordinates and the view size, the record the viewport turns into a rectangle.
struct MarcoArrastre {
  bool activo = false;
  std::int32_t inicio_x = 0, inicio_y = 0;
  float x = 0, y = 0;
  float vw = 0, vh = 0;
  bool operator==(const MarcoArrastre&) const = default;
};

// Selected pixels being dragged with the marquee tool.
struct MoverArrastre {
  bool activo = false;
  float inicio_x = 0, inicio_y = 0;
  float x = 0, y = 0;
  float vw = 0, vh = 0;
  std::int32_t aplicado_x = 0, aplicado_y = 0;
  bool operator==(const MoverArrastre&) const = default;
};

// The gradient tool drag: start image point, end pointer and view size.
struct DegradeArrastre {
  bool activo = false;
  float inicio_x = 0, inicio_y = 0;
  float x = 0, y = 0;
  float vw = 0, vh = 0;
  bool operator==(const DegradeArrastre&) const = default;
};

// The curves-editor point being dragged and the editor's size.
struct CurvaArrastre {
  std::size_t punto = 0;
  float vw = 0, vh = 0;
  bool operator==(const CurvaArrastre&) const = default;
};

// A pen-path anchor grabbed by a press and its accumulated, unsnapped position.
struct PlumaAncla {
  std::size_t comando = 0;
  float x = 0, y = 0;
  bool operator==(const PlumaAncla&) const = default;
};

enum class PuntoControl : std::uint8_t { Ninguno, Primero, Segundo };

struct PlumaArrastre {
  std::size_t comando = 0;
  PuntoControl cual = PuntoControl::Ninguno;
  float x = 0, y = 0;
  bool operator==(const PlumaArrastre&) const = default;
};

enum class ModoTransform : std::uint8_t { Mover = 0, Escalar = 1, Rotar = 2, Quieto = 3 };

// The free transform in progress.
struct EstadoTransform {
  ModoTransform modo = ModoTransform::Quieto;
  std::pair<double, double> referencia{};
  double escala_inversa = 1.0;
  std::pair<double, double> arrastre{};
  std::pair<double, double> punto_inicial{};
  Uuid capa;
  // The layer's content at the start; protected from collection while the transform lasts.
  Hash32 instantanea{};
  std::pair<double, double> centro{};
  std::array<double, 4> caja{};  // x0, y0, x1, y1; x1 and y1 exclusive
  std::pair<double, double> desplazamiento{};
  std::pair<double, double> escala{1.0, 1.0};
  double angulo = 0.0;
  bool operator==(const EstadoTransform&) const = default;
};

// What an edit changed when it knows: one layer's pixels, or its mask, inside
// the box [x0, x1) × [y0, y1), from the content `previo`.
struct CambioLocal {
  Uuid capa;
  Hash32 previo{};
  bool mascara = false;
  std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A layer id with the text field editing it.
struct EdicionTexto {
  Uuid capa;
  TextInputState campo;
};

inline constexpr std::uint16_t kSeccionesIniciales[kDientes] = {0, 7, 31, 3, 31, 3, 1, 1, 1};

// The sidebar widget's state at start-up: drawer width 460, space fixed on, all else off.
brisole_widget_rag_sidebar::state::RagSidebarState rag_inicial();

struct Model {
  // Built, moved and destroyed in model.cpp alone: the members' own special
  // functions are many templates, compiled there once instead of in every unit.
  Model();
  Model(Model&&) noexcept;
  Model& operator=(Model&&) noexcept;
  ~Model();

  // Document and history.
  Lienzo lienzo;
  Pasos pasos;
  AlmacenEnMemoria almacen;
  std::optional<Uuid> capa_activa;
  std::string estado;

  // Composite and caches; they describe lienzo as of the last pipeline run.
  std::optional<scene::Image> compuesto;
  std::optional<Histograma> histograma;
  MapaMiniaturas thumbs;
  MapaMiniaturas thumbs_mascara;
  // The document the composite shows, and the change the next pipeline run may
  // take as the only one since (then only its box is composed again).
  std::optional<Lienzo> lienzo_compuesto;
  std::optional<CambioLocal> cambio_local;
  // Whether every pixel of the composite is the CPU compositor's, so that a
  // raster export of lienzo_compuesto can write the composite as it stands.
  bool compuesto_cpu = false;

  // AI provider.
  std::unique_ptr<pixel_dulsa_core::Proveedor> proveedor;
  std::string proveedor_texto;

  // Files.
  std::vector<std::filesystem::path> imagenes;
  std::filesystem::path raiz;
  std::optional<PickerState> picker;

  // Tools and painting.
  Herramienta herramienta = Herramienta::Mover;
  std::optional<Rgba> color;
  std::int32_t radio_pincel = 3;
  float dureza_pincel = 1.0f;
  Simetria simetria = Simetria::Ninguna;
  bool modo_linea = false;
  bool mod_clon = false;
  bool editando_mascara = false;
  std::uint8_t gris_mascara = 255;
  bool varita_contigua = true;
  bool booleano_vivo = false;
  bool snap = false;
  float grilla = 16.0f;

  // Selection and clipboard.
  std::optional<RectSeleccion> seleccion;
  std::optional<Hash32> seleccion_mascara;
  std::optional<scene::Image> overlay_seleccion;
  std::optional<ops::seleccion::Portapapeles> portapapeles;
  std::optional<Lazo> lazo;
  std::optional<std::vector<PuntoImagen>> lazo_poligonal;

  // Gestures in progress.
  Trazo trazo;
  std::optional<PuntoImagen> ultimo_punto;
  OrigenClon origen_clon;
  MarcoArrastre marco_arrastre;
  MoverArrastre mover_arrastre;
  DegradeArrastre degrade;
  std::optional<CurvaArrastre> curva_arrastre;
  std::optional<PlumaAncla> pluma_ancla_arrastre;
  PlumaArrastre pluma_arrastre;
  std::optional<std::pair<float, float>> pluma_lienzo;
  std::optional<Uuid> capa_pluma;
  std::optional<EstadoTransform> transform;

  // Text entry.
  std::optional<EdicionTexto> renombrando;
  std::optional<EdicionTexto> texto_editando;
  std::shared_ptr<Clipboard> portapapeles_sistema;

  // View and sidebar.
  float zoom = 1.0f;
  std::pair<float, float> pan{0.0f, 0.0f};
  std::uint8_t diente_abierto = 0;
  std::array<std::uint16_t, kDientes> secciones_abiertas{0, 7, 31, 3, 31, 3, 1, 1, 1};
  float scroll_panel = 0.0f;
  brisole_widget_rag_sidebar::state::RagSidebarState rag = rag_inicial();

  // Menus.
  std::optional<std::size_t> menubar_abierto;
  std::ptrdiff_t menubar_item = -1;
  Tween anim_menubar;
  std::optional<std::pair<float, float>> menu_lienzo;
  std::optional<std::pair<float, float>> menu_edicion;
  std::ptrdiff_t menu_edicion_item = -1;
  Tween anim_menu_edicion;

  // Notifications.
  std::vector<Toast> toasts;
  std::uint64_t contador = 0;

  // The grid step while snapping is on.
  std::optional<float> paso_grilla() const { return snap ? std::optional<float>(grilla) : std::nullopt; }
  // The active layer when it names a layer of the document.
  const varnel_core::capa::Capa* activa() const;
};

// A tween that has already finished at 1.0: started a second ago, 1 ms long, linear, 1 to 1.
Tween tween_asentado();

// Each only when present: the active layer's content and mask, the mask
// selection, the internal clipboard's clip and the free-transform snapshot.
std::vector<Hash32> hashes_protegidos(const Model& m);
// The history's hashes (base, every logged command, undone steps included),
// the document's contents and masks, then the protected hashes. The store keeps exactly these.
std::vector<Hash32> hashes_alcanzables(const Model& m);

}  // namespace varnel::model
