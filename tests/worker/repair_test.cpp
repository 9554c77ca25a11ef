// The Repair job: checks the installed build against its stored manifest and brings back what is
// damaged, touching nothing outside the data folder whatever the stored manifest says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_rig.hpp"
#include "logging/capture.hpp"
#include "proto/records_json.hpp"
#include "support/fake_service.hpp"
#include "worker/worker.hpp"

namespace tarn::worker {
namespace {

namespace fs = std::filesystem;
using Paths = launcher_proto::InstallPaths;
using test::Files;
using test::status;

const Files kBuild{{"game.exe", "run the game"}, {"data/level.bin", "level data"}};

struct Installed : test::BuildRig {
  Installed() {
    manifest = publish("b-1", kBuild);
    EXPECT_TRUE(rig.worker.install(manifest, paths(), {}));
    (void)rig.drain();
  }
  launcher_proto::BuildManifest manifest;
};

TEST(Repair, AllFilesIntactNeedsNoRefresh) {
  Installed rig;
  const std::size_t before = rig.service.requests().size();
  rig.rig.worker.handle(Job{Job::Repair{}});
  EXPECT_EQ(rig.rig.drain(),
            (std::vector<UiMessage>{status("Checking every file..."), status("All game files are OK.")}));
  EXPECT_EQ(rig.service.requests().size(), before);
}

// Every hashed chunk is reported; a file of another size is not hashed and adds nothing.
TEST(Repair, TheCheckReportsTheBytesItHashed) {
  Installed rig;
  rig.tick_clock();
  rig.rig.worker.handle(Job{Job::Repair{}});
  EXPECT_EQ(
      rig.rig.drain(),
      (std::vector<UiMessage>{status("Checking every file..."), test::progress("Checking files", 12, 22),
                              test::progress("Checking files", 22, 22), status("All game files are OK.")}));

  test::write_file(rig.paths().builds / "b-1" / "game.exe", "run");
  rig.rig.worker.handle(Job{Job::Repair{}});
  const auto messages = rig.rig.drain();
  ASSERT_GE(messages.size(), 3U);
  EXPECT_EQ(messages[1], test::progress("Checking files", 10, 22));
  EXPECT_EQ(messages[2], status("Repairing 1 file(s)..."));
}

TEST(Repair, ADeletedFileIsFetchedAgain) {
  Installed rig;
  fs::remove(rig.paths().builds / "b-1" / "data/level.bin");
  const std::size_t fetched = rig.file_requests();
  logging::Capture capture;

  rig.rig.worker.handle(Job{Job::Repair{}});

  std::vector<UiMessage> expected{status("Checking every file..."), status("Repairing 1 file(s)..."),
                                  test::progress("Downloading file 1 of 1", 10, 10),
                                  test::progress("Verifying files", 0, 22),
                                  status("Checking for game updates...")};
  for (auto& message : test::refreshed(rig.manifest, "b-1", true)) expected.push_back(message);
  expected.push_back(status("Repaired."));
  EXPECT_EQ(rig.rig.drain(), expected);
  EXPECT_EQ(rig.file_requests(), fetched + 1);
  EXPECT_EQ(test::read_file(rig.paths().builds / "b-1" / "data/level.bin"), "level data");
  const auto repair = capture.with_message("repair");
  ASSERT_EQ(repair.size(), 1U);
  EXPECT_EQ(repair[0].level, logging::Level::kWarn);
  EXPECT_EQ(repair[0].field("count"), "1");
  EXPECT_EQ(repair[0].field("files"), "[\"data/level.bin\"]");
}

// Without an installed build id or a stored manifest to trust there is nothing to check against
// (one reached through a link is tried where links can be made, on POSIX).
TEST(Repair, WithoutAnInstalledBuildItUpdates) {
  const struct {
    const char* name;
    void (*damage)(const Paths& paths, const fs::path& data);
  } cases[] = {
      {"current.txt missing", [](const Paths& paths, const fs::path&) { fs::remove(paths.current); }},
      {"stored manifest missing",
       [](const Paths& paths, const fs::path&) { fs::remove(paths.builds / "b-1.manifest.json"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Installed rig;
    c.damage(rig.paths(), rig.rig.data.path());
    rig.rig.worker.handle(Job{Job::Repair{}});
    const auto messages = rig.rig.drain();
    ASSERT_GE(messages.size(), 5U);
    EXPECT_EQ(messages[0], status("Checking for game updates..."));
    EXPECT_EQ(messages[4], status("Installing version 1.0.0..."));
  }
}

// A stored manifest that is no usable record of the installed build cannot say what is damaged
// nor which build to reinstall: the job updates instead, which writes a fresh one. No store file
// is deleted on its word, no other build becomes current, and nothing outside is touched.
TEST(Repair, AStoredManifestThatIsNotTheBuildsLeadsToAnUpdate) {
  Installed rig;
  const fs::path outside = rig.rig.data / "outside.txt";
  test::write_file(outside, "keep");
  const auto tampered = [&rig](std::string build_id, std::string path, std::string sha256) {
    auto manifest = rig.manifest;
    manifest.build_id = std::move(build_id);
    manifest.files = {{.path = std::move(path), .size = 4, .sha256 = std::move(sha256)}};
    return manifest;
  };
  auto bad_id = rig.manifest;
  bad_id.build_id = "b 1";
  const std::string game = rig.manifest.files[0].sha256;
  const struct {
    const char* name;
    launcher_proto::BuildManifest stored;
  } cases[] = {
      {"digest leading out of the store", tampered("b-1", "game.exe", "../outside.txt")},
      {"path leading out of the build", tampered("b-1", "../../outside.txt", game)},
      {"build id leading out of builds", tampered("..", "outside.txt", game)},
      {"build id breaking the id rule", bad_id},
      {"another build's", test::BuildRig::manifest_of("b-2", kBuild)},
  };
  std::vector<UiMessage> expected{status("Checking for game updates...")};
  for (auto& message : test::refreshed(rig.manifest, "b-1", true)) expected.push_back(message);
  expected.push_back(status("Installing version 1.0.0..."));
  expected.push_back(test::progress("Verifying files", 0, 22));
  expected.push_back(status("Checking for game updates..."));
  for (auto& message : test::refreshed(rig.manifest, "b-1", true)) expected.push_back(message);
  const std::vector<std::string> store = test::folder_names(rig.paths().files);
  const fs::path stored_path = rig.paths().builds / "b-1.manifest.json";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::write_file(stored_path, launcher_proto::write_pretty(c.stored));
    const std::size_t fetched = rig.file_requests();

    rig.rig.worker.handle(Job{Job::Repair{}});

    EXPECT_EQ(rig.rig.drain(), expected);
    EXPECT_EQ(rig.file_requests(), fetched);  // nothing was deleted that had to come back
    EXPECT_EQ(test::folder_names(rig.paths().files), store);
    EXPECT_EQ(test::read_file(rig.paths().current), "b-1");
    EXPECT_EQ(test::read_file(stored_path), launcher_proto::write_pretty(rig.manifest));
    EXPECT_EQ(test::read_file(rig.paths().builds / "b-1" / "game.exe"), "run the game");
    EXPECT_FALSE(fs::exists(rig.paths().builds / "b-2"));
    EXPECT_EQ(test::read_file(outside), "keep");
  }
}

}  // namespace
}  // namespace tarn::worker
