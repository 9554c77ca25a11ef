/*
 * Tests that rolling back an unconfirmed self-update swaps the launcher executables, records the
 * failed version and removes the pending marker, and that each failing step leaves a predictable
 * folder. Every case lays out a temporary folder, can make one file immutable, runs
 * roll_back_unconfirmed once while logging is captured, and then compares the folder, the log
 * messages and the returned error. The cases show the order of the steps: remove the earlier
 * failed executable, set the current one aside as failed, move the old one into place, then write
 * update_failed through a temporary file and remove update_pending.
 */
#include "selfupdate/roll_back_unconfirmed.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "install/unremovable.hpp"
#include "logging/capture.hpp"
#include "platform/file_rename.hpp"
#include "selfupdate/marker.hpp"
#include "support/folder_layout.hpp"
#include "support/temp_dir.hpp"

namespace tarn::selfupdate {
namespace {

namespace fs = std::filesystem;
using test::kFolder;
using test::Layout;
using test::TempDir;

// Pending-update marker used by most cases; its first version string is the one a successful
// rollback writes into update_failed.
const std::string kMarker = Marker{"2.0.0-bbbbbbbb", "1.0.0-aaaaaaaa", 1'000, false}.to_json();

// Expected failure of one case; a case with no Failure expects roll_back_unconfirmed to succeed.
struct Failure {
  std::string_view what;  // empty: NothingToRollBack
  // Relative to the temporary folder; the check joins it onto dir before comparing.
  std::string_view path;
  // When left as std::errc{}, the check compares against lock_refusal, captured when the file was
  // locked, because that error depends on the system.
  std::errc error{};  // none: the error the system gives for the immutable file
};

// One rollback scenario: the folder before and after, the outcome and the captured log.
struct Case {
  std::string_view name;
  // File name to content; a content equal to kFolder stands for a directory, which is how the
  // cases make a removal or a rename fail with is_a_directory.
  Layout before;
  Layout after;
  std::optional<Failure> failure;
  std::vector<std::string_view> messages;  // of every record, in order
  // Empty when no file is locked; otherwise the case is skipped on systems where test::Unremovable
  // cannot make the file immutable.
  std::string_view immutable;              // a file that can be neither renamed nor replaced
};

TEST(RollBackUnconfirmed, RestoresTheOldLauncherOrStopsAtTheFirstFailedStep) {
  const std::string folder(kFolder);
  // Rows with a failure expect the folder to be left as it was, except the last one: its first
  // three steps have already run. When a case fails, update_pending stays in place. Only a run
  // that gets past the swap logs "removed". The unreadable-marker case still swaps the executables
  // and removes the marker but writes no update_failed.
  const Case cases[] = {
      {"the new launcher is set aside and an earlier failed one replaced",
       {{"tarn-launcher.exe", "new"},
        {"tarn-launcher.old.exe", "old"},
        {"tarn-launcher.failed.exe", "older failure"},
        {"update_pending", kMarker}},
       {{"tarn-launcher.exe", "old"},
        {"tarn-launcher.failed.exe", "new"},
        {"update_failed", "2.0.0-bbbbbbbb"}},
       std::nullopt,
       {"removed"}},
      {"no current executable",
       {{"tarn-launcher.old.exe", "old"}, {"update_pending", kMarker}},
       {{"tarn-launcher.exe", "old"}, {"update_failed", "2.0.0-bbbbbbbb"}},
       std::nullopt,
       {"removed"}},
      {"a marker that cannot be read again leaves update_failed alone",
       {{"tarn-launcher.exe", "new"}, {"tarn-launcher.old.exe", "old"}, {"update_pending", "not json"}},
       {{"tarn-launcher.exe", "old"}, {"tarn-launcher.failed.exe", "new"}},
       std::nullopt,
       {"unreadable update marker", "removed"}},
      {"nothing to roll back to",
       {{"tarn-launcher.exe", "new"}, {"update_pending", kMarker}},
       {{"tarn-launcher.exe", "new"}, {"update_pending", kMarker}},
       Failure{"", "tarn-launcher.old.exe"},
       {}},
      {"the failed executable cannot be removed",
       {{"tarn-launcher.exe", "new"},
        {"tarn-launcher.old.exe", "old"},
        {"tarn-launcher.failed.exe", folder},
        {"update_pending", kMarker}},
       {{"tarn-launcher.exe", "new"},
        {"tarn-launcher.old.exe", "old"},
        {"tarn-launcher.failed.exe", folder},
        {"update_pending", kMarker}},
       Failure{"removing", "tarn-launcher.failed.exe", std::errc::is_a_directory},
       {}},
      {"the new launcher cannot be set aside",
       {{"tarn-launcher.exe", "new"}, {"tarn-launcher.old.exe", "old"}, {"update_pending", kMarker}},
       {{"tarn-launcher.exe", "new"}, {"tarn-launcher.old.exe", "old"}, {"update_pending", kMarker}},
       Failure{"renaming aside", "tarn-launcher.exe"},
       {},
       "tarn-launcher.exe"},
      {"the old launcher cannot be moved: the new one is put back",
       {{"tarn-launcher.exe", "new"}, {"tarn-launcher.old.exe", "old"}, {"update_pending", kMarker}},
       {{"tarn-launcher.exe", "new"}, {"tarn-launcher.old.exe", "old"}, {"update_pending", kMarker}},
       Failure{"restoring", "tarn-launcher.old.exe"},
       {},
       "tarn-launcher.old.exe"},
      {"the old launcher cannot be moved and there is no new one to put back",
       {{"tarn-launcher.old.exe", "old"}, {"update_pending", kMarker}},
       {{"tarn-launcher.old.exe", "old"}, {"update_pending", kMarker}},
       Failure{"restoring", "tarn-launcher.old.exe"},
       {"could not put the new launcher back"},
       "tarn-launcher.old.exe"},
      // The executables are already swapped; the marker stays for the next start to clean up.
      {"update_failed cannot be written",
       {{"tarn-launcher.exe", "new"},
        {"tarn-launcher.old.exe", "old"},
        {"update_failed", folder},
        {"update_pending", kMarker}},
       {{"tarn-launcher.exe", "old"},
        {"tarn-launcher.failed.exe", "new"},
        {"update_failed", folder},
        {"update_failed.tmp", "2.0.0-bbbbbbbb"},
        {"update_pending", kMarker}},
       Failure{"renaming into", "update_failed", std::errc::is_a_directory},
       {}},
  };
  for (const Case& c : cases) {
    // Labels every failing expectation with the case name, because all cases share one test.
    SCOPED_TRACE(c.name);
    TempDir dir;
    test::lay_out(dir.path(), c.before);
    std::unique_ptr<test::Unremovable> lock;
    std::error_code lock_refusal;
    // Locking happens after the layout is written, so lay_out itself is never refused.
    if (!c.immutable.empty()) {
      lock = test::Unremovable::make(dir / c.immutable);
      if (lock == nullptr || !lock->immutable()) {
        std::cout << "skipped: files cannot be made immutable here\n";
        continue;
      }
      // Read while the lock still holds, so it is the error the locked file gives.
      lock_refusal = lock->refusal();
    }
    // Created just before the call, so only records written by roll_back_unconfirmed are captured.
    logging::Capture capture;

    auto rolled = roll_back_unconfirmed(dir.path());

    // The lock is dropped straight after the call, so it covers only roll_back_unconfirmed;
    // reading the layout and removing TempDir then run without it.
    lock.reset();
    EXPECT_EQ(test::layout_of(dir.path()), c.after);
    std::vector<std::string_view> messages;
    const auto records = capture.records();
    // Every record must carry the selfupdate target; the messages alone are then compared in order
    // with the case.
    for (const auto& r : records) {
      EXPECT_EQ(r.target, "tarn_launcher::selfupdate");
      messages.push_back(r.message);
    }
    EXPECT_EQ(messages, c.messages);
    // Nothing was set aside, so there was nothing to put back.
    for (const auto& r : capture.with_message("could not put the new launcher back")) {
      EXPECT_EQ(r.level, logging::Level::kError);
      // Renaming a file that does not exist gives the error the rollback should report when it
      // finds no new launcher to put back. The test expects that to be no_such_file_or_directory
      // and requires its message text in the record's "error" field.
      const std::error_code missing = platform::rename_replacing(dir / "missing", dir / "other");
      EXPECT_EQ(missing, std::errc::no_such_file_or_directory);
      EXPECT_EQ(r.field("error"), missing.message());
    }
    // Success is expected exactly when the case names no failure; ASSERT stops the row here so
    // error() is never read from a success.
    ASSERT_EQ(rolled.has_value(), !c.failure);
    if (!c.failure) continue;
    // An empty `what` means NothingToRollBack, which carries only the path of the missing old
    // launcher.
    if (c.failure->what.empty()) {
      EXPECT_EQ(rolled.error(),
                (SelfUpdateError{{SelfUpdateError::NothingToRollBack{dir / c.failure->path}}}));
      continue;
    }
    // Every other failure must be an Io error; the error's display is printed if it is some other
    // kind.
    const auto* io = std::get_if<SelfUpdateError::Io>(&rolled.error().kind);
    ASSERT_NE(io, nullptr) << rolled.error().display();
    EXPECT_EQ(io->what, c.failure->what);
    EXPECT_EQ(io->path, dir / c.failure->path);
    // Cases that rely on an immutable file use std::errc{} for the error, because the refusal
    // differs by system.
    if (c.failure->error == std::errc{}) {
      ASSERT_NE(lock_refusal, std::error_code());
      EXPECT_EQ(io->error, lock_refusal) << io->error.message();
    } else {
      EXPECT_EQ(io->error, c.failure->error) << io->error.message();
    }
  }
}

}  // namespace
}  // namespace tarn::selfupdate
