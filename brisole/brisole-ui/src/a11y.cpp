/*
 * Turns the mounted node list and its layout into an accessibility tree, and maps accessibility
 * actions back to application messages. build_tree gives mounted node i the id i + ID_BASE under a
 * window root with id ID_RAIZ, and finds each node's children by skipping whole subtrees through
 * subtree_end. accion reverses that mapping; a click on a labelled node that is not clickable
 * itself goes to its single plain clickable descendant. push_a11y_tree passes a builder to the
 * adapter's actualizar_si_activo and returns the events it gives back.
 */
#include "brisole_ui/a11y.h"

namespace brisole_ui::a11y {

namespace {

using brisole_compositor::MountedNode;
using brisole_compositor::semantics::Role;

// A node is clickable with either a fixed click message or a position-aware click callback.
bool clickable(const MountedNode& n) { return n.on_click.has_value() || static_cast<bool>(n.on_click_at); }

// Without semantics, or with the generic role: a node whose click a labelled ancestor may take.
bool plain(const MountedNode& n) { return !n.semantics || n.semantics->role == Role::Generic; }

// The single plain clickable node in the subtree of `i`; none when there is none or more than one.
std::optional<std::size_t> delegado(const Nodos& nodes, std::size_t i) {
  // subtree_end is one past the node's last descendant in preorder; clamping to the list size
  // keeps an end beyond the list from reading past it.
  const std::size_t end = std::min(nodes[i].subtree_end, nodes.size());
  std::optional<std::size_t> found;
  // Descendants at any depth are scanned, but only plain ones count: a button whose subtree holds
  // one plain clickable text node delegates to it, while two such nodes give none.
  for (std::size_t j = i + 1; j < end; ++j) {
    if (!plain(nodes[j]) || !clickable(nodes[j])) continue;
    if (found) return std::nullopt;  // ambiguous
    found = j;
  }
  return found;
}

std::optional<std::string> texto(const MountedNode& n) {
  if (n.text) return n.text->content;
  return std::nullopt;
}

}  // namespace

// The role is mapped by its numeric value; any value past GenericContainer becomes
// GenericContainer.
Rol rol_de(std::uint8_t role) {
  if (role > static_cast<std::uint8_t>(Rol::GenericContainer)) return Rol::GenericContainer;
  return static_cast<Rol>(role);
}

void apply_semantics(Nodo& nodo, const brisole_compositor::semantics::SemanticsSpec& sem) {
  if (sem.label) nodo.label = std::string(sem.label->view());
  if (sem.description) nodo.description = std::string(sem.description->view());
  if (sem.value) nodo.value = std::string(sem.value->view());
  // checked wins over pressed; both land in the same toggled state.
  if (sem.checked)
    nodo.toggled = *sem.checked;
  else if (sem.pressed)
    nodo.toggled = *sem.pressed;
  if (sem.expanded) nodo.expanded = *sem.expanded;
  // These flags are only ever set, so an explicit false leaves the node's default.
  if (sem.disabled.value_or(false)) nodo.disabled = true;
  if (sem.read_only.value_or(false)) nodo.read_only = true;
  if (sem.required.value_or(false)) nodo.required = true;
}

Arbol build_tree(const Nodos& nodes, const brisole_layout::ComputedLayout& layout, std::optional<std::size_t> focused,
                 std::string_view root_label, const TreeId& tree_id) {
  Arbol arbol;
  // One extra slot holds the window root.
  arbol.nodes.reserve(nodes.size() + 1);
  Nodo raiz;
  raiz.role = Rol::Window;
  raiz.label = std::string(root_label);
  // The root lists only node 0 as its child; every other node hangs below it.
  if (!nodes.empty()) raiz.children.push_back(ID_BASE);
  arbol.nodes.emplace_back(ID_RAIZ, std::move(raiz));

  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const MountedNode& n = nodes[i];
    Nodo nodo;
    // A node without semantics becomes a generic container.
    nodo.role = n.semantics ? rol_de(static_cast<std::uint8_t>(n.semantics->role)) : Rol::GenericContainer;
    // A node the layout has no rectangle for gets no bounds.
    if (auto r = layout.get(n.layout_node)) {
      // The sums in single precision, as the layout holds them, then widened.
      const float x1 = r->x + r->width, y1 = r->y + r->height;
      nodo.bounds = Bounds{r->x, r->y, x1, y1};
    }
    if (n.semantics) {
      apply_semantics(nodo, *n.semantics);
      // With semantics but no label, the text content names the node, and failing that its
      // tooltip.
      if (!n.semantics->label) {
        if (n.text)
          nodo.label = texto(n);
        else if (n.tooltip)
          nodo.label = *n.tooltip;
      }
    } else {
      // Without semantics only text content names the node; a tooltip is not used.
      nodo.label = texto(n);
    }
    nodo.focus = n.focus_id.has_value();
    // Same rule as click_target: the node's own click, or for a non-generic role a single plain
    // clickable descendant; other nodes get no click action.
    if (clickable(n))
      nodo.click = true;
    else if (n.semantics && n.semantics->role != Role::Generic)
      nodo.click = delegado(nodes, i).has_value();
    const std::size_t end = std::min(n.subtree_end, nodes.size());
    // Each step jumps past the child's whole subtree, so only direct children are listed; the max
    // keeps the loop moving when a subtree_end is not past j. With ends 0→4, 1→3, 2→3, 3→4, node
    // 0's children are nodes 1 and 3.
    for (std::size_t j = i + 1; j < end; j = std::max(nodes[j].subtree_end, j + 1)) nodo.children.push_back(j + ID_BASE);
    arbol.nodes.emplace_back(i + ID_BASE, std::move(nodo));
  }
  arbol.tree_id = tree_id;
  // With nothing focused the focus sits on the window root.
  arbol.focus = focused ? *focused + ID_BASE : ID_RAIZ;
  return arbol;
}

std::optional<std::size_t> click_target(const Nodos& nodes, std::size_t i) {
  if (i >= nodes.size()) return std::nullopt;
  if (clickable(nodes[i])) return i;
  if (plain(nodes[i])) return std::nullopt;
  return delegado(nodes, i);
}

brisole_compositor::OptMsg mensaje_click(const Nodos& nodes, const brisole_layout::ComputedLayout& layout,
                                         std::size_t t) {
  if (t >= nodes.size()) return std::nullopt;
  const MountedNode& n = nodes[t];
  if (n.on_click_at) {
    auto r = layout.get(n.layout_node);
    if (!r) return std::nullopt;
    // The callback gets the node's centre in local coordinates plus its size: an 80×20 node gives
    // (40, 10, 80, 20). A node without a layout rectangle yields no message.
    return n.on_click_at(r->width * 0.5f, r->height * 0.5f, r->width, r->height);
  }
  if (n.on_click) return *n.on_click;  // a copy: the node keeps its own
  return std::nullopt;
}

// Linear scan; if two nodes share a focus id, the first wins.
std::optional<std::size_t> indice_enfocado(const Nodos& nodes, std::optional<std::uint64_t> focus) {
  if (!focus) return std::nullopt;
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].focus_id == focus) return i;
  return std::nullopt;
}

Pedido accion(const Nodos& nodes, const brisole_layout::ComputedLayout& layout, AccessibilityEvent::Action action,
              std::uint64_t target) {
  // Ids below ID_BASE, including the root, or past the list yield an empty request; the first test
  // keeps the subtraction from wrapping.
  if (target < ID_BASE || target - ID_BASE >= nodes.size()) return {};
  const std::size_t i = target - ID_BASE;
  switch (action) {
    case AccessibilityEvent::Action::Click: {
      auto t = click_target(nodes, i);
      if (!t) return {};
      auto msg = mensaje_click(nodes, layout, *t);
      if (!msg) return {};
      return Pedido{Pedido::Tipo::Click, std::move(msg), std::nullopt};
    }
    case AccessibilityEvent::Action::Focus:
      // The node is not checked for focusability here; a node without a focus id gives a Focus
      // request that carries none.
      return Pedido{Pedido::Tipo::Focus, std::nullopt, nodes[i].focus_id};
    case AccessibilityEvent::Action::Other:
      break;
  }
  return {};
}

std::vector<AccessibilityEvent> push_a11y_tree(Adaptador* adaptador, const brisole_compositor::Mounted* main,
                                               const brisole_layout::ComputedLayout* layout,
                                               std::optional<std::uint64_t> focused) {
  // A missing adapter, tree or layout gives no events and builds nothing.
  if (!adaptador || !main || !layout) return {};
  // The focus id becomes a node index before the builder runs, so the builder only reads locals
  // captured by reference.
  const std::optional<std::size_t> indice = indice_enfocado(main->nodes, focused);
  return adaptador->actualizar_si_activo(
      [&] { return build_tree(main->nodes, *layout, indice, "Brisole", TREE_ID_PRINCIPAL); });
}

}  // namespace brisole_ui::a11y
