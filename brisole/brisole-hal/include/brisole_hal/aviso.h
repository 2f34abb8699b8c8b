// The toolkit's one-line notice writer: every notice of the runtime (GPU
// layer, start-up, frame pipeline, input, watchdog, performance report) goes
// through it. It falls silent for good once standard error is a broken pipe.
#pragma once

#include <string_view>

namespace brisole_hal::aviso {

// Writes the message and a line feed as one write, under a process-wide lock
// so that lines from several threads never interleave. Never fails towards the
// caller: a broken pipe mutes this and every later notice, any other write
// failure loses only this one.
void escribir(std::string_view mensaje);

// Whether notices are muted (a broken pipe was met).
bool enmudecido();

}  // namespace brisole_hal::aviso
