// The byte-progress callback of the long activities: repair check, store-file downloads,
// verification after assembly and the launcher download.
#ifndef TARN_WORKER_PROGRESS_HPP_
#define TARN_WORKER_PROGRESS_HPP_

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "worker/ui_sender.hpp"

namespace tarn::worker {

// The monotonic clock a reporter reads; tests pass their own.
using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

// Sends Progress { label, base + count, total } at most once per 100 milliseconds, however
// small the chunks; the launcher download turns the throttle off and sends for every chunk.
// Nothing is sent when the activity ends. Lives on the worker thread, inside the call that reads
// or writes the bytes.
struct ProgressReporter {
  static constexpr std::chrono::milliseconds kInterval{100};

  UiSender ui;
  std::string label;
  std::uint64_t base = 0;  // bytes done before this reporter began counting
  std::uint64_t count = 0;
  std::uint64_t total = 0;
  std::chrono::steady_clock::time_point last_sent;  // the activity's start until the first send
  bool throttled = true;
  SteadyNow now = std::chrono::steady_clock::now;

  // A reporter whose activity begins now (by `now`).
  [[nodiscard]] static ProgressReporter start(UiSender ui, std::string label, std::uint64_t base,
                                              std::uint64_t total,
                                              SteadyNow now = std::chrono::steady_clock::now);

  // Counts a chunk of `bytes`, then sends when 100 whole milliseconds have passed since the
  // last send (a clock that reads earlier than that counts as no time at all).
  void report(std::uint64_t bytes);
};

}  // namespace tarn::worker

#endif  // TARN_WORKER_PROGRESS_HPP_
