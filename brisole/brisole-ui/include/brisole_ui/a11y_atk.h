// The desktop's accessibility bus on Linux: the primary window's tree published through ATK and
// its AT-SPI bridge, served from a thread of its own.
#pragma once

#include <functional>
#include <memory>

#include "brisole_ui/a11y.h"

namespace brisole_ui::a11y {

// The adapter of the primary window, or none when no accessibility bus can be reached. `enviar`
// posts the bridge's requests into the event loop; it is called from the adapter's thread.
std::unique_ptr<Adaptador> crear_adaptador_atk(std::function<void(AccessibilityEvent)> enviar);

}  // namespace brisole_ui::a11y
