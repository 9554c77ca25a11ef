#include "platform/file_sync.hpp"

namespace tarn::platform {

std::error_code write_fresh_file(const std::filesystem::path& path, std::span<const std::byte> data) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return ec;
  if (fs::is_directory(status)) return std::make_error_code(std::errc::is_a_directory);
  if (fs::exists(status) && !fs::remove(path, ec) && ec) return ec;

  auto file = OutputFile::create_new(path);
  if (!file) return file.error();
  if (std::error_code error = file->write(data)) return error;
  if (std::error_code error = file->sync()) return error;
  return file->close();
}

}  // namespace tarn::platform
