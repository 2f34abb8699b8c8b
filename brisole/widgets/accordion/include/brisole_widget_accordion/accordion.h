// Collapsible sections stacked in a column: a clickable header per section and, while open, its
// body. Stateless: the caller keeps the open set and turns a header click into its own message.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brisole_compositor/msg.h"
#include "brisole_compositor/view.h"

namespace brisole_widget_accordion {

using brisole_compositor::Color;

struct Seccion {
  std::string title;  // also the header's accessible label
  // Called once, only when the section is open; a closed section drops it uncalled.
  std::move_only_function<brisole_compositor::View()> body;
  std::optional<brisole_compositor::View> icon;      // shown in an 18 × 18 box before the title
  std::optional<brisole_compositor::View> trailing;  // appended at the end of the header
  std::optional<std::string> badge;
  std::optional<std::string> summary;  // shown only while the section is closed
  std::optional<std::string> tooltip;
  bool enabled = true;

  static Seccion new_(std::string_view title, std::move_only_function<brisole_compositor::View()> body);
};

struct AccordionPalette {
  Color header_bg = Color::rgba8(0x12, 0x16, 0x1e);
  Color header_hover = Color::rgba8(0x24, 0x2c, 0x3c);
  Color body_bg = Color::rgba8(0x16, 0x1a, 0x24);
  Color text = Color::rgba8(0xd6, 0xde, 0xe8);
  Color muted = Color::rgba8(0x8c, 0x98, 0xaa);
  Color text_disabled = Color::rgba8(0x5f, 0x69, 0x7a);
  Color border = Color::rgba8(0x2e, 0x36, 0x46);
};

// Section index → the message a click on that header sends.
using ToggleFn = brisole_compositor::Handler<brisole_compositor::Msg(std::size_t)>;

struct AccordionSpec {
  std::vector<Seccion> sections;
  std::span<const std::size_t> open;  // any order; indices naming no section are ignored
  AccordionPalette palette;
  ToggleFn on_toggle;
};

brisole_compositor::View accordion_view(AccordionSpec acordeon);

// Every section open (0 to count − 1) when several may be open, else only the first one.
std::vector<std::size_t> todas(std::size_t count, bool multiple);

// The open list after a click on `index`: removed when open, else added (sorted) when several may
// be open, else the index alone.
std::vector<std::size_t> alternar(std::span<const std::size_t> open, std::size_t index, bool multiple);

}  // namespace brisole_widget_accordion
