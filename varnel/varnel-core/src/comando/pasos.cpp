#include <algorithm>

#include "varnel_core/comando.h"

namespace varnel_core::comando {

Pasos Pasos::nuevo(Lienzo base, std::size_t limite) {
  Pasos pasos;
  pasos.registro.base = std::move(base);
  pasos.limite = std::max<std::size_t>(limite, 1);
  return pasos;
}

std::expected<void, ErrorComando> Pasos::mandar(Lienzo& lienzo, Comando comando) {
  // Redo steps go before the command is tried, so a failing command discards them too.
  if (cursor + 1 < marcas.size()) {
    registro.comandos.resize(marcas[cursor]);
    marcas.resize(cursor + 1);
  }
  return registro.aplicar_y_anotar(lienzo, std::move(comando));
}

void Pasos::cerrar(std::optional<ClavePaso> nueva) {
  const std::size_t total = registro.comandos.size();
  // Only an undoable step can grow: at cursor 0 the newest step was already
  // folded into the base (a limit of 1), and extending marcas[0] would leave
  // commands in the log that no fold ever takes in.
  if (clave && nueva && *clave == *nueva && cursor > 0 && cursor + 1 == marcas.size()) {
    marcas[cursor] = total;
    clave = std::move(nueva);
    return;
  }
  marcas.resize(cursor + 1);
  marcas.push_back(total);

  // Fold the oldest steps into the base. A replay that fails leaves the extra
  // marks in place rather than retrying: the log is untouched, so the live
  // document still equals its replay.
  while (marcas.size() > limite) {
    const std::size_t c = marcas[1];
    auto nueva_base = registro.reproducir_hasta(c);
    if (!nueva_base) break;
    registro.base = std::move(*nueva_base);
    registro.comandos.erase(registro.comandos.begin(), registro.comandos.begin() + static_cast<std::ptrdiff_t>(c));
    marcas.erase(marcas.begin());
    for (std::size_t& m : marcas) m -= c;
  }
  cursor = marcas.size() - 1;
  clave = std::move(nueva);
}

std::optional<Lienzo> Pasos::deshacer() {
  if (cursor == 0) return std::nullopt;
  // The cursor moves only once the replay succeeded, so a failure leaves the
  // history where it was and the caller's document still matches it.
  auto lienzo = registro.reproducir_hasta(marcas[cursor - 1]);
  if (!lienzo) return std::nullopt;
  --cursor;
  clave.reset();
  return std::move(*lienzo);
}

std::optional<Lienzo> Pasos::rehacer() {
  if (cursor + 1 >= marcas.size()) return std::nullopt;
  auto lienzo = registro.reproducir_hasta(marcas[cursor + 1]);
  if (!lienzo) return std::nullopt;
  ++cursor;
  clave.reset();
  return std::move(*lienzo);
}

void Pasos::reiniciar(Lienzo base) {
  registro = Registro{std::move(base), {}};
  marcas = {0};
  cursor = 0;
  clave.reset();
}

std::optional<Lienzo> Pasos::reproducir_al_cursor() const {
  auto lienzo = registro.reproducir_hasta(marcas[cursor]);
  if (!lienzo) return std::nullopt;
  return std::move(*lienzo);
}

}  // namespace varnel_core::comando
