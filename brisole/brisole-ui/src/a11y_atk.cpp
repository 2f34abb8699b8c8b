// ATK objects over the last pushed tree, on a GLib main loop thread that atk-bridge serves the
// bus from. Every ATK object is touched only on that thread; pushes hand it a snapshot.
#include "brisole_ui/a11y_atk.h"

#include <atk-bridge.h>
#include <atk/atk.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "window/sdl.h"

namespace brisole_ui::a11y {

namespace {

// Declared ahead so each node object can point back to its bridge.
struct Puente;

// The AtkObject comes first, so pointers to it, or to its AtkAction view, are reinterpreted as
// BrisoleNodo throughout; id is the key into the bridge's nodos.
struct BrisoleNodo {
  AtkObject parent;
  Puente* puente;
  std::uint64_t id;
};
// Adds nothing to the ATK class and exists for the class size given at registration.
struct BrisoleNodoClass {
  AtkObjectClass parent_class;
};

// The one bridge of the process: atk-bridge serves a single root.
struct Puente {
  // Called from action_do on the loop thread, and from crear_adaptador_atk on the caller's thread.
  std::function<void(AccessibilityEvent)> enviar;
  std::map<std::uint64_t, Nodo> nodos;                 // the tree served now
  // Rebuilt from the children lists on each apply; the root has no entry, so get_parent and
  // get_index_in_parent answer null and -1 for it.
  std::map<std::uint64_t, std::uint64_t> padre;        // child id -> parent id
  // Entries are never erased; an object whose id leaves the tree stays and reports itself defunct.
  std::map<std::uint64_t, AtkObject*> objetos;
  std::mutex mutex;
  // Read and written only under mutex; several pushes before the loop runs collapse into the last
  // one.
  std::optional<Arbol> pendiente;  // the last push, taken by the loop thread
  GMainContext* contexto = nullptr;
  GMainLoop* bucle = nullptr;
};

// Set once during setup and cleared again if the bridge fails to start.
Puente* g_puente = nullptr;

GType brisole_nodo_get_type();

AtkObject* objeto(Puente& p, std::uint64_t id);

// Null when the object's id is not in the tree served now; every getter turns that into an empty,
// zero or invalid answer.
const Nodo* nodo_de(AtkObject* o) {
  auto* n = reinterpret_cast<BrisoleNodo*>(o);
  auto it = n->puente->nodos.find(n->id);
  return it == n->puente->nodos.end() ? nullptr : &it->second;
}

// Some roles share an ATK role: both text inputs map to ENTRY, and the window root is reported as
// the application.
AtkRole rol_atk(Rol r) {
  switch (r) {
    case Rol::Button: return ATK_ROLE_PUSH_BUTTON;
    case Rol::TextInput: return ATK_ROLE_ENTRY;
    case Rol::Heading: return ATK_ROLE_HEADING;
    case Rol::CheckBox: return ATK_ROLE_CHECK_BOX;
    case Rol::Label: return ATK_ROLE_LABEL;
    case Rol::Link: return ATK_ROLE_LINK;
    case Rol::MenuItem: return ATK_ROLE_MENU_ITEM;
    case Rol::Tab: return ATK_ROLE_PAGE_TAB;
    case Rol::Image: return ATK_ROLE_IMAGE;
    case Rol::Slider: return ATK_ROLE_SLIDER;
    case Rol::Group: return ATK_ROLE_GROUPING;
    case Rol::TabList: return ATK_ROLE_PAGE_TAB_LIST;
    case Rol::Toolbar: return ATK_ROLE_TOOL_BAR;
    case Rol::MenuBar: return ATK_ROLE_MENU_BAR;
    case Rol::Menu: return ATK_ROLE_MENU;
    case Rol::List: return ATK_ROLE_LIST;
    case Rol::ListItem: return ATK_ROLE_LIST_ITEM;
    case Rol::Tree: return ATK_ROLE_TREE;
    case Rol::TreeItem: return ATK_ROLE_TREE_ITEM;
    case Rol::Table: return ATK_ROLE_TABLE;
    case Rol::Row: return ATK_ROLE_TABLE_ROW;
    case Rol::Cell: return ATK_ROLE_TABLE_CELL;
    case Rol::ColumnHeader: return ATK_ROLE_COLUMN_HEADER;
    case Rol::ProgressIndicator: return ATK_ROLE_PROGRESS_BAR;
    case Rol::Alert: return ATK_ROLE_ALERT;
    case Rol::Status: return ATK_ROLE_STATUSBAR;
    case Rol::Tooltip: return ATK_ROLE_TOOL_TIP;
    case Rol::Switch: return ATK_ROLE_TOGGLE_BUTTON;
    case Rol::Dialog: return ATK_ROLE_DIALOG;
    case Rol::MultilineTextInput: return ATK_ROLE_ENTRY;
    case Rol::Terminal: return ATK_ROLE_TERMINAL;
    case Rol::Splitter: return ATK_ROLE_SEPARATOR;
    case Rol::GenericContainer: return ATK_ROLE_PANEL;
    case Rol::Window: return ATK_ROLE_APPLICATION;
  }
  return ATK_ROLE_PANEL;
}

// Unnamed nodes answer an empty string rather than null.
const gchar* get_name(AtkObject* o) {
  const Nodo* n = nodo_de(o);
  return n && n->label ? n->label->c_str() : "";
}
const gchar* get_description(AtkObject* o) {
  const Nodo* n = nodo_de(o);
  return n && n->description ? n->description->c_str() : "";
}
AtkRole get_role(AtkObject* o) {
  const Nodo* n = nodo_de(o);
  return n ? rol_atk(n->role) : ATK_ROLE_INVALID;
}
gint get_n_children(AtkObject* o) {
  const Nodo* n = nodo_de(o);
  return n ? static_cast<gint>(n->children.size()) : 0;
}
// Children are created on demand through objeto, and a reference is added for the caller.
AtkObject* ref_child(AtkObject* o, gint i) {
  const Nodo* n = nodo_de(o);
  if (!n || i < 0 || static_cast<std::size_t>(i) >= n->children.size()) return nullptr;
  AtkObject* c = objeto(*reinterpret_cast<BrisoleNodo*>(o)->puente, n->children[static_cast<std::size_t>(i)]);
  return c ? ATK_OBJECT(g_object_ref(c)) : nullptr;
}
// The parent is returned without adding a reference.
AtkObject* get_parent(AtkObject* o) {
  auto* b = reinterpret_cast<BrisoleNodo*>(o);
  auto it = b->puente->padre.find(b->id);
  return it == b->puente->padre.end() ? nullptr : objeto(*b->puente, it->second);
}
gint get_index_in_parent(AtkObject* o) {
  auto* b = reinterpret_cast<BrisoleNodo*>(o);
  auto it = b->puente->padre.find(b->id);
  if (it == b->puente->padre.end()) return -1;
  // The parent id comes from the same tree's children lists, so it is present in nodos.
  const Nodo& padre = b->puente->nodos.at(it->second);
  for (std::size_t i = 0; i < padre.children.size(); ++i)
    if (padre.children[i] == b->id) return static_cast<gint>(i);
  return -1;
}
// A node gone from the tree reports only DEFUNCT.
AtkStateSet* ref_state_set(AtkObject* o) {
  AtkStateSet* set = atk_state_set_new();
  const Nodo* n = nodo_de(o);
  if (!n) {
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  atk_state_set_add_state(set, ATK_STATE_VISIBLE);
  atk_state_set_add_state(set, ATK_STATE_SHOWING);
  if (!n->disabled) {
    atk_state_set_add_state(set, ATK_STATE_ENABLED);
    atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
  }
  if (n->focus) atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
  // A toggled value, even false, makes the node checkable; true also makes it checked.
  if (n->toggled) {
    atk_state_set_add_state(set, ATK_STATE_CHECKABLE);
    if (*n->toggled) atk_state_set_add_state(set, ATK_STATE_CHECKED);
  }
  if (n->expanded) {
    atk_state_set_add_state(set, ATK_STATE_EXPANDABLE);
    if (*n->expanded) atk_state_set_add_state(set, ATK_STATE_EXPANDED);
  }
  if (n->read_only) atk_state_set_add_state(set, ATK_STATE_READ_ONLY);
  if (n->required) atk_state_set_add_state(set, ATK_STATE_REQUIRED);
  return set;
}

// The actions a node offers, in order: Click, then Focus.
std::vector<AccessibilityEvent::Action> acciones(const Nodo* n) {
  std::vector<AccessibilityEvent::Action> a;
  if (n && n->click) a.push_back(AccessibilityEvent::Action::Click);
  if (n && n->focus) a.push_back(AccessibilityEvent::Action::Focus);
  return a;
}
gint action_n(AtkAction* a) { return static_cast<gint>(acciones(nodo_de(ATK_OBJECT(a))).size()); }
const gchar* action_name(AtkAction* a, gint i) {
  auto v = acciones(nodo_de(ATK_OBJECT(a)));
  if (i < 0 || static_cast<std::size_t>(i) >= v.size()) return nullptr;
  // Names come from the same list action_do indexes, so index 0 is "click" when the node has a
  // click action, otherwise "focus".
  return v[static_cast<std::size_t>(i)] == AccessibilityEvent::Action::Click ? "click" : "focus";
}
// Nothing is performed here: the request is sent to the runtime with the node's id, and TRUE means
// only that it was sent.
gboolean action_do(AtkAction* a, gint i) {
  auto* b = reinterpret_cast<BrisoleNodo*>(a);
  auto v = acciones(nodo_de(ATK_OBJECT(a)));
  if (i < 0 || static_cast<std::size_t>(i) >= v.size()) return FALSE;
  AccessibilityEvent e;
  e.kind = AccessibilityEvent::Kind::ActionRequested;
  e.action = v[static_cast<std::size_t>(i)];
  e.target = b->id;
  b->puente->enviar(e);
  return TRUE;
}
void action_init(gpointer g_iface, gpointer) {
  auto* iface = static_cast<AtkActionIface*>(g_iface);
  iface->get_n_actions = action_n;
  iface->get_name = action_name;
  // No translations: the localized name is the plain name.
  iface->get_localized_name = action_name;
  iface->do_action = action_do;
}

// The requested coordinate type is ignored and bounds are truncated toward zero: x0 10.7 and x1
// 30.2 give x 10 and width 19.
void component_extents(AtkComponent* c, gint* x, gint* y, gint* w, gint* h, AtkCoordType) {
  const Nodo* n = nodo_de(ATK_OBJECT(c));
  *x = *y = *w = *h = 0;
  if (!n || !n->bounds) return;
  *x = static_cast<gint>(n->bounds->x0);
  *y = static_cast<gint>(n->bounds->y0);
  *w = static_cast<gint>(n->bounds->x1 - n->bounds->x0);
  *h = static_cast<gint>(n->bounds->y1 - n->bounds->y0);
}
void component_init(gpointer g_iface, gpointer) {
  static_cast<AtkComponentIface*>(g_iface)->get_extents = component_extents;
}

void nodo_class_init(gpointer klass, gpointer) {
  AtkObjectClass* k = ATK_OBJECT_CLASS(klass);
  k->get_name = get_name;
  k->get_description = get_description;
  k->get_role = get_role;
  k->get_n_children = get_n_children;
  k->ref_child = ref_child;
  k->get_parent = get_parent;
  k->get_index_in_parent = get_index_in_parent;
  k->ref_state_set = ref_state_set;
}

// Registers the type on first call, with both class and instance sizes, then adds the Action and
// Component interfaces.
GType brisole_nodo_get_type() {
  static GType tipo = 0;
  if (tipo == 0) {
    static const GTypeInfo info = {sizeof(BrisoleNodoClass), nullptr, nullptr, nodo_class_init, nullptr, nullptr,
                                   sizeof(BrisoleNodo), 0, nullptr, nullptr};
    tipo = g_type_register_static(ATK_TYPE_OBJECT, "BrisoleNodo", &info, GTypeFlags(0));
    static const GInterfaceInfo accion = {action_init, nullptr, nullptr};
    static const GInterfaceInfo componente = {component_init, nullptr, nullptr};
    g_type_add_interface_static(tipo, ATK_TYPE_ACTION, &accion);
    g_type_add_interface_static(tipo, ATK_TYPE_COMPONENT, &componente);
  }
  return tipo;
}

// The object of `id`, created on first use and kept for the bridge's life (ids are reused).
AtkObject* objeto(Puente& p, std::uint64_t id) {
  // Objects are reused across pushes, since node ids repeat from one tree to the next.
  if (auto it = p.objetos.find(id); it != p.objetos.end()) return it->second;
  // The root always gets an object; any other id not in the current tree gets null.
  if (id != ID_RAIZ && !p.nodos.contains(id)) return nullptr;
  auto* b = static_cast<BrisoleNodo*>(g_object_new(brisole_nodo_get_type(), nullptr));
  b->puente = &p;
  b->id = id;
  atk_object_initialize(ATK_OBJECT(b), nullptr);
  p.objetos.emplace(id, ATK_OBJECT(b));
  return ATK_OBJECT(b);
}

// Null until the bridge is set up.
AtkObject* util_root() { return g_puente ? objeto(*g_puente, ID_RAIZ) : nullptr; }
const gchar* util_toolkit_name() { return "brisole"; }
const gchar* util_toolkit_version() { return "1"; }

// On the loop thread: the last push becomes the tree served, and clients hear of the change.
gboolean aplicar_pendiente(gpointer data) {
  Puente& p = *static_cast<Puente*>(data);
  std::optional<Arbol> arbol;
  {
    std::lock_guard lock(p.mutex);
    arbol.swap(p.pendiente);
  }
  // Each push attaches its own idle source, so a source that finds the push already taken has
  // nothing to do.
  if (!arbol) return G_SOURCE_REMOVE;
  // The whole tree is replaced while the objects stay; ids no longer present now answer as
  // defunct.
  p.nodos.clear();
  p.padre.clear();
  for (auto& [id, n] : arbol->nodes) {
    for (std::uint64_t c : n.children) p.padre[c] = id;
    p.nodos.emplace(id, std::move(n));
  }
  AtkObject* raiz = objeto(p, ID_RAIZ);
  // Only the root announces a change, with no child index or object.
  g_signal_emit_by_name(raiz, "children-changed::add", 0, nullptr);
  return G_SOURCE_REMOVE;
}

// The bridge lives as long as the process: atk-bridge serves one root and is set up once. An
// adapter only feeds it; dropping the adapter (a suspension) leaves an empty window behind.
class AdaptadorAtk final : public Adaptador {
 public:
  explicit AdaptadorAtk(Puente& p) : p_(p) {}
  // Pushes a tree holding only the root, so the served window empties.
  ~AdaptadorAtk() override {
    Arbol vacio;
    Nodo raiz;
    raiz.role = Rol::Window;
    raiz.label = "Brisole";
    vacio.nodes.emplace_back(ID_RAIZ, std::move(raiz));
    entregar(std::move(vacio));
  }
  std::vector<AccessibilityEvent> actualizar_si_activo(const std::function<Arbol()>& construir) override {
    entregar(construir());
    // No events come back here; actions return later through enviar.
    return {};
  }

 private:
  void entregar(Arbol arbol) {
    {
      std::lock_guard lock(p_.mutex);
      p_.pendiente = std::move(arbol);
    }
    // Always through a source, never called here: the loop thread alone touches ATK objects.
    GSource* fuente = g_idle_source_new();
    g_source_set_callback(fuente, aplicar_pendiente, &p_, nullptr);
    g_source_attach(fuente, p_.contexto);
    g_source_unref(fuente);
  }
  Puente& p_;
};

}  // namespace

std::unique_ptr<Adaptador> crear_adaptador_atk(std::function<void(AccessibilityEvent)> enviar) {
  // Setup runs once per process; later calls reuse the bridge and ignore their own enviar.
  static std::once_flag una_vez;
  // Only where a session bus, which carries the accessibility bus's address, is there.
  std::call_once(una_vez, [&] {
    // Without a session bus no bridge exists, and every call returns null.
    if (window::sdl::session_bus() == window::sdl::SessionBus::None) return;
    auto* p = new Puente();  // never freed: the bridge's objects point into it
    p->enviar = std::move(enviar);
    // The default main context is driven by the loop thread started below.
    p->contexto = g_main_context_default();
    p->bucle = g_main_loop_new(p->contexto, FALSE);
    g_puente = p;
    // Overriding AtkUtil's hooks makes util_root the root that atk-bridge serves.
    auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = util_root;
    util->get_toolkit_name = util_toolkit_name;
    util->get_toolkit_version = util_toolkit_version;
    Nodo raiz;
    raiz.role = Rol::Window;
    raiz.label = "Brisole";
    // The root node is seeded so the root answers before the first push arrives.
    p->nodos.emplace(ID_RAIZ, std::move(raiz));
    // On failure g_puente stays null, so this and every later call return null.
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
      g_puente = nullptr;
      return;
    }
    // The detached thread runs the loop for the rest of the process.
    std::thread([p] { g_main_loop_run(p->bucle); }).detach();
  });
  if (!g_puente) return nullptr;
  // The tree follows the runtime's next frame.
  AccessibilityEvent e;
  e.kind = AccessibilityEvent::Kind::InitialTreeRequested;
  // Each successful call, not only the first, asks the runtime for a fresh tree.
  g_puente->enviar(e);
  return std::make_unique<AdaptadorAtk>(*g_puente);
}

}  // namespace brisole_ui::a11y
