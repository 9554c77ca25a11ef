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
#include "app/start_worker.hpp"
#include "app/window.hpp"
#include "platform/executable.hpp"

namespace tarn::app {

// The window's run: opens the window, builds the app with the creator once the window exists and
// blocks until the window has closed (run_window in production).
using RunWindow = std::function<std::expected<void, WindowError>(const AppCreator& create_app)>;

// What run takes from the system; tests replace them.
struct StartupHooks {
  std::function<WallTime()> clock = wall_time_now;
  std::function<std::expected<std::filesystem::path, std::error_code>()> own_executable =
      platform::executable_path;
  WorkerThreadStarter start_worker_thread = app::start_worker_thread;
};

// Logs "tarn launcher starting", and when the launcher folder is known, decides from its update
// files whether this start is a fresh update, rolls back an update that never confirmed or that
// installed a release reporting another version (then starts the restored launcher and returns
// success at once, without a window), or cleans up and installs the launcher, which it skips
// while another launcher holds the data folder's lock. Every failure of those steps is only
// logged. Then builds the service client and runs `run_window` with a one-shot creator that
// hands it to create_app with the launcher folder and whether this start is a fresh update.
// Errors: "creating the HTTP client" and "running the launcher window", each around its cause
// (the window's error, or the system error of a worker thread that could not start). Main
// thread, once, right after logging is set up.
[[nodiscard]] std::expected<void, Error> run(const RunWindow& run_window, const StartupHooks& hooks = {});

}  // namespace tarn::app

#endif  // TARN_APP_RUN_HPP_
