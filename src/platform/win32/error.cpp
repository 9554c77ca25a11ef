/*
 * Wraps Windows error numbers in std::system_category. For a failed file open, it turns access
 * denied into is_a_directory when the path's attributes mark a folder.
 */
#include "platform/win32/error.hpp"

#include <windows.h>

namespace tarn::platform::win32 {

std::error_code error_of(unsigned long code) {
  return {static_cast<int>(code), std::system_category()};
}

std::error_code last_error() {
  return error_of(GetLastError());
}

std::error_code file_open_error(const std::filesystem::path& path) {
  // Read first, because GetFileAttributesW inside is_folder may change the last error.
  const DWORD error = GetLastError();
  if (error == ERROR_ACCESS_DENIED && is_folder(path)) return std::make_error_code(std::errc::is_a_directory);
  return error_of(error);
}

bool is_folder(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace tarn::platform::win32
