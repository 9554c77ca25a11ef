// UTF-8 text to and from the UTF-16 of the wide Windows functions.
#ifndef TARN_PLATFORM_WIN32_TEXT_HPP_
#define TARN_PLATFORM_WIN32_TEXT_HPP_

#include <expected>
#include <string>
#include <string_view>
#include <system_error>

namespace tarn::platform::win32 {

// Fails with std::errc::illegal_byte_sequence when `utf8` is not valid UTF-8.
[[nodiscard]] std::expected<std::wstring, std::error_code> to_utf16(std::string_view utf8);

}  // namespace tarn::platform::win32

#endif  // TARN_PLATFORM_WIN32_TEXT_HPP_
