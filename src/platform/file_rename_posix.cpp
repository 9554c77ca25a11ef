/*
 * Hands the rename to std::filesystem with an error code and returns that code, which is empty on
 * success.
 */
#include "platform/file_rename.hpp"

namespace tarn::platform {

std::error_code rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  std::filesystem::rename(from, to, ec);
  return ec;
}

}  // namespace tarn::platform
