// Helpers the update tests share: sending one message through the central
// update with the test handle, and comparing messages.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "varnel/handle.h"
#include "varnel/msg.h"
#include "varnel/update.h"

namespace prueba {

inline varnel::model::Model enviar(varnel::model::Model m, varnel::model::Msg msg, varnel::HandleDePrueba& h) {
  return varnel::update::update(std::move(m), std::move(msg), h);
}

inline varnel::model::Model enviar(varnel::model::Model m, varnel::model::Msg msg) {
  varnel::HandleDePrueba h;
  return enviar(std::move(m), std::move(msg), h);
}

// Same variant and, where the payload compares, the same payload.
inline bool iguales(const varnel::model::Msg& a, const varnel::model::Msg& b) {
  const auto& va = static_cast<const varnel::model::MsgVariante&>(a);
  const auto& vb = static_cast<const varnel::model::MsgVariante&>(b);
  if (va.index() != vb.index()) return false;
  return std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (requires { x == x; }) return x == std::get<T>(vb);
        else return true;
      },
      va);
}

inline bool iguales(const std::optional<varnel::model::Msg>& a, const std::optional<varnel::model::Msg>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || iguales(*a, *b);
}

}  // namespace prueba
