// How a message's variant is built, copied and moved, one variant at a time. Every operation on a
// 147-way std::variant as a whole (its copy, its move, a constructor taking an index) instantiates
// code for every variant, and for the later ones a chain as long as their position; compiled in
// one unit that costs minutes and gigabytes. Here each variant is set with `emplace` on a variant
// built as the first (cheap), and the variants are parted among a few units, msg_variantes_*.cpp,
// which instantiate their own range alone. msg.cpp only calls the table.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "varnel/msg.h"

namespace varnel::model::variantes {

// The operations of one variant, on a destination that holds the first variant (or any variant:
// `emplace` destroys what it holds first).
struct Operaciones {
  void (*copiar)(MsgVariante& destino, const MsgVariante& origen);
  void (*mover)(MsgVariante& destino, MsgVariante& origen);
  void (*tomar)(MsgVariante& destino, void* valor);  // `valor` points to that variant's type
};

// Where the variants are parted: unit k holds [kCortes[k], kCortes[k + 1]).
inline constexpr std::array<std::size_t, 5> kCortes = {0, 37, 74, 111, kVariantesMsg};

// The operations of variants Desde..Hasta-1, instantiated in the unit of that range.
template <std::size_t Desde, std::size_t Hasta>
const Operaciones* rango();

#ifdef VARNEL_MSG_VARIANTES_DEFINIR
template <std::size_t I>
void tomar(MsgVariante& destino, void* valor) {
  destino.emplace<I>(std::move(*static_cast<std::variant_alternative_t<I, MsgVariante>*>(valor)));
}

template <std::size_t Desde, std::size_t Hasta>
const Operaciones* rango() {
  static constexpr auto tabla = []<std::size_t... K>(std::index_sequence<K...>) {
    return std::array<Operaciones, sizeof...(K)>{Operaciones{
        [](MsgVariante& destino, const MsgVariante& origen) { destino.emplace<Desde + K>(*std::get_if<Desde + K>(&origen)); },
        [](MsgVariante& destino, MsgVariante& origen) { tomar<Desde + K>(destino, std::get_if<Desde + K>(&origen)); },
        &tomar<Desde + K>}...};
  }(std::make_index_sequence<Hasta - Desde>{});
  return tabla.data();
}

#define VARNEL_MSG_VARIANTES_PARTE(k) \
  template const Operaciones* rango<kCortes[k], kCortes[k + 1]>();
#endif

}  // namespace varnel::model::variantes
