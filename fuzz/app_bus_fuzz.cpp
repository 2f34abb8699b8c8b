// Arbitrary bytes as an application file and as a desktop entry: reading must
// never crash, hang or leak, and an accepted application file must survive a
// write and a second read unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app_bus/desktop.h"
#include "app_bus/entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto entry = app_bus::parse_entry(bytes)) {
    if (app_bus::parse_entry(app_bus::entry_to_toml(*entry)) != entry) abort();
  }
  (void)app_bus::parse_desktop_entry(bytes, "fuzz.desktop");
  (void)app_bus::categoria_primaria(bytes);
  return 0;
}
