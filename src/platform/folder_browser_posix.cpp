#include "platform/folder_browser.hpp"
#include "platform/process.hpp"

namespace tarn::platform {

std::error_code open_in_file_browser(const std::filesystem::path& folder) {
  // Absolute, so a folder whose name starts with "-" cannot read as an option.
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
  if (ec) return ec;
  auto browser = start_process({.program = "xdg-open", .arguments = {absolute.native()}});
  if (!browser) return browser.error();
  browser->release();
  return {};
}

}  // namespace tarn::platform
