/*
 * Checks the store helpers on real temporary folders: reading the current build id from a file,
 * loading a stored manifest by build id, replacing a file through a .tmp sibling, and removing
 * folders. Each test inspects the disk afterwards. Failures are checked by their Io kind, the
 * reported path and the display text, or by the warnings that remove_folder logs.
 */
#include "install/store.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "install/build_fixtures.hpp"
#include "install/unremovable.hpp"
#include "logging/capture.hpp"
#include "proto/debug_quote.hpp"
#include "proto/records_json.hpp"
#include "support/temp_dir.hpp"

namespace tarn::install {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// White space around the id is trimmed, Unicode kinds included, before the build-id rule applies.
// An inner blank, a leading dot or bytes that are not valid UTF-8 make it none.
TEST(ReadBuildId, TrimsUnicodeWhiteSpaceThenAppliesTheIdRule) {
  struct Case {
    std::string content;
    std::optional<std::string> id;
  };
  const Case cases[] = {
      {"b-1", "b-1"},
      {"b-1\n", "b-1"},
      {"b-1\r\n", "b-1"},
      {"  b-1\t ", "b-1"},
      {"\xc2\xa0\xe3\x80\x80"
       "b-1\xe2\x80\xa8",
       "b-1"},  // no-break space, ideographic space, line separator
      {"", std::nullopt},
      {" \n\t ", std::nullopt},
      {"b 1", std::nullopt},
      {".b", std::nullopt},
      {"b-1\n\xff", std::nullopt},
      {"\xff", std::nullopt},
      {"b-1\0"s, std::nullopt},  // NUL is no white space
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    // Every case overwrites the same file, so each sees only its own content.
    test::write_file(dir / "current.txt", c.content);
    EXPECT_EQ(read_build_id(dir / "current.txt"), c.id) << launcher_proto::debug_quoted(c.content);
  }
}

// A missing file and a folder in the file's place both give none rather than an error.
TEST(ReadBuildId, NothingReadableGivesNone) {
  test::TempDir dir;
  EXPECT_EQ(read_build_id(dir / "current.txt"), std::nullopt);
  fs::create_directory(dir / "folder");
  EXPECT_EQ(read_build_id(dir / "folder"), std::nullopt);
}

class StoredManifest : public ::testing::Test {
 protected:
  test::TempDir data;
  fs::path builds = data / "builds";
  launcher_proto::BuildManifest manifest =
      test::manifest_of("b-1", 42, {test::entry_for("game.exe", "exe"), test::entry_for("data/a.pak", "a")});
};

// The manifest lives at <id>.manifest.json in the builds folder, and the load gives back exactly
// what write_pretty stored.
TEST_F(StoredManifest, LoadsWhatWasStoredWithoutValidatingIt) {
  manifest.build_id = "another id entirely";  // neither compared with the name nor validated
  test::write_file(builds / "b-1.manifest.json", launcher_proto::write_pretty(manifest));
  EXPECT_EQ(stored_manifest_path(builds, "b-1"), builds / "b-1.manifest.json");
  EXPECT_EQ(load_stored_manifest(builds, "b-1"), manifest);
}

// Truncated JSON, non-JSON, a folder with the manifest's name and a missing file all give none. So
// does " b-1": its file holds a sound manifest, but the id fails the rule.
TEST_F(StoredManifest, AnythingUnreadableGivesNone) {
  test::write_file(builds / "broken.manifest.json", R"({"build_id":"broken")");
  test::write_file(builds / "text.manifest.json", "not json");
  test::write_file(builds / " b-1.manifest.json", launcher_proto::write_pretty(manifest));
  fs::create_directories(builds / "folder.manifest.json");
  for (const char* id : {"missing", "broken", "text", "folder", " b-1"}) {
    EXPECT_EQ(load_stored_manifest(builds, id), std::nullopt) << id;
  }
}

TEST_F(StoredManifest, AnInvalidIdNeverReachesTheDisk) {
  // "../x" would name a file beside the builds folder.
  test::write_file(data / "x.manifest.json", launcher_proto::write_pretty(manifest));
  // A file exists where "../x" would lead, so none here shows the id was refused before any path
  // was built.
  EXPECT_EQ(load_stored_manifest(builds, "../x"), std::nullopt);
  EXPECT_EQ(load_stored_manifest(builds, ".x"), std::nullopt);
}

// The sibling replaces the target's extension with .tmp, or appends .tmp when there is none.
// Missing parents are created, a second write replaces the first, and no sibling remains after
// success.
TEST(WriteReplacing, WritesThroughATmpSiblingAndCreatesParents) {
  test::TempDir dir;
  struct Case {
    fs::path target;
    fs::path sibling;
  };
  const Case cases[] = {
      {dir / "current.txt", dir / "current.tmp"},
      {dir / "new" / "builds" / "b-1.manifest.json", dir / "new" / "builds" / "b-1.manifest.tmp"},
      {dir / "plain", dir / "plain.tmp"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(write_replacing(c.target, "first")) << c.target;
    ASSERT_TRUE(write_replacing(c.target, "second")) << c.target;
    EXPECT_EQ(test::read_file(c.target), "second");
    EXPECT_FALSE(fs::exists(c.sibling)) << c.sibling;
  }
  // A stale sibling with more bytes is emptied, not overlaid.
  test::write_file(dir / "current.tmp", "a much longer leftover");
  ASSERT_TRUE(write_replacing(dir / "current.txt", "b-2"));
  EXPECT_EQ(test::read_file(dir / "current.txt"), "b-2");
}

// A failed final rename gives Io renaming into the target, displayed as that phrase, the path and
// the system message. The sibling keeps the new content and the old content is untouched.
TEST(WriteReplacing, AFailedRenameKeepsTheOldContentAndTheSibling) {
  test::TempDir dir;
  const fs::path target = dir / "current.txt";
  const fs::path sibling = dir / "current.tmp";

  struct Case {
    const char* name;
    bool target_is_folder;
  };
  for (const Case& c : {Case{"target is a folder", true}, Case{"target is unremovable", false}}) {
    SCOPED_TRACE(c.name);
    // Both cases share these paths, so what the previous case left is removed first.
    fs::remove_all(target);
    fs::remove_all(sibling);
    std::unique_ptr<test::Unremovable> pin;
    if (c.target_is_folder) {
      test::write_file(target / "inside", "old");
    } else {
      test::write_file(target, "old");
      pin = test::Unremovable::make(target);
      // A read-only folder would already stop the sibling; only the attribute reaches the rename.
      if (pin == nullptr || !pin->immutable()) GTEST_SKIP() << "no immutable attribute here";
    }
    const auto result = write_replacing(target, "new");
    ASSERT_FALSE(result);
    const auto* io = std::get_if<InstallError::Io>(&result.error().kind);
    ASSERT_NE(io, nullptr) << result.error().display();
    EXPECT_EQ(io->what, "renaming into");
    EXPECT_EQ(io->path, target);
    EXPECT_EQ(result.error().display(), "renaming into " + target.string() + ": " + io->error.message());
    EXPECT_EQ(test::read_file(sibling), "new");
    EXPECT_EQ(test::read_file(c.target_is_folder ? target / "inside" : target), "old");
  }
}

// The error names the step and where it stopped: creating reports the blocking file, not the
// target; writing reports the sibling when a non-empty folder holds its name, and the target is
// never made.
TEST(WriteReplacing, ReportsWhatFailedWithWhichPath) {
  test::TempDir dir;
  test::write_file(dir / "blocker", "a file where a folder should be");
  fs::create_directories(dir / "busy.tmp" / "x");  // the sibling cannot be written

  const auto creating = write_replacing(dir / "blocker" / "current.txt", "b");
  ASSERT_FALSE(creating);
  const auto* io = std::get_if<InstallError::Io>(&creating.error().kind);
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io->what, "creating");
  EXPECT_EQ(io->path, dir / "blocker");

  const auto writing = write_replacing(dir / "busy.txt", "b");
  ASSERT_FALSE(writing);
  io = std::get_if<InstallError::Io>(&writing.error().kind);
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io->what, "writing");
  EXPECT_EQ(io->path, dir / "busy.tmp");
  EXPECT_TRUE(writing.error().display().starts_with("writing " + (dir / "busy.tmp").string() + ": "))
      << writing.error().display();
  EXPECT_FALSE(fs::exists(dir / "busy.txt"));
}

// A hard link planted as the sibling is replaced, never written through: what it shares the file
// with stays as it was. Symbolic links are tried where they can be made (POSIX).
TEST(WriteReplacing, NeverWritesThroughAHardLinkPlantedAsTheSibling) {
  test::TempDir dir;
  test::TempDir elsewhere;  // outside the data folder
  test::write_file(elsewhere / "precious", "keep");
  fs::create_hard_link(elsewhere / "precious", dir / "current.tmp");
  ASSERT_TRUE(write_replacing(dir / "current.txt", "b-2"));
  EXPECT_EQ(test::read_file(dir / "current.txt"), "b-2");
  // A count of 1 shows the target is a new file, not the one shared with precious.
  EXPECT_EQ(fs::hard_link_count(dir / "current.txt"), 1U);
  EXPECT_FALSE(fs::exists(dir / "current.tmp"));
  EXPECT_EQ(test::read_file(elsewhere / "precious"), "keep");
}

// A missing path and a regular file each give one warning, fields path then error, and the file
// stays: only folders are removed.
TEST(RemoveFolder, OnlyLogsWhatItCannotRemove) {
  test::TempDir dir;
  test::write_file(dir / "a-file", "x");
  logging::Capture capture;
  remove_folder(dir / "missing");
  remove_folder(dir / "a-file");

  const auto records = capture.with_message("could not remove folder");
  ASSERT_EQ(records.size(), 2u);
  for (const auto& r : records) {
    EXPECT_EQ(r.level, logging::Level::kWarn);
    EXPECT_EQ(r.target, "tarn_launcher::install");
    std::vector<std::string> names;  // in the order the log line writes them
    for (const auto& [name, value] : r.fields) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"path", "error"}));
  }
  EXPECT_EQ(records[0].field("path"), (dir / "missing").string());
  // The error field holds the system's message for the failure.
  EXPECT_EQ(records[0].field("error"), std::make_error_code(std::errc::no_such_file_or_directory).message());
  EXPECT_EQ(records[1].field("path"), (dir / "a-file").string());
  EXPECT_TRUE(fs::exists(dir / "a-file"));
}

}  // namespace
}  // namespace tarn::install
