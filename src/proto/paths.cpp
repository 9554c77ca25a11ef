/*
 * Computes the launcher's data paths and service address afresh on every call. Each path getter
 * goes through data_dir, so each one looks up the local app data folder again and creates the tarn
 * folder, passing any failure on unchanged.
 */
#include "proto/paths.hpp"

#include <string_view>
#include <system_error>

#include "platform/app_data.hpp"
#include "platform/environment.hpp"
#include "proto/text.hpp"
#include "tarn/config.hpp"

namespace tarn::launcher_proto {
namespace {

std::expected<std::filesystem::path, ProtoError> data_child(std::string_view name) {
  auto data = data_dir();
  if (!data) return data;
  return *data / name;
}

}  // namespace

std::expected<std::filesystem::path, ProtoError> data_dir() {
  const std::optional<std::filesystem::path> base = platform::local_app_data();
  if (!base) return std::unexpected(ProtoError{ProtoError::DataFolder{"no LOCALAPPDATA / HOME"}});
  std::filesystem::path dir = *base / "tarn";
  std::error_code ec;
  // An existing folder, also one that another thread has just created, is success.
  std::filesystem::create_directories(dir, ec);
  // create_directories reports failure through ec instead of throwing, and that failure surfaces
  // as Io.
  if (ec) return std::unexpected(ProtoError{ProtoError::Io{ec}});
  return dir;
}

std::expected<std::filesystem::path, ProtoError> files_dir() {
  return data_child("files");
}
std::expected<std::filesystem::path, ProtoError> builds_dir() {
  return data_child("builds");
}
std::expected<std::filesystem::path, ProtoError> current_file() {
  return data_child("current.txt");
}
std::expected<std::filesystem::path, ProtoError> launcher_dir() {
  return data_child("launcher");
}
std::expected<std::filesystem::path, ProtoError> lock_file() {
  return data_child("launcher.lock");
}

std::expected<InstallPaths, ProtoError> InstallPaths::from_data_dir() {
  // The getters run in order and the first failure is returned; all three call data_dir, so the
  // folder is looked up and created three times.
  auto files = files_dir();
  if (!files) return std::unexpected(std::move(files).error());
  auto builds = builds_dir();
  if (!builds) return std::unexpected(std::move(builds).error());
  auto current = current_file();
  if (!current) return std::unexpected(std::move(current).error());
  return InstallPaths{std::move(*files), std::move(*builds), std::move(*current)};
}

std::string base_url() {
  std::string_view url = config::kServiceUrl;
  const auto value = platform::environment_text("TARN_LAUNCHER_URL");
  // A set but blank value such as only spaces falls back to the built-in address; a non-blank one
  // is kept untrimmed.
  if (value && !trim_whitespace(*value).empty()) url = *value;
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  // Trailing slashes are already gone, so "a/b//" yields "a/b", and a value made only of slashes
  // yields an empty string.
  return std::string(url);
}

}  // namespace tarn::launcher_proto
