#include <cstdlib>

#include "platform/app_data.hpp"

namespace tarn::platform {

std::optional<std::filesystem::path> local_app_data() {
  // The wide form: the narrow one answers in the ANSI code page, which loses characters.
  if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA")) return std::filesystem::path(local);
  return std::nullopt;
}

}  // namespace tarn::platform
