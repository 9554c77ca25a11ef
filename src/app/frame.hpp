// What one frame asks of the window shell. The shell acts on it once the frame has been drawn, so
// the app's update can run, and be tested, without a window.
#ifndef TARN_APP_FRAME_HPP_
#define TARN_APP_FRAME_HPP_

#include <chrono>
#include <optional>

namespace tarn::app {

class Frame {
 public:
  // Draw again after `delay` even without input; of several requests the soonest counts.
  void repaint_after(std::chrono::nanoseconds delay) {
    if (!repaint_after_ || delay < *repaint_after_) repaint_after_ = delay;
  }
  // Close the window once this frame has been drawn to its end.
  void close() { close_ = true; }

  [[nodiscard]] std::optional<std::chrono::nanoseconds> repaint_delay() const { return repaint_after_; }
  [[nodiscard]] bool close_requested() const { return close_; }

 private:
  std::optional<std::chrono::nanoseconds> repaint_after_;
  bool close_ = false;
};

}  // namespace tarn::app

#endif  // TARN_APP_FRAME_HPP_
