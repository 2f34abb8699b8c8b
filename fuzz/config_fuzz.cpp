// Arbitrary bytes as the user's config.json: loading, loading the layer alone,
// and the in-memory steps of saving must never crash, hang or leak.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fesk_config/config.h"

namespace {

// Once per process, makes a temporary folder from the XXXXXX template (mkdtemp fills it in place),
// points XDG_CONFIG_HOME at it, creates its fesk subfolder and returns fesk/config.json under it;
// the folder is removed at exit.
const std::filesystem::path& config_file() {
  static const std::filesystem::path file = [] {
    std::string root = (std::filesystem::temp_directory_path() / "fesk-config-fuzz-XXXXXX").string();
    if (!mkdtemp(root.data())) abort();
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    std::filesystem::create_directories(std::filesystem::path(root) / "fesk");
    // Static so the captureless lambda handed to atexit can reach the folder.
    static const std::filesystem::path home = root;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(home, ignored);
    });
    return std::filesystem::path(root) / "fesk" / "config.json";
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A null data pointer is read as empty input.
  std::string_view bytes(reinterpret_cast<const char*>(data), data ? size : 0);
  // Truncating drops whatever the previous input left in the file.
  std::ofstream(config_file(), std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());

  fesk_config::FeskConfig loaded = fesk_config::FeskConfig::load();
  (void)fesk_config::FeskConfig::load_layer(fesk_config::ConfigLayer::User);

  // Only input that parses as JSON goes on to the diff against the loaded config.
  if (auto value = fesk_config::parse_json(bytes)) {
    fesk_config::Json sparse = fesk_config::diff_sparse(fesk_config::to_json(loaded), *value);
    (void)fesk_config::extraer_secretos(sparse);
    (void)fesk_config::to_pretty_text(sparse);
  }
  return 0;
}
