/*
 * Builds and drives ProgressReporter. start records the starting time as last_sent, so even the
 * first chunk waits a full interval before anything is sent. report adds each chunk to count, then
 * sends base + count against total, unless throttling is on and less than kInterval has passed.
 */
#include "worker/progress.hpp"

#include <utility>

namespace tarn::worker {

ProgressReporter ProgressReporter::start(UiSender ui, std::string label, std::uint64_t base,
                                         std::uint64_t total, SteadyNow now) {
  const auto began = now();
  return ProgressReporter{.ui = std::move(ui),
                          .label = std::move(label),
                          .base = base,
                          .count = 0,
                          .total = total,
                          .last_sent = began,
                          .throttled = true,
                          .now = std::move(now)};
}

void ProgressReporter::report(std::uint64_t bytes) {
  count += bytes;
  if (throttled) {
    const auto at = now();
    const auto elapsed = at > last_sent ? at - last_sent : std::chrono::steady_clock::duration::zero();
    if (std::chrono::duration_cast<std::chrono::milliseconds>(elapsed) < kInterval) return;
    // last_sent moves only when something is sent, so chunks skipped during an interval still
    // count toward the next message.
    last_sent = at;
  }
  ui.send(UiMessage{UiMessage::Progress{.label = label, .done = base + count, .total = total}});
}

}  // namespace tarn::worker
