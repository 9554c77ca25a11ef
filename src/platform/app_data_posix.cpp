#include <cstdlib>

#include "platform/app_data.hpp"

namespace tarn::platform {

std::optional<std::filesystem::path> local_app_data() {
  if (const char* local = std::getenv("LOCALAPPDATA")) return std::filesystem::path(local);
  // The XDG rules: an empty or relative XDG_DATA_HOME counts as unset.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    return std::filesystem::path(xdg);
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    return std::filesystem::path(home) / ".local" / "share";
  }
  return std::nullopt;
}

}  // namespace tarn::platform
