#include "platform/win32/text.hpp"

#include <windows.h>

#include <climits>

namespace tarn::platform::win32 {

std::expected<std::wstring, std::error_code> to_utf16(std::string_view utf8) {
  if (utf8.empty()) return std::wstring();
  if (utf8.size() > static_cast<std::size_t>(INT_MAX)) {
    return std::unexpected(std::make_error_code(std::errc::value_too_large));
  }
  const int in_size = static_cast<int>(utf8.size());
  // Invalid bytes fail rather than turn into U+FFFD: a changed path or argument is a wrong one.
  const int out_size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), in_size, nullptr, 0);
  if (out_size <= 0) return std::unexpected(std::make_error_code(std::errc::illegal_byte_sequence));
  std::wstring wide(static_cast<std::size_t>(out_size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), in_size, wide.data(), out_size);
  return wide;
}

}  // namespace tarn::platform::win32
