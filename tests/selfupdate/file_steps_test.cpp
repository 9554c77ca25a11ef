/*
 * Tests the self-update file steps: the atomic write through a temporary sibling and a rename,
 * logged removal, rollback, swapping a download in, and clearing a confirmed update. Each case
 * lays out a fresh temporary folder from a Layout map and runs one step. It then compares the
 * resulting layout, the captured log records and, on failure, the what, path and error code of
 * SelfUpdateError::Io. A folder placed under a file's name makes writing, renaming or removing
 * that name fail.
 */
#include "selfupdate/file_steps.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "logging/capture.hpp"
#include "platform/file_sync.hpp"
#include "selfupdate/launcher_files.hpp"
#include "support/folder_layout.hpp"
#include "support/temp_dir.hpp"

namespace tarn::selfupdate {
namespace {

namespace fs = std::filesystem;
using test::kFolder;
using test::lay_out;
using test::Layout;
using test::layout_of;
using test::read_file;
using test::TempDir;
using test::write_file;

// "level message" of each record, in order.
std::vector<std::string> messages(const logging::Capture& capture) {
  std::vector<std::string> out;
  for (const auto& r : capture.records()) {
    EXPECT_EQ(r.target, "tarn_launcher::selfupdate");
    // Any level other than info or warn is labelled error.
    const char* level = r.level == logging::Level::kInfo   ? "info "
                        : r.level == logging::Level::kWarn ? "warn "
                                                           : "error ";
    out.push_back(level + r.message);
  }
  return out;
}

TEST(WriteAtomic, ReplacesTheTargetThroughItsTemporarySibling) {
  struct Case {
    std::string_view name;
    std::string_view temporary;
  };
  const Case cases[] = {
      {"update_pending", "update_pending.tmp"},
      {"update_failed", "update_failed.tmp"},
      {"tarn-launcher.exe", "tarn-launcher.tmp"},
  };
  // The temporary name replaces the extension, so tarn-launcher.exe uses tarn-launcher.tmp, while
  // a name without an extension gets .tmp appended.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // A temporary file left by an earlier failed write goes with the next successful one.
    lay_out(dir.path(), {{std::string(c.name), "old content"}, {std::string(c.temporary), "stale"}});

    // The content has an embedded NUL and is passed with an explicit length of 11, and it must
    // arrive whole. The stale temporary file is overwritten and renamed over the target, so only
    // the target remains.
    ASSERT_TRUE(write_atomic(dir / c.name, std::string_view("new\0content", 11)));
    EXPECT_EQ(layout_of(dir.path()), (Layout{{std::string(c.name), std::string("new\0content", 11)}}));

    // Empty content still yields the file, empty, not a missing file.
    ASSERT_TRUE(write_atomic(dir / c.name, ""));
    EXPECT_EQ(layout_of(dir.path()), (Layout{{std::string(c.name), ""}}));
  }
}

TEST(WriteAtomic, ReportsTheFailedStepAndKeepsThePreviousContent) {
  struct Case {
    std::string_view name;
    Layout before;
    std::string_view target;
    std::string_view what;
    std::string_view failed_path;
    std::errc error;
    Layout after;
  };
  // With a missing folder, the temporary file cannot be created. With a folder as the temporary
  // file, the write fails before the target is touched. With a folder as the target, the write
  // succeeds, but the rename fails with the temporary file left beside it.
  const Case cases[] = {
      {"missing folder",
       {},
       "missing/update_pending",
       "writing",
       "missing/update_pending.tmp",
       std::errc::no_such_file_or_directory,
       {}},
      {"a folder as temporary file",
       {{"tarn-launcher.exe", "old"}, {"tarn-launcher.tmp", std::string(kFolder)}},
       "tarn-launcher.exe",
       "writing",
       "tarn-launcher.tmp",
       std::errc::is_a_directory,
       {{"tarn-launcher.exe", "old"}, {"tarn-launcher.tmp", std::string(kFolder)}}},
      // The temporary file stays; the next successful write replaces it.
      {"a folder as target",
       {{"update_pending", std::string(kFolder)}},
       "update_pending",
       "renaming into",
       "update_pending",
       std::errc::is_a_directory,
       {{"update_pending", std::string(kFolder)}, {"update_pending.tmp", "bytes"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    lay_out(dir.path(), c.before);

    auto written = write_atomic(dir / c.target, "bytes");
    ASSERT_FALSE(written);
    const auto* io = std::get_if<SelfUpdateError::Io>(&written.error().kind);
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(io->what, c.what);
    EXPECT_EQ(io->path, dir / c.failed_path);
    EXPECT_EQ(io->error, c.error) << io->error.message();
    // In every case the target keeps its previous state.
    EXPECT_EQ(layout_of(dir.path()), c.after);
  }
}

// Content written piece by piece by a filling function; its error ends the write before the rename.
TEST(WriteAtomic, TakesItsContentFromAFillingFunction) {
  // Writes the string's bytes and returns the file's error code, which converts to true only on
  // failure.
  const auto piece = [](platform::OutputFile& file, std::string_view bytes) {
    return file.write(std::as_bytes(std::span(bytes)));
  };
  TempDir dir;
  lay_out(dir.path(), {{"tarn-launcher.exe", "old"}});
  // The filling function returns an error_code. An empty code lets write_atomic go on to flush and
  // rename, so the pieces are joined in the order written.
  ASSERT_TRUE(write_atomic(dir / "tarn-launcher.exe", [&](platform::OutputFile& file) {
    if (auto error = piece(file, std::string_view("new\0", 4))) return error;
    return piece(file, "content");
  }));
  EXPECT_EQ(layout_of(dir.path()), (Layout{{"tarn-launcher.exe", std::string("new\0content", 11)}}));

  auto written = write_atomic(dir / "tarn-launcher.exe", [&](platform::OutputFile& file) {
    // The piece's result is discarded so that the io_error returned here is the one reported.
    static_cast<void>(piece(file, "part"));
    return std::make_error_code(std::errc::io_error);
  });
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), SelfUpdateError::io("writing", dir / "tarn-launcher.tmp",
                                                 std::make_error_code(std::errc::io_error)));
  // The bytes written before the error stay in the temporary file, and the target keeps its
  // earlier content.
  EXPECT_EQ(layout_of(dir.path()), (Layout{{"tarn-launcher.exe", std::string("new\0content", 11)},
                                           {"tarn-launcher.tmp", "part"}}));
}

// A hard link planted as the temporary file is replaced, never written through: what it shares the
// file with stays as it was. Symbolic links are tried where they can be made (POSIX).
TEST(WriteAtomic, NeverWritesThroughAHardLinkPlantedAsTheTemporaryFile) {
  TempDir elsewhere;  // outside the data folder
  write_file(elsewhere / "precious", "keep");
  TempDir dir;
  fs::create_hard_link(elsewhere / "precious", dir / "update_pending.tmp");
  ASSERT_TRUE(write_atomic(dir / "update_pending", "marker"));
  EXPECT_EQ(layout_of(dir.path()), (Layout{{"update_pending", "marker"}}));
  // A link count of one shows that the target is a new file, not the planted link renamed into
  // place and still sharing the precious file.
  EXPECT_EQ(fs::hard_link_count(dir / "update_pending"), 1U);
  EXPECT_EQ(read_file(elsewhere / "precious"), "keep");
}

TEST(RemoveFileLogged, LogsRemovalsAndFailuresButNotAMissingFile) {
  struct Case {
    std::string_view name;
    Layout before;
    Layout after;
    std::optional<logging::Level> level;
    std::string_view message;
  };
  const Case cases[] = {
      {"a file", {{"update_pending", "x"}}, {}, logging::Level::kInfo, "removed"},
      {"no file", {}, {}, std::nullopt, ""},
      {"a folder in its place",
       {{"update_pending", std::string(kFolder)}},
       {{"update_pending", std::string(kFolder)}},
       logging::Level::kWarn,
       "could not remove"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    lay_out(dir.path(), c.before);
    const fs::path path = dir / "update_pending";
    logging::Capture capture;

    remove_file_logged(path);

    EXPECT_EQ(layout_of(dir.path()), c.after);
    const auto records = capture.records();
    // A file that does not exist produces no record at all, unlike a file that fails to go.
    if (!c.level) {
      EXPECT_TRUE(records.empty());
      continue;
    }
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].level, *c.level);
    EXPECT_EQ(records[0].target, "tarn_launcher::selfupdate");
    EXPECT_EQ(records[0].message, c.message);
    EXPECT_EQ(records[0].field("path"), path.string());
    // Only the failure record carries an error field. Here it holds the is_a_directory message,
    // because the name is a folder.
    if (*c.level == logging::Level::kWarn) {
      EXPECT_EQ(records[0].field("error"), std::make_error_code(std::errc::is_a_directory).message());
    }
  }
}

TEST(RollBack, PutsTheOldLauncherBackAndAlwaysDropsTheMarker) {
  struct Case {
    std::string_view name;
    Layout before;
    Layout after;
    std::vector<std::string> messages;
  };
  // The marker update_pending is removed in every case, and each successful removal logs "info
  // removed". The old executable replaces the current one only when it exists. When the current
  // name is a folder, its removal fails with a warning, the restore is logged as an error, and the
  // marker is still removed afterwards.
  const Case cases[] = {
      {"with the old executable",
       {{"tarn-launcher.exe", "new"}, {"tarn-launcher.old.exe", "old"}, {"update_pending", "{}"}},
       {{"tarn-launcher.exe", "old"}},
       {"info removed", "info removed"}},
      {"with the old executable only",
       {{"tarn-launcher.old.exe", "old"}, {"update_pending", "{}"}},
       {{"tarn-launcher.exe", "old"}},
       {"info removed"}},
      {"without the old executable",
       {{"tarn-launcher.exe", "new"}, {"update_pending", "{}"}},
       {{"tarn-launcher.exe", "new"}},
       {"info removed"}},
      {"nothing at all", {}, {}, {}},
      {"the old executable cannot replace a folder",
       {{"tarn-launcher.exe", std::string(kFolder)},
        {"tarn-launcher.old.exe", "old"},
        {"update_pending", "{}"}},
       {{"tarn-launcher.exe", std::string(kFolder)}, {"tarn-launcher.old.exe", "old"}},
       {"warn could not remove", "error could not restore the old launcher", "info removed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    lay_out(dir.path(), c.before);
    logging::Capture capture;

    roll_back(dir.path());

    EXPECT_EQ(layout_of(dir.path()), c.after);
    EXPECT_EQ(messages(capture), c.messages);
    // The restore fails with is_a_directory because the rename lands on a folder.
    for (const auto& r : capture.with_message("could not restore the old launcher")) {
      EXPECT_EQ(r.field("error"), std::make_error_code(std::errc::is_a_directory).message());
    }
  }
}

TEST(SwapIn, MovesTheDownloadInPlaceAndTheCurrentLauncherAside) {
  struct Failure {
    std::string_view what;
    std::string_view path;
    std::errc error;
  };
  struct Case {
    std::string_view name;
    Layout before;
    Layout after;
    std::optional<Failure> failure;
  };
  // On success, a stale old executable is dropped first, the current executable becomes the old
  // one, and the download becomes the executable. If the download is absent, the final rename
  // fails and the current executable is moved back, while the stale old one stays gone. If the
  // stale old one cannot be removed, nothing else is touched.
  const Case cases[] = {
      {"a stale old executable",
       {{"tarn-launcher.old.exe", "stale"}, {"tarn-launcher.exe", "cur"}, {"tarn-launcher.download", "new"}},
       {{"tarn-launcher.old.exe", "cur"}, {"tarn-launcher.exe", "new"}},
       std::nullopt},
      {"no current executable",
       {{"tarn-launcher.download", "new"}},
       {{"tarn-launcher.exe", "new"}},
       std::nullopt},
      {"a stale old executable and no current one",
       {{"tarn-launcher.old.exe", "stale"}, {"tarn-launcher.download", "new"}},
       {{"tarn-launcher.exe", "new"}},
       std::nullopt},
      {"the final rename fails: the current executable is put back",
       {{"tarn-launcher.old.exe", "stale"}, {"tarn-launcher.exe", "cur"}},
       {{"tarn-launcher.exe", "cur"}},
       Failure{"moving into place", "tarn-launcher.download", std::errc::no_such_file_or_directory}},
      {"the final rename fails without a current executable",
       {},
       {},
       Failure{"moving into place", "tarn-launcher.download", std::errc::no_such_file_or_directory}},
      {"the old executable cannot be removed",
       {{"tarn-launcher.old.exe", std::string(kFolder)},
        {"tarn-launcher.exe", "cur"},
        {"tarn-launcher.download", "new"}},
       {{"tarn-launcher.old.exe", std::string(kFolder)},
        {"tarn-launcher.exe", "cur"},
        {"tarn-launcher.download", "new"}},
       Failure{"removing", "tarn-launcher.old.exe", std::errc::is_a_directory}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    lay_out(dir.path(), c.before);
    logging::Capture capture;

    auto swapped = swap_in(dir.path());

    EXPECT_EQ(layout_of(dir.path()), c.after);
    // swap_in reports only through its result and never logs in these cases.
    EXPECT_TRUE(capture.records().empty());
    ASSERT_EQ(swapped.has_value(), !c.failure);
    if (!c.failure) continue;
    const auto* io = std::get_if<SelfUpdateError::Io>(&swapped.error().kind);
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(io->what, c.failure->what);
    EXPECT_EQ(io->path, dir / c.failure->path);
    EXPECT_EQ(io->error, c.failure->error) << io->error.message();
  }
}

TEST(RemoveConfirmedUpdate, ClearsTheUpdateFilesAndRetriesOnlyTheOldLauncher) {
  struct Case {
    std::string_view name;
    Layout before;
    Layout after;
    std::vector<std::string> messages;
    std::size_t sleeps;
  };
  // In the first case four files go but only three removals are logged. When the old launcher
  // cannot be removed, the other files still go and a single warning follows.
  const Case cases[] = {
      {"everything an update leaves",
       {{"update_pending", "{}"},
        {"update_failed", "1.0"},
        {"tarn-launcher.failed.exe", "failed"},
        {"tarn-launcher.old.exe", "old"},
        {"tarn-launcher.exe", "cur"}},
       {{"tarn-launcher.exe", "cur"}},
       {"info removed", "info removed", "info removed"},
       0},
      {"nothing left", {{"tarn-launcher.exe", "cur"}}, {{"tarn-launcher.exe", "cur"}}, {}, 0},
      // A folder stands in for an executable that its process still holds.
      {"an old launcher that cannot go",
       {{"update_pending", "{}"}, {"tarn-launcher.old.exe", std::string(kFolder)}},
       {{"tarn-launcher.old.exe", std::string(kFolder)}},
       {"info removed", "warn old launcher still locked; removed on the next start"},
       10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    lay_out(dir.path(), c.before);
    std::vector<std::chrono::milliseconds> sleeps;
    logging::Capture capture;

    // The sleep function is passed in, so the test records each wait instead of sleeping. The
    // failing case expects exactly ten waits of 300 ms, and the others expect none.
    remove_confirmed_update(dir.path(), [&sleeps](std::chrono::milliseconds d) { sleeps.push_back(d); });

    EXPECT_EQ(layout_of(dir.path()), c.after);
    EXPECT_EQ(messages(capture), c.messages);
    EXPECT_EQ(sleeps, std::vector(c.sleeps, std::chrono::milliseconds(300)));
    // The warning names the old launcher's full path in its path field.
    for (const auto& r : capture.with_message("old launcher still locked; removed on the next start"))
      EXPECT_EQ(r.field("path"), (dir / "tarn-launcher.old.exe").string());
  }
}

}  // namespace
}  // namespace tarn::selfupdate
