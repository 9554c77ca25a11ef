// Worker::install: downloads with retries and renewal, the two passes, assembly into place.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "build_rig.hpp"
#include "install/unremovable.hpp"
#include "logging/capture.hpp"
#include "planted_part.hpp"
#include "support/fake_service.hpp"
#include "worker/worker.hpp"

namespace tarn::worker {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using test::Files;
using test::folder_names;
using test::Reply;

// "evil" has the same four bytes as "good", so only a content check can catch it; the expected
// messages show a verify pass, one download and a second verify pass.
TEST(Install, AStoreFileOfTheRightSizeButWrongContentIsFetchedInTheSecondPass) {
  test::BuildRig rig;
  const auto manifest = rig.publish("b-1", {{"game.exe", "good"}});
  test::write_file(rig.store_file("good"), "evil");
  logging::Capture capture;

  ASSERT_TRUE(rig.rig.worker.install(manifest, rig.paths(), {}));

  // Every total is 4, the byte length of "good".
  EXPECT_EQ(rig.rig.drain(), (std::vector<UiMessage>{test::progress("Verifying files", 0, 4),
                                                     test::progress("Downloading file 1 of 1", 4, 4),
                                                     test::progress("Verifying files", 0, 4)}));
  const auto damaged = capture.with_message("damaged store files; downloading them again");
  ASSERT_EQ(damaged.size(), 1U);
  EXPECT_EQ(damaged[0].field("count"), "1");
  EXPECT_EQ(test::read_file(rig.paths().builds / "b-1" / "game.exe"), "good");
  // Only the build folder and its stored manifest remain, so no staging folder is left behind.
  EXPECT_EQ(folder_names(rig.paths().builds), (std::vector<std::string>{"b-1", "b-1.manifest.json"}));
}

TEST(Install, AStoreFileDamagedAgainInTheSecondPassFailsTheInstall) {
  test::BuildRig rig;
  const auto manifest = rig.publish("b-1", {{"game.exe", "good"}});
  test::write_file(rig.store_file("good"), "evil");
  // Pinning the store file makes its removal after the first pass fail, so it still holds "evil"
  // when the second pass checks it; the test is skipped where no pin can be made.
  auto pinned = test::Unremovable::make(rig.store_file("good"));
  if (!pinned || !pinned->immutable()) GTEST_SKIP() << "no way to make a file unremovable here";
  logging::Capture capture;

  auto installed = rig.rig.worker.install(manifest, rig.paths(), {});

  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), "Installing failed: 1 file(s) in the store are damaged");
  // Removed after pass 1 only: damage found again in pass 2 ends the install.
  EXPECT_EQ(capture.with_message("could not remove store file").size(), 1U);
  EXPECT_EQ(capture.with_message("assembling the build").size(), 1U);
  // A failed install records no build and leaves no staging folder.
  EXPECT_FALSE(fs::exists(rig.paths().current));
  EXPECT_FALSE(fs::exists(rig.paths().builds / ".tmp-b-1"));
}

TEST(Install, FailedAttemptsAreRetriedWithGrowingWaits) {
  test::BuildRig rig;
  const auto manifest = rig.publish("b-1", {{"game.exe", "good"}});
  // The replies come in order: a 503, then the two-byte "go" that is too short, then the right
  // body.
  rig.service.route(
      "GET", "/api/v1/file/" + manifest.files[0].sha256,
      test::in_sequence({Reply::api_error(503, "busy", ""), Reply{.body = "go"}, Reply{.body = "good"}}));
  logging::Capture capture;

  ASSERT_TRUE(rig.rig.worker.install(manifest, rig.paths(), {}));

  // Each wait is one second longer than the last: the wait after failed attempt 1 is 1000 ms and
  // after attempt 2 is 2000 ms.
  EXPECT_EQ(rig.sleeps, (std::vector<milliseconds>{milliseconds(1000), milliseconds(2000)}));
  // While retrying, progress stays at 0 of 4 and names the retry number; only the successful
  // download reaches 4 of 4.
  EXPECT_EQ(rig.rig.drain(),
            (std::vector<UiMessage>{test::progress("Downloading file 1 of 1 (retry 1)", 0, 4),
                                    test::progress("Downloading file 1 of 1 (retry 2)", 0, 4),
                                    test::progress("Downloading file 1 of 1", 4, 4),
                                    test::progress("Verifying files", 0, 4)}));
  const auto retries = capture.with_message("download failed; retrying");
  ASSERT_EQ(retries.size(), 2U);
  EXPECT_EQ(retries[0].field("file"), "game.exe");
  EXPECT_EQ(retries[0].field("attempt"), "1");
  EXPECT_EQ(retries[1].field("attempt"), "2");
  // The second failure is the truncated "go" body, reported as a wrong size.
  EXPECT_NE(retries[1].field("error").value_or("").find("wrong size"), std::string::npos);
}

// Four attempts mean three waits of 1, 2 and 3 seconds; after the fourth failure the install ends
// with that failure's text.
TEST(Install, GivesUpAfterFourAttemptsWithTheTextOfTheLastError) {
  const struct {
    const char* name;
    Reply reply;
    const char* text;
  } cases[] = {
      {"unreachable", Reply{.reset = true},
       "Cannot reach the server. Check your internet connection and try again."},
      {"refused", Reply::api_error(500, "oops", "Broken"), "The server refused the request: Broken"},
      {"damaged", Reply{.body = "evil"},
       "Downloading data/game.exe failed: the file was damaged on the way."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::BuildRig rig;
    // A recorded earlier build lets the test check that a failed install leaves current.txt alone.
    test::write_file(rig.paths().current, "b-0");
    const auto manifest = rig.publish("b-1", {{"data/game.exe", "good"}});
    rig.service.route("GET", "/api/v1/file/" + manifest.files[0].sha256, c.reply);
    logging::Capture capture;

    auto installed = rig.rig.worker.install(manifest, rig.paths(), {});

    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), c.text);
    // libcurl tries a reset kept-alive connection once more by itself, so count attempts by waits.
    EXPECT_EQ(rig.sleeps,
              (std::vector<milliseconds>{milliseconds(1000), milliseconds(2000), milliseconds(3000)}));
    EXPECT_EQ(capture.with_message("download failed; retrying").size(), 3U);
    ASSERT_EQ(capture.with_message("download failed").size(), 1U);
    EXPECT_EQ(capture.with_message("download failed")[0].level, logging::Level::kError);
    // A failed download leaves the recorded build, creates no builds folder and keeps no store or
    // part file.
    EXPECT_EQ(test::read_file(rig.paths().current), "b-0");
    EXPECT_FALSE(fs::exists(rig.paths().builds));
    EXPECT_FALSE(fs::exists(rig.store_file("good")));
    EXPECT_TRUE(!fs::exists(rig.paths().files) || fs::is_empty(rig.paths().files));  // no part file
  }
}

// A local file error (here the store folder is a file, as when a folder vanished) is for the
// player to mend, so the text names it; the last attempt's failure decides. The store is blocked
// or freed while the service answers the GET, so before the worker writes.
TEST(Install, ALocalFileErrorOnTheLastAttemptIsShownAsIs) {
  // Replaces the store folder with an empty file, so creating the folder fails with
  // not_a_directory.
  const auto block = [](const fs::path& files) {
    fs::remove_all(files);
    test::write_file(files, "");
  };
  // Removes the blocking file, so the worker can create the store folder again.
  const auto free = [](const fs::path& files) { fs::remove(files); };
  const struct {
    const char* name;
    bool blocked_at_first;
    std::function<void(const fs::path&)> before_last;  // run as the fourth GET arrives
    const char* body;
    bool local;
  } cases[] = {
      {"on every attempt", true, nullptr, "good", true},
      {"on the last attempt only", false, block, "evil", true},
      {"on every attempt but the last", true, free, "evil", false},
  };
  // Traced: blocked throughout with a good body gives the local error; good attempts with a
  // damaged body then a block at the fourth GET also give it; blocked then freed at the fourth GET
  // with a damaged body gives the damage text, so only the last attempt's failure counts.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::BuildRig rig;
    test::write_file(rig.paths().current, "b-0");
    const auto manifest = rig.publish("b-1", {{"data/game.exe", "good"}});
    const fs::path files = rig.paths().files;
    if (c.blocked_at_first) block(files);
    // Shared, so the route's copy of the lambda and the test count the same GETs.
    auto gets = std::make_shared<std::atomic<int>>(0);
    rig.service.route("GET", "/api/v1/file/" + manifest.files[0].sha256,
                      [&c, files, gets](const test::ReceivedRequest&) {
                        // The fourth GET is the last attempt; the store is changed while the
                        // service answers, before the worker writes anything.
                        if (++*gets == 4 && c.before_last) c.before_last(files);
                        return Reply{.body = c.body};
                      });
    logging::Capture capture;

    auto installed = rig.rig.worker.install(manifest, rig.paths(), {});

    ASSERT_FALSE(installed);
    // Built from the same error code's message, so the expected text matches the platform's
    // wording.
    const std::string local = fmt::format("creating {}: {}", files.string(),
                                          std::make_error_code(std::errc::not_a_directory).message());
    EXPECT_EQ(installed.error(), c.local
                                     ? "Installing failed: " + local
                                     : "Downloading data/game.exe failed: the file was damaged on the way.");
    EXPECT_EQ(*gets, 4);
    EXPECT_EQ(rig.sleeps,
              (std::vector<milliseconds>{milliseconds(1000), milliseconds(2000), milliseconds(3000)}));
    EXPECT_EQ(capture.with_message("download failed; retrying").size(), 3U);
    const auto gave_up = capture.with_message("download failed");
    ASSERT_EQ(gave_up.size(), 1U);
    // The final log names the local error only in the cases where that error decided the result.
    EXPECT_EQ(gave_up[0].field("error").value_or("").ends_with(local), c.local);
    EXPECT_EQ(test::read_file(rig.paths().current), "b-0");
  }
}

TEST(Install, ARefusedTokenIsRenewedWithinTheAttempt) {
  test::BuildRig rig;
  const auto manifest = rig.publish("b-1", {{"game.exe", "good"}});
  // The file route now checks the bearer token; opening another session makes the worker's token
  // stale.
  rig.service.require_session("GET", "/api/v1/file/" + manifest.files[0].sha256);
  (void)rig.service.open_session();  // the worker's token is now stale
  logging::Capture capture;

  ASSERT_TRUE(rig.rig.worker.install(manifest, rig.paths(), {}));

  // A renewal inside the attempt needs no wait and logs no retry.
  EXPECT_TRUE(rig.sleeps.empty());
  EXPECT_EQ(capture.with_message("session opened").size(), 1U);
  EXPECT_TRUE(capture.with_message("download failed; retrying").empty());
  // The last request carried the token from the renewal, not the stale one.
  EXPECT_EQ(test::request_lines(rig.service).back(),
            "GET /api/v1/file/" + manifest.files[0].sha256 + " Bearer session-3");
}

// Each attempt renews once; when the renewal fails the window hears of it, and the refusal of the
// token is what the attempt failed with.
TEST(Install, AFailedRenewalLeavesTheRefusalAsTheAttemptsFailure) {
  test::BuildRig rig;
  const auto manifest = rig.publish("b-1", {{"game.exe", "good"}});
  rig.service.require_session("GET", "/api/v1/file/" + manifest.files[0].sha256);
  (void)rig.service.open_session();  // the worker's token is now stale
  // Every renewal fails, because the session endpoint always answers with a 500.
  rig.service.route("POST", test::kSessionPath, Reply::api_error(500, "boom", "Boom"));
  logging::Capture capture;

  auto installed = rig.rig.worker.install(manifest, rig.paths(), {});

  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), "The server ended the session. Try again.");
  const UiMessage renewal_failed = test::error("The server refused the request: Boom");
  // Each of the four attempts shows the failed renewal, and between attempts the retry progress
  // follows.
  EXPECT_EQ(rig.rig.drain(),
            (std::vector<UiMessage>{renewal_failed, test::progress("Downloading file 1 of 1 (retry 1)", 0, 4),
                                    renewal_failed, test::progress("Downloading file 1 of 1 (retry 2)", 0, 4),
                                    renewal_failed, test::progress("Downloading file 1 of 1 (retry 3)", 0, 4),
                                    renewal_failed}));
  // Four session records, one per attempt's renewal.
  EXPECT_EQ(capture.with_message("session").size(), 4U);
  const auto gave_up = capture.with_message("download failed");
  ASSERT_EQ(gave_up.size(), 1U);
  // The last attempt failed with the 401 refusal, not with the renewal's 500.
  EXPECT_EQ(gave_up[0].field("error"), "server error 401 session_invalid: the session has ended");
}

// A leftover staging folder, an older b-1 and an earlier set-aside folder are all present before
// the install.
TEST(Install, LeftoversAndAnOlderFolderOfTheSameBuildAreReplaced) {
  test::BuildRig rig;
  const auto manifest = rig.publish("b-1", {{"game.exe", "good"}});
  test::write_file(rig.paths().builds / ".tmp-b-1" / "stale.txt", "stale");
  test::write_file(rig.paths().builds / "b-1" / "old.txt", "old");
  test::write_file(rig.paths().builds / ".tmp-b-1~replaced" / "older.txt", "older");

  ASSERT_TRUE(rig.rig.worker.install(manifest, rig.paths(), {}));

  // All three are gone: only the new build and its manifest remain, and b-1 holds just the new
  // file.
  EXPECT_EQ(folder_names(rig.paths().builds), (std::vector<std::string>{"b-1", "b-1.manifest.json"}));
  EXPECT_EQ(folder_names(rig.paths().builds / "b-1"), std::vector<std::string>{"game.exe"});
}

TEST(Install, AnOldBuildFolderThatCannotBeMovedAsideStaysAsItWas) {
  test::BuildRig rig;
  const auto manifest = rig.publish("b-1", {{"game.exe", "good"}});
  test::write_file(rig.paths().builds / "b-1" / "game.exe", "old");
  test::write_file(rig.paths().current, "b-1");
  // An immutable folder cannot be renamed, as a folder with open files cannot on Windows.
  auto pinned = test::Unremovable::make(rig.paths().builds / "b-1");
  // Skipped where no folder can be pinned.
  if (!pinned || !pinned->immutable()) GTEST_SKIP() << "no way to pin a folder here";

  auto installed = rig.rig.worker.install(manifest, rig.paths(), {});

  ASSERT_FALSE(installed);
  EXPECT_TRUE(installed.error().starts_with("Installing failed: replacing "));
  // Failing to set the old folder aside changes neither its files nor the recorded build.
  EXPECT_EQ(test::read_file(rig.paths().builds / "b-1" / "game.exe"), "old");
  EXPECT_EQ(test::read_file(rig.paths().current), "b-1");
}

// A hard link planted where a store file downloads never receives the bytes, and never enters the
// store or the build folder. Symbolic links are tried where they can be made (POSIX).
TEST(Install, AHardLinkPlantedAtAPartFileIsNeverWrittenThrough) {
  test::PlantedPart planted;
  // The hard link makes the part file and "precious" one file on disk, so writing through it would
  // change "precious".
  fs::create_hard_link(planted.elsewhere / "precious", planted.part);

  ASSERT_TRUE(planted.rig.rig.worker.install(planted.manifest, planted.rig.paths(), {}));

  EXPECT_EQ(test::read_file(planted.elsewhere / "precious"), "keep");
  // A link count of 1 shows the link at the part path was removed, not written into.
  EXPECT_EQ(fs::hard_link_count(planted.elsewhere / "precious"), 1U);
  EXPECT_EQ(test::read_file(planted.rig.paths().builds / "b-1" / "game.exe"), "good");
  EXPECT_FALSE(fs::exists(planted.part));
}

TEST(Install, EndsWithPruning) {
  test::BuildRig rig;
  // A store file that no manifest names, used to check that pruning removes it.
  test::write_file(rig.paths().files / "unreferenced", "x");
  const auto first = rig.publish("b-1", {{"game.exe", "one"}}, "1.0.0", 10);
  ASSERT_TRUE(rig.rig.worker.install(first, rig.paths(), {}));
  std::vector<launcher_proto::BuildManifest> later;
  for (int i = 2; i <= 4; ++i) {
    later.push_back(rig.publish(fmt::format("b-{}", i), {{"game.exe", fmt::format("build {}", i)}},
                                fmt::format("{}.0.0", i), static_cast<std::uint64_t>(10 * i)));
  }
  logging::Capture capture;
  // Each of the three later installs ends with a prune, logged once per install.
  for (const auto& manifest : later) ASSERT_TRUE(rig.rig.worker.install(manifest, rig.paths(), {}));

  // After b-4 is installed, b-1 and its store file are gone while build 2's store file stays.
  EXPECT_FALSE(fs::exists(rig.paths().builds / "b-1"));
  EXPECT_FALSE(fs::exists(rig.store_file("one")));
  EXPECT_FALSE(fs::exists(rig.paths().files / "unreferenced"));
  EXPECT_TRUE(fs::exists(rig.store_file("build 2")));
  const auto pruned = capture.with_message("pruned");
  ASSERT_EQ(pruned.size(), 3U);
  // Only the third prune, after b-4, removed b-1, together with one store file.
  EXPECT_EQ(pruned[2].field("removed"), "[\"b-1\"]");
  EXPECT_EQ(pruned[2].field("files"), "1");
}

// Every chunk of every reporter is sent here.
TEST(Install, ProgressCountsFromTheFilesAlreadyFetchedAndFromZeroWhenVerifying) {
  test::BuildRig rig;
  rig.tick_clock();
  // The totals are 8: 3 bytes of "run" plus 5 of "level".
  const auto manifest = rig.publish("b-1", {{"game.exe", "run"}, {"data.bin", "level"}});

  ASSERT_TRUE(rig.rig.worker.install(manifest, rig.paths(), {}));

  // Each download reports twice; file 2 starts at 3, the bytes already fetched, while verifying
  // starts again from 0 and climbs to 3 and then 8.
  EXPECT_EQ(
      rig.rig.drain(),
      (std::vector<UiMessage>{
          test::progress("Downloading file 1 of 2", 3, 8), test::progress("Downloading file 1 of 2", 3, 8),
          test::progress("Downloading file 2 of 2", 8, 8), test::progress("Downloading file 2 of 2", 8, 8),
          test::progress("Verifying files", 0, 8), test::progress("Verifying files", 3, 8),
          test::progress("Verifying files", 8, 8)}));

  // Everything is in the store now: installing again fetches nothing and replaces the folder.
  const std::size_t fetched = rig.file_requests();
  // With every file already in the store, this install only verifies.
  ASSERT_TRUE(rig.rig.worker.install(manifest, rig.paths(), {}));
  EXPECT_EQ(rig.rig.drain(), (std::vector<UiMessage>{test::progress("Verifying files", 0, 8),
                                                     test::progress("Verifying files", 3, 8),
                                                     test::progress("Verifying files", 8, 8)}));
  // No file request was made by the second install.
  EXPECT_EQ(rig.file_requests(), fetched);
  EXPECT_EQ(folder_names(rig.paths().builds), (std::vector<std::string>{"b-1", "b-1.manifest.json"}));
}

// current.txt names a build only once its folder and stored manifest are in place, and an
// install that could not record its build prunes nothing.
TEST(Install, AFailedWriteOfTheStoredManifestOrOfCurrentTxtEndsTheInstall) {
  const struct {
    const char* name;
    bool manifest_written;
  } cases[] = {{"stored manifest", false}, {"current.txt", true}};
  // In the first case the stored manifest write fails; in the second it succeeds and the
  // current.txt write fails.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::BuildRig rig;
    const auto manifest = rig.publish("b-2", {{"game.exe", "good"}});
    test::write_file(rig.paths().current, "b-1");
    // A leftover staging folder that a prune would remove, so its presence afterwards shows that
    // no prune ran.
    test::write_file(rig.paths().builds / ".tmp-b-0" / "left.txt", "left over");
    const fs::path target =
        c.manifest_written ? rig.paths().current : rig.paths().builds / "b-2.manifest.json";
    // A folder where the write's temporary file goes.
    const fs::path blocked = fs::path(target).replace_extension("tmp");
    test::write_file(blocked / "in the way", "");
    logging::Capture capture;

    auto installed = rig.rig.worker.install(manifest, rig.paths(), {});

    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), fmt::format("Installing failed: writing {}: {}", blocked.string(),
                                             std::make_error_code(std::errc::is_a_directory).message()));
    // The build folder was already assembled when the write failed.
    EXPECT_EQ(test::read_file(rig.paths().builds / "b-2" / "game.exe"), "good");
    EXPECT_EQ(fs::exists(rig.paths().builds / "b-2.manifest.json"), c.manifest_written);
    // current.txt still names the earlier build in both cases.
    EXPECT_EQ(test::read_file(rig.paths().current), "b-1");
    EXPECT_TRUE(fs::exists(rig.paths().builds / ".tmp-b-0"));  // not pruned
    EXPECT_TRUE(capture.with_message("pruned").empty());
    EXPECT_TRUE(capture.with_message("installed").empty());
    EXPECT_TRUE(capture.with_message("assembling the build").empty());
  }
}

TEST(RemoveStoreFile, RemovesOnlyWhatADigestNames) {
  test::BuildRig rig;
  test::write_file(rig.paths().current, "b-1");
  const std::string digest(64, 'a');
  test::write_file(rig.paths().files / digest, "x");
  logging::Capture capture;

  // Texts that are not a digest name, including a path that leaves the store, are ignored without
  // a log record.
  for (const char* text : {"../current.txt", "", "AAAA", "."}) remove_store_file(rig.paths().files, text);
  remove_store_file(rig.paths().files, std::string(64, 'b'));  // not there: silent
  remove_store_file(rig.paths().files, digest);

  // current.txt survives the "../current.txt" attempt, and only the named digest file was removed.
  EXPECT_TRUE(fs::exists(rig.paths().current));
  EXPECT_FALSE(fs::exists(rig.paths().files / digest));
  // No call logged anything, including the one for a missing file.
  EXPECT_TRUE(capture.records().empty());
}

}  // namespace
}  // namespace tarn::worker
