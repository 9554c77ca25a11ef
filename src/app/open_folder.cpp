/*
 * Resolves the data folder and hands it to the system's file browser; either failure is logged
 * under the window target and the call simply returns.
 */
#include "app/open_folder.hpp"

#include "app/window_log.hpp"
#include "logging/log.hpp"
#include "platform/folder_browser.hpp"
#include "proto/paths.hpp"

namespace tarn::app {

void open_data_folder() {
  const auto data_dir = launcher_proto::data_dir();
  if (!data_dir) {
    TARN_LOG_ERROR(kWindowTarget, "data folder", logging::display("error", data_dir.error().display()));
    return;
  }
  if (const std::error_code error = platform::open_in_file_browser(*data_dir)) {
    TARN_LOG_ERROR(kWindowTarget, "opening the data folder", logging::display("error", error.message()));
  }
}

}  // namespace tarn::app
