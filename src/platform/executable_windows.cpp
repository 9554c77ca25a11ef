#include <windows.h>

#include <string>

#include "platform/executable.hpp"
#include "platform/win32/error.hpp"

namespace tarn::platform {

std::expected<std::filesystem::path, std::error_code> executable_path() {
  // The size needed is not told; a full buffer means the name may have been cut, so grow it.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
    if (length == 0) return std::unexpected(win32::last_error());
    if (length < size) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    if (buffer.size() >= 32768) return std::unexpected(win32::error_of(ERROR_INSUFFICIENT_BUFFER));
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace tarn::platform
