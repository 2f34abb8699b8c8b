// Fresh memory, faulted in page by page as it is first written, costs more
// here than the work done in it: these bring a whole range in at once.
#pragma once

#include <cstddef>

namespace base {

// Makes the pages under [datos, datos + largo) present and writable in one
// request to the system, as if each had been written (a fresh page reads as
// zeros still). Only a hint: where the system cannot, the pages come in when
// they are first written, as they would have.
void poblar(void* datos, std::size_t largo);

}  // namespace base
