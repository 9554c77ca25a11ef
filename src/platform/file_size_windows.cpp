/*
 * Finds a regular file's size on Windows with one attribute read. For a link or other reparse
 * point, it opens the file, which follows the link, and reads the target's size instead. Anything
 * thrown while converting the path ends in none, which keeps the function noexcept.
 */
#include <windows.h>

#include <string_view>

#include "platform/file_size.hpp"
#include "platform/win32/text.hpp"

namespace tarn::platform {

std::optional<std::uint64_t> regular_file_size(const std::u8string& path) noexcept {
  if (path.find(u8'\0') != std::u8string::npos) return std::nullopt;
  try {
    const auto wide =
        win32::to_utf16(std::string_view(reinterpret_cast<const char*>(path.data()), path.size()));
    if (!wide) return std::nullopt;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(wide->c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    // A link is followed by opening the file; its own attributes say nothing of the target's size.
    if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
      // A folder, linked or not, has no size to give.
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
      const HANDLE file = CreateFileW(wide->c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE) return std::nullopt;
      FILE_STANDARD_INFO info{};
      const bool read = GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info);
      // The handle is closed before the read is checked, so it is released on every path after a
      // successful open.
      CloseHandle(file);
      if (!read || info.Directory) return std::nullopt;
      return static_cast<std::uint64_t>(info.EndOfFile.QuadPart);
    }
    // The size comes in two 32-bit halves: high 1 and low 5 give 4294967301.
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace tarn::platform
