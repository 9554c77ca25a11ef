/*
 * Converts between UTF-8 and wide paths by copying each wchar_t into a char16_t, which are both
 * 16-bit here, and back the same way.
 */
#include "platform/path_text.hpp"

#include "platform/unicode.hpp"

namespace tarn::platform {

std::string path_to_utf8(const std::filesystem::path& path) {
  const std::wstring& native = path.native();
  return utf16_to_utf8(std::u16string(native.begin(), native.end()));
}

std::filesystem::path path_from_utf8(std::string_view utf8) {
  const std::u16string wide = utf8_to_utf16(utf8);
  return std::filesystem::path(std::wstring(wide.begin(), wide.end()));
}

}  // namespace tarn::platform
