// Repair faults that only POSIX can provoke: symbolic links (Windows lets only privileged users
// make them).
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "build_rig.hpp"
#include "worker/worker.hpp"

namespace tarn::worker {
namespace {

namespace fs = std::filesystem;

// The build's own manifest, but through a link: what it leads to is anybody's choice, so there is
// nothing to check against and the job updates.
TEST(Repair, AStoredManifestReachedThroughALinkLeadsToAnUpdate) {
  test::BuildRig rig;
  ASSERT_TRUE(rig.rig.worker.install(rig.publish("b-1", {{"game.exe", "run the game"}}), rig.paths(), {}));
  (void)rig.rig.drain();
  const fs::path stored = rig.paths().builds / "b-1.manifest.json";
  fs::rename(stored, rig.rig.data / "elsewhere.json");
  fs::create_symlink(rig.rig.data / "elsewhere.json", stored);

  rig.rig.worker.handle(Job{Job::Repair{}});

  const auto messages = rig.rig.drain();
  ASSERT_GE(messages.size(), 5U);
  EXPECT_EQ(messages[0], test::status("Checking for game updates..."));
  EXPECT_EQ(messages[4], test::status("Installing version 1.0.0..."));
}

}  // namespace
}  // namespace tarn::worker
