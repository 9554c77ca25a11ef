// Worker::install faults that only POSIX can provoke: a rename watched as it happens, and symbolic
// links (Windows lets only privileged users make them).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "build_rig.hpp"
#include "install/unremovable.hpp"
#include "logging/capture.hpp"
#include "planted_part.hpp"
#include "rename_watch.hpp"
#include "worker/worker.hpp"

namespace tarn::worker {
namespace {

namespace fs = std::filesystem;

// When the new folder cannot take the build's name and the old one cannot take it back either,
// the build is left without a folder: the record says where the old one waits.
TEST(Install, AnOldFolderThatCannotBePutBackIsRecorded) {
  test::BuildRig rig;
  const auto manifest = rig.publish("b-1", {{"game.exe", "good"}});
  test::write_file(rig.paths().builds / "b-1" / "game.exe", "old");
  const fs::path staging = rig.paths().builds / ".tmp-b-1";
  const fs::path aside = rig.paths().builds / ".tmp-b-1~replaced";
  // Once the old folder is set aside, both folders are pinned: neither can be renamed any more.
  std::vector<std::unique_ptr<test::Unremovable>> pins;
  test::RenameWatch watch([&](const fs::path&, const fs::path& to) {
    if (to != aside) return;
    pins.push_back(test::Unremovable::make(staging));
    pins.push_back(test::Unremovable::make(aside));
  });
  logging::Capture capture;

  auto installed = rig.rig.worker.install(manifest, rig.paths(), {});

  ASSERT_EQ(pins.size(), 2U);
  if (!pins[0] || !pins[1]) GTEST_SKIP() << "no way to pin a folder here";
  pins.clear();
  ASSERT_FALSE(installed);
  EXPECT_TRUE(installed.error().starts_with("Installing failed: moving into place " + staging.string() + ": "))
      << installed.error();
  const auto records = capture.with_message("could not put the old build folder back");
  ASSERT_EQ(records.size(), 1U);
  EXPECT_EQ(records[0].level, logging::Level::kError);
  EXPECT_EQ(records[0].target, "tarn_launcher::worker");
  EXPECT_EQ(records[0].field("path"), aside.string());
  EXPECT_FALSE(records[0].field("error").value_or("").empty());
  EXPECT_EQ(test::read_file(aside / "game.exe"), "old");
  EXPECT_FALSE(fs::exists(rig.paths().builds / "b-1"));
}

// A link planted where a store file downloads never receives the bytes, and never enters the
// store or the build folder.
TEST(Install, ALinkPlantedAtAPartFileIsNeverWrittenThrough) {
  test::PlantedPart planted;
  test::BuildRig& rig = planted.rig;
  fs::create_symlink(planted.elsewhere / "precious", planted.part);

  ASSERT_TRUE(rig.rig.worker.install(planted.manifest, rig.paths(), {}));

  EXPECT_EQ(test::read_file(planted.elsewhere / "precious"), "keep");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(rig.store_file("good"))));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(rig.paths().builds / "b-1" / "game.exe")));
  EXPECT_EQ(test::read_file(rig.paths().builds / "b-1" / "game.exe"), "good");
  EXPECT_FALSE(fs::exists(fs::symlink_status(planted.part)));
}

}  // namespace
}  // namespace tarn::worker
