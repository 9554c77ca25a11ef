// Prune faults that only POSIX can provoke: symbolic links (Windows lets only privileged users make
// them) and names that Windows cannot hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "install/prune_fixture.hpp"
#include "install/unremovable.hpp"

namespace tarn::install {
namespace {

// With three builds, prune removes none here, as the empty removed list shows. So any removal
// would come from a folder, link or name that prune took for its own.
TEST_F(Prune, LeavesLinksAndNamesThatOnlyPosixHasAlone) {
  for (const char* id : {"b1", "b2", "b3"}) add_build(id, 1);
  const fs::path outside = data / "outside";
  test::write_file(outside / "precious", "keep");
  // Not build ids: were they candidates, they would be the oldest and go.
  for (const char* name : {"bad\xff", "a:b"}) test::write_file(paths.builds / name / "file", "x");
  // b00 and .tmp-linked are links to a folder outside the data folder. Both must stay as links,
  // and what they point at must stay untouched.
  fs::create_directory_symlink(outside, paths.builds / "b00");
  fs::create_directory_symlink(outside, paths.builds / ".tmp-linked");
  // Folders and links in the store are not the store's own.
  test::write_file(data / "outside-file", "keep");
  fs::create_symlink(data / "outside-file", paths.files / "link");

  const Pruned pruned = prune_ok();
  EXPECT_TRUE(pruned.removed.empty());
  EXPECT_EQ(pruned.files, 0u);

  // Listing the builds folder afterwards shows every entry still in place, stored manifests
  // included.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(paths.builds))
    left.push_back(entry.path().filename().string());
  std::ranges::sort(left);
  EXPECT_EQ(left, (std::vector<std::string>{".tmp-linked", "a:b", "b00", "b1", "b1.manifest.json", "b2",
                                            "b2.manifest.json", "b3", "b3.manifest.json", "bad\xff"}));
  EXPECT_TRUE(fs::is_symlink(paths.files / "link"));
  EXPECT_EQ(test::read_file(outside / "precious"), "keep");
  EXPECT_EQ(test::read_file(data / "outside-file"), "keep");
}

// Pinning the stray file makes its removal fail, so prune must log a warning naming it. Where the
// system offers no way to pin a file, the test is skipped.
TEST_F(Prune, AStoreFileNameThatIsNoTextIsLoggedAsText) {
  add_build("b1", 1);
  const std::string stray = "stray\xff";
  test::write_file(paths.files / stray, "stray");
  const auto pin = test::Unremovable::make(paths.files / stray);
  if (pin == nullptr) GTEST_SKIP() << "no way to make a file unremovable here";

  // A failed store removal is only logged: prune still succeeds, with no store files counted as
  // removed.
  const Pruned pruned = prune_ok();
  EXPECT_EQ(pruned.files, 0u);
  const auto warned = capture.with_message("could not remove store file");
  ASSERT_EQ(warned.size(), 1u);
  // The byte that is not valid text is replaced in the logged field, so the log always holds text.
  EXPECT_EQ(warned[0].field("file"), "stray\xef\xbf\xbd");
}

// A stored manifest that is a link leads to a manifest of somebody else's choosing: it counts as
// missing, so it cannot make pruning drop the store files that the build needs.
TEST_F(Prune, AStoredManifestThatIsALinkCountsAsMissing) {
  // b-1 is the current build and add_build writes it no manifest. The link stands where its
  // manifest would be and points at a decoy that lists only a different game.exe.
  add_build("b-1", std::nullopt);
  test::write_file(paths.current, "b-1");
  const auto decoy = test::manifest_of("b-1", 99, {test::entry_for("game.exe", "another game")});
  test::write_file(data / "decoy.json", launcher_proto::write_pretty(decoy));
  fs::create_symlink(data / "decoy.json", stored_manifest_path(paths.builds, "b-1"));
  // Builds a, b and c are stamped 1, 2 and 3, and only a, the oldest, is removed.
  for (const auto& [id, stamp] : {std::pair{"a", 1}, std::pair{"b", 2}, std::pair{"c", 3}}) add_build(id, stamp);

  const Pruned pruned = prune_ok();

  EXPECT_EQ(pruned.removed, (std::vector<std::string>{"a"}));
  // No store file goes: with a kept build's manifest missing, prune cannot tell which store files
  // are needed and leaves the whole store, so even a's own file stays.
  EXPECT_EQ(pruned.files, 0u);
  EXPECT_TRUE(fs::exists(own_store_file("b-1")));
  EXPECT_TRUE(fs::exists(shared_store_file()));
  EXPECT_TRUE(fs::exists(own_store_file("a")));
  // One warning, naming b-1, shows the linked manifest was treated as missing rather than read.
  const auto warned = capture.with_message("no manifest for a kept build: store left as is");
  ASSERT_EQ(warned.size(), 1u);
  EXPECT_EQ(warned[0].field("build"), "b-1");
}

// b10 is the oldest of four builds and is the one removed. Links at its top level and in a
// subfolder point outside the data folder.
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
  // symlink_status also catches a dangling link named b10, so nothing at all may remain there.
  EXPECT_FALSE(fs::exists(fs::symlink_status(paths.builds / "b10")));
  EXPECT_EQ(test::read_file(outside / "precious"), "keep");
  // The outside folder still holds exactly its one file, so nothing was deleted through the links.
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
  // When the builds folder is a link, prune fails on listing it and removes nothing. When the
  // store is a link, builds are pruned as usual, b0 going, but no store file is removed.
  for (const Case& c : {Case{"builds linked", true}, Case{"files linked", false}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(paths.builds);
    fs::remove_all(paths.files);
    if (c.builds_linked) {
      fs::create_directory_symlink(documents, paths.builds);
      // A stray store file shows that nothing is removed, not even in the real store, once listing
      // the builds fails.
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
      // add_build filled a real store; it is swapped for a link to downloads only after the builds
      // are made.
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
    // Neither case logs anything, so no entry seen through a link gives rise to a warning.
    EXPECT_TRUE(capture.records().empty());
  }
}

}  // namespace
}  // namespace tarn::install
