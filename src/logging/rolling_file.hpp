// The daily log file: "launcher.YYYY-MM-DD.log" for the UTC day, a new one after each midnight
// UTC, and at most five such files kept in the folder.
#ifndef TARN_LOGGING_ROLLING_FILE_HPP_
#define TARN_LOGGING_ROLLING_FILE_HPP_

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarn::logging {

using Clock = std::function<std::chrono::system_clock::time_point()>;

// "launcher.2024-05-01.log" for a time on that UTC day.
[[nodiscard]] std::string log_file_name(std::chrono::system_clock::time_point time);

// Deletes the oldest log files of `folder` by creation time until four are left, so that with
// the file about to be opened at most five remain. Log files are the regular files whose names
// begin with "launcher" and end with "log". Failures are reported on `diagnostics`.
void prune_log_files(const std::filesystem::path& folder, std::FILE* diagnostics);

// Used by the writer thread only.
class RollingFile {
 public:
  // Prunes the folder and opens today's file (by `clock`) for appending, creating it; nullopt
  // when that file cannot be opened.
  static std::optional<RollingFile> open(std::filesystem::path folder, Clock clock, std::FILE* diagnostics);

  // Writes whole lines (each ending in a line feed), first moving to the new day's file when a
  // midnight UTC has passed since the last line.
  void write(std::string_view lines);

  // The file lines go to now.
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  RollingFile(std::filesystem::path folder, Clock clock, std::FILE* diagnostics);
  // Opens the day's file of `now` in place of the current one; false when it cannot.
  bool open_day(std::chrono::system_clock::time_point now);
  void roll_over(std::chrono::system_clock::time_point now);
  // Hands `bytes` to the system at once.
  void put(std::string_view bytes);

  std::filesystem::path folder_;
  Clock clock_;
  std::FILE* diagnostics_;
  std::filesystem::path path_;
  std::ofstream file_;
  std::chrono::system_clock::time_point next_rollover_;
  bool write_failed_ = false;  // reported once until a write succeeds again
};

}  // namespace tarn::logging

#endif  // TARN_LOGGING_ROLLING_FILE_HPP_
