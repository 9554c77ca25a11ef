#include <sys/stat.h>

#include "platform/file_size.hpp"

namespace tarn::platform {

std::optional<std::uint64_t> regular_file_size(const std::u8string& path) noexcept {
  // A NUL would end the path early and name another file.
  if (path.find(u8'\0') != std::u8string::npos) return std::nullopt;
  struct stat info {};
  if (::stat(reinterpret_cast<const char*>(path.c_str()), &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace tarn::platform
