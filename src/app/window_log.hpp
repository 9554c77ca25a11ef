// The log target of the window's records (the window state, panels, menu, game and shell).
#ifndef TARN_APP_WINDOW_LOG_HPP_
#define TARN_APP_WINDOW_LOG_HPP_

#include <string_view>

namespace tarn::app {

inline constexpr std::string_view kWindowTarget = "tarn_launcher::app";

}  // namespace tarn::app

#endif  // TARN_APP_WINDOW_LOG_HPP_
