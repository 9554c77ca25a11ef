// The process-wide logging set-up: the filter from TARN_LOG, the line format, and the daily log
// files in the data folder's "logs" folder, written by a thread of their own.
#ifndef TARN_LOGGING_INIT_HPP_
#define TARN_LOGGING_INIT_HPP_

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "logging/rolling_file.hpp"

namespace tarn::logging {

// Lines that may wait for the writer thread; further ones are dropped.
inline constexpr std::size_t kQueuedLinesMax = 128'000;

struct LogSettings {
  // Decides the day's file and when to move to the next one; called on the writer thread
  // before each line.
  Clock clock = [] { return std::chrono::system_clock::now(); };
  // How long releasing the guard waits for the writer to write what is queued.
  std::chrono::milliseconds finish_wait{1000};
  // Where records go when there is no log file.
  std::FILE* fallback = stdout;
  // Where the writer reports files it cannot remove or open.
  std::FILE* diagnostics = stderr;
};

// Keeps file logging alive. Releasing it stops taking records, lets the writer write what was
// queued before (waiting at most LogSettings::finish_wait) and ends file logging; records made
// after that are not written.
class LogGuard {
 public:
  LogGuard(LogGuard&& other) noexcept;
  LogGuard& operator=(LogGuard&& other) noexcept;
  ~LogGuard();

 private:
  struct Writer;
  friend std::optional<LogGuard> init_logging_in(std::optional<std::filesystem::path> data_dir,
                                                 LogSettings settings);
  explicit LogGuard(std::unique_ptr<Writer> writer) noexcept;
  void release() noexcept;

  std::unique_ptr<Writer> writer_;
};

// Installs logging for the whole process, with the data folder of launcher_proto::data_dir():
// see init_logging_in.
[[nodiscard]] std::optional<LogGuard> init_logging();

// Installs logging for the whole process: the filter of TARN_LOG and, when the data folder is
// known, "logs" can be created in it and today's file opened, the daily files behind a
// non-blocking queue; otherwise the same lines on LogSettings::fallback, and no guard. Call once,
// before other threads start.
[[nodiscard]] std::optional<LogGuard> init_logging_in(std::optional<std::filesystem::path> data_dir,
                                                      LogSettings settings = {});

}  // namespace tarn::logging

#endif  // TARN_LOGGING_INIT_HPP_
