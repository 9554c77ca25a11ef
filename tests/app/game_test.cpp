/*
 * Tests how the window starts and watches the game: the text for exit codes, the folder, arguments
 * and environment the game gets, refused exe paths, a failed start, and how status, error and the
 * launcher banner behave around a run. The game is a helper program steered by environment
 * variables that name its record file, its quit file and its exit code. Each test starts it
 * through the fixture's app, reads what it recorded, and ends it by creating the quit file.
 */
#include "app/game.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/app_fixture.hpp"
#include "app/launcher_app.hpp"
#include "app/view.hpp"
#include "logging/capture.hpp"
#include "support/stand_in.hpp"
#include "support/temp_dir.hpp"
#include "tarn/config.hpp"

namespace tarn::app {
namespace {

namespace fs = std::filesystem;
using test::AppFixture;
using test::ScopedEnv;
using test::TempDir;
using test::write_file;
using Msg = worker::UiMessage;

// Codes up to 0x7fffffff print in decimal, e.g. 259 as exit code: 259; from 0x80000000 up they
// print in hexadecimal, e.g. 0xc0000005.
TEST(ExitCodeText, HexadecimalOnceTheHighestBitIsSet) {
  struct Case {
    std::uint32_t code;
    std::string text;
  };
  const Case cases[] = {
      {0, "exit code: 0"},
      {1, "exit code: 1"},
      {259, "exit code: 259"},
      {0x7fff'ffff, "exit code: 2147483647"},
      {0x8000'0000, "exit code: 0x80000000"},
      {0xc000'0005, "exit code: 0xc0000005"},
      {0xffff'ffff, "exit code: 0xffffffff"},
  };
  for (const Case& c : cases) EXPECT_EQ(exit_code_text(c.code), c.text) << c.code;
}

// An installed build "b-1" whose game is the stand-in program: it records where and how it was
// started, then waits for the file "quit" in its folder and exits with the code that the test set.
class GameTest : public ::testing::Test {
 protected:
  // The app starts as if a refresh had found b-1 installed and current, with the ready status, so
  // start_game runs bin/game.exe under dir/builds/b-1.
  GameTest() : f(launcher_proto::InstallPaths{dir / "files", dir / "builds", dir / "current.txt"}) {
    f.app.manifest = test::manifest("b-1");
    f.app.manifest->exe = "bin/game.exe";
    f.app.installed = "b-1";
    f.app.current = true;
    f.app.status = "Ready to play.";
  }

  fs::path build() const { return dir / "builds" / "b-1"; }

  void write_game(int exit_code) {
    write_file(build() / "bin" / "game.exe", test::stand_in_bytes());
    exit_code_.reset();
    // The exit code travels in TARN_TEST_EXIT_CODE; the variable is replaced on each call, so the
    // next start uses exit_code.
    exit_code_.emplace("TARN_TEST_EXIT_CODE", std::to_string(exit_code).c_str());
  }

  // What the game recorded of its start; fails the test when it never started.
  test::StandInRun wait_until_started() {
    // A missed start fails the test without stopping it, and the empty record lets later checks
    // still run.
    auto run = test::wait_for_run(record());
    if (!run) ADD_FAILURE() << "the game never started";
    return run.value_or(test::StandInRun{});
  }

  // Lets the game end and polls until the window notices.
  void end_game() {
    write_file(build() / "quit", "");
    // An ASSERT here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(f.wait_for_game_end()) << "the game never ended";
    ASSERT_FALSE(f.app.game);
  }

  // The record lies in dir, outside the build folder, and its path reaches the game through
  // TARN_TEST_RAN_FILE.
  fs::path record() const { return dir / "ran"; }

  TempDir dir;
  // These ScopedEnv members follow dir, whose path they read, and precede f, so the variables are
  // set for every game the test starts.
  ScopedEnv record_{"TARN_TEST_RAN_FILE", test::utf8_text(record()).c_str()};
  ScopedEnv quit_{"TARN_TEST_QUIT_FILE", "quit"};
  std::optional<ScopedEnv> exit_code_;
  AppFixture f;
};

TEST_F(GameTest, RunsInItsBuildFolderWithoutArgumentsAndIsWatchedUntilItEnds) {
  logging::Capture log;
  ScopedEnv url("TARN_LAUNCHER_URL", nullptr);
  write_game(0);
  f.app.start_game();
  ASSERT_TRUE(f.app.game);
  EXPECT_EQ(f.app.status, "The game is running.");
  EXPECT_TRUE(f.app.poll_game());
  EXPECT_EQ(main_button(f.app, true).label, "Running");

  const auto run = wait_until_started();
  // The game ran in the build folder, as bin/game.exe inside it.
  EXPECT_TRUE(test::same_file(run.cwd, build())) << run.cwd;
  EXPECT_TRUE(test::same_file(run.program, build() / "bin" / "game.exe")) << run.program;
  EXPECT_EQ(run.arguments, 0);
  // With TARN_LAUNCHER_URL removed, the game sees no such variable.
  EXPECT_EQ(run.url, std::nullopt);
  const auto pid = f.app.game->id();
  end_game();

  const auto started = log.with_message("game started");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].target, "tarn_launcher::app");
  // The started record names the same process that the app holds.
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

TEST_F(GameTest, TheServiceAddressReachesTheGameOnlyWhenItIsNotTheBuiltInOne) {
  struct Case {
    const char* env;
    std::optional<std::string> seen;
  };
  const std::string built_in(config::kServiceUrl);
  const Case cases[] = {
      {nullptr, std::nullopt},
      {"http://127.0.0.1:9//", "http://127.0.0.1:9"},  // the resolved address, without trailing slashes
      {"http://127.0.0.1:9", "http://127.0.0.1:9"},
      {built_in.c_str(), built_in},  // passed on as the launcher got it
      {"   ", "   "},                // blank: the built-in address, variable unchanged
  };
  for (const Case& c : cases) {
    ScopedEnv url("TARN_LAUNCHER_URL", c.env);
    // Each round removes the last record and quit file, so wait_until_started reads this round's
    // start and the new game does not end at once.
    fs::remove(record());
    fs::remove(build() / "quit");
    write_game(0);
    f.app.start_game();
    ASSERT_TRUE(f.app.game) << (c.env ? c.env : "(unset)");
    EXPECT_EQ(wait_until_started().url, c.seen) << (c.env ? c.env : "(unset)");
    end_game();
  }
}

TEST_F(GameTest, ARefusedExePathOrMissingBuildDataDoesNothing) {
  logging::Capture log;
  write_game(0);
  // A copy of the game program one level above the build folder, which ../escape.exe would reach
  // if it were not refused.
  write_file(dir / "builds" / "escape.exe", test::stand_in_bytes());
  // A parent path, an absolute path, a backslash, an empty name and a ./ segment: each is refused
  // and no process starts.
  for (const char* exe : {"../escape.exe", "/bin/true", "bin\\game.exe", "", "bin/./game.exe"}) {
    f.app.manifest->exe = exe;
    f.app.start_game();
    EXPECT_FALSE(f.app.game) << exe;
  }
  f.app.manifest->exe = "bin/game.exe";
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
  f.app.start_game();  // no game.exe written
  EXPECT_FALSE(f.app.game);
  // The player is pointed to Repair while the status keeps the value it had.
  EXPECT_EQ(f.app.error, "The game could not be started. Try Repair in the menu.");
  EXPECT_EQ(f.app.status, "Ready to play.");
  const auto failed = log.with_message("starting the game");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].level, logging::Level::kError);
  // The logged exe is the full path under the build folder, as UTF-8 text.
  EXPECT_EQ(failed[0].field("exe"), test::utf8_text(build() / "bin" / "game.exe"));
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

// Two releases arrive while the game runs: the banner keeps the later one, and the window neither
// turns busy nor sends any job.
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
