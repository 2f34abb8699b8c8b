// The accessibility tree of the primary window: the mounted node list of the last full frame, its
// layout and the semantics views carry, turned into the nodes a platform accessibility bridge
// publishes; and the way back, from a bridge's Click and Focus actions to the application.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brisole_compositor/mount.h"
#include "brisole_layout/layout_tree.h"
#include "brisole_ui/app.h"

namespace brisole_ui::a11y {

// The root node: the window itself.
inline constexpr std::uint64_t ID_RAIZ = 1;
// A mounted node at pre-order index i has the id i + ID_BASE; ids below it never name a node.
inline constexpr std::uint64_t ID_BASE = 1000;

// Platform-neutral roles; the adapter maps each onto its platform's.
enum class Rol : std::uint8_t {
  Button = 0, TextInput, Heading, CheckBox, Label, Link, MenuItem, Tab, Image, Slider, Group,
  TabList, Toolbar, MenuBar, Menu, List, ListItem, Tree, TreeItem, Table, Row, Cell, ColumnHeader,
  ProgressIndicator, Alert, Status, Tooltip, Switch, Dialog, MultilineTextInput, Terminal, Splitter,
  GenericContainer = 32,
  Window = 33,
};

// The role of a semantics role byte (0 to 32); any other byte is a generic container.
Rol rol_de(std::uint8_t role);

struct Bounds {
  double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

// One accessibility node; what is not set stays at the bridge's default.
struct Nodo {
  Rol role = Rol::GenericContainer;
  std::optional<std::string> label, description, value;
  std::optional<bool> toggled;
  std::optional<bool> expanded;
  std::optional<Bounds> bounds;
  std::vector<std::uint64_t> children;
  bool click = false;  // supports the Click action
  bool focus = false;  // supports the Focus action
  bool disabled = false, read_only = false, required = false;
};

using TreeId = std::array<std::uint8_t, 16>;

// One full update as handed to the bridge: the root first, then every mounted node in pre-order.
struct Arbol {
  std::vector<std::pair<std::uint64_t, Nodo>> nodes;
  std::uint64_t root = ID_RAIZ;
  TreeId tree_id{};
  std::uint64_t focus = ID_RAIZ;
};

// The identifier the primary window passes with every update.
inline constexpr TreeId TREE_ID_PRINCIPAL = {0x62, 0x72, 0x69, 0x73, 0x6f, 0x6c, 0x65, 0x2d,
                                             0x70, 0x72, 0x69, 0x6e, 0x63, 0x69, 0x70, 0x61};

using Nodos = std::vector<brisole_compositor::MountedNode>;

// Sets the properties the semantics carry (texts, toggled, expanded, flags); never the role.
void apply_semantics(Nodo& nodo, const brisole_compositor::semantics::SemanticsSpec& sem);

Arbol build_tree(const Nodos& nodes, const brisole_layout::ComputedLayout& layout, std::optional<std::size_t> focused,
                 std::string_view root_label, const TreeId& tree_id);

// The node whose click an accessibility Click on node `i` performs: `i` itself when clickable, or
// the single plain clickable node inside a node with a specific role.
std::optional<std::size_t> click_target(const Nodos& nodes, std::size_t i);

// The application message of a click on node `t` (the message step of an accessibility click).
brisole_compositor::OptMsg mensaje_click(const Nodos& nodes, const brisole_layout::ComputedLayout& layout,
                                         std::size_t t);

// The first node in pre-order whose focus id is `focus`.
std::optional<std::size_t> indice_enfocado(const Nodos& nodes, std::optional<std::uint64_t> focus);

// The platform side of one window. `actualizar_si_activo` calls `construir` only while a client
// listens and returns the bridge's events, which the caller raises after the call.
class Adaptador {
 public:
  virtual ~Adaptador() = default;
  virtual std::vector<AccessibilityEvent> actualizar_si_activo(const std::function<Arbol()>& construir) = 0;
};

// What an accessibility action on the mounted list asks of the runtime.
struct Pedido {
  enum class Tipo : std::uint8_t { Nada, Click, Focus };
  Tipo tipo = Tipo::Nada;
  brisole_compositor::OptMsg msg;          // Click: the message to apply
  std::optional<std::uint64_t> focus_id;   // Focus: the new focus id (none when the node has none)
};

// An action on node id `target` of the mounted list; targets below ID_BASE, past the list and
// actions other than Click and Focus give `Nada`, and so does a Click that yields no message.
Pedido accion(const Nodos& nodes, const brisole_layout::ComputedLayout& layout, AccessibilityEvent::Action action,
              std::uint64_t target);

// Pushes the tree of the last full frame (`main` and `layout`, null before the first one) through
// `adaptador`, if any, with the root labelled "Brisole"; returns the bridge's events to raise.
std::vector<AccessibilityEvent> push_a11y_tree(Adaptador* adaptador, const brisole_compositor::Mounted* main,
                                               const brisole_layout::ComputedLayout* layout,
                                               std::optional<std::uint64_t> focused);

}  // namespace brisole_ui::a11y
