// Refresh, Update and BuildAnnounced through Worker::handle, against the fake service and real
// files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_rig.hpp"
#include "logging/capture.hpp"
#include "support/fake_service.hpp"
#include "worker/worker.hpp"

namespace tarn::worker {
namespace {

using test::Files;
using test::refreshed;
using test::status;

const Files kBuild{{"game.exe", "run the game"}, {"data/level.bin", "level data"}};

// What is on the disk before the refresh decides the status line.
TEST(Refresh, ComparesTheLatestBuildWithTheInstalledOne) {
  // Each case writes current.txt and the b-2 folder by hand before one Refresh; the last two
  // fields are what refreshed() is told about the installed id and whether the install is ready.
  // Surrounding blanks in current.txt are ignored (" b-1" with a newline reads as b-1), while a
  // value that is no build id, such as "../b-2", counts as nothing installed even with b-2's files
  // complete.
  const struct {
    const char* name;
    const char* current;  // current.txt; null: none
    Files folder;         // files in builds/b-2
    std::optional<std::string> installed;
    bool ready;
  } cases[] = {
      {"nothing installed", nullptr, {}, std::nullopt, false},
      {"latest installed and complete", "b-2", kBuild, "b-2", true},
      {"latest installed with a file of another size",
       "b-2",
       {{"game.exe", "run"}, {"data/level.bin", "level data"}},
       "b-2",
       false},
      {"latest installed with a file missing", "b-2", {{"game.exe", "run the game"}}, "b-2", false},
      {"another build installed", " b-1\n", {}, "b-1", false},
      {"current.txt is no build id", "../b-2", kBuild, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::BuildRig rig;
    const auto manifest = rig.publish("b-2", kBuild, "2.0.0");
    if (c.current != nullptr) test::write_file(rig.paths().current, c.current);
    for (const auto& [path, content] : c.folder) test::write_file(rig.paths().builds / "b-2" / path, content);

    rig.rig.worker.handle(Job{Job::Refresh{}});

    std::vector<UiMessage> expected{status("Checking for game updates...")};
    for (auto& message : refreshed(manifest, c.installed, c.ready)) expected.push_back(message);
    EXPECT_EQ(rig.rig.drain(), expected);
    // The held manifest becomes the published one whatever the disk holds.
    EXPECT_EQ(rig.rig.worker.manifest, manifest);
  }
}

// With the data folder gone the refresh reports an error; with no session it sends nothing and
// makes no request at all.
TEST(Refresh, WithoutASessionOrADataFolder) {
  test::BuildRig rig;
  (void)rig.publish("b-1", kBuild);
  rig.rig.worker.paths.reset();
  rig.rig.worker.handle(Job{Job::Refresh{}});
  EXPECT_EQ(rig.rig.drain(), std::vector<UiMessage>{test::error("The data folder is not available.")});

  test::FakeService quiet;
  test::WorkerRig no_session(quiet);
  no_session.worker.handle(Job{Job::Refresh{}});
  EXPECT_TRUE(no_session.drain().empty());
  EXPECT_TRUE(quiet.requests().empty());
}

// A manifest naming a path outside its build ("../outside.exe") is turned away: the window gets
// one error, a single error record is logged, and the manifest fetched by the first refresh is
// still held.
TEST(Refresh, AnInvalidManifestIsReportedAndTheHeldOneStays) {
  test::BuildRig rig;
  const auto good = rig.publish("b-1", kBuild);
  rig.rig.worker.handle(Job{Job::Refresh{}});
  (void)rig.rig.drain();
  auto broken = test::BuildRig::manifest_of("b-2", {{"../outside.exe", "x"}});
  rig.service.serve_build_manifest(broken);
  logging::Capture capture;

  rig.rig.worker.handle(Job{Job::Refresh{}});

  EXPECT_EQ(rig.rig.drain(),
            (std::vector<UiMessage>{status("Checking for game updates..."),
                                    test::error("The published game version is broken. Try again later.")}));
  EXPECT_EQ(rig.rig.worker.manifest, good);
  const auto records = capture.with_message("build manifest");
  ASSERT_EQ(records.size(), 1U);
  EXPECT_EQ(records[0].level, logging::Level::kError);
}

// Update refreshes, installs, then refreshes again. Worked totals: the download total 18 counts
// each distinct content once, "run the game" (12 bytes) plus "shared" (6), so file 1 reaches 12
// and file 2 reaches 18; the check's total 24 counts "shared" once per path, 12 + 6 + 6.
TEST(Update, InstallsTheLatestBuildAndRefreshesAgain) {
  test::BuildRig rig;
  // Two paths share one content: it is fetched once and linked twice.
  const Files files{{"game.exe", "run the game"}, {"data/a.bin", "shared"}, {"data/copy/b.bin", "shared"}};
  const auto manifest = rig.publish("b-1", files);
  logging::Capture capture;

  rig.rig.worker.handle(Job{Job::Update{}});

  std::vector<UiMessage> expected{status("Checking for game updates...")};
  for (auto& message : refreshed(manifest, std::nullopt, false)) expected.push_back(message);
  expected.push_back(status("Installing version 1.0.0..."));
  expected.push_back(test::progress("Downloading file 1 of 2", 12, 18));
  expected.push_back(test::progress("Downloading file 2 of 2", 18, 18));
  expected.push_back(test::progress("Verifying files", 0, 24));
  expected.push_back(status("Checking for game updates..."));
  for (auto& message : refreshed(manifest, "b-1", true)) expected.push_back(message);
  EXPECT_EQ(rig.rig.drain(), expected);

  // Two fetches for three paths, because the shared content is fetched once.
  EXPECT_EQ(rig.file_requests(), 2U);
  EXPECT_EQ(test::read_file(rig.paths().current), "b-1");
  EXPECT_EQ(test::read_file(rig.paths().builds / "b-1" / "data/copy/b.bin"), "shared");
  // Both paths are the one store file. (mingw's hard_link_count reads msvcrt's stat, whose link
  // count is always 1.)
  const auto store_file = rig.store_file("shared");
  EXPECT_TRUE(std::filesystem::equivalent(rig.paths().builds / "b-1" / "data/a.bin", store_file));
  EXPECT_TRUE(std::filesystem::equivalent(rig.paths().builds / "b-1" / "data/copy/b.bin", store_file));
  // The build's manifest is stored beside its folder, and one "installed" and one "pruned" record
  // are logged.
  EXPECT_TRUE(std::filesystem::exists(rig.paths().builds / "b-1.manifest.json"));
  ASSERT_EQ(capture.with_message("installed").size(), 1U);
  EXPECT_EQ(capture.with_message("installed")[0].field("build"), "b-1");
  EXPECT_EQ(capture.with_message("pruned").size(), 1U);
}

// A failed refresh still reports its error (message 1) and then installs the manifest held from
// the earlier refresh.
TEST(Update, InstallsTheHeldManifestWhenTheRefreshFails) {
  test::BuildRig rig;
  const auto manifest = rig.publish("b-1", kBuild);
  rig.rig.worker.handle(Job{Job::Refresh{}});
  (void)rig.rig.drain();
  rig.service.route("GET", test::kBuildPath, test::Reply::api_error(503, "busy", "Busy"));

  rig.rig.worker.handle(Job{Job::Update{}});

  const auto messages = rig.rig.drain();
  ASSERT_GE(messages.size(), 3U);
  EXPECT_EQ(messages[1], test::error("The server refused the request: Busy"));
  EXPECT_EQ(messages[2], status("Installing version 1.0.0..."));
  EXPECT_EQ(test::read_file(rig.paths().current), "b-1");
}

// With no manifest held, a failed refresh ends the job before the builds folder is made.
TEST(Update, NothingHeldAndTheRefreshFailingInstallsNothing) {
  test::BuildRig rig;
  rig.service.route("GET", test::kBuildPath, test::Reply::api_error(404, "no_build", ""));
  rig.rig.worker.handle(Job{Job::Update{}});
  EXPECT_EQ(rig.rig.drain(), (std::vector<UiMessage>{status("Checking for game updates..."),
                                                     test::error("No game version is published yet.")}));
  EXPECT_FALSE(std::filesystem::exists(rig.paths().builds));
}

// An announcement is skipped only when its id matches, character for character, both the installed
// build and the held manifest; a different case or a trailing blank starts a refresh, and so does
// the same id once the held manifest is dropped.
TEST(BuildAnnounced, RefreshesUnlessTheBuildIsInstalledAndHeld) {
  test::BuildRig rig;
  (void)rig.publish("b-1", kBuild);
  rig.rig.worker.handle(Job{Job::Update{}});
  (void)rig.rig.drain();
  const std::size_t before = rig.service.requests().size();

  rig.rig.worker.handle(Job{Job::BuildAnnounced{"b-1"}});
  EXPECT_TRUE(rig.rig.drain().empty());
  EXPECT_EQ(rig.service.requests().size(), before);

  for (const char* other : {"b-2", "B-1", "b-1 "}) {
    SCOPED_TRACE(other);
    rig.rig.worker.handle(Job{Job::BuildAnnounced{other}});
    const auto messages = rig.rig.drain();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], status("Checking for game updates..."));
  }

  rig.rig.worker.manifest.reset();  // installed but not held
  rig.rig.worker.handle(Job{Job::BuildAnnounced{"b-1"}});
  EXPECT_FALSE(rig.rig.drain().empty());
}

}  // namespace
}  // namespace tarn::worker
