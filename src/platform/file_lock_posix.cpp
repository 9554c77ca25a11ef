#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/file_lock.hpp"

namespace tarn::platform {
namespace {

std::error_code last_error() {
  return {errno, std::system_category()};
}

// flock rather than fcntl locks: those belong to the process, so a second lock of this process
// would not wait, and closing any descriptor of the file would drop them.
std::expected<int, std::error_code> open_locked(const std::filesystem::path& path, int wait_flag) {
  int fd = -1;
  do {
    // Close-on-exec: a started game or launcher must not hold the lock on after this process.
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(last_error());
  int locked = -1;
  do {
    locked = ::flock(fd, LOCK_EX | wait_flag);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const std::error_code error = last_error();
    ::close(fd);
    return std::unexpected(error);
  }
  return fd;
}

}  // namespace

std::expected<FileLock, std::error_code> FileLock::lock(const std::filesystem::path& path) {
  const auto fd = open_locked(path, 0);
  if (!fd) return std::unexpected(fd.error());
  return FileLock(*fd);
}

std::expected<std::optional<FileLock>, std::error_code> FileLock::try_lock(
    const std::filesystem::path& path) {
  const auto fd = open_locked(path, LOCK_NB);
  if (!fd) {
    if (fd.error() == std::errc::operation_would_block) return std::nullopt;
    return std::unexpected(fd.error());
  }
  return FileLock(*fd);
}

void FileLock::release() noexcept {
  if (handle_ == kClosed) return;
  // Closing the last descriptor of the open file drops the lock.
  ::close(static_cast<int>(std::exchange(handle_, kClosed)));
}

}  // namespace tarn::platform
