// Where the running program lives.
#ifndef TARN_PLATFORM_EXECUTABLE_HPP_
#define TARN_PLATFORM_EXECUTABLE_HPP_

#include <expected>
#include <filesystem>
#include <system_error>

namespace tarn::platform {

// The absolute path of the running executable, or the system's error. Any thread.
//
// For canonical paths (absolute, links resolved) std::filesystem::canonical with an
// std::error_code serves on every system we build for; there is no wrapper here.
[[nodiscard]] std::expected<std::filesystem::path, std::error_code> executable_path();

}  // namespace tarn::platform

#endif  // TARN_PLATFORM_EXECUTABLE_HPP_
