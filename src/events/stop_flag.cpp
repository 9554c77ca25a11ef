/*
 * Every copy shares one heap-allocated atomic that starts false; both accessors use relaxed
 * ordering.
 */
#include "events/stop_flag.hpp"

namespace tarn::events {

StopFlag::StopFlag() : flag_(std::make_shared<std::atomic<bool>>(false)) {}

void StopFlag::set() const noexcept {
  flag_->store(true, std::memory_order_relaxed);
}

bool StopFlag::is_set() const noexcept {
  return flag_->load(std::memory_order_relaxed);
}

}  // namespace tarn::events
