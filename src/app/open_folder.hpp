// Showing a folder in the system's file browser.
#ifndef TARN_APP_OPEN_FOLDER_HPP_
#define TARN_APP_OPEN_FOLDER_HPP_

#include <expected>
#include <filesystem>
#include <system_error>

namespace tarn::app {

// Starts the system's folder opener ("xdg-open") with `folder` as its only argument and lets go
// of it at once: nothing waits for it. Fails with the system error when it cannot be started.
// Any thread.
[[nodiscard]] std::expected<void, std::error_code> open_folder(const std::filesystem::path& folder);

// "Open data folder": resolves the data folder (creating it when missing) and opens it; a
// failure of either step is logged as an error and nothing is shown. Window thread.
void open_data_folder();

}  // namespace tarn::app

#endif  // TARN_APP_OPEN_FOLDER_HPP_
