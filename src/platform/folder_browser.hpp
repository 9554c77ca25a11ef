// Shows a folder in the system's file browser.
#ifndef TARN_PLATFORM_FOLDER_BROWSER_HPP_
#define TARN_PLATFORM_FOLDER_BROWSER_HPP_

#include <filesystem>
#include <system_error>

namespace tarn::platform {

// Starts the file browser ("explorer" on Windows, "xdg-open" elsewhere) with `folder`, made
// absolute, as its only argument, and lets go of it at once: nothing waits for it. The browser
// inherits the launcher's working folder and environment. Fails with the system's error when
// the browser cannot be started; whether it then finds the folder is its own affair.
[[nodiscard]] std::error_code open_in_file_browser(const std::filesystem::path& folder);

}  // namespace tarn::platform

#endif  // TARN_PLATFORM_FOLDER_BROWSER_HPP_
