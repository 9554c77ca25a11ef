// The two file checks that every file step of the self-update shares. No state; any thread.
#ifndef TARN_SELFUPDATE_PLAIN_FILES_HPP_
#define TARN_SELFUPDATE_PLAIN_FILES_HPP_

#include <filesystem>
#include <system_error>

namespace tarn::selfupdate {

// Whether the file's metadata can be read, which is what "exists" means for the update files.
[[nodiscard]] bool metadata_readable(const std::filesystem::path& path);

// Removes a file, never a folder (std::errc::is_a_directory). A missing file is
// std::errc::no_such_file_or_directory; no record is made.
[[nodiscard]] std::error_code remove_file(const std::filesystem::path& path);

}  // namespace tarn::selfupdate

#endif  // TARN_SELFUPDATE_PLAIN_FILES_HPP_
