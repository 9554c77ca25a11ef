// File times that the standard library does not give.
#ifndef TARN_PLATFORM_FILE_TIMES_HPP_
#define TARN_PLATFORM_FILE_TIMES_HPP_

#include <chrono>
#include <expected>
#include <filesystem>
#include <system_error>

namespace tarn::platform {

// When the file (not a link's target) was created. Where the file system keeps no creation
// time, its last modification time stands in for it.
[[nodiscard]] std::expected<std::chrono::system_clock::time_point, std::error_code> creation_time(
    const std::filesystem::path& path);

}  // namespace tarn::platform

#endif  // TARN_PLATFORM_FILE_TIMES_HPP_
