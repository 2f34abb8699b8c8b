#include "app_bus/bus.h"

#include <iterator>

namespace app_bus {

Bus::Bus() : inner_(std::make_shared<Inner>()) {}

Receiver<BusEvent> Bus::subscribe() const {
  auto [sender, receiver] = make_channel<BusEvent>();
  std::lock_guard lock(inner_->mutex);
  inner_->subscribers.push_back(std::move(sender));
  return std::move(receiver);
}

std::size_t Bus::publish(BusEvent event) const {
  std::lock_guard lock(inner_->mutex);
  auto& subs = inner_->subscribers;
  // Held for every send so that all subscribers see one order of events.
  for (auto it = subs.begin(); it != subs.end();) {
    if (it->send(event)) {
      ++it;
    } else {
      it = subs.erase(it);
    }
  }
  return subs.size();
}

}  // namespace app_bus
