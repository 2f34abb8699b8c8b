// Running independent tasks on a few threads at once, for loops whose result
// does not depend on the order the tasks run in (row bands, layers).
#pragma once

#include <cstddef>
#include <functional>

namespace base {

// How many threads en_paralelo uses for that many tasks: at most 8 and the
// processor's count, at least 1.
std::size_t hilos_para(std::size_t cantidad);

// Runs tarea(i, hilo) for every index below cantidad, each once, on
// hilos_para(cantidad) threads numbered from 0 (the caller's is 0), and
// returns when all have ended. A thread takes the next index when it is free.
void en_paralelo(std::size_t cantidad, const std::function<void(std::size_t, std::size_t)>& tarea);

}  // namespace base
