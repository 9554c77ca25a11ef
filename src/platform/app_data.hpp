// The per-user folder where programs keep their local data.
#ifndef TARN_PLATFORM_APP_DATA_HPP_
#define TARN_PLATFORM_APP_DATA_HPP_

#include <filesystem>
#include <optional>

namespace tarn::platform {

// On Windows the folder that LOCALAPPDATA names, taken unchanged. Elsewhere LOCALAPPDATA when it
// is set (so tests and players can point the launcher anywhere), else XDG_DATA_HOME when it is an
// absolute path, else $HOME/.local/share. None of them: nullopt.
[[nodiscard]] std::optional<std::filesystem::path> local_app_data();

}  // namespace tarn::platform

#endif  // TARN_PLATFORM_APP_DATA_HPP_
