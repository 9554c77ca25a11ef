/*
 * Reads the /proc/self/exe link, which names the running program's file; any failure to read it is
 * returned as the error.
 */
#include "platform/executable.hpp"

namespace tarn::platform {

std::expected<std::filesystem::path, std::error_code> executable_path() {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected(ec);
  return path;
}

}  // namespace tarn::platform
