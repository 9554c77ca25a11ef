// A file written from its start and flushed to the disk before anyone relies on it.
#ifndef TARN_PLATFORM_FILE_SYNC_HPP_
#define TARN_PLATFORM_FILE_SYNC_HPP_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <system_error>

namespace tarn::platform {

// An open file for writing, without buffering of its own. Move-only; closes on destruction
// (ignoring errors there: call close() to see them).
class OutputFile {
 public:
  // Creates a new file; fails with std::errc::file_exists when anything stands at `path`, a link
  // included, so a link planted there never redirects the bytes.
  [[nodiscard]] static std::expected<OutputFile, std::error_code> create_new(
      const std::filesystem::path& path);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Writes all of `data` at the current end.
  [[nodiscard]] std::error_code write(std::span<const std::byte> data);
  // Flushes the file's data to the disk.
  [[nodiscard]] std::error_code sync();
  // Closes the file; later calls of any member fail with bad_file_descriptor.
  std::error_code close();

  [[nodiscard]] bool is_open() const noexcept { return handle_ != kClosed; }

 private:
  static constexpr std::intptr_t kClosed = -1;
  explicit OutputFile(std::intptr_t handle) noexcept : handle_(handle) {}
  std::intptr_t handle_ = kClosed;
};

// Creates an empty file at `path`, open for writing: whatever stands at `path` is removed first
// (a link itself, never what it points to; a folder is refused with std::errc::is_a_directory),
// then the file is created with `OutputFile::create_new`. The first failing step's error.
[[nodiscard]] std::expected<OutputFile, std::error_code> create_fresh_file(const std::filesystem::path& path);

// Writes `data` as the whole content of a file made by `create_fresh_file`, flushed to the disk
// and closed. The first failing step's error; a file left behind may hold part of `data`.
[[nodiscard]] std::error_code write_fresh_file(const std::filesystem::path& path,
                                               std::span<const std::byte> data);

// The same, with the content written by `fill` into the new file (at its start) before the flush,
// so a large content never has to be held whole; an error of `fill` ends it and is returned.
[[nodiscard]] std::error_code write_fresh_file(const std::filesystem::path& path,
                                               const std::function<std::error_code(OutputFile&)>& fill);

}  // namespace tarn::platform

#endif  // TARN_PLATFORM_FILE_SYNC_HPP_
