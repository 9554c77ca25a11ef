#include <windows.h>

#include "platform/file_rename.hpp"
#include "platform/win32/error.hpp"

namespace tarn::platform {

// Not std::filesystem::rename: the C++ library's for Windows turns every failure but "access
// denied" into an input/output error, so a missing file or one held open could not be told apart.
std::error_code rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return {};
  const DWORD error = GetLastError();
  // Windows refuses to replace a folder with "access denied"; say what is in the way, as POSIX does.
  if (error == ERROR_ACCESS_DENIED && win32::is_folder(to) && !win32::is_folder(from) &&
      GetFileAttributesW(from.c_str()) != INVALID_FILE_ATTRIBUTES) {
    return std::make_error_code(std::errc::is_a_directory);
  }
  return win32::error_of(error);
}

}  // namespace tarn::platform
