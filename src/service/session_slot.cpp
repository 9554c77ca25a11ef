/*
 * Every copy of a SessionSlot points at one Shared, so replace and session_token see the same
 * token under its mutex.
 */
#include "service/session_slot.hpp"

#include <utility>

namespace tarn::service {

SessionSlot::SessionSlot() : shared_(std::make_shared<Shared>()) {}

void SessionSlot::replace(std::string token) {
  std::lock_guard lock(shared_->mutex);
  shared_->token = std::move(token);
}

std::optional<std::string> session_token(const SessionSlot& slot) {
  std::lock_guard lock(slot.shared_->mutex);
  return slot.shared_->token;
}

}  // namespace tarn::service
