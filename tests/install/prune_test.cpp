/*
 * Checks prune against a builds folder and a content store laid out by the Prune fixture. Each
 * test creates builds with manifests and stamps, and may also write current.txt. It then runs
 * prune and checks which builds went, how many store files went, what stayed on disk and which
 * warnings were logged. The cases fix the retention rule: three places, one taken by a valid
 * current id and the rest by the newest stamps. Failed removals are only logged; only a builds
 * folder that cannot be listed makes prune fail.
 */
#include "install/prune.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "install/prune_fixture.hpp"
#include "install/unremovable.hpp"

namespace tarn::install {
namespace {

TEST_F(Prune, KeepsTheCurrentBuildAndTheMostRecentOthers) {
  using Builds = std::vector<std::pair<std::string, std::uint64_t>>;
  // Stamps order these b40 newest to b10 oldest; with three places one goes, e.g. current b10
  // keeps b10, b40 and b30, so b20 goes.
  const Builds four = {{"b40", 40}, {"b30", 30}, {"b20", 20}, {"b10", 10}};
  struct Case {
    const char* name;
    Builds builds;
    std::optional<std::string> current;  // content of current.txt; none: no such file
    std::vector<std::string> removed;
  };
  // An id failing the build-id rule counts as no current file, so the three newest stay; a valid
  // id without a folder still takes a place. Equal stamps keep the greater name: with current x
  // and y newest, a and b tie at 5 and a goes; v1 is a prefix of v1.0 and so the smaller. Read as
  // signed, 1ull << 63 would sort below 5 and "half" would go instead of "zero".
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
    // One fixture serves every case, so what an earlier case left is cleared before the next is
    // laid out.
    fs::remove_all(paths.builds);
    fs::remove_all(paths.files);
    fs::remove(paths.current);
    for (const auto& [id, stamp] : c.builds) add_build(id, stamp);
    if (c.current) test::write_file(paths.current, *c.current);

    const Pruned pruned = prune_ok();
    EXPECT_EQ(pruned.removed, c.removed);
    EXPECT_EQ(pruned.files, c.removed.size());  // each removed build took its own store file along
    // A removed build must have lost its folder, manifest and own store file together; a kept one
    // must have all three.
    for (const auto& [id, stamp] : c.builds) {
      const bool gone = std::ranges::find(c.removed, id) != c.removed.end();
      EXPECT_EQ(has_folder(id), !gone) << id;
      EXPECT_EQ(has_manifest(id), !gone) << id;
      EXPECT_EQ(fs::exists(own_store_file(id)), !gone) << id;
    }
    EXPECT_TRUE(fs::exists(shared_store_file()));
  }
  // No case may log a warning, across all cases.
  EXPECT_TRUE(capture.records().empty());
}

// With three valid builds in three places nothing is removed, so the listing afterwards shows
// exactly what prune spared.
TEST_F(Prune, LeavesWhatIsNoBuildAloneAndClearsAssemblyLeftovers) {
  for (const char* id : {"b1", "b2", "b3"}) add_build(id, 1);
  // Not build ids: were they candidates, they would be the oldest and go. Names are UTF-8 on every
  // system; links and names that Windows cannot hold are tried where they can be made (POSIX).
  for (const char8_t* name : {u8"has blank", u8".hidden", u8"caf\u00e9"}) {
    test::write_file(paths.builds / name / "file", "x");
  }
  // A regular file named like a valid id is no build: only folders count as candidates.
  test::write_file(paths.builds / "b0", "a file named like a build");
  test::write_file(paths.builds / "notes.txt", "x");
  // Folders with the .tmp- prefix go whatever follows it, even nothing or a name that is no valid
  // id.
  for (const char* name : {".tmp-b4", ".tmp-", ".tmp-not an id"})
    test::write_file(paths.builds / name / "f" / "g", "x");

  const Pruned pruned = prune_ok();
  EXPECT_TRUE(pruned.removed.empty());
  // The .tmp- folders went, yet files stays 0: it counts store files only.
  EXPECT_EQ(pruned.files, 0u);

  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(paths.builds)) {
    // The name is taken as UTF-8 bytes so the comparison with the expected bytes holds whatever
    // the system's narrow encoding.
    const std::u8string name = entry.path().filename().u8string();
    left.emplace_back(name.begin(), name.end());
  }
  std::ranges::sort(left);
  EXPECT_EQ(left,
            (std::vector<std::string>{".hidden", "b0", "b1", "b1.manifest.json", "b2", "b2.manifest.json", "b3",
                                      "b3.manifest.json", "caf\xc3\xa9", "has blank", "notes.txt"}));
}

// Of five stray store entries the four regular files go; the folder, not a regular file, stays and
// is not counted.
TEST_F(Prune, RemovesEveryUnreferencedRegularFileFromTheStore) {
  add_build("old", 1);
  add_build("new", 2);
  test::write_file(paths.current, "new");
  // The stray file carries a well-formed digest name, so the name alone does not keep it; only a
  // reference from a kept build does.
  const std::string stray = launcher_proto::sha256_hex("stray");
  test::write_file(paths.files / stray, "stray");
  test::write_file(paths.files / (stray + ".part"), "str");
  // A .part beside a referenced digest still goes: only the exact referenced names are kept.
  test::write_file(paths.files / (launcher_proto::sha256_hex(kShared) + ".part"), "half");
  test::write_file(paths.files / "junk.txt", "x");
  test::write_file(paths.files / "folder" / stray, "stray");

  const Pruned pruned = prune_ok();
  EXPECT_TRUE(pruned.removed.empty());
  EXPECT_EQ(pruned.files, 4u);
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(paths.files)) left.push_back(entry.path());
  std::ranges::sort(left);
  std::vector<fs::path> expected = {own_store_file("old"), own_store_file("new"), shared_store_file(),
                                    paths.files / "folder"};
  std::ranges::sort(expected);
  EXPECT_EQ(left, expected);
}

// Without the manifest of a kept build the referenced set is unknown, so store cleanup is skipped
// entirely and one warning names that build.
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

// A build without a manifest sorts below every stamped one, so z goes although its name is the
// greatest, with no warning.
TEST_F(Prune, ABuildWithoutAManifestCountsAsTheOldest) {
  for (const auto& [id, stamp] : {std::pair{"a", 1}, std::pair{"b", 2}, std::pair{"c", 3}})
    add_build(id, stamp);
  add_build("z", std::nullopt);
  const Pruned pruned = prune_ok();
  EXPECT_EQ(pruned.removed, (std::vector<std::string>{"z"}));
  EXPECT_EQ(pruned.files, 1u);
  EXPECT_TRUE(capture.records().empty());
}

// As in the first cases, current b10 leaves b20 to go; a pinned file makes its folder removal
// fail, and prune then reports no removal and keeps the manifest and store file of b20.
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

// The folder goes but the manifest is pinned: the build still counts as removed, and the manifest
// failure is only logged.
TEST_F(Prune, AManifestThatCannotBeRemovedStillCountsItsBuildAsRemoved) {
  for (const auto& [id, stamp] :
       {std::pair{"b40", 40}, std::pair{"b30", 30}, std::pair{"b20", 20}, std::pair{"b10", 10}}) {
    add_build(id, stamp);
  }
  const auto pin = test::Unremovable::make(stored_manifest_path(paths.builds, "b10"));
  // The case needs the immutable attribute itself; where the pin is of another kind or cannot be
  // made, the test is skipped.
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

// Each failed removal is logged once and skipped, and files stays 0 since only successful removals
// count. The store warning names the file alone, the folder warning its full path.
TEST_F(Prune, AStoreFileOrAssemblyFolderThatCannotBeRemovedIsLoggedAndSkipped) {
  add_build("b1", 1);
  const std::string stray = "stray";  // a name that is no text is tried where names are bytes (POSIX)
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
  EXPECT_EQ(store_warned[0].field("file"), "stray");
  const auto folder_warned = capture.with_message("could not remove folder");
  ASSERT_EQ(folder_warned.size(), 1u);
  expect_install_warning(folder_warned[0], {"path", "error"});
  EXPECT_EQ(folder_warned[0].field("path"), (paths.builds / ".tmp-b2").string());
}

// A missing builds folder is no error, and with no builds known the store is left as is.
TEST_F(Prune, WithoutABuildsFolderNothingIsPruned) {
  test::write_file(paths.files / "junk", "x");
  const Pruned pruned = prune_ok();
  EXPECT_TRUE(pruned.removed.empty());
  EXPECT_EQ(pruned.files, 0u);
  EXPECT_TRUE(fs::exists(paths.files / "junk"));
}

// A builds path that is a file cannot be listed: prune fails with an Io error of kind listing, and
// the store is not touched.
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
