// The launcher's window: the shell around LauncherApp.
#ifndef TARN_APP_WINDOW_HPP_
#define TARN_APP_WINDOW_HPP_

#include <expected>
#include <functional>
#include <system_error>

#include "app/launcher_app.hpp"
#include "app/shell.hpp"

namespace tarn::app {

// Builds the window state once the window exists, given the window's repaint request (for the
// worker's UiSender). A failure (a thread that could not start) ends the window's run with it.
using AppCreator = std::function<std::expected<LauncherApp, std::error_code>(RepaintRequest)>;

// Opens the launcher window "tarn", builds its state with `create_app` and runs
// LauncherApp::update once per frame until the window closes; then drops the state. Main thread
// only. See run_shell for the failures.
[[nodiscard]] std::expected<void, WindowError> run_window(const AppCreator& create_app);

}  // namespace tarn::app

#endif  // TARN_APP_WINDOW_HPP_
