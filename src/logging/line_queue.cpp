#include "logging/line_queue.hpp"

#include <utility>

namespace tarn::logging {

LineQueue::LineQueue(std::size_t capacity) : capacity_(capacity) {}

bool LineQueue::try_push(std::string&& line) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    if (closed_ || waiting_.size() >= capacity_) return false;
    waiting_.push_back(std::move(line));
    wake = std::exchange(taker_asleep_, false);
  }
  if (wake) ready_.notify_one();
  return true;
}

bool LineQueue::take_all(std::vector<std::string>& lines) {
  lines.clear();
  std::unique_lock lock(mutex_);
  while (waiting_.empty() && !closed_) {
    taker_asleep_ = true;
    ready_.wait(lock);
  }
  taker_asleep_ = false;
  // Swapping keeps both lists' storage, so a steady stream of lines allocates no list memory.
  lines.swap(waiting_);
  return !lines.empty() || !closed_;
}

void LineQueue::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  ready_.notify_all();
}

}  // namespace tarn::logging
