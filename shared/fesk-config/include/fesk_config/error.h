// The layers of the suite configuration and the error of the configuration
// operations that can fail.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>

#include "fesk_config/json.h"

namespace fesk_config {

enum class ConfigLayer : std::uint8_t { Defaults, User, Context };

struct ConfigError {
  enum class Kind : std::uint8_t {
    NoConfigDir,
    Io,
    Json,
    Watch,
    // Saving was refused: the record stands in for files that did not decode.
    Fallback,
  };

  Kind kind = Kind::Io;
  std::error_code code;  // Io: the system's code, or empty for errors of our own
  std::string detail;    // Io and Watch: the error's text
  JsonError json;        // Json

  static ConfigError no_config_dir() { return {Kind::NoConfigDir, {}, {}, {}}; }
  static ConfigError io(std::error_code code, std::string text) { return {Kind::Io, code, std::move(text), {}}; }
  static ConfigError json_error(JsonError error) { return {Kind::Json, {}, {}, std::move(error)}; }
  static ConfigError watch(std::string text) { return {Kind::Watch, {}, std::move(text), {}}; }
  static ConfigError fallback() { return {Kind::Fallback, {}, {}, {}}; }

  std::string text() const;
};

}  // namespace fesk_config
