// Windows error codes as std::error_code. The C++ library maps the common codes to the portable
// std::errc conditions, so callers compare them as they do POSIX errors.
#ifndef TARN_PLATFORM_WIN32_ERROR_HPP_
#define TARN_PLATFORM_WIN32_ERROR_HPP_

#include <filesystem>
#include <system_error>

namespace tarn::platform::win32 {

[[nodiscard]] std::error_code error_of(unsigned long code);
// The calling thread's last error (GetLastError).
[[nodiscard]] std::error_code last_error();
// The last error of a failed attempt to open `path` as a file. Windows refuses a folder there
// with "access denied"; that becomes std::errc::is_a_directory, which says what is in the way.
[[nodiscard]] std::error_code file_open_error(const std::filesystem::path& path);
// Whether a folder stands at `path` (a link's own attributes, not its target's).
[[nodiscard]] bool is_folder(const std::filesystem::path& path);

}  // namespace tarn::platform::win32

#endif  // TARN_PLATFORM_WIN32_ERROR_HPP_
