/*
 * Keeps a daily log file open for appending, named by the UTC date, and moves to a new one once a
 * midnight has passed. open() prunes old files, opens the current day's file and sets the next
 * rollover. write() reads the clock at the start of each line; once the rollover time is reached,
 * it writes the earlier lines to the old file and calls roll_over(), which prunes again, opens the
 * new day's file and sets the next midnight. put() writes and flushes at once, and reports a
 * failure only once until a write succeeds again.
 */
#include "logging/rolling_file.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/file_times.hpp"
#include "platform/path_text.hpp"

namespace tarn::logging {
namespace {

using std::chrono::system_clock;

// The new file counts as one of these, so pruning leaves kFilesKept - 1 older files.
constexpr std::size_t kFilesKept = 5;

bool is_log_file_name(const std::filesystem::path& name) {
  const std::string text = platform::path_to_utf8(name);
  // A loose match: "launcher.log" or "launcherlog" count as well as the dated names.
  return text.starts_with("launcher") && text.ends_with("log");
}

// For the diagnostics: a path as UTF-8 text, whatever the system's own encoding.
std::string shown(const std::filesystem::path& path) {
  return platform::path_to_utf8(path);
}

// The writer thread must not die of a failing standard error stream.
template <class... Args>
void report(std::FILE* diagnostics, fmt::format_string<Args...> format, Args&&... args) noexcept {
  try {
    fmt::print(diagnostics, format, std::forward<Args>(args)...);
  } catch (...) {
  }
}

system_clock::time_point next_midnight(system_clock::time_point now) {
  // The start of the UTC day plus one day: 23:59 on 1 May gives 00:00 on 2 May, and exactly
  // midnight gives the midnight after it.
  return std::chrono::floor<std::chrono::days>(now) + std::chrono::days(1);
}

}  // namespace

std::string log_file_name(system_clock::time_point time) {
  const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(time)};
  return fmt::format("launcher.{:04}-{:02}-{:02}.log", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
}

void prune_log_files(const std::filesystem::path& folder, std::FILE* diagnostics) {
  struct Candidate {
    system_clock::time_point created;
    std::filesystem::path path;
  };
  std::vector<Candidate> candidates;

  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  // increment(ec) instead of ++, so a listing error ends the loop through ec rather than by
  // throwing.
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::error_code status_ec;
    // symlink_status: a link is no candidate, whatever it points at.
    if (it->symlink_status(status_ec).type() != std::filesystem::file_type::regular) continue;
    if (!is_log_file_name(it->path().filename())) continue;
    // A file that vanished meanwhile is no longer a candidate.
    if (auto created = platform::creation_time(it->path())) candidates.push_back({*created, it->path()});
  }
  // Any listing error gives up on pruning, and no file is deleted.
  if (ec) {
    report(diagnostics, "tarn logging: cannot list {}: {}\n", shown(folder), ec.message());
    return;
  }
  // With fewer than five, at most five exist once the new file opens, so nothing is deleted.
  if (candidates.size() < kFilesKept) return;

  std::ranges::sort(candidates, [](const Candidate& a, const Candidate& b) {
    // Oldest first; the path settles ties between equal creation times.
    return std::tie(a.created, a.path) < std::tie(b.created, b.path);
  });
  // The newest four are kept: with seven candidates, the 7 - 4 = 3 oldest are removed.
  const std::size_t excess = candidates.size() - (kFilesKept - 1);
  for (std::size_t i = 0; i < excess; ++i) {
    std::error_code remove_ec;
    // remove gives false with no error when the file is already gone, and that is not reported;
    // each failure is reported and the loop goes on.
    if (!std::filesystem::remove(candidates[i].path, remove_ec) && remove_ec) {
      report(diagnostics, "tarn logging: cannot remove {}: {}\n", shown(candidates[i].path),
             remove_ec.message());
    }
  }
}

RollingFile::RollingFile(std::filesystem::path folder, Clock clock, std::FILE* diagnostics)
    : folder_(std::move(folder)), clock_(std::move(clock)), diagnostics_(diagnostics) {}

std::optional<RollingFile> RollingFile::open(std::filesystem::path folder, Clock clock,
                                             std::FILE* diagnostics) {
  RollingFile file(std::move(folder), std::move(clock), diagnostics);
  // One reading of the clock decides both the file's day and the next rollover, so the two agree.
  const auto now = file.clock_();
  prune_log_files(file.folder_, diagnostics);
  if (!file.open_day(now)) return std::nullopt;
  file.next_rollover_ = next_midnight(now);
  return file;
}

bool RollingFile::open_day(system_clock::time_point now) {
  std::filesystem::path path = folder_ / log_file_name(now);
  std::ofstream file(path, std::ios::binary | std::ios::app);
  if (!file.is_open()) return false;
  // The stream is replaced only after a successful open, so when the open fails, lines keep going
  // to the previous file.
  file_ = std::move(file);
  path_ = std::move(path);
  return true;
}

void RollingFile::roll_over(system_clock::time_point now) {
  prune_log_files(folder_, diagnostics_);
  if (!open_day(now)) {
    report(diagnostics_, "tarn logging: cannot open {}; writing on to {}\n",
           shown(folder_ / log_file_name(now)), shown(path_));
  }
  // A failed day is not tried again line by line; the next midnight tries afresh.
  next_rollover_ = next_midnight(now);
}

void RollingFile::write(std::string_view lines) {
  std::size_t unwritten = 0;
  for (std::size_t pos = 0; pos < lines.size();) {
    // Reading the clock before each line splits a batch that spans midnight: the lines before it
    // go to the old file, and the rest go to the new one.
    const auto now = clock_();
    if (now >= next_rollover_) {
      put(lines.substr(unwritten, pos - unwritten));
      unwritten = pos;
      roll_over(now);
    }
    const std::size_t end = lines.find('\n', pos);
    // A last piece with no line feed is taken as one line that runs to the end.
    pos = end == std::string_view::npos ? lines.size() : end + 1;
  }
  // Whatever is left after the last rollover, which is all of `lines` if there was none.
  put(lines.substr(unwritten));
}

void RollingFile::put(std::string_view bytes) {
  if (bytes.empty()) return;
  file_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file_.flush();
  if (!file_) {
    // Only the first failure in a run is reported; a success below resets the flag, so a later
    // failure is reported again.
    if (!std::exchange(write_failed_, true)) {
      report(diagnostics_, "tarn logging: cannot write to {}; lines are lost\n", shown(path_));
    }
    // Clearing the error state lets the next write be tried; a stream in a failed state would
    // refuse every later write.
    file_.clear();
  } else {
    write_failed_ = false;
  }
}

}  // namespace tarn::logging
