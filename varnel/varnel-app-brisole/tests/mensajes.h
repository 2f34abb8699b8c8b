// Helpers the update tests share: sending one message through the central
// update with the test handle, and comparing messages. Compiled once in
// mensajes.cpp: comparing visits every kind of message.
#pragma once

#include <optional>

#include "varnel/handle.h"
#include "varnel/model.h"
#include "varnel/msg.h"

namespace prueba {

varnel::model::Model enviar(varnel::model::Model m, varnel::model::Msg msg, varnel::HandleDePrueba& h);
varnel::model::Model enviar(varnel::model::Model m, varnel::model::Msg msg);

// Same variant and, where the payload compares, the same payload.
bool iguales(const varnel::model::Msg& a, const varnel::model::Msg& b);
bool iguales(const std::optional<varnel::model::Msg>& a, const std::optional<varnel::model::Msg>& b);

}  // namespace prueba
