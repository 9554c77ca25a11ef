// What only POSIX can provoke: flushes watched through the test program's own fsync, and
// symbolic links (Windows lets only privileged users make them).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "install/build_fixtures.hpp"
#include "install/store.hpp"
#include "logging/capture.hpp"
#include "platform/sync_faults.hpp"
#include "proto/records_json.hpp"
#include "support/temp_dir.hpp"

namespace tarn::install {
namespace {

namespace fs = std::filesystem;

// write_replacing writes a .tmp sibling, flushes it once, then renames it over the target: at the
// flush the sibling holds the new text and the target the old. A failing flush reports writing
// with the sibling's path and leaves the target as it was.
TEST(WriteReplacing, FlushesTheSiblingBeforeItTakesThePlace) {
  test::TempDir dir;
  const fs::path target = dir / "current.txt";
  const fs::path sibling = dir / "current.tmp";
  test::write_file(target, "b-1");
  {
    std::vector<std::string> seen;  // what the disk held at each flush
    // SyncFaults hooks the test program's fsync; the callback records the flushed file and what
    // both files held at that moment.
    test::SyncFaults flushes([&](const fs::path& file) {
      seen = {file.string(), test::read_file(file), test::read_file(target)};
    });
    ASSERT_TRUE(write_replacing(target, "b-2"));
    EXPECT_EQ(flushes.count(), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{sibling.string(), "b-2", "b-1"}));
    EXPECT_EQ(test::read_file(target), "b-2");
  }

  // The first hook's scope has ended; this one fails every flush with io_error.
  test::SyncFaults failing(nullptr, std::errc::io_error);
  const auto result = write_replacing(target, "b-3");
  ASSERT_FALSE(result);
  const auto* io = std::get_if<InstallError::Io>(&result.error().kind);
  ASSERT_NE(io, nullptr) << result.error().display();
  EXPECT_EQ(io->what, "writing");
  EXPECT_EQ(io->path, sibling);
  EXPECT_EQ(io->error, std::errc::io_error);
  EXPECT_EQ(test::read_file(target), "b-2");
}

// A readable manifest, but reached through a link: it could be any manifest from anywhere.
TEST(StoredManifestThroughALink, GivesNone) {
  test::TempDir data;
  const auto manifest = test::manifest_of("b-1", 42, {test::entry_for("game.exe", "exe")});
  test::write_file(data / "elsewhere.json", launcher_proto::write_pretty(manifest));
  fs::create_directories(data / "builds");
  // Only the link carries the manifest name, and the file it points to holds a valid manifest, so
  // nothing but the link can make the load give none.
  fs::create_symlink(data / "elsewhere.json", data / "builds" / "b-1.manifest.json");
  EXPECT_EQ(load_stored_manifest(data / "builds", "b-1"), std::nullopt);
}

// A link planted at the sibling name is replaced, not followed: the target ends a regular file,
// the sibling name is gone, the linked file keeps its content and a dangling link's target is
// never created.
TEST(WriteReplacing, NeverWritesThroughALinkPlantedAsTheSibling) {
  test::TempDir dir;
  test::TempDir elsewhere;  // outside the data folder
  test::write_file(elsewhere / "precious", "keep");
  const fs::path target = dir / "current.txt";
  const fs::path sibling = dir / "current.tmp";

  const struct {
    const char* name;
    fs::path points_to;
  } cases[] = {
      {"a link to a file", elsewhere / "precious"},
      {"a dangling link", elsewhere / "made"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The second case can plant its link only because the first left nothing at the sibling name.
    fs::create_symlink(c.points_to, sibling);
    ASSERT_TRUE(write_replacing(target, "b-2"));
    EXPECT_EQ(test::read_file(target), "b-2");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(sibling)));
    EXPECT_EQ(test::read_file(elsewhere / "precious"), "keep");
    EXPECT_FALSE(fs::exists(elsewhere / "made"));
  }
}

// Links inside the tree are removed as links, and a folder given as a link loses only the link
// itself; nothing is logged.
TEST(RemoveFolder, RemovesEverythingButNeverFollowsLinks) {
  test::TempDir dir;
  const fs::path outside = dir / "outside";
  test::write_file(outside / "precious", "keep me");
  test::write_file(dir / "data" / "old" / "deep" / "file", "x");
  fs::create_directory_symlink(outside, dir / "data" / "old" / "deep" / "link-to-folder");
  fs::create_symlink(outside / "precious", dir / "data" / "old" / "link-to-file");
  fs::create_directory_symlink(outside, dir / "data" / "linked");

  logging::Capture capture;
  remove_folder(dir / "data" / "old");
  remove_folder(dir / "data" / "linked");  // the link goes, not what it points to

  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "data" / "old")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "data" / "linked")));
  EXPECT_EQ(test::read_file(outside / "precious"), "keep me");
  EXPECT_TRUE(capture.records().empty());
}

}  // namespace
}  // namespace tarn::install
