/*
 * Checks and removes the self-update files through std::filesystem with error codes, never
 * exceptions.
 */
#include "selfupdate/plain_files.hpp"

namespace tarn::selfupdate {

namespace fs = std::filesystem;

bool metadata_readable(const fs::path& path) {
  std::error_code ec;
  static_cast<void>(fs::status(path, ec));
  return !ec;
}

std::error_code remove_file(const fs::path& path) {
  std::error_code ec;
  // symlink_status looks at a link itself, so a link to a folder is removed as a link, not
  // refused.
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec) return ec;
  if (fs::is_directory(status)) return std::make_error_code(std::errc::is_a_directory);
  if (!fs::remove(path, ec) && !ec) return std::make_error_code(std::errc::no_such_file_or_directory);
  return ec;
}

}  // namespace tarn::selfupdate
