/*
 * Builds file entries whose size and digest match their content, and manifests around them, for
 * the install tests.
 */
#include "install/build_fixtures.hpp"

#include "proto/sha256.hpp"

namespace tarn::test {

launcher_proto::FileEntry entry_for(std::string path, std::string_view content) {
  return {std::move(path), content.size(), launcher_proto::sha256_hex(content)};
}

launcher_proto::BuildManifest manifest_of(std::string id, std::uint64_t created,
                                          std::vector<launcher_proto::FileEntry> files) {
  // With no files, the exe name falls back to game.exe.
  std::string exe = files.empty() ? "game.exe" : files.front().path;
  return {std::move(id), "1.0", "live", created, "", std::move(exe), std::move(files)};
}

}  // namespace tarn::test
