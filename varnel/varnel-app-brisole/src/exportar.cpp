/*
 * Exports the canvas as an image file. Each export reserves a unique file name by creating it
 * empty, optionally builds a checkpoint that describes the canvas, then writes the encoded image
 * into that name and reports the result as a finished-job message. Calls must go in that order:
 * reservar_nombre before escribir_exportacion, which writes into the name already reserved. The
 * seconds from segundos_epoch feed both the file name and the checkpoint timestamp. A failed write
 * deletes the reserved file, and the checkpoint is emitted only after a successful write.
 */
#include "varnel/exportar.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <system_error>

#include "sarpik_emit/emisor.h"
#include "varnel_core/hash.h"
#include "varnel_render/codificar.h"
#include "varnel_render/exportar.h"
#include "varnel_core/lienzo.h"

namespace varnel::exportar {

// A clock set before the epoch gives a negative count, which is clamped to 0 so the unsigned
// result cannot wrap.
std::uint64_t segundos_epoch() {
  const auto d = std::chrono::system_clock::now().time_since_epoch();
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

// Format 0 gives png and 1 gives jpg; 2 and every other value give webp.
std::string_view extension(std::uint8_t formato) {
  switch (formato) {
    case 0: return "png";
    case 1: return "jpg";
    default: return "webp";
  }
}

std::expected<std::filesystem::path, std::string> reservar_nombre(const std::filesystem::path& carpeta,
                                                                  std::uint64_t secs, std::string_view ext) {
  // Far more names than one second can use; the bound only keeps a broken folder from looping.
  constexpr std::uint32_t kIntentos = 100000;
  // With secs = 42 and ext "png", the tries are varnel-export-42.png, then varnel-export-42-1.png,
  // varnel-export-42-2.png and so on, until one can be created.
  for (std::uint32_t n = 0; n < kIntentos; ++n) {
    std::string nombre = "varnel-export-" + std::to_string(secs);
    // '-' as a char: with a string GCC 12 at -O2 wrongly sees operator+ copy up to PTRDIFF_MAX bytes (-Wrestrict).
    if (n > 0) nombre += '-' + std::to_string(n);
    nombre += ".";
    nombre += ext;
    // An empty folder gives the bare name, which is resolved against the working directory.
    const std::filesystem::path ruta = carpeta.empty() ? std::filesystem::path(nombre) : carpeta / nombre;
    // O_CREAT with O_EXCL checks and creates in one step, so two exports in the same second cannot
    // both claim a name. O_NOFOLLOW refuses a symlink as the final component.
    const int fd = ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
      ::close(fd);
      return ruta;
    }
    // Only EEXIST moves on to the next suffix. Any other error, such as a missing folder or a
    // denied permission, ends the search at once with the path and the errno text.
    if (errno != EEXIST) return std::unexpected(ruta.string() + ": " + std::strerror(errno));
  }
  return std::unexpected("no quedan nombres libres para varnel-export-" + std::to_string(secs));
}

std::optional<sarpik_checkpoint::Checkpoint> checkpoint_de(const model::Model& m, std::string_view ext,
                                                           std::uint64_t secs) {
  // If the canvas cannot become an object, or that object cannot be serialized, there is no
  // checkpoint, and the export can still go ahead without one.
  auto objeto = varnel_core::lienzo::lienzo_a_objeto(m.lienzo);
  if (!objeto) return std::nullopt;
  auto bytes = objeto->serializar();
  if (!bytes) return std::nullopt;
  sarpik_checkpoint::Checkpoint cp;
  cp.app = "varnel";
  cp.tipo = "lienzo";
  // For example: "export png · 800×600 · 3 capas".
  cp.etiqueta = "export " + std::string(ext) + " · " + std::to_string(m.lienzo.ancho) + "×" +
                std::to_string(m.lienzo.alto) + " · " + std::to_string(m.lienzo.capas.size()) + " capas";
  // The id is the hash of the serialized canvas, so two identical canvases get the same id.
  cp.id = varnel_core::hash_bytes(*bytes);
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // Seconds become microseconds. Any value above max/1'000'000 would overflow the product, so it
  // saturates at the maximum instead.
  cp.ts_usec = secs > kMax / 1'000'000 ? kMax : secs * 1'000'000;
  cp.autor = sarpik_checkpoint::Autor{sarpik_checkpoint::Autor::Humano{}};
  return cp;
}

model::Msg escribir_exportacion(const scene::Image& imagen, const std::filesystem::path& ruta, std::uint8_t formato,
                                std::uint8_t calidad, std::uint64_t toast_id,
                                const std::optional<sarpik_checkpoint::Checkpoint>& checkpoint) {
  // An image without data passes an empty span, together with its width and height.
  const std::span<const std::uint8_t> bytes = imagen.data ? imagen.data->bytes() : std::span<const std::uint8_t>{};
  if (auto r = varnel_render::escribir_imagen(ruta, bytes, imagen.width, imagen.height, formato, calidad); !r) {
    std::error_code ec;
    std::filesystem::remove(ruta, ec);  // the name reserved for it, still empty
    return model::Msg::TrabajoTerminado{true, "export falló: " + varnel_render::error_de_escritura(r.error()).texto(),
                                        toast_id};
  }
  // The checkpoint is emitted only on this success path, after the file holds the image.
  if (checkpoint) sarpik_emit::emitir_silencioso(checkpoint->a_evento());
  // The first field is true on the failure path above and false here.
  return model::Msg::TrabajoTerminado{false, "💾 exportado → " + ruta.string(), toast_id,
                                      "exportado → " + ruta.string()};
}

}  // namespace varnel::exportar
