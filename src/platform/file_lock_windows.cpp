#include <windows.h>

#include <utility>

#include "platform/file_lock.hpp"
#include "platform/win32/error.hpp"

namespace tarn::platform {
namespace {

HANDLE handle_of(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

// Locks the file's first byte, which lies past its end: the file stays empty and readable.
std::expected<HANDLE, std::error_code> open_locked(const std::filesystem::path& path, DWORD wait_flag) {
  // Shared in every way, so a second holder can open it to wait. Not inheritable: a started game
  // or launcher must not hold the lock on after this process.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::unexpected(win32::file_open_error(path));
  OVERLAPPED at{};
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | wait_flag, 0, 1, 0, &at)) {
    const std::error_code error = win32::last_error();
    CloseHandle(file);
    return std::unexpected(error);
  }
  return file;
}

}  // namespace

std::expected<FileLock, std::error_code> FileLock::lock(const std::filesystem::path& path) {
  const auto file = open_locked(path, 0);
  if (!file) return std::unexpected(file.error());
  return FileLock(reinterpret_cast<std::intptr_t>(*file));
}

std::expected<std::optional<FileLock>, std::error_code> FileLock::try_lock(
    const std::filesystem::path& path) {
  const auto file = open_locked(path, LOCKFILE_FAIL_IMMEDIATELY);
  if (!file) {
    if (file.error() == win32::error_of(ERROR_LOCK_VIOLATION)) return std::nullopt;
    return std::unexpected(file.error());
  }
  return FileLock(reinterpret_cast<std::intptr_t>(*file));
}

void FileLock::release() noexcept {
  if (handle_ == kClosed) return;
  const HANDLE file = handle_of(std::exchange(handle_, kClosed));
  // Unlocked before the close: the system may take its time over locks left to the close.
  OVERLAPPED at{};
  UnlockFileEx(file, 0, 1, 0, &at);
  CloseHandle(file);
}

}  // namespace tarn::platform
