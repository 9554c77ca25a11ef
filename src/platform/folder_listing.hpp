// Listing a folder without following a link in its place or inside it.
#ifndef TARN_PLATFORM_FOLDER_LISTING_HPP_
#define TARN_PLATFORM_FOLDER_LISTING_HPP_

#include <expected>
#include <filesystem>
#include <system_error>
#include <vector>

namespace tarn::platform {

struct FolderEntry {
  std::filesystem::path name;  // the entry's own name, without the folder
  // Of the entry itself: a link is `symlink` (a junction too), never what it points to;
  // `unknown` when the system could not tell.
  std::filesystem::file_type type = std::filesystem::file_type::unknown;
};

// Every entry of the folder at `path` but "." and "..", in the system's order. A link (or
// junction) standing in place of the folder is refused, with the error the system gives for
// opening it without following links (on Linux "not a directory", as for a file there), so a
// listing never leads outside the folder it was given. A missing folder fails with
// std::errc::no_such_file_or_directory.
[[nodiscard]] std::expected<std::vector<FolderEntry>, std::error_code> list_folder(
    const std::filesystem::path& path);

}  // namespace tarn::platform

#endif  // TARN_PLATFORM_FOLDER_LISTING_HPP_
