/*
 * Implements the bounded line queue with one mutex. try_push appends to one string and counts its
 * lines, take_all swaps the whole block out, and close wakes the taker. taker_asleep_ lets a push
 * skip the notify while the writer is awake.
 */
#include "logging/line_queue.hpp"

#include <utility>

namespace tarn::logging {

LineQueue::LineQueue(std::size_t capacity) : capacity_(capacity) {}

bool LineQueue::try_push(std::string_view line) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    if (closed_ || count_ >= capacity_) return false;
    waiting_ += line;
    ++count_;
    wake = std::exchange(taker_asleep_, false);
  }
  if (wake) ready_.notify_one();
  return true;
}

bool LineQueue::take_all(std::string& lines) {
  lines.clear();
  std::unique_lock lock(mutex_);
  while (count_ == 0 && !closed_) {
    taker_asleep_ = true;
    ready_.wait(lock);
  }
  taker_asleep_ = false;
  lines.swap(waiting_);
  count_ = 0;
  // After close, one last call still returns the leftover lines; the next call returns false.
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
