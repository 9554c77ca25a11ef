// Small builders for manifests, store files and build folders in a test's data folder.
#ifndef TARN_TESTS_INSTALL_BUILD_FIXTURES_HPP_
#define TARN_TESTS_INSTALL_BUILD_FIXTURES_HPP_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "proto/records.hpp"

namespace tarn::test {

// An entry for `content` at `path`, with its real size and digest.
[[nodiscard]] launcher_proto::FileEntry entry_for(std::string path, std::string_view content);

// A manifest of build `id` with one file per entry; its exe is the first entry's path.
[[nodiscard]] launcher_proto::BuildManifest manifest_of(std::string id, std::uint64_t created,
                                                        std::vector<launcher_proto::FileEntry> files);

}  // namespace tarn::test

#endif  // TARN_TESTS_INSTALL_BUILD_FIXTURES_HPP_
