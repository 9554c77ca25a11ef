// The app creator: turns the start-up's results into the running worker and the window state.
#ifndef TARN_APP_CREATE_APP_HPP_
#define TARN_APP_CREATE_APP_HPP_

#include <expected>
#include <system_error>

#include "app/app_inputs.hpp"
#include "app/launcher_app.hpp"
#include "app/start_worker.hpp"

namespace tarn::app {

// start_worker, then the window state in its initial form ("Starting...") holding the window's
// channel ends and paths. Fails only when the worker thread cannot be started, with the system's
// error; then no window state exists. Window thread, once, when the window exists.
[[nodiscard]] std::expected<LauncherApp, std::error_code> create_app(
    AppInputs inputs, worker::RepaintRequest repaint,
    const WorkerThreadStarter& start_thread = start_worker_thread);

}  // namespace tarn::app

#endif  // TARN_APP_CREATE_APP_HPP_
