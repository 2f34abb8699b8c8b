/*
 * Frames records for the stream as a 4-byte little-endian length followed by the bytes. Both
 * directions refuse bodies over kMaximo (16 MiB): sending checks before any write, and receiving
 * checks before the body is allocated.
 */
#include "sarpik_emit/trama.h"

namespace sarpik_emit::trama {

namespace {

socket_local::ErrorIo demasiado_grande() {
  return {socket_local::TipoError::Otro, "sarpik: trama de más de 16 MiB"};
}

}  // namespace

std::vector<std::uint8_t> enmarcar(std::span<const std::uint8_t> registro) {
  std::vector<std::uint8_t> out;
  out.reserve(4 + registro.size());
  const auto n = static_cast<std::uint32_t>(registro.size());
  // Least significant byte first, so a 300-byte record gets the header 2C 01 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  out.insert(out.end(), registro.begin(), registro.end());
  return out;
}

std::expected<void, socket_local::ErrorIo> enviar(socket_local::UnixStream& s,
                                                  std::span<const std::uint8_t> registro) {
  if (registro.size() > kMaximo) return std::unexpected(demasiado_grande());
  return s.escribir_todo(enmarcar(registro));
}

std::expected<std::vector<std::uint8_t>, socket_local::ErrorIo> recibir(
    socket_local::UnixStream& s) {
  std::uint8_t cabecera[4];
  if (auto r = s.leer_exacto(cabecera); !r) return std::unexpected(r.error());
  std::uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n |= std::uint32_t{cabecera[i]} << (8 * i);
  // Checked before the vector is sized, so a header of FF FF FF FF fails at once instead of
  // allocating about 4 GiB.
  if (n > kMaximo) return std::unexpected(demasiado_grande());
  std::vector<std::uint8_t> cuerpo(n);
  if (auto r = s.leer_exacto(cuerpo); !r) return std::unexpected(r.error());
  return cuerpo;
}

}  // namespace sarpik_emit::trama
