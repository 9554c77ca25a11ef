// The data folder that the prune tests of every system start from.
#ifndef TARN_TESTS_INSTALL_PRUNE_FIXTURE_HPP_
#define TARN_TESTS_INSTALL_PRUNE_FIXTURE_HPP_

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "install/build_fixtures.hpp"
#include "install/prune.hpp"
#include "install/store.hpp"
#include "logging/capture.hpp"
#include "proto/records_json.hpp"
#include "proto/sha256.hpp"
#include "support/temp_dir.hpp"

namespace tarn::install {

namespace fs = std::filesystem;

inline constexpr std::string_view kShared = "shared by every build";

// A warning of the install module carrying exactly these fields, in the order the log line writes
// them; the error text of a failed removal is never empty.
inline void expect_install_warning(const logging::CapturedRecord& record, const std::vector<std::string>& names) {
  SCOPED_TRACE(record.message);
  EXPECT_EQ(record.level, logging::Level::kWarn);
  EXPECT_EQ(record.target, "tarn_launcher::install");
  std::vector<std::string> written;
  for (const auto& [name, value] : record.fields) written.push_back(name);
  EXPECT_EQ(written, names);
  if (const auto error = record.field("error")) {
    EXPECT_FALSE(error->empty());
  }
}

class Prune : public ::testing::Test {
 protected:
  test::TempDir data;
  launcher_proto::InstallPaths paths{data / "files", data / "builds", data / "current.txt"};
  logging::Capture capture;

  // A build folder with a file of its own and a shared one, their store files and, when `created`
  // is given, its stored manifest.
  void add_build(const std::string& id, std::optional<std::uint64_t> created) {
    const auto manifest = test::manifest_of(
        id, created.value_or(0),
        {test::entry_for("game.exe", own_content(id)), test::entry_for("shared.pak", kShared)});
    for (const auto& [path, content] :
         {std::pair{"game.exe", own_content(id)}, std::pair{"shared.pak", std::string(kShared)}}) {
      test::write_file(paths.builds / id / path, content);
      test::write_file(paths.files / launcher_proto::sha256_hex(content), content);
    }
    if (created)
      test::write_file(stored_manifest_path(paths.builds, id), launcher_proto::write_pretty(manifest));
  }

  static std::string own_content(const std::string& id) { return "game of " + id; }
  fs::path own_store_file(const std::string& id) const {
    return paths.files / launcher_proto::sha256_hex(own_content(id));
  }
  fs::path shared_store_file() const { return paths.files / launcher_proto::sha256_hex(kShared); }
  bool has_folder(const std::string& id) const { return fs::is_directory(paths.builds / id); }
  bool has_manifest(const std::string& id) const {
    return fs::exists(stored_manifest_path(paths.builds, id));
  }

  Pruned prune_ok() {
    auto result = prune(paths);
    EXPECT_TRUE(result) << result.error().display();
    return result ? std::move(*result) : Pruned{};
  }
};

}  // namespace tarn::install

#endif  // TARN_TESTS_INSTALL_PRUNE_FIXTURE_HPP_
