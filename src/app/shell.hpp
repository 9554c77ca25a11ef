// The native window around the launcher: GLFW with an OpenGL 3 context and Dear ImGui on top.
// It opens the window, runs frames while there is something to show and closes it again; what a
// frame shows is the caller's.
#ifndef TARN_APP_SHELL_HPP_
#define TARN_APP_SHELL_HPP_

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "app/frame.hpp"

namespace tarn::app {

// The window's look on the desktop; sizes in logical points.
struct WindowOptions {
  std::string_view app_name = "tarn";  // the X11 class and instance
  std::string_view title = "tarn";
  float width = 520;
  float height = 460;
  float min_width = 420;
  float min_height = 360;
};

// Asks the window to draw a frame soon. Any thread; copies share one window. Once the window is
// gone it does nothing.
using RepaintRequest = std::function<void()>;

// Why the window could not run: the toolkit's own account, or the system error of the function
// that builds what the window shows.
struct WindowError {
  std::string text;

  [[nodiscard]] const std::string& display() const { return text; }
};

// Draws the window's contents for one frame, between the shell's ImGui::Begin and End of the one
// undecorated window that fills the viewport.
using FrameFunction = std::function<void(Frame&)>;

// Called once, on the calling thread, when the window exists and before the first frame; gets the
// window's repaint request. A failure ends the run with that error.
using FrameCreator = std::function<std::expected<FrameFunction, std::error_code>(RepaintRequest)>;

// Opens the window with `options` (its sizes scaled to the primary monitor's content scale),
// builds the contents with `create` and draws frames
// until the window is closed by the player or by a frame. Between frames it sleeps until input, a repaint
// request or the soonest delay a frame asked for. The frame function is dropped before the window goes. Fails
// when GLFW, the window or its GL context cannot be set up, or when `create` fails. Main thread only; one
// window at a time.
[[nodiscard]] std::expected<void, WindowError> run_shell(const WindowOptions& options,
                                                         const FrameCreator& create);

}  // namespace tarn::app

#endif  // TARN_APP_SHELL_HPP_
