#include <string>

#include "platform/folder_browser.hpp"
#include "platform/path_text.hpp"
#include "platform/process.hpp"

namespace tarn::platform {

std::error_code open_in_file_browser(const std::filesystem::path& folder) {
  // Absolute, so a folder whose name starts with "/" cannot read as one of explorer's switches.
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
  if (ec) return ec;
  auto browser = start_process({.program = "explorer", .arguments = {path_to_utf8(absolute)}});
  if (!browser) return browser.error();
  browser->release();
  return {};
}

}  // namespace tarn::platform
