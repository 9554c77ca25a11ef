// Pieces of starting and watching the game that need no window state.
#ifndef TARN_APP_GAME_HPP_
#define TARN_APP_GAME_HPP_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarn::app {

// The status line while a started game runs.
inline constexpr std::string_view kGameRunning = "The game is running.";

// "exit code: {}": decimal, or "0x" and lower-case hexadecimal when the highest bit is set (how
// Windows reports crashes, 0xc0000005 say).
[[nodiscard]] std::string exit_code_text(std::uint32_t code);

// What the game gets on top of the launcher's environment: TARN_LAUNCHER_URL = `base_url` when it
// differs from the built-in address as exact text; nothing otherwise, so a variable the launcher
// was started with reaches the game as it was.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> game_environment(std::string_view base_url);

}  // namespace tarn::app

#endif  // TARN_APP_GAME_HPP_
