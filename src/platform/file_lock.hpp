// An exclusive lock on a file that cooperating processes take before they change what the file
// stands for. The lock is advisory: it keeps out only those who ask for it, never a plain reader
// or writer.
#ifndef TARN_PLATFORM_FILE_LOCK_HPP_
#define TARN_PLATFORM_FILE_LOCK_HPP_

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <system_error>

namespace tarn::platform {

// A held lock on a file, which is created empty when missing and never removed here. Two locks
// on one file exclude each other whether they are held by two processes or by one process
// through two FileLock values. The system releases the lock when the process ends, however it
// ends; no started program inherits it. Move-only; releases on destruction. One thread at a time.
class FileLock {
 public:
  // Opens or creates the file at `path` and waits, for as long as it takes, until no other
  // holder has it. Fails with the system's error when the file cannot be created or opened (a
  // folder in its place: std::errc::is_a_directory on every system), or the lock cannot be taken
  // for any reason other than another holder.
  [[nodiscard]] static std::expected<FileLock, std::error_code> lock(const std::filesystem::path& path);
  // As lock(), but never waits: none when another holder has the lock at this moment.
  [[nodiscard]] static std::expected<std::optional<FileLock>, std::error_code> try_lock(
      const std::filesystem::path& path);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  static constexpr std::intptr_t kClosed = -1;
  explicit FileLock(std::intptr_t handle) noexcept : handle_(handle) {}
  // Closing the file releases the lock.
  void release() noexcept;

  std::intptr_t handle_ = kClosed;
};

}  // namespace tarn::platform

#endif  // TARN_PLATFORM_FILE_LOCK_HPP_
