// The accessibility tree and its actions over hand-built mounted lists: roles, labels, toggled
// state, bounds and children, click delegation, ids, focus, and the actions that are ignored.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "brisole_ui/a11y.h"
#include "banco.h"
#include "brisole_ui/eventloop.h"
#include "brisole_ui/runtime.h"
#include "prueba_app.h"
#include "window/fake.h"

namespace {

using brisole_compositor::MountedNode;
using brisole_compositor::OptMsg;
using brisole_compositor::SharedText;
using brisole_compositor::semantics::Role;
using brisole_compositor::semantics::SemanticsSpec;
using brisole_ui::AccessibilityEvent;
using namespace brisole_ui::a11y;
using Action = AccessibilityEvent::Action;

// A node list from (parent index or -1) per node, in pre-order; layout node k + 1 for node k.
struct Lista {
  // Mounted nodes in pre-order; index k becomes accessibility id 1000 + k in the built tree.
  Nodos nodes;
  // Empty until a test inserts rectangles, keyed by layout node (node index + 1); a node whose
  // layout node has no rectangle gets no bounds.
  brisole_layout::ComputedLayout layout;

  // Each parent index must come before its child, as pre-order requires, so that the upward walk
  // reaches −1. For parents {-1, 0, 1, 1, 0}, subtree_end comes out as {5, 4, 3, 4, 5}.
  explicit Lista(std::vector<int> parents) {
    nodes.resize(parents.size());
    for (std::size_t i = 0; i < parents.size(); ++i) {
      nodes[i].layout_node = i + 1;
      nodes[i].subtree_end = i + 1;
      // Walks up the ancestor chain and sets every ancestor's end to one past this node. Because
      // nodes arrive in pre-order, the last descendant visited sets the final end.
      for (int p = parents[i]; p >= 0; p = parents[static_cast<std::size_t>(p)])
        nodes[static_cast<std::size_t>(p)].subtree_end = i + 1;
    }
  }
  // Lets a test set handlers, semantics or text on node i before building the tree.
  MountedNode& operator[](std::size_t i) { return nodes[i]; }
  // The window root is always labelled "Brisole" with the main tree id. `focused` is a node index,
  // as indice_enfocado returns, not an accessibility id.
  Arbol arbol(std::optional<std::size_t> focused = std::nullopt) const {
    return build_tree(nodes, layout, focused, "Brisole", TREE_ID_PRINCIPAL);
  }
};

// A spec with only the role set; every other field keeps its default, so labels and flags stay
// unset.
SemanticsSpec semantica(Role role) {
  SemanticsSpec s;
  s.role = role;
  return s;
}

// Returns "(none)" for an absent message, "(other)" when the payload is not a std::string, and the
// string itself otherwise.
std::string texto_de(const OptMsg& msg) {
  if (!msg) return "(none)";
  const std::string* s = msg->get<std::string>();
  return s ? *s : "(other)";
}

// A linear search by id. On a miss it records a non-fatal failure and returns a shared default
// node, so the test can go on checking.
const Nodo& nodo(const Arbol& a, std::uint64_t id) {
  for (const auto& [i, n] : a.nodes)
    if (i == id) return n;
  static const Nodo none;
  ADD_FAILURE() << "no node " << id;
  return none;
}

// With no mounted nodes the tree holds just the window root, which also keeps the focus.
TEST(A11yTree, EmptyListGivesOnlyTheRoot) {
  Lista l({});
  Arbol a = l.arbol();
  ASSERT_EQ(a.nodes.size(), 1u);
  EXPECT_EQ(a.nodes[0].first, ID_RAIZ);
  EXPECT_EQ(a.nodes[0].second.role, Rol::Window);
  EXPECT_EQ(a.nodes[0].second.label, "Brisole");
  EXPECT_TRUE(a.nodes[0].second.children.empty());
  EXPECT_EQ(a.root, ID_RAIZ);
  EXPECT_EQ(a.focus, ID_RAIZ);
  EXPECT_EQ(a.tree_id, TREE_ID_PRINCIPAL);
}

TEST(A11yTree, RoleTable) {
  // Every role byte maps onto the role of the same name; no semantics is a generic container.
  const std::vector<std::pair<Role, Rol>> tabla = {
      {Role::Button, Rol::Button}, {Role::TextInput, Rol::TextInput}, {Role::Heading, Rol::Heading},
      {Role::CheckBox, Rol::CheckBox}, {Role::Label, Rol::Label}, {Role::Link, Rol::Link},
      {Role::MenuItem, Rol::MenuItem}, {Role::Tab, Rol::Tab}, {Role::Image, Rol::Image},
      {Role::Slider, Rol::Slider}, {Role::Group, Rol::Group}, {Role::TabList, Rol::TabList},
      {Role::Toolbar, Rol::Toolbar}, {Role::MenuBar, Rol::MenuBar}, {Role::Menu, Rol::Menu},
      {Role::List, Rol::List}, {Role::ListItem, Rol::ListItem}, {Role::Tree, Rol::Tree},
      {Role::TreeItem, Rol::TreeItem}, {Role::Table, Rol::Table}, {Role::Row, Rol::Row}, {Role::Cell, Rol::Cell},
      {Role::ColumnHeader, Rol::ColumnHeader}, {Role::ProgressIndicator, Rol::ProgressIndicator},
      {Role::Alert, Rol::Alert}, {Role::Status, Rol::Status}, {Role::Tooltip, Rol::Tooltip},
      {Role::Switch, Rol::Switch}, {Role::Dialog, Rol::Dialog}, {Role::MultilineTextInput, Rol::MultilineTextInput},
      {Role::Terminal, Rol::Terminal}, {Role::Splitter, Rol::Splitter}, {Role::Generic, Rol::GenericContainer},
  };
  // Guards the table's length so that a dropped row cannot pass unseen.
  ASSERT_EQ(tabla.size(), 33u);
  for (const auto& [role, rol] : tabla) {
    SCOPED_TRACE(static_cast<int>(role));
    // A fresh two-node list per role. Node 0 (id 1000) has no semantics and must stay a generic
    // container; node 1 (id 1001) carries the role under test.
    Lista l({-1, 0});
    l[1].semantics = semantica(role);
    Arbol a = l.arbol();
    EXPECT_EQ(nodo(a, 1000).role, Rol::GenericContainer);
    EXPECT_EQ(nodo(a, 1001).role, rol);
  }
  // A role byte outside the table falls back to the generic container.
  EXPECT_EQ(rol_de(200), Rol::GenericContainer);
}

// The root has id 1, and mounted node k has id 1000 + k. Children lists follow subtree_end: node 0
// spans 1..4, so its direct children are 1 and 4 (node 1 already covers 2 and 3).
TEST(A11yTree, IdsChildrenAndBounds) {
  // 0 { 1 { 2, 3 }, 4 }
  Lista l({-1, 0, 1, 1, 0});
  // Layout node 1 is mounted node 0, so this becomes the bounds of id 1000.
  l.layout.insert(1, {0.0f, 0.0f, 100.0f, 50.0f});
  // Layout node 2 is node 1. The bounds are (x, y, x + width, y + height), so 0.1 + 0.2 appears
  // for both ends.
  l.layout.insert(2, {0.1f, 0.2f, 0.2f, 0.1f});
  Arbol a = l.arbol();
  ASSERT_EQ(a.nodes.size(), 6u);
  // Tree entry 0 is the window; entry i ≥ 1 is mounted node i − 1, so its id is 999 + i.
  for (std::size_t i = 0; i < a.nodes.size(); ++i) EXPECT_EQ(a.nodes[i].first, i == 0 ? 1u : 999 + i);
  EXPECT_EQ(nodo(a, 1).children, (std::vector<std::uint64_t>{1000}));
  EXPECT_EQ(nodo(a, 1000).children, (std::vector<std::uint64_t>{1001, 1004}));
  EXPECT_EQ(nodo(a, 1001).children, (std::vector<std::uint64_t>{1002, 1003}));
  EXPECT_TRUE(nodo(a, 1002).children.empty());
  EXPECT_EQ(nodo(a, 1000).bounds, (Bounds{0.0, 0.0, 100.0, 50.0}));
  // Sums in single precision, then widened.
  const float x1 = 0.1f + 0.2f, y1 = 0.2f + 0.1f;
  EXPECT_EQ(nodo(a, 1001).bounds, (Bounds{0.1f, 0.2f, x1, y1}));
  // Node 2's layout node (3) was never inserted.
  EXPECT_FALSE(nodo(a, 1002).bounds.has_value());  // no rectangle in the layout
}

TEST(A11yTree, Labels) {
  // 0 root, 1 semantics with label and text, 2 semantics without label but with text and tooltip,
  // 3 semantics with only a tooltip, 4 the same without semantics, 5 text without semantics.
  Lista l({-1, 0, 0, 0, 0, 0});
  auto con_texto = [](MountedNode& n, const char* t) {
    n.text.emplace();
    n.text->content = t;
  };
  SemanticsSpec etiquetado = semantica(Role::Button);
  etiquetado.label = SharedText("Guardar");
  etiquetado.description = SharedText("Guarda el documento");
  etiquetado.value = SharedText("3");
  l[1].semantics = etiquetado;
  con_texto(l[1], "texto");
  l[2].semantics = semantica(Role::Label);
  con_texto(l[2], "Capas");
  l[2].tooltip = "pista";
  l[3].semantics = semantica(Role::Image);
  l[3].tooltip = "Pincel";
  l[4].tooltip = "Pincel";
  con_texto(l[5], "Hola");
  Arbol a = l.arbol();
  EXPECT_EQ(nodo(a, 1001).label, "Guardar");
  EXPECT_EQ(nodo(a, 1001).description, "Guarda el documento");
  EXPECT_EQ(nodo(a, 1001).value, "3");
  EXPECT_EQ(nodo(a, 1002).label, "Capas");
  EXPECT_EQ(nodo(a, 1003).label, "Pincel");
  EXPECT_FALSE(nodo(a, 1004).label.has_value());
  EXPECT_EQ(nodo(a, 1005).label, "Hola");
  EXPECT_FALSE(nodo(a, 1000).label.has_value());
}

// `toggled` comes from checked when it is set, or else from pressed. For example {false, true}
// gives false, and {true, none} gives true.
TEST(A11yTree, ToggledExpandedAndFlags) {
  struct Caso {
    std::optional<bool> checked, pressed;
    std::optional<bool> toggled;
  };
  const std::vector<Caso> casos = {
      {std::nullopt, std::nullopt, std::nullopt}, {std::nullopt, true, true}, {std::nullopt, false, false},
      {false, true, false},                       {true, false, true},        {true, std::nullopt, true},
  };
  for (const Caso& c : casos) {
    // Unset values print as 2 in the trace.
    SCOPED_TRACE(testing::Message() << c.checked.value_or(2) << "," << c.pressed.value_or(2));
    SemanticsSpec s = semantica(Role::CheckBox);
    s.checked = c.checked;
    s.pressed = c.pressed;
    Nodo n;
    // apply_semantics copies flags and state only; the role is set elsewhere.
    apply_semantics(n, s);
    EXPECT_EQ(n.toggled, c.toggled);
  }
  SemanticsSpec s = semantica(Role::Menu);
  s.expanded = false;
  s.disabled = true;
  s.read_only = false;
  s.required = true;
  Nodo n;
  apply_semantics(n, s);
  EXPECT_EQ(n.expanded, false);
  EXPECT_TRUE(n.disabled);
  EXPECT_FALSE(n.read_only);
  EXPECT_TRUE(n.required);
  EXPECT_EQ(n.role, Rol::GenericContainer);  // the role is build_tree's
  // A spec with only a role leaves expanded unset and every flag false.
  Nodo vacio;
  apply_semantics(vacio, semantica(Role::Button));
  EXPECT_FALSE(vacio.expanded.has_value());
  EXPECT_FALSE(vacio.disabled || vacio.read_only || vacio.required);
}

TEST(A11yTree, Focus) {
  // Two nodes share focus id 7, to show which one wins.
  Lista l({-1, 0, 0});
  l[1].focus_id = 7;
  l[2].focus_id = 7;
  // indice_enfocado maps a focus id to the first matching node index in pre-order.
  Arbol a = l.arbol(indice_enfocado(l.nodes, 7));
  EXPECT_EQ(a.focus, 1001u);  // the first in pre-order
  EXPECT_TRUE(nodo(a, 1001).focus);
  EXPECT_FALSE(nodo(a, 1000).focus);
  // An id that no node holds, or no id at all, leaves the focus on the window root.
  EXPECT_EQ(l.arbol(indice_enfocado(l.nodes, 8)).focus, ID_RAIZ);  // held by no node
  EXPECT_EQ(l.arbol(indice_enfocado(l.nodes, std::nullopt)).focus, ID_RAIZ);
}

// A wrapper with a role over children, clickable or not.
TEST(A11yTree, ClickDelegation) {
  struct Caso {
    const char* nombre;
    std::vector<int> parents;
    std::function<void(Lista&)> preparar;
    bool click;                            // node 0 has the Click action
    std::optional<std::size_t> objetivo;   // click_target(0)
    std::string msg;                       // the message of a Click on 1000
  };
  // Makes node 0 the Button wrapper that may delegate.
  auto boton = [](Lista& l) { l[0].semantics = semantica(Role::Button); };
  const std::vector<Caso> casos = {
      {"one plain clickable child", {-1, 0, 0}, [&](Lista& l) { boton(l); l[2].on_click = std::string("hijo"); },
       true, 2, "hijo"},
      {"a grandchild counts", {-1, 0, 1}, [&](Lista& l) { boton(l); l[2].on_click = std::string("nieto"); },
       true, 2, "nieto"},
      {"two clickable children: ambiguous", {-1, 0, 0},
       [&](Lista& l) { boton(l); l[1].on_click = std::string("a"); l[2].on_click = std::string("b"); },
       false, std::nullopt, "(none)"},
      {"a child with a specific role is skipped", {-1, 0, 0},
       [&](Lista& l) {
         boton(l);
         l[1].semantics = semantica(Role::Link);
         l[1].on_click = std::string("enlace");
         l[2].on_click = std::string("plano");
       },
       true, 2, "plano"},
      {"a generic-role child is plain", {-1, 0},
       [&](Lista& l) { boton(l); l[1].semantics = semantica(Role::Generic); l[1].on_click = std::string("g"); },
       true, 1, "g"},
      {"own message wins", {-1, 0},
       [&](Lista& l) { boton(l); l[0].on_click = std::string("propio"); l[1].on_click = std::string("hijo"); },
       true, 0, "propio"},
      {"a generic wrapper does not delegate", {-1, 0}, [](Lista& l) { l[1].on_click = std::string("hijo"); },
       false, std::nullopt, "(none)"},
      {"a generic-role wrapper does not delegate", {-1, 0},
       [](Lista& l) { l[0].semantics = semantica(Role::Generic); l[1].on_click = std::string("hijo"); },
       false, std::nullopt, "(none)"},
      {"a node after the subtree is not in it", {-1, 0, -1},
       [&](Lista& l) { boton(l); l[2].on_click = std::string("fuera"); }, false, std::nullopt, "(none)"},
      {"other handlers do not count", {-1, 0},
       [&](Lista& l) { boton(l); l[1].on_right_click = std::string("derecho"); }, false, std::nullopt, "(none)"},
  };
  // Each case checks the same outcome three ways: the Click flag in the tree, the index
  // click_target picks, and the message an assistive Click on id 1000 produces.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Lista l(c.parents);
    c.preparar(l);
    EXPECT_EQ(nodo(l.arbol(), 1000).click, c.click);
    EXPECT_EQ(click_target(l.nodes, 0), c.objetivo);
    Pedido p = accion(l.nodes, l.layout, Action::Click, 1000);
    EXPECT_EQ(texto_de(p.msg), c.msg);
    // A request carries type Click exactly when a message came out.
    EXPECT_EQ(p.tipo, c.msg == "(none)" ? Pedido::Tipo::Nada : Pedido::Tipo::Click);
  }
}

TEST(A11yTree, ClickAtUsesTheCentreAndNeedsARectangle) {
  Lista l({-1, 0});
  // Node 0's rectangle is 40 × 30 at (10, 20). The handler gets the centre in node-local
  // coordinates, (20, 15), followed by the width and height.
  l.layout.insert(1, {10.0f, 20.0f, 40.0f, 30.0f});
  auto handler = [](float x, float y, float w, float h) -> OptMsg {
    return std::string(std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
                       std::to_string(h));
  };
  l[0].on_click_at = handler;
  // When on_click_at is present it takes precedence: the expected message comes from the handler,
  // not from "ignorado".
  l[0].on_click = std::string("ignorado");
  l[1].on_click_at = handler;
  EXPECT_TRUE(nodo(l.arbol(), 1000).click);
  EXPECT_EQ(texto_de(accion(l.nodes, l.layout, Action::Click, 1000).msg), "20.000000 15.000000 40.000000 30.000000");
  // No rectangle for node 1: no message, and the node keeps the Click action.
  EXPECT_TRUE(nodo(l.arbol(), 1001).click);
  EXPECT_EQ(accion(l.nodes, l.layout, Action::Click, 1001).tipo, Pedido::Tipo::Nada);
  // The handler may return no message.
  l[0].on_click_at = [](float, float, float, float) -> OptMsg { return std::nullopt; };
  EXPECT_EQ(accion(l.nodes, l.layout, Action::Click, 1000).tipo, Pedido::Tipo::Nada);
}

// Changing the returned message must leave the node's stored on_click untouched.
TEST(A11yTree, ClickCopiesTheMessage) {
  Lista l({-1});
  l[0].on_click = std::string("uno");
  Pedido p = accion(l.nodes, l.layout, Action::Click, 1000);
  *p.msg->get<std::string>() = "cambiado";
  EXPECT_EQ(texto_de(l[0].on_click), "uno");
}

TEST(A11yTree, IgnoredActions) {
  Lista l({-1, 0});
  l[0].on_click = std::string("raiz");
  l[1].focus_id = 5;
  // Covers zero, the window root, the id just below the first node, one past the last node (1002),
  // and the largest id. None of them maps to a mounted node, so nothing is requested.
  for (std::uint64_t id : {std::uint64_t{0}, ID_RAIZ, std::uint64_t{999}, std::uint64_t{1002}, ~std::uint64_t{0}}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(accion(l.nodes, l.layout, Action::Click, id).tipo, Pedido::Tipo::Nada);
    EXPECT_EQ(accion(l.nodes, l.layout, Action::Focus, id).tipo, Pedido::Tipo::Nada);
  }
  // Actions other than Click and Focus are dropped, even on a clickable node.
  EXPECT_EQ(accion(l.nodes, l.layout, Action::Other, 1000).tipo, Pedido::Tipo::Nada);
  // An index past the end of the list has no target.
  EXPECT_EQ(click_target(l.nodes, 2), std::nullopt);
  // Id 1000 is the root view node.
  EXPECT_EQ(texto_de(accion(l.nodes, l.layout, Action::Click, 1000).msg), "raiz");
  // Focus takes the node's focus id, or none.
  Pedido f = accion(l.nodes, l.layout, Action::Focus, 1001);
  EXPECT_EQ(f.tipo, Pedido::Tipo::Focus);
  EXPECT_EQ(f.focus_id, 5u);
  // Focus on a node with no focus id still yields a Focus request, with the id left empty.
  Pedido g = accion(l.nodes, l.layout, Action::Focus, 1000);
  EXPECT_EQ(g.tipo, Pedido::Tipo::Focus);
  EXPECT_FALSE(g.focus_id.has_value());
}

// Counts builds; listening or not.
struct Registro final : Adaptador {
  bool escuchando = true;
  std::vector<Arbol> arboles;
  std::vector<AccessibilityEvent> eventos;
  std::vector<AccessibilityEvent> actualizar_si_activo(const std::function<Arbol()>& construir) override {
    // The builder runs only while listening, so a silent adapter costs no tree build.
    if (escuchando) arboles.push_back(construir());
    return std::exchange(eventos, {});
  }
};

TEST(A11yTree, PushBuildsOnlyWithAFrameAndAListener) {
  Lista l({-1, 0});
  l[1].focus_id = 3;
  brisole_compositor::Mounted m;
  m.nodes = l.nodes;
  Registro r;
  // With no adapter nothing is built and no events come back.
  EXPECT_TRUE(push_a11y_tree(nullptr, &m, &l.layout, 3).empty());
  push_a11y_tree(&r, nullptr, nullptr, 3);  // no frame yet
  EXPECT_TRUE(r.arboles.empty());
  // One queued event shows that push_a11y_tree returns what the adapter hands back.
  r.eventos.push_back({});
  auto ev = push_a11y_tree(&r, &m, &l.layout, 3);
  EXPECT_EQ(ev.size(), 1u);
  ASSERT_EQ(r.arboles.size(), 1u);
  // Focus id 3 belongs to node 1, so the pushed tree focuses id 1001.
  EXPECT_EQ(r.arboles[0].focus, 1001u);
  EXPECT_EQ(r.arboles[0].nodes[0].second.label, "Brisole");
  r.escuchando = false;
  push_a11y_tree(&r, &m, &l.layout, 3);
  EXPECT_EQ(r.arboles.size(), 1u);
}

// The runtime's side: trees pushed after every full frame and on request, actions routed to the
// application, over the fake window backend and GPU.
TEST(A11yRuntime, PushesTreesAndRoutesActions) {
  using Loop = window::EventLoop<brisole_ui::UserEvent<prueba::Msg>>;
  using brisole_compositor::View;
  // The raw backend pointer stays usable after ownership moves into the loop; it drives idle steps
  // and the clock.
  auto fake = std::make_unique<window::FakeBackend>();
  window::FakeBackend* backend = fake.get();
  auto loop = Loop::create(std::move(fake));
  ASSERT_TRUE(loop.has_value());
  auto gpu = std::make_shared<brisole_ui::gpu::FakeLog>();
  brisole_ui::Runtime<prueba::App> rt(brisole_ui::Handle<prueba::Msg>::proxy(loop->create_proxy()),
                                      [backend] { return backend->now(); }, brisole_ui::gpu::fake_factory(gpu),
                                      brisole_ui::Ajustes{});
  // The test application's knobs are global; they are reset here and again at the end so other
  // tests start clean.
  prueba::mandos = {};
  prueba::mandos.clock = backend;
  auto note = [](std::string t) { return prueba::Msg{prueba::Msg::Kind::Note, 0, std::move(t)}; };
  // 1000 column { 1001 button { 1002 label, 1003 plain clickable }, 1004 focusable }
  prueba::mandos.vista = [&](const prueba::Model&) {
    return View::column().width(300).height(200).children(
        View::row().role(Role::Button).width(100).height(40).children(
            View::new_().text("Aceptar", 14, {0, 0, 0, 1}), View::new_().width(10).height(10).on_click(note("ok"))),
        View::new_().width(50).height(50).focusable(42));
  };
  auto proxy = loop->create_proxy();
  // Feeds accessibility events in as user events through the loop's proxy, the way the runtime
  // receives them from the platform.
  auto pedir = [&](AccessibilityEvent::Kind kind, Action action = Action::Other, std::uint64_t target = 0) {
    AccessibilityEvent e;
    e.kind = kind;
    e.action = action;
    e.target = target;
    (void)proxy.send_event(brisole_ui::UserEvent<prueba::Msg>(e));
  };
  auto registro = std::make_unique<Registro>();
  Registro* r = registro.get();
  std::vector<std::function<void()>> pasos;
  std::size_t paso = 0;
  std::size_t arboles_antes = 0;
  std::vector<std::string> notas_tras_ignorados;
  // Steps run one per idle turn. Installing the adapter and asking for the initial tree makes the
  // runtime push one tree.
  pasos.push_back([&] {
    rt.state()->a11y_adapter = std::move(registro);
    pedir(AccessibilityEvent::Kind::InitialTreeRequested);
  });
  pasos.push_back([&] {
    ASSERT_EQ(r->arboles.size(), 1u);
    const Arbol& a = r->arboles[0];
    EXPECT_EQ(a.nodes[0].second.label, "Brisole");
    ASSERT_EQ(a.nodes.size(), 6u);
    EXPECT_EQ(nodo(a, 1001).role, Rol::Button);
    EXPECT_FALSE(nodo(a, 1001).label.has_value());  // the text is its child's
    EXPECT_EQ(nodo(a, 1002).label, "Aceptar");
    EXPECT_TRUE(nodo(a, 1001).click);
    EXPECT_TRUE(nodo(a, 1004).focus);
    EXPECT_EQ(a.focus, ID_RAIZ);
    // None of these ids has a click: 1 is the window, 999 and 1005 fall outside the nodes, and
    // 1000 is the plain column. So no note should appear.
    for (std::uint64_t id : {std::uint64_t{1}, std::uint64_t{999}, std::uint64_t{1000}, std::uint64_t{1005}})
      pedir(AccessibilityEvent::Kind::ActionRequested, Action::Click, id);
    pedir(AccessibilityEvent::Kind::ActionRequested, Action::Other, 1003);
    pedir(AccessibilityEvent::Kind::Deactivated);
  });
  // The notes are captured before the click, so that only the ignored requests are judged.
  pasos.push_back([&] {
    notas_tras_ignorados = rt.state()->model->notes;
    arboles_antes = r->arboles.size();
    // The button at 1001 has no handler of its own and delegates to 1003, which notes "ok".
    pedir(AccessibilityEvent::Kind::ActionRequested, Action::Click, 1001);
    // The click dropped the render cache: until the next frame, actions are ignored.
    pedir(AccessibilityEvent::Kind::ActionRequested, Action::Focus, 1004);
  });
  // The first focus request arrived while the cache was gone, so no node is focused yet; this
  // resends it.
  pasos.push_back([&] {
    EXPECT_FALSE(rt.state()->focused.has_value());
    pedir(AccessibilityEvent::Kind::ActionRequested, Action::Focus, 1004);
  });
  // An idle turn that lets the frame after the focus run and push its tree before the loop quits.
  pasos.push_back([] {});
  backend->on_idle([&] {
    if (paso < pasos.size())
      pasos[paso++]();
    else
      rt.handle().quit();
    // Wakes the backend so that the next idle turn comes and the remaining steps run.
    backend->wake();
  });
  EXPECT_TRUE(loop->run_app(rt).has_value());
  EXPECT_TRUE(notas_tras_ignorados.empty());
  ASSERT_TRUE(rt.state());
  EXPECT_EQ(rt.state()->model->notes, std::vector<std::string>{"ok"});
  // 42 is the focus id given to the node at 1004.
  EXPECT_EQ(rt.state()->focused, 42u);
  // The frames after the click and the focus pushed their trees; the last one holds the focus.
  ASSERT_GT(r->arboles.size(), arboles_antes);
  EXPECT_EQ(r->arboles.back().focus, 1004u);
  prueba::mandos = {};
}

// The frame's per-present hook comes before the tree of that frame is pushed.
TEST(A11yRuntime, OnFrameRunsBeforeTheTreeIsPushed) {
  // The test needs on_frame, which that environment switch turns off.
  if (!brisole_ui::eventloop::modo_vsync_activo()) GTEST_SKIP() << "BRISOLE_VSYNC_FRAMES turns on_frame off";
  // What the application's frame count was at each push.
  struct Orden final : Adaptador {
    std::function<int()> frames;
    std::vector<int> vistos;
    std::vector<AccessibilityEvent> actualizar_si_activo(const std::function<Arbol()>&) override {
      vistos.push_back(frames());
      return {};
    }
  };
  prueba::Banco banco;
  auto orden = std::make_unique<Orden>();
  Orden* o = orden.get();
  o->frames = [&banco] { return banco.model().frames; };
  // Installs the recorder and posts a Tick so that one more frame runs and pushes a tree.
  banco.pasos.push_back([&] {
    banco.state().a11y_adapter = std::move(orden);
    banco.post(prueba::Msg{prueba::Msg::Kind::Tick, 0, {}});
  });
  banco.pasos.push_back([] {});
  banco.correr();
  ASSERT_EQ(o->vistos.size(), 1u);
  // The pushed tree saw the same count the model ends with, so that frame's hook had already run.
  EXPECT_EQ(o->vistos[0], banco.model().frames);
  EXPECT_EQ(o->vistos[0], 2);
}

}  // namespace
