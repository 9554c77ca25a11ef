#pragma once
// Tells the event-stream thread to end. The worker sets it once, after a new launcher has
// started; the event thread only reads it. Copies share one flag.

#include <atomic>
#include <memory>

namespace tarn::events {

class StopFlag {
 public:
  StopFlag();

  void set() const noexcept;
  [[nodiscard]] bool is_set() const noexcept;

 private:
  // Nothing else is published through the flag, so relaxed ordering is enough.
  std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace tarn::events
