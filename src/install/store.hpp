// Reading and writing the files of the data folder: the current build id, stored manifests,
// files replaced whole, folders removed.
#ifndef TARN_INSTALL_STORE_HPP_
#define TARN_INSTALL_STORE_HPP_

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "install/install_error.hpp"
#include "proto/records.hpp"

namespace tarn::install {

// The build id that the file at `path` (current.txt) holds, without white space around it; none
// when the file cannot be read, is not UTF-8 or holds no valid build id.
[[nodiscard]] std::optional<std::string> read_build_id(const std::filesystem::path& path);

// Where a kept build's manifest is stored: "{build_id}.manifest.json" in the builds folder.
// `build_id` must be valid.
[[nodiscard]] std::filesystem::path stored_manifest_path(const std::filesystem::path& builds,
                                                         std::string_view build_id);

// The stored manifest of build `build_id`, or none when the id is not valid (then the disk is not
// touched), the file is a link, or it cannot be read as a manifest. Not validated.
[[nodiscard]] std::optional<launcher_proto::BuildManifest> load_stored_manifest(
    const std::filesystem::path& builds, std::string_view build_id);

// Replaces the file at `path` with `bytes` so that readers see the old or the new content, never a
// mix, even after a power loss: the bytes go to a sibling with the extension "tmp", flushed to the
// disk, that then takes the file's place. Whatever stands at the sibling's name is removed first
// and the sibling created afresh, so a link planted there never receives the bytes. Creates
// missing parent folders. On failure the target is unchanged and the sibling may stay.
[[nodiscard]] std::expected<void, InstallError> write_replacing(const std::filesystem::path& path,
                                                                std::string_view bytes);

// Removes the folder at `path` with everything in it; a link there is removed as a link, and
// links inside are never followed. Returns the failure, a missing folder included.
[[nodiscard]] std::error_code try_remove_folder(const std::filesystem::path& path);

// As try_remove_folder, but failures are only logged.
void remove_folder(const std::filesystem::path& path);

}  // namespace tarn::install

#endif  // TARN_INSTALL_STORE_HPP_
