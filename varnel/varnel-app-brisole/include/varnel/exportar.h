// Raster export from the editor: a fresh file name reserved in the working
// directory (an export never replaces an earlier one), the picture written
// through a temporary file, and the provenance checkpoint that follows.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "sarpik_checkpoint/checkpoint.h"
#include "varnel/model.h"

namespace varnel::exportar {

// Whole seconds since the Unix epoch; 0 when the clock is earlier.
std::uint64_t segundos_epoch();

// "png", "jpg" or "webp" for 0, 1 and anything else.
std::string_view extension(std::uint8_t formato);

// Creates "varnel-export-{secs}.{ext}" in the folder exclusively, or, when that
// name is taken, "varnel-export-{secs}-1.{ext}", "-2" and so on. The empty file
// holds the name until the picture is renamed over it. Returns the path as
// "folder/name" (just the name for an empty folder), or the error of the
// first creation that failed for a reason other than the name being taken.
std::expected<std::filesystem::path, std::string> reservar_nombre(const std::filesystem::path& carpeta,
                                                                  std::uint64_t secs, std::string_view ext);

// The checkpoint an export of the document leaves: none when the document
// cannot be turned into a content object or serialized.
std::optional<sarpik_checkpoint::Checkpoint> checkpoint_de(const model::Model& m, std::string_view ext,
                                                           std::uint64_t secs);

// The job of a raster export: the image encoded into the reserved path (which
// is removed again on failure) and the answer the update shows, with the
// status and toast texts of the export; after a success the checkpoint, when
// there is one, goes to the event service, silently.
model::Msg escribir_exportacion(const scene::Image& imagen, const std::filesystem::path& ruta, std::uint8_t formato,
                                std::uint8_t calidad, std::uint64_t toast_id,
                                const std::optional<sarpik_checkpoint::Checkpoint>& checkpoint);

}  // namespace varnel::exportar
