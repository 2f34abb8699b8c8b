// The rail-with-teeth sidebar's state, kept by the application, and the messages that change it.
// The widget reads the state every frame; only `RagSidebarState::update` writes it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>

namespace brisole_widget_rag_sidebar::state {

namespace msg {
struct Select { std::size_t id = 0; friend bool operator==(const Select&, const Select&) = default; };
struct SetRailOutside { bool on = false; friend bool operator==(const SetRailOutside&, const SetRailOutside&) = default; };
struct SetSpaceFixed { bool on = false; friend bool operator==(const SetSpaceFixed&, const SetSpaceFixed&) = default; };
struct ToggleSpace { friend bool operator==(const ToggleSpace&, const ToggleSpace&) = default; };
struct SetAutohide { bool on = false; friend bool operator==(const SetAutohide&, const SetAutohide&) = default; };
struct SetTwoStep { bool on = false; friend bool operator==(const SetTwoStep&, const SetTwoStep&) = default; };
struct SetGlass { bool on = false; friend bool operator==(const SetGlass&, const SetGlass&) = default; };
struct Resize { float dx = 0.0f; friend bool operator==(const Resize&, const Resize&) = default; };
struct ToggleOptions { friend bool operator==(const ToggleOptions&, const ToggleOptions&) = default; };
struct SetPinned { bool on = false; friend bool operator==(const SetPinned&, const SetPinned&) = default; };
struct SetQuery { std::string text; friend bool operator==(const SetQuery&, const SetQuery&) = default; };
struct Hover { bool on = false; friend bool operator==(const Hover&, const Hover&) = default; };
struct Leave { friend bool operator==(const Leave&, const Leave&) = default; };
}  // namespace msg

using RagSidebarMsg =
    std::variant<msg::Select, msg::SetRailOutside, msg::SetSpaceFixed, msg::ToggleSpace, msg::SetAutohide,
                 msg::SetTwoStep, msg::SetGlass, msg::Resize, msg::ToggleOptions, msg::SetPinned, msg::SetQuery,
                 msg::Hover, msg::Leave>;

inline constexpr float kMinWidth = 150.0f;
inline constexpr float kMaxWidth = 680.0f;

struct RagSidebarState {
  std::optional<std::size_t> open;  // the tooth whose drawer is open
  std::optional<std::size_t> last;  // the remembered tooth
  std::string query;
  float width = 460.0f;  // drawer width, kept within [kMinWidth, kMaxWidth] by `Resize`
  bool rail_outside = false;
  bool space_fixed = false;
  bool autohide = false;
  bool two_step = false;
  bool glass = false;
  bool options_open = false;
  bool pinned = false;
  bool hovering = false;

  // Applies one message. A `Resize` by a non-finite amount leaves the width as it is.
  void update(const RagSidebarMsg& message);

  friend bool operator==(const RagSidebarState&, const RagSidebarState&) = default;
};

}  // namespace brisole_widget_rag_sidebar::state
