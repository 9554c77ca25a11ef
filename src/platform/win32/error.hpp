// Windows error codes as std::error_code. The C++ library maps the common codes to the portable
// std::errc conditions, so callers compare them as they do POSIX errors.
#ifndef TARN_PLATFORM_WIN32_ERROR_HPP_
#define TARN_PLATFORM_WIN32_ERROR_HPP_

#include <system_error>

namespace tarn::platform::win32 {

[[nodiscard]] std::error_code error_of(unsigned long code);
// The calling thread's last error (GetLastError).
[[nodiscard]] std::error_code last_error();

}  // namespace tarn::platform::win32

#endif  // TARN_PLATFORM_WIN32_ERROR_HPP_
