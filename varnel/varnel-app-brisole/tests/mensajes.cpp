/*
 * Helpers for the update tests. enviar passes one message through the central update and returns
 * the new model; the two-argument form makes a test handle that lasts only for the call. iguales
 * matches messages by variant index, then by payload where the payload type has ==.
 */
#include "mensajes.h"

#include <type_traits>
#include <utility>
#include <variant>

#include "varnel/update.h"

namespace prueba {

varnel::model::Model enviar(varnel::model::Model m, varnel::model::Msg msg, varnel::HandleDePrueba& h) {
  return varnel::update::update(std::move(m), std::move(msg), h);
}

varnel::model::Model enviar(varnel::model::Model m, varnel::model::Msg msg) {
  // The handle is destroyed on return, so anything the update schedules on it is dropped.
  varnel::HandleDePrueba h;
  return enviar(std::move(m), std::move(msg), h);
}

bool iguales(const varnel::model::Msg& a, const varnel::model::Msg& b) {
  const auto& va = static_cast<const varnel::model::MsgVariante&>(a);
  const auto& vb = static_cast<const varnel::model::MsgVariante&>(b);
  if (va.index() != vb.index()) return false;
  return std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        // Payload types without == count as equal once the variants match. std::get cannot throw
        // here because the indices were already checked.
        if constexpr (requires { x == x; }) return x == std::get<T>(vb);
        else return true;
      },
      va);
}

bool iguales(const std::optional<varnel::model::Msg>& a, const std::optional<varnel::model::Msg>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || iguales(*a, *b);
}

}  // namespace prueba
