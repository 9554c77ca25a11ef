// Lines on their way to the writer thread: any thread adds, the writer takes them all at once.
#ifndef TARN_LOGGING_LINE_QUEUE_HPP_
#define TARN_LOGGING_LINE_QUEUE_HPP_

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace tarn::logging {

// The lines wait as one block of text, so adding one copies its bytes and allocates nothing once
// the block has grown; no memory passes from thread to thread.
class LineQueue {
 public:
  // At most `capacity` lines wait at a time.
  explicit LineQueue(std::size_t capacity);

  // Adds `line` (which ends in a line feed) unless `capacity` lines are already waiting or the
  // queue is closed. Never waits for the writer: the lock is only held to copy a line or swap a
  // block.
  bool try_push(std::string_view line);

  // Waits until lines are waiting or the queue is closed, then hands over every waiting line in
  // the order they were added, replacing what `lines` held (whose storage the queue reuses).
  // False once the queue is closed and empty.
  bool take_all(std::string& lines);

  // Refuses further lines; take_all() still hands out those already waiting. Needs no room.
  void close();

 private:
  const std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::string waiting_;        // guarded by mutex_
  std::size_t count_ = 0;      // lines in waiting_; guarded by mutex_
  bool closed_ = false;        // guarded by mutex_
  bool taker_asleep_ = false;  // guarded by mutex_; saves a wake-up call per line
};

}  // namespace tarn::logging

#endif  // TARN_LOGGING_LINE_QUEUE_HPP_
