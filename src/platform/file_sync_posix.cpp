#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/file_sync.hpp"

namespace tarn::platform {
namespace {

std::error_code last_error() {
  return {errno, std::system_category()};
}

int fd_of(std::intptr_t handle) {
  return static_cast<int>(handle);
}

std::expected<int, std::error_code> open_new_for_writing(const std::filesystem::path& path) {
  int fd = -1;
  do {
    // O_EXCL alone already refuses a link; O_NOFOLLOW says so twice.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(last_error());
  return fd;
}

}  // namespace

std::expected<OutputFile, std::error_code> OutputFile::create_new(const std::filesystem::path& path) {
  const auto fd = open_new_for_writing(path);
  if (!fd) return std::unexpected(fd.error());
  return OutputFile(*fd);
}

std::error_code OutputFile::write(std::span<const std::byte> data) {
  if (!is_open()) return std::make_error_code(std::errc::bad_file_descriptor);
  while (!data.empty()) {
    const ssize_t n = ::write(fd_of(handle_), data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    data = data.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

std::error_code OutputFile::sync() {
  if (!is_open()) return std::make_error_code(std::errc::bad_file_descriptor);
  // fdatasync would skip the metadata; the size belongs to what must be durable.
  while (::fsync(fd_of(handle_)) != 0) {
    if (errno != EINTR) return last_error();
  }
  return {};
}

std::error_code OutputFile::close() {
  if (!is_open()) return std::make_error_code(std::errc::bad_file_descriptor);
  // Linux releases the descriptor even when close reports EINTR, so it is never retried.
  const int result = ::close(fd_of(std::exchange(handle_, kClosed)));
  if (result != 0 && errno != EINTR) return last_error();
  return {};
}

}  // namespace tarn::platform
