/*
 * Reads a file's birth time through statx without following a link. When the file system reports
 * no birth time, the modification time read in the same call stands in for it.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/file_times.hpp"

namespace tarn::platform {
namespace {

// Seconds and nanoseconds are summed before one conversion to the clock's tick, so 5 s and
// 250000000 ns give 5.25 s.
std::chrono::system_clock::time_point to_time_point(const struct statx_timestamp& t) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(t.tv_sec) +
                                                                      std::chrono::nanoseconds(t.tv_nsec)));
}

}  // namespace

std::expected<std::chrono::system_clock::time_point, std::error_code> creation_time(
    const std::filesystem::path& path) {
  struct statx info {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &info) != 0) {
    return std::unexpected(std::error_code(errno, std::system_category()));
  }
  // Some file systems (and older kernels) keep no birth time.
  if ((info.stx_mask & STATX_BTIME) != 0) return to_time_point(info.stx_btime);
  return to_time_point(info.stx_mtime);
}

}  // namespace tarn::platform
