// An install killed anywhere leaves a data folder that the next install can trust: current.txt
// names nothing or a complete build, every store file holds what its name says, and a fresh
// install succeeds without leftovers. The install runs in a child process that reports every
// window message on a pipe; the test kills it at chosen messages or as folders appear, never
// after a timed sleep. Two such installs on one data folder take turns.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "build_rig.hpp"
#include "child.hpp"
#include "install/store.hpp"
#include "install/verify.hpp"
#include "platform/file_lock.hpp"
#include "proto/sha256.hpp"
#include "support/temp_dir.hpp"

namespace tarn::worker {
namespace {

namespace fs = std::filesystem;

using test::Child;

test::Files many_files() {
  test::Files files;
  for (int i = 0; i < 120; ++i) {
    // Every tenth file repeats an earlier one's content, so some digests are shared.
    const int content = i % 10 == 9 ? i - 5 : i;
    files.emplace_back(
        fmt::format("data/{}/file-{}.bin", i % 7, i),
        std::string(static_cast<std::size_t>(1024 + 13 * content), static_cast<char>('a' + content % 26)));
  }
  files.insert(files.begin(), {"game.exe", "the game"});
  return files;
}

void expect_consistent(const fs::path& data, const launcher_proto::BuildManifest& manifest) {
  if (const auto current = install::read_build_id(data / "current.txt")) {
    EXPECT_EQ(*current, manifest.build_id);
    for (const auto& entry : manifest.files)
      EXPECT_TRUE(install::verify_file(data / "builds" / *current / entry.path, entry, {})) << entry.path;
  }
  if (!fs::exists(data / "files")) return;
  for (const auto& entry : fs::directory_iterator(data / "files")) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".part")) continue;
    EXPECT_EQ(launcher_proto::sha256_hex(test::read_file(entry.path())), name);
  }
}

struct CrashTest : ::testing::Test {
  CrashTest() {
    manifest = rig.publish("b-1", many_files());
    token = rig.service.open_session();
  }

  Child start(const fs::path& data) {
    return Child({TARN_INSTALL_CHILD, rig.service.url(), rig.service.public_key(), data.string(), token});
  }

  // Installs into `data` in this process: it must succeed and leave nothing behind.
  void expect_fresh_install_succeeds(const fs::path& data) {
    ASSERT_TRUE(rig.rig.worker.install(manifest, paths_in(data), {}));
    expect_installed_without_leftovers(data);
  }

  static launcher_proto::InstallPaths paths_in(const fs::path& data) {
    return {.files = data / "files", .builds = data / "builds", .current = data / "current.txt"};
  }

  static void expect_installed_without_leftovers(const fs::path& data) {
    const launcher_proto::InstallPaths paths = paths_in(data);
    EXPECT_EQ(install::read_build_id(paths.current), "b-1");
    for (const auto& entry : fs::directory_iterator(paths.files))
      EXPECT_FALSE(entry.path().filename().string().ends_with(".part")) << entry.path();
    for (const auto& entry : fs::directory_iterator(paths.builds))
      EXPECT_FALSE(entry.path().filename().string().starts_with(".tmp-")) << entry.path();
  }

  test::BuildRig rig;
  launcher_proto::BuildManifest manifest;
  std::string token;
};

TEST_F(CrashTest, KilledAtAnyReportedMessage) {
  // A full run first, to spread the kill points over its messages.
  std::size_t total = 0;
  {
    test::TempDir data;
    Child child = start(data.path());
    while (child.line()) ++total;
    expect_consistent(data.path(), manifest);
    ASSERT_EQ(install::read_build_id(data.path() / "current.txt"), "b-1");
  }
  ASSERT_GT(total, 100U);
  std::vector<std::size_t> points{1, 5, 6, total / 4, total / 2, total - 6, total - 5, total - 4, total - 3};
  for (const std::size_t point : points) {
    SCOPED_TRACE(fmt::format("killed after message {} of {}", point, total));
    test::TempDir data;
    {
      Child child = start(data.path());
      for (std::size_t read = 0; read < point && child.line(); ++read) {
      }
      child.kill();
    }
    expect_consistent(data.path(), manifest);
    expect_fresh_install_succeeds(data.path());
  }
}

TEST_F(CrashTest, KilledAsTheBuildMovesIntoPlace) {
  for (const char* appears : {"builds/.tmp-b-1", "builds/b-1", "builds/b-1.manifest.json", "current.txt"}) {
    SCOPED_TRACE(fmt::format("killed once {} appeared", appears));
    test::TempDir data;
    {
      Child child = start(data.path());
      // Drains the child's output so it never blocks on a full pipe; tells when the child ended.
      std::atomic<bool> ended = false;
      std::thread drain([&] {
        while (child.line()) {
        }
        ended = true;
      });
      while (!ended && !fs::exists(data.path() / appears))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      child.kill();
      drain.join();
    }
    expect_consistent(data.path(), manifest);
    expect_fresh_install_succeeds(data.path());
  }
}

// Two launchers updating one data folder at once take turns on its lock: both wait while a third
// holds it, then one installs and the other, once its turn comes, finds the build in place.
// Every store file is fetched once, and nothing is left half done.
TEST_F(CrashTest, TwoInstallsOnOneDataFolderTakeTurns) {
  const std::string waiting = "Status(\"Waiting for another launcher...\")\n";
  const std::string installing = "Status(\"Installing version 1.0.0...\")\n";
  test::TempDir data;
  auto held = platform::FileLock::lock(data / "launcher.lock");
  ASSERT_TRUE(held) << held.error().message();
  std::optional<platform::FileLock> third = std::move(*held);

  std::vector<std::string> outputs[2];
  {
    Child children[2] = {start(data.path()), start(data.path())};
    for (int i = 0; i < 2; ++i) {
      while (auto line = children[i].line()) {
        outputs[i].push_back(*line);
        if (*line == waiting) break;
      }
      ASSERT_TRUE(!outputs[i].empty() && outputs[i].back() == waiting) << "child " << i;
    }
    third.reset();
    // Both pipes drain at once: the child that installs first must never block on a full pipe.
    std::thread drains[2];
    for (int i = 0; i < 2; ++i)
      drains[i] = std::thread([&, i] {
        while (auto line = children[i].line()) outputs[i].push_back(*line);
      });
    for (auto& drain : drains) drain.join();
  }

  int installs = 0;
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(fmt::format("child {}", i));
    const auto& lines = outputs[i];
    EXPECT_EQ(std::ranges::count(lines, waiting), 1);
    installs += static_cast<int>(std::ranges::count(lines, installing));
    EXPECT_EQ(std::ranges::count_if(lines, [](const std::string& l) { return l.starts_with("Error("); }), 0);
    EXPECT_EQ(std::ranges::count(lines, "Status(\"Ready to play.\")\n"), 1);
  }
  EXPECT_EQ(installs, 1);
  std::set<std::string> digests;
  for (const auto& entry : manifest.files) digests.insert(entry.sha256);
  EXPECT_EQ(rig.file_requests(), digests.size());
  expect_consistent(data.path(), manifest);
  expect_installed_without_leftovers(data.path());
}

}  // namespace
}  // namespace tarn::worker
