/*
 * POSIX paths are bytes already, so both directions pass them through, and only the UTF-8
 * direction is lossy.
 */
#include "platform/path_text.hpp"

#include "platform/unicode.hpp"

namespace tarn::platform {

std::string path_to_utf8(const std::filesystem::path& path) {
  return lossy_utf8(path.native());
}

std::filesystem::path path_from_utf8(std::string_view utf8) {
  return std::filesystem::path(std::string(utf8));
}

}  // namespace tarn::platform
