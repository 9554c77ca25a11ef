#include "app/open_folder.hpp"

#include "app/window_log.hpp"
#include "logging/log.hpp"
#include "platform/process.hpp"
#include "proto/paths.hpp"
#include "proto/text.hpp"

namespace tarn::app {

std::expected<void, std::error_code> open_folder(const std::filesystem::path& folder) {
  // The path is one argument of its own: no shell reads it.
  auto opener =
      platform::start_process({.program = "xdg-open", .arguments = {launcher_proto::path_text(folder)}});
  if (!opener) return std::unexpected(opener.error());
  opener->release();
  return {};
}

void open_data_folder() {
  const auto data_dir = launcher_proto::data_dir();
  if (!data_dir) {
    TARN_LOG_ERROR(kWindowTarget, "data folder", logging::display("error", data_dir.error().display()));
    return;
  }
  if (auto opened = open_folder(*data_dir); !opened) {
    TARN_LOG_ERROR(kWindowTarget, "opening the data folder",
                   logging::display("error", opened.error().message()));
  }
}

}  // namespace tarn::app
