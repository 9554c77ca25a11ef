// Renaming within one file system, with the error the system gives when it fails.
#ifndef TARN_PLATFORM_FILE_RENAME_HPP_
#define TARN_PLATFORM_FILE_RENAME_HPP_

#include <filesystem>
#include <system_error>

namespace tarn::platform {

// Renames `from` to `to` in one step, as std::filesystem::rename does: a file at `to` is replaced,
// a folder at `to` is refused with std::errc::is_a_directory when `from` is a file. Never copies
// across volumes (std::errc::cross_device_link). Every other failure keeps the system's own
// error, comparable with std::errc: a missing `from` is std::errc::no_such_file_or_directory.
[[nodiscard]] std::error_code rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace tarn::platform

#endif  // TARN_PLATFORM_FILE_RENAME_HPP_
