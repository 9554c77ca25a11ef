/*
 * Widens the ASCII name, reads the wide value, and copies its units into a UTF-16 string, which is
 * checked and converted to UTF-8.
 */
#include <cstdlib>
#include <string_view>

#include "platform/environment.hpp"
#include "platform/unicode.hpp"

namespace tarn::platform {

std::expected<std::string, NoEnvironmentText> environment_text(const char* name) {
  const std::string_view ascii(name);
  // Each char becomes one wchar_t, which gives the right name only because the name is ASCII.
  const std::wstring wide_name(ascii.begin(), ascii.end());
  const wchar_t* value = _wgetenv(wide_name.c_str());
  if (value == nullptr) return std::unexpected(NoEnvironmentText::kUnset);
  const std::wstring_view wide(value);
  const std::u16string units(wide.begin(), wide.end());
  if (!valid_utf16(units)) return std::unexpected(NoEnvironmentText::kNotText);
  return utf16_to_utf8(units);
}

}  // namespace tarn::platform
