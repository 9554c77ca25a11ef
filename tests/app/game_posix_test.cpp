// The game is a shell script here: POSIX only.
#include "app/game.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/app_fixture.hpp"
#include "app/launcher_app.hpp"
#include "app/view.hpp"
#include "logging/capture.hpp"
#include "support/temp_dir.hpp"
#include "tarn/config.hpp"

namespace tarn::app {
namespace {

namespace fs = std::filesystem;
using test::AppFixture;
using test::read_file;
using test::ScopedEnv;
using test::TempDir;
using test::write_file;
using Msg = worker::UiMessage;

// How long the helpers wait for the script to start or end; they poll every 5 ms, so a healthy run
// stays far below this.
constexpr auto kPatience = std::chrono::seconds(30);

// An installed build "b-1" whose game is a script that records where and how it was started, then
// waits for the file "quit" in its folder and exits with `exit_code`.
class GameTest : public ::testing::Test {
 protected:
  // The app starts as if a refresh had found b-1 installed and current, with the ready status, so
  // start_game has a build to run from dir/builds/b-1.
  GameTest() : f(launcher_proto::InstallPaths{dir / "files", dir / "builds", dir / "current.txt"}) {
    f.app.manifest = test::manifest("b-1");
    f.app.manifest->exe = "bin/game.sh";
    f.app.installed = "b-1";
    f.app.current = true;
    f.app.status = "Ready to play.";
  }

  fs::path build() const { return dir / "builds" / "b-1"; }

  void write_game(int exit_code) {
    // The script writes its working folder, its argument count and TARN_LAUNCHER_URL (the text
    // unset when the variable is absent) to files in that folder. It then loops until a file named
    // quit appears there, so the test decides when it exits.
    write_file(build() / "bin" / "game.sh",
               "#!/bin/sh\n"
               "pwd > started.txt\n"
               "echo \"$#\" > arguments.txt\n"
               "printf '%s' \"${TARN_LAUNCHER_URL-unset}\" > url.txt\n"
               "while [ ! -e quit ]; do sleep 0.02; done\n"
               "exit " +
                   std::to_string(exit_code) + "\n");
  }

  void wait_until_started() {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // url.txt is created only after started.txt and arguments.txt are written, so its presence
    // means both are complete.
    while (!fs::exists(build() / "url.txt") && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(fs::exists(build() / "url.txt")) << "the game never started";
  }

  // Lets the game end and polls until the window notices.
  void end_game() {
    // Creating quit ends the script's wait loop; the loop below then polls until the window sees
    // the exit.
    write_file(build() / "quit", "");
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (f.app.poll_game() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A game still held after the deadline means the window never saw the end.
    ASSERT_FALSE(f.app.game) << "the game never ended";
  }

  // dir is declared before f because members are built in order, and f's constructor takes paths
  // under dir.
  TempDir dir;
  AppFixture f;
};

TEST_F(GameTest, RunsInItsBuildFolderWithoutArgumentsAndIsWatchedUntilItEnds) {
  logging::Capture log;
  // TARN_LAUNCHER_URL is removed for this test, so the script records unset.
  ScopedEnv url("TARN_LAUNCHER_URL", nullptr);
  write_game(0);
  f.app.start_game();
  ASSERT_TRUE(f.app.game);
  EXPECT_EQ(f.app.status, "The game is running.");
  EXPECT_TRUE(f.app.poll_game());
  EXPECT_EQ(main_button(f.app, true).label, "Running");

  wait_until_started();
  // pwd ends its output with a newline, which substr drops before the path is compared with the
  // canonical build folder.
  EXPECT_EQ(
      fs::path(read_file(build() / "started.txt").substr(0, read_file(build() / "started.txt").size() - 1)),
      fs::canonical(build()));
  // echo "$#" wrote 0 and a newline: the game got no arguments.
  EXPECT_EQ(read_file(build() / "arguments.txt"), "0\n");
  EXPECT_EQ(read_file(build() / "url.txt"), "unset");
  // The process id is taken before the game ends, so it can be matched against the pid field of
  // the started record.
  const auto pid = f.app.game->id();
  end_game();

  const auto started = log.with_message("game started");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].target, "tarn_launcher::app");
  EXPECT_EQ(started[0].field("pid"), std::to_string(pid));
  EXPECT_EQ(started[0].field("build"), "b-1");
  const auto exited = log.with_message("game exited");
  ASSERT_EQ(exited.size(), 1u);
  EXPECT_EQ(exited[0].level, logging::Level::kInfo);
  EXPECT_EQ(exited[0].field("status"), "exit code: 0");
  // The frame that notices the end offers "Play" again.
  EXPECT_EQ(main_button(f.app, f.app.poll_game()).label, "Play");
}

TEST_F(GameTest, ExitCodeIsLogged) {
  logging::Capture log;
  write_game(3);
  f.app.start_game();
  end_game();
  const auto exited = log.with_message("game exited");
  ASSERT_EQ(exited.size(), 1u);
  EXPECT_EQ(exited[0].field("status"), "exit code: 3");
}

// Each case restarts the game with one value of TARN_LAUNCHER_URL and compares what the script
// recorded.
TEST_F(GameTest, TheServiceAddressReachesTheGameOnlyWhenItIsNotTheBuiltInOne) {
  struct Case {
    const char* env;
    std::string seen;
  };
  const std::string built_in(config::kServiceUrl);
  const Case cases[] = {
      {nullptr, "unset"},
      {"http://127.0.0.1:9//", "http://127.0.0.1:9"},  // the resolved address, without trailing slashes
      {"http://127.0.0.1:9", "http://127.0.0.1:9"},
      {built_in.c_str(), built_in},  // passed on as the launcher got it
      {"   ", "   "},                // blank: the built-in address, variable unchanged
  };
  for (const Case& c : cases) {
    ScopedEnv url("TARN_LAUNCHER_URL", c.env);
    // Removing the last round's url.txt and quit keeps wait_until_started from seeing an old
    // start, and keeps the new script from exiting at once.
    fs::remove(build() / "url.txt");
    fs::remove(build() / "quit");
    write_game(0);
    f.app.start_game();
    ASSERT_TRUE(f.app.game) << (c.env ? c.env : "(unset)");
    wait_until_started();
    EXPECT_EQ(read_file(build() / "url.txt"), c.seen) << (c.env ? c.env : "(unset)");
    end_game();
  }
}

TEST_F(GameTest, ARefusedExePathOrMissingBuildDataDoesNothing) {
  logging::Capture log;
  write_game(0);
  // A script one level above the build folder, which ../escape.sh would reach if it were not
  // refused.
  write_file(dir / "builds" / "escape.sh", "#!/bin/sh\ntouch escaped\n");
  // A parent path, an absolute path, a backslash, an empty name and a ./ segment: each is refused
  // and no process starts.
  for (const char* exe : {"../escape.sh", "/bin/true", "bin\\game.sh", "", "bin/./game.sh"}) {
    f.app.manifest->exe = exe;
    f.app.start_game();
    EXPECT_FALSE(f.app.game) << exe;
  }
  f.app.manifest->exe = "bin/game.sh";
  // An app without install paths gets the same manifest and still starts nothing.
  AppFixture no_paths;
  no_paths.app.manifest = f.app.manifest;
  no_paths.app.start_game();
  // Without a manifest there is no exe to start.
  f.app.manifest.reset();
  f.app.start_game();

  EXPECT_FALSE(f.app.game);
  EXPECT_FALSE(no_paths.app.game);
  EXPECT_EQ(f.app.status, "Ready to play.");
  EXPECT_FALSE(f.app.error);
  // None of these refusals logs anything or touches the status or error.
  EXPECT_TRUE(log.records().empty());
}

TEST_F(GameTest, AGameThatCannotStartIsShownAndLoggedWithItsPath) {
  logging::Capture log;
  f.app.start_game();  // no game.sh written
  EXPECT_FALSE(f.app.game);
  // The player is pointed to Repair while the status keeps the value it had.
  EXPECT_EQ(f.app.error, "The game could not be started. Try Repair in the menu.");
  EXPECT_EQ(f.app.status, "Ready to play.");
  const auto failed = log.with_message("starting the game");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].level, logging::Level::kError);
  // The logged exe is the full path under the build folder.
  EXPECT_EQ(failed[0].field("exe"), (build() / "bin" / "game.sh").string());
  EXPECT_TRUE(failed[0].field("error"));

  // A later start that works sets the status, but the error stays until a job or status clears it.
  write_game(0);
  f.app.start_game();
  EXPECT_TRUE(f.app.game);
  EXPECT_EQ(f.app.status, "The game is running.");
  EXPECT_EQ(f.app.error, "The game could not be started. Try Repair in the menu.");
  end_game();
}

TEST_F(GameTest, TheStatusBeforeTheGameComesBackWhenItEnds) {
  write_game(0);
  f.app.start_game();
  ASSERT_EQ(f.app.status, "The game is running.");
  end_game();
  EXPECT_EQ(f.app.status, "Ready to play.");
  EXPECT_EQ(main_button(f.app, false).label, "Play");
}

// Unlike the test above, a status applied during the run is not replaced when the game ends.
TEST_F(GameTest, AStatusThatArrivedWhileTheGameRanStays) {
  write_game(0);
  f.app.start_game();
  ASSERT_TRUE(f.ui_tx.send(Msg{Msg::Status{"Checking for game updates..."}}));
  Frame frame;
  f.app.apply_messages(frame);
  end_game();
  EXPECT_EQ(f.app.status, "Checking for game updates...");
}

// Two releases are announced while the game runs: the banner keeps the later one, and the window
// neither turns busy nor sends any job.
TEST_F(GameTest, ALauncherReleaseWaitsInTheBannerWhileTheGameRuns) {
  write_game(0);
  f.app.start_game();
  ASSERT_TRUE(f.ui_tx.send(Msg{Msg::LauncherAvailable{"0.2.0-aaaaaaaa"}}));
  ASSERT_TRUE(f.ui_tx.send(Msg{Msg::LauncherAvailable{"0.3.0-bbbbbbbb"}}));
  Frame frame;
  f.app.apply_messages(frame);
  EXPECT_EQ(f.app.launcher_update, "0.3.0-bbbbbbbb");
  EXPECT_FALSE(f.app.busy);
  EXPECT_TRUE(f.sent_jobs().empty());
  end_game();
}

}  // namespace
}  // namespace tarn::app
