// The signing seed of a checkpoint store's thread writer. It lives in a
// setting file that only its owner can read; no seed is built into the code.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "fork_proof/log.h"

namespace sarpik_checkpoint {

struct ErrorSemilla {
  std::string texto;
};

// The file must be a regular file (not a link) owned by this user with no
// access for group or others, holding 64 hexadecimal digits (white space
// around them is allowed).
std::expected<fork_proof::Semilla, ErrorSemilla> leer_semilla(const std::filesystem::path& ruta);

// leer_semilla, except that a missing file is created (mode 0600) holding a
// fresh random seed, so a store works without being configured first.
std::expected<fork_proof::Semilla, ErrorSemilla> semilla_del_almacen(
    const std::filesystem::path& ruta);

}  // namespace sarpik_checkpoint
