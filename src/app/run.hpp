// The start-up of the launcher process: from the update files to the open window.
#ifndef TARN_APP_RUN_HPP_
#define TARN_APP_RUN_HPP_

#include <expected>
#include <filesystem>
#include <functional>
#include <system_error>

#include "app/app_inputs.hpp"
#include "app/error.hpp"
#include "app/start_decision.hpp"
#include "app/window_options.hpp"

namespace tarn::app {

// The window's run: opens the window with the options, builds the app with
// create_app(std::move(inputs), ...) once the window exists, and blocks until the window has
// closed. Its error (a failed create_app included) comes back from run wrapped in "running the
// launcher window".
using RunWindow = std::function<std::expected<void, Error>(const WindowOptions& options, AppInputs inputs)>;

// What run takes from the system; tests replace them.
struct StartupHooks {
  std::function<WallTime()> clock = wall_time_now;
  std::function<std::expected<std::filesystem::path, std::error_code>()>
      own_executable;  // empty: the running one
};

// Logs "tarn launcher starting", and when the launcher folder is known, decides from its update
// files whether this start is a fresh update, rolls back an update that never confirmed (then
// starts the restored launcher and returns success at once, without a window), or cleans up and
// installs the launcher. Every failure of those steps is only logged. Then builds the service
// client and runs `run_window` with it. Errors: "creating the HTTP client" and "running the
// launcher window", each around its cause. Main thread, once, right after logging is set up.
[[nodiscard]] std::expected<void, Error> run(const RunWindow& run_window, const StartupHooks& hooks = {});

}  // namespace tarn::app

#endif  // TARN_APP_RUN_HPP_
