// The central update: the only function that changes the application state.
// One arm per message variant, chosen by the variant alone; the frame decides
// which changes close an undo step, rebuilds the composite where the arm sent
// commands itself, and owns the status line and the toasts.
#pragma once

#include "varnel/handle.h"
#include "varnel/model.h"

namespace varnel::update {

model::Model update(model::Model m, model::Msg msg, Handle& handle);

}  // namespace varnel::update

namespace varnel {

inline constexpr std::chrono::seconds kVidaToast{4};

// Appends the toast and has ToastExpired with its id delivered 4 seconds later
// (all toasts share one timer, not a thread each).
void push_toast(model::Model& m, Handle& handle, model::Toast toast);

}  // namespace varnel
