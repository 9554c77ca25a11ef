#include "install/prune.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "install/build_fixtures.hpp"
#include "install/store.hpp"
#include "install/unremovable.hpp"
#include "logging/capture.hpp"
#include "proto/records_json.hpp"
#include "proto/sha256.hpp"
#include "support/temp_dir.hpp"

namespace tarn::install {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kShared = "shared by every build";

// A warning of the install module carrying exactly these fields, in the order the log line writes
// them; the error text of a failed removal is never empty.
void expect_install_warning(const logging::CapturedRecord& record, const std::vector<std::string>& names) {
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

TEST_F(Prune, KeepsTheCurrentBuildAndTheMostRecentOthers) {
  using Builds = std::vector<std::pair<std::string, std::uint64_t>>;
  const Builds four = {{"b40", 40}, {"b30", 30}, {"b20", 20}, {"b10", 10}};
  struct Case {
    const char* name;
    Builds builds;
    std::optional<std::string> current;  // content of current.txt; none: no such file
    std::vector<std::string> removed;
  };
  const Case cases[] = {
      {"current is the oldest", four, "b10", {"b20"}},
      {"current is the newest", four, "b40", {"b10"}},
      {"current with a line end", four, "b10\n", {"b20"}},
      {"current unreadable", four, "no such id!", {"b10"}},
      {"no current file", four, std::nullopt, {"b10"}},
      {"current without a folder takes a place", {{"b40", 40}, {"b30", 30}, {"b20", 20}}, "gone", {"b20"}},
      {"equal stamps: the greater name stays", {{"x", 1}, {"y", 9}, {"a", 5}, {"b", 5}}, "x", {"a"}},
      {"equal stamps: a prefix counts as smaller", {{"c", 1}, {"z", 9}, {"v1", 5}, {"v1.0", 5}}, "c", {"v1"}},
      {"stamps compare unsigned",
       {{"max", UINT64_MAX}, {"half", 1ull << 63}, {"five", 5}, {"zero", 0}},
       std::nullopt,
       {"zero"}},
      {"removed in name order",
       {{"a", 50}, {"b", 10}, {"c", 40}, {"d", 20}, {"e", 30}},
       std::nullopt,
       {"b", "d"}},
      {"a single build", {{"only", 1}}, "only", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(paths.builds);
    fs::remove_all(paths.files);
    fs::remove(paths.current);
    for (const auto& [id, stamp] : c.builds) add_build(id, stamp);
    if (c.current) test::write_file(paths.current, *c.current);

    const Pruned pruned = prune_ok();
    EXPECT_EQ(pruned.removed, c.removed);
    EXPECT_EQ(pruned.files, c.removed.size());  // each removed build took its own store file along
    for (const auto& [id, stamp] : c.builds) {
      const bool gone = std::ranges::find(c.removed, id) != c.removed.end();
      EXPECT_EQ(has_folder(id), !gone) << id;
      EXPECT_EQ(has_manifest(id), !gone) << id;
      EXPECT_EQ(fs::exists(own_store_file(id)), !gone) << id;
    }
    EXPECT_TRUE(fs::exists(shared_store_file()));
  }
  EXPECT_TRUE(capture.records().empty());
}

TEST_F(Prune, LeavesWhatIsNoBuildAloneAndClearsAssemblyLeftovers) {
  for (const char* id : {"b1", "b2", "b3"}) add_build(id, 1);
  const fs::path outside = data / "outside";
  test::write_file(outside / "precious", "keep");
  // Not build ids: were they candidates, they would be the oldest and go.
  for (const char* name : {"has blank", ".hidden", "caf\xc3\xa9", "bad\xff", "a:b"}) {
    test::write_file(paths.builds / name / "file", "x");
  }
  test::write_file(paths.builds / "b0", "a file named like a build");
  test::write_file(paths.builds / "notes.txt", "x");
  fs::create_directory_symlink(outside, paths.builds / "b00");
  fs::create_directory_symlink(outside, paths.builds / ".tmp-linked");
  for (const char* name : {".tmp-b4", ".tmp-", ".tmp-not an id"})
    test::write_file(paths.builds / name / "f" / "g", "x");

  const Pruned pruned = prune_ok();
  EXPECT_TRUE(pruned.removed.empty());
  EXPECT_EQ(pruned.files, 0u);

  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(paths.builds))
    left.push_back(entry.path().filename().string());
  std::ranges::sort(left);
  EXPECT_EQ(left,
            (std::vector<std::string>{".hidden", ".tmp-linked", "a:b", "b0", "b00", "b1", "b1.manifest.json",
                                      "b2", "b2.manifest.json", "b3", "b3.manifest.json", "bad\xff",
                                      "caf\xc3\xa9", "has blank", "notes.txt"}));
  EXPECT_EQ(test::read_file(outside / "precious"), "keep");
}

TEST_F(Prune, RemovesEveryUnreferencedRegularFileFromTheStore) {
  add_build("old", 1);
  add_build("new", 2);
  test::write_file(paths.current, "new");
  const std::string stray = launcher_proto::sha256_hex("stray");
  test::write_file(paths.files / stray, "stray");
  test::write_file(paths.files / (stray + ".part"), "str");
  test::write_file(paths.files / (launcher_proto::sha256_hex(kShared) + ".part"), "half");
  test::write_file(paths.files / "junk.txt", "x");
  test::write_file(paths.files / "folder" / stray, "stray");
  test::write_file(data / "outside", "keep");
  fs::create_symlink(data / "outside", paths.files / "link");

  const Pruned pruned = prune_ok();
  EXPECT_TRUE(pruned.removed.empty());
  EXPECT_EQ(pruned.files, 4u);
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(paths.files)) left.push_back(entry.path());
  std::ranges::sort(left);
  std::vector<fs::path> expected = {own_store_file("old"), own_store_file("new"), shared_store_file(),
                                    paths.files / "folder", paths.files / "link"};
  std::ranges::sort(expected);
  EXPECT_EQ(left, expected);
  EXPECT_EQ(test::read_file(data / "outside"), "keep");
}

TEST_F(Prune, AKeptBuildWithoutAManifestLeavesTheStoreAsIs) {
  add_build("listed", 5);
  add_build("unlisted", std::nullopt);
  test::write_file(paths.files / "junk", "x");

  const Pruned pruned = prune_ok();
  EXPECT_TRUE(pruned.removed.empty());
  EXPECT_EQ(pruned.files, 0u);
  EXPECT_TRUE(fs::exists(paths.files / "junk"));
  const auto warned = capture.with_message("no manifest for a kept build: store left as is");
  ASSERT_EQ(warned.size(), 1u);
  expect_install_warning(warned[0], {"build"});
  EXPECT_EQ(warned[0].field("build"), "unlisted");
}

// A stored manifest that is a link leads to a manifest of somebody else's choosing: it counts as
// missing, so it cannot make pruning drop the store files that the build needs.
TEST_F(Prune, AStoredManifestThatIsALinkCountsAsMissing) {
  add_build("b-1", std::nullopt);
  test::write_file(paths.current, "b-1");
  const auto decoy = test::manifest_of("b-1", 99, {test::entry_for("game.exe", "another game")});
  test::write_file(data / "decoy.json", launcher_proto::write_pretty(decoy));
  fs::create_symlink(data / "decoy.json", stored_manifest_path(paths.builds, "b-1"));
  for (const auto& [id, stamp] : {std::pair{"a", 1}, std::pair{"b", 2}, std::pair{"c", 3}}) add_build(id, stamp);

  const Pruned pruned = prune_ok();

  EXPECT_EQ(pruned.removed, (std::vector<std::string>{"a"}));
  EXPECT_EQ(pruned.files, 0u);
  EXPECT_TRUE(fs::exists(own_store_file("b-1")));
  EXPECT_TRUE(fs::exists(shared_store_file()));
  EXPECT_TRUE(fs::exists(own_store_file("a")));
  const auto warned = capture.with_message("no manifest for a kept build: store left as is");
  ASSERT_EQ(warned.size(), 1u);
  EXPECT_EQ(warned[0].field("build"), "b-1");
}

TEST_F(Prune, ABuildWithoutAManifestCountsAsTheOldest) {
  for (const auto& [id, stamp] : {std::pair{"a", 1}, std::pair{"b", 2}, std::pair{"c", 3}})
    add_build(id, stamp);
  add_build("z", std::nullopt);
  const Pruned pruned = prune_ok();
  EXPECT_EQ(pruned.removed, (std::vector<std::string>{"z"}));
  EXPECT_EQ(pruned.files, 1u);
  EXPECT_TRUE(capture.records().empty());
}

TEST_F(Prune, AnOldBuildThatCannotBeRemovedKeepsItsManifestAndStoreFiles) {
  for (const auto& [id, stamp] :
       {std::pair{"b40", 40}, std::pair{"b30", 30}, std::pair{"b20", 20}, std::pair{"b10", 10}}) {
    add_build(id, stamp);
  }
  test::write_file(paths.current, "b10");
  test::write_file(paths.builds / "b20" / "locked" / "in-use", "x");
  const auto pin = test::Unremovable::make(paths.builds / "b20" / "locked" / "in-use");
  if (pin == nullptr) GTEST_SKIP() << "no way to make a file unremovable here";

  const Pruned pruned = prune_ok();
  EXPECT_TRUE(pruned.removed.empty());
  EXPECT_TRUE(has_manifest("b20"));
  EXPECT_TRUE(fs::exists(own_store_file("b20")));
  const auto warned = capture.with_message("could not remove old build");
  ASSERT_EQ(warned.size(), 1u);
  expect_install_warning(warned[0], {"build", "error"});
  EXPECT_EQ(warned[0].field("build"), "b20");
  EXPECT_TRUE(warned[0].field("error").has_value());
}

TEST_F(Prune, AManifestThatCannotBeRemovedStillCountsItsBuildAsRemoved) {
  for (const auto& [id, stamp] :
       {std::pair{"b40", 40}, std::pair{"b30", 30}, std::pair{"b20", 20}, std::pair{"b10", 10}}) {
    add_build(id, stamp);
  }
  const auto pin = test::Unremovable::make(stored_manifest_path(paths.builds, "b10"));
  if (pin == nullptr || !pin->immutable()) GTEST_SKIP() << "no immutable attribute here";

  const Pruned pruned = prune_ok();
  EXPECT_EQ(pruned.removed, (std::vector<std::string>{"b10"}));
  EXPECT_FALSE(has_folder("b10"));
  const auto warned = capture.with_message("could not remove manifest");
  ASSERT_EQ(warned.size(), 1u);
  expect_install_warning(warned[0], {"path", "error"});
  EXPECT_EQ(warned[0].field("path"), stored_manifest_path(paths.builds, "b10").string());
  // Its store file is no longer referenced by any remaining build.
  EXPECT_FALSE(fs::exists(own_store_file("b10")));
}

TEST_F(Prune, AStoreFileOrAssemblyFolderThatCannotBeRemovedIsLoggedAndSkipped) {
  add_build("b1", 1);
  const std::string stray = "stray\xff";  // logged as text
  test::write_file(paths.files / stray, "stray");
  test::write_file(paths.builds / ".tmp-b2" / "in-use", "x");
  const auto pin_store = test::Unremovable::make(paths.files / stray);
  const auto pin_tmp = test::Unremovable::make(paths.builds / ".tmp-b2" / "in-use");
  if (pin_store == nullptr || pin_tmp == nullptr) GTEST_SKIP() << "no way to make a file unremovable here";

  const Pruned pruned = prune_ok();
  EXPECT_EQ(pruned.files, 0u);
  EXPECT_TRUE(fs::exists(paths.files / stray));
  const auto store_warned = capture.with_message("could not remove store file");
  ASSERT_EQ(store_warned.size(), 1u);
  expect_install_warning(store_warned[0], {"file", "error"});
  EXPECT_EQ(store_warned[0].field("file"), "stray\xef\xbf\xbd");
  const auto folder_warned = capture.with_message("could not remove folder");
  ASSERT_EQ(folder_warned.size(), 1u);
  expect_install_warning(folder_warned[0], {"path", "error"});
  EXPECT_EQ(folder_warned[0].field("path"), (paths.builds / ".tmp-b2").string());
}

TEST_F(Prune, NeverFollowsALinkOutOfARemovedBuild) {
  for (const auto& [id, stamp] :
       {std::pair{"b40", 40}, std::pair{"b30", 30}, std::pair{"b20", 20}, std::pair{"b10", 10}}) {
    add_build(id, stamp);
  }
  test::TempDir elsewhere;  // outside the data folder
  const fs::path outside = elsewhere / "outside";
  test::write_file(outside / "precious", "keep");
  fs::create_directory_symlink(outside, paths.builds / "b10" / "folder-link");
  fs::create_symlink(outside / "precious", paths.builds / "b10" / "file-link");
  fs::create_directories(paths.builds / "b10" / "sub");
  fs::create_directory_symlink(outside, paths.builds / "b10" / "sub" / "deeper-link");

  const Pruned pruned = prune_ok();
  EXPECT_EQ(pruned.removed, (std::vector<std::string>{"b10"}));
  EXPECT_FALSE(fs::exists(fs::symlink_status(paths.builds / "b10")));
  EXPECT_EQ(test::read_file(outside / "precious"), "keep");
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
}

TEST_F(Prune, NeverListsALinkedBuildsFolderOrStore) {
  // Folders of a player's own that a link puts in the place of the builds folder or the store.
  test::TempDir elsewhere;
  const fs::path documents = elsewhere / "documents";
  for (const char* name : {"letters", "photos", "taxes", "travel"}) {
    test::write_file(documents / name / "file", name);
  }
  test::write_file(documents / ".tmp-notes" / "file", "notes");
  const fs::path downloads = elsewhere / "downloads";
  test::write_file(downloads / "setup.bin", "bytes");

  struct Case {
    const char* name;
    bool builds_linked;
  };
  for (const Case& c : {Case{"builds linked", true}, Case{"files linked", false}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(paths.builds);
    fs::remove_all(paths.files);
    if (c.builds_linked) {
      fs::create_directory_symlink(documents, paths.builds);
      test::write_file(paths.files / "junk", "x");
      const auto result = prune(paths);
      ASSERT_FALSE(result);
      const auto* io = std::get_if<InstallError::Io>(&result.error().kind);
      ASSERT_NE(io, nullptr) << result.error().display();
      EXPECT_EQ(io->what, "listing");
      EXPECT_EQ(io->path, paths.builds);
      EXPECT_TRUE(fs::exists(paths.files / "junk"));  // nothing at all is removed
    } else {
      for (const auto& [id, stamp] :
           {std::pair{"b3", 3}, std::pair{"b2", 2}, std::pair{"b1", 1}, std::pair{"b0", 0}}) {
        add_build(id, stamp);
      }
      fs::remove_all(paths.files);
      fs::create_directory_symlink(downloads, paths.files);
      const Pruned pruned = prune_ok();
      EXPECT_EQ(pruned.removed, (std::vector<std::string>{"b0"}));
      EXPECT_EQ(pruned.files, 0u);
    }
    EXPECT_EQ(test::read_file(downloads / "setup.bin"), "bytes");
    for (const char* name : {"letters", "photos", "taxes", "travel"}) {
      EXPECT_EQ(test::read_file(documents / name / "file"), name);
    }
    EXPECT_EQ(test::read_file(documents / ".tmp-notes" / "file"), "notes");
    EXPECT_TRUE(capture.records().empty());
  }
}

TEST_F(Prune, WithoutABuildsFolderNothingIsPruned) {
  test::write_file(paths.files / "junk", "x");
  const Pruned pruned = prune_ok();
  EXPECT_TRUE(pruned.removed.empty());
  EXPECT_EQ(pruned.files, 0u);
  EXPECT_TRUE(fs::exists(paths.files / "junk"));
}

TEST_F(Prune, ABuildsFolderThatCannotBeListedIsAnError) {
  test::write_file(paths.builds, "not a folder");
  test::write_file(paths.files / "junk", "x");
  const auto result = prune(paths);
  ASSERT_FALSE(result);
  const auto* io = std::get_if<InstallError::Io>(&result.error().kind);
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io->what, "listing");
  EXPECT_EQ(io->path, paths.builds);
  EXPECT_TRUE(result.error().display().starts_with("listing " + paths.builds.string() + ": "));
  EXPECT_TRUE(fs::exists(paths.files / "junk"));
}

}  // namespace
}  // namespace tarn::install
