// What every system shares of OutputFile; opening, writing, flushing and closing are per system.
#include "platform/file_sync.hpp"

#include <utility>

namespace tarn::platform {

// The moved-from file is left closed, so its destructor closes nothing.
OutputFile::OutputFile(OutputFile&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    // The file held until now is closed first, and its close error is dropped.
    if (is_open()) close();
    handle_ = std::exchange(other.handle_, kClosed);
  }
  return *this;
}

OutputFile::~OutputFile() {
  if (is_open()) close();
}

std::expected<OutputFile, std::error_code> create_fresh_file(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // This examines the link itself, never its target, so a link to a folder is removed rather than
  // refused.
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return std::unexpected(ec);
  if (fs::is_directory(status)) return std::unexpected(std::make_error_code(std::errc::is_a_directory));
  if (fs::exists(status) && !fs::remove(path, ec) && ec) return std::unexpected(ec);
  // If something appears at the path after the removal, create_new refuses it with file_exists
  // instead of writing into it.
  return OutputFile::create_new(path);
}

std::error_code write_fresh_file(const std::filesystem::path& path, std::span<const std::byte> data) {
  return write_fresh_file(path, [data](OutputFile& file) { return file.write(data); });
}

std::error_code write_fresh_file(const std::filesystem::path& path,
                                 const std::function<std::error_code(OutputFile&)>& fill) {
  auto file = create_fresh_file(path);
  if (!file) return file.error();
  // On an early return the destructor closes the file and drops that close's error.
  if (std::error_code error = fill(*file)) return error;
  if (std::error_code error = file->sync()) return error;
  return file->close();
}

}  // namespace tarn::platform
