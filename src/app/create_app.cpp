/*
 * Starts the worker, then builds the window state from the window's job sender, message receiver
 * and paths; a failed start returns its error code unchanged.
 */
#include "app/create_app.hpp"

#include <utility>

namespace tarn::app {

std::expected<LauncherApp, std::error_code> create_app(AppInputs inputs, worker::RepaintRequest repaint,
                                                       const WorkerThreadStarter& start_thread) {
  auto parts = start_worker(std::move(inputs), std::move(repaint), start_thread);
  if (!parts) return std::unexpected(parts.error());
  return LauncherApp(std::move(parts->job_tx), std::move(parts->ui_rx), std::move(parts->paths));
}

}  // namespace tarn::app
