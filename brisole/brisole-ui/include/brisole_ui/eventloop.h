// Small routines of the event loop around start-up and every present: start-up milestones, the
// per-present notification, the per-frame hook switch and the runtime's one-line notices.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace window {
class Window;
}

namespace brisole_ui::eventloop {

// "[brisole-timing] <name> epoch_ms=<ms>" when BRISOLE_TIMING is set (read at every call).
void timing_hito(std::string_view nombre);
// Whether BRISOLE_TIMING is set now (a value that is not UTF-8 counts as unset).
bool timing_activo();
// The milestone "primer-present", once per process.
void timing_primer_present();
// The line a milestone prints at `epoch_ms`.
std::string texto_hito(std::string_view nombre, unsigned __int128 epoch_ms);

// The rule of the two present switches: off only for exactly "0", "no" or "off"; unset: on.
bool switch_present(const std::optional<std::string_view>& value);
// BRISOLE_VSYNC_FRAMES, read once per process: whether `App::on_frame` follows each present.
bool modo_vsync_activo();
// BRISOLE_FRAME_CALLBACK, read once per process: the window's pre-present notification.
void notificar_present(window::Window& window);

// One notice line.
void aviso_error(std::string_view texto);

}  // namespace brisole_ui::eventloop
