// The size check that walks over many files make, without a path object per file.
#ifndef TARN_PLATFORM_FILE_SIZE_HPP_
#define TARN_PLATFORM_FILE_SIZE_HPP_

#include <cstdint>
#include <optional>
#include <string>

namespace tarn::platform {

// The size of the regular file at `path`, given as UTF-8 text (links followed); none for anything
// else: nothing there, a folder, a special file, metadata that cannot be read, a path holding NUL. One
// metadata read; on POSIX nothing is allocated.
[[nodiscard]] std::optional<std::uint64_t> regular_file_size(const std::u8string& path) noexcept;

}  // namespace tarn::platform

#endif  // TARN_PLATFORM_FILE_SIZE_HPP_
