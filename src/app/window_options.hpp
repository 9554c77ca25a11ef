// The options the launcher window opens with.
#ifndef TARN_APP_WINDOW_OPTIONS_HPP_
#define TARN_APP_WINDOW_OPTIONS_HPP_

#include <string_view>

namespace tarn::app {

struct WindowSize {
  float width = 0;  // logical points
  float height = 0;
};

// Everything not named here is the toolkit's default.
struct WindowOptions {
  std::string_view app_name = "tarn";
  std::string_view title = "tarn";
  WindowSize inner_size{520, 460};
  WindowSize min_inner_size{420, 360};
};

}  // namespace tarn::app

#endif  // TARN_APP_WINDOW_OPTIONS_HPP_
