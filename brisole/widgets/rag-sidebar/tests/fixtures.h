// Shared pieces of the sidebar tests: a style whose colours tell the fields apart, a mapper that
// keeps sidebar messages as they are, and icons that report how they were asked for.
#pragma once

#include <memory>
#include <vector>

#include "brisole_compositor/testkit.h"
#include "brisole_widget_rag_sidebar/unified.h"

namespace rag_test {

namespace bc = brisole_compositor;
using namespace brisole_widget_rag_sidebar;
using namespace brisole_widget_rag_sidebar::unified;

inline Color shade(int n) { return {n / 100.0f, 0.5f, 0.25f, 1.0f}; }

inline RagSidebarStyle style() {
  RagSidebarStyle s;
  s.rail_bg = shade(1);
  s.tooth_active_bg = {0.1f, 0.2f, 0.3f, 0.8f};
  s.tooth_hover = shade(3);
  s.accent = {0.8f, 0.6f, 0.2f, 0.5f};
  s.idle = {0.3f, 0.1f, 0.7f, 1.0f};
  s.panel_bg = shade(6);
  s.bar_bg = shade(7);
  s.field_bg = shade(8);
  s.field_bg_active = shade(9);
  s.button_bg = shade(10);
  s.hover = shade(11);
  s.button_bg_open = shade(12);
  s.text = shade(13);
  s.muted = shade(14);
  s.border = shade(15);
  s.highlight = shade(16);
  return s;
}

inline MsgFn keep() {
  return [](const RagSidebarMsg& m) { return bc::Msg(m); };
}

inline std::optional<RagSidebarMsg> msg_of(const bc::OptMsg& m) {
  if (const auto* v = bc::testkit::as<RagSidebarMsg>(m)) return *v;
  return std::nullopt;
}

struct IconCall {
  float size;
  Color color;
};

// An icon callback recording each call; its view is labelled `name` so tests can find it.
inline IconFn icon(std::shared_ptr<std::vector<IconCall>> calls, std::string name) {
  return [calls = std::move(calls), name = std::move(name)](float size, Color c) {
    calls->push_back({size, c});
    return bc::View::new_().aria_label(name);
  };
}

inline IconFn plain_icon() {
  return [](float, Color) { return bc::View::new_(); };
}

}  // namespace rag_test
