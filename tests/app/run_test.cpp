/*
 * Drives run, the launcher's start-up, with injected hooks: a fixed clock, a chosen path for the
 * running executable, a window runner that builds the app once and returns, and a worker-thread
 * starter that only records the worker state it was handed. Each test lays out the launcher folder
 * under a temporary LOCALAPPDATA, calls start, then compares the folder, the recorded worker state
 * and the captured log records. The cases cover ordinary clean-up and self-install, a fresh
 * update, a roll-back that starts the restored launcher instead of a window, failed roll-backs,
 * and a second launcher process that holds the data folder.
 */
#include "app/run.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "logging/capture.hpp"
#include "platform/process.hpp"
#include "selfupdate/marker.hpp"
#include "support/fake_service.hpp"
#include "support/folder_layout.hpp"
#include "support/no_data_folder.hpp"
#include "support/stand_in.hpp"
#include "support/temp_dir.hpp"
#include "tarn/config.hpp"

namespace tarn::app {
namespace {

namespace fs = std::filesystem;
using test::kFolder;
using test::Layout;

// The version this build reports. Markers naming it describe an update to the running launcher.
const std::string kRunning(config::kLauncherVersion);
// A fixed clock, so marker ages are exact. A marker written at kNow - 120 is 120 seconds old and
// still fresh; one written at kNow - 121 is one second too old and rolls back.
constexpr std::uint64_t kNow = 1'800'000'000;

// A serialised marker naming the running version, written at `written` on the fixed clock;
// `started` is false unless given.
std::string marker_json(std::uint64_t written, bool started = false) {
  return selfupdate::Marker{kRunning, "0.0.9-00000000", written, started}.to_json();
}

// What the app creator handed to the worker when the window opened.
struct Opened {
  std::string base_url;
  std::string public_key;
  std::optional<fs::path> launcher_dir;
  bool just_updated = false;
};

// A data folder of its own, a service address that is never contacted, and a window that builds
// its app at once and closes; the worker's state is kept instead of starting its thread.
class RunTest : public ::testing::Test {
 protected:
  // Runs start-up once. window_error makes the window runner fail after the app was built.
  // thread_refusal makes the worker-thread starter fail, but only after it has recorded the worker
  // state, so opened_ shows that create_app got that far.
  [[nodiscard]] std::expected<void, Error> start(
      std::optional<WindowError> window_error = std::nullopt,
      std::optional<std::error_code> thread_refusal = std::nullopt) {
    const StartupHooks hooks{
        .clock =
            [] {
              // The true flag marks a clock at or after 1970, as in the decision tests, where a
              // false flag stands for a clock before 1970.
              return WallTime{kNow, true};
            },
        .own_executable = [this] { return std::expected<fs::path, std::error_code>(own_); },
        .start_worker_thread = [this, thread_refusal](
                                   worker::Receiver<worker::Job> /*jobs*/,
                                   worker::Worker state) -> std::expected<void, std::error_code> {
          opened_.push_back(
              {state.client.base_url, state.client.public_key, state.launcher_dir, state.just_updated});
          if (thread_refusal) return std::unexpected(*thread_refusal);
          return {};
        },
    };
    return run(
        [&](const AppCreator& create_app) -> std::expected<void, WindowError> {
          // create_app is given a repaint request that does nothing. A failure to build the app is
          // passed back as a WindowError carrying its message.
          auto app = create_app([] {});
          if (!app) return std::unexpected(WindowError{app.error().message()});
          if (window_error) return std::unexpected(*window_error);
          return {};
        },
        hooks);
  }

  // A fresh launcher folder holding `layout`, and no window opened yet.
  void lay_out(const Layout& layout) {
    // Removing the folder first means files from an earlier case cannot show up in this one.
    // Clearing opened_ makes the size checks count this start only.
    fs::remove_all(launcher_);
    test::lay_out(launcher_, layout);
    opened_.clear();
  }

  test::TempDir root_;
  // Members are initialised in declaration order, so root_ exists before LOCALAPPDATA is pointed
  // at it. Reordering these fields would break that.
  test::ScopedEnv local_app_data_{"LOCALAPPDATA", test::utf8_text(root_.path()).c_str()};
  // This exact URL is expected both in the start-up log record and in the worker's client.
  test::ScopedEnv url_{"TARN_LAUNCHER_URL", "http://127.0.0.1:9"};
  fs::path launcher_ = root_ / "tarn" / "launcher";
  // The running executable sits outside the launcher folder, so start-up counts as run from
  // elsewhere unless a case reassigns own_.
  fs::path own_ = root_ / "download" / "tarn-launcher.exe";
  std::vector<Opened> opened_;
  logging::Capture capture_;
};

TEST_F(RunTest, LogsTheStartAndOpensTheWindowWithTheServiceClient) {
  // The content "running" is what the self-install copies into the launcher folder, as the
  // expected layouts below show.
  test::write_file(own_, "running");

  ASSERT_TRUE(start());

  const auto starting = capture_.with_message("tarn launcher starting");
  ASSERT_EQ(starting.size(), 1U);
  EXPECT_EQ(starting[0].level, logging::Level::kInfo);
  EXPECT_EQ(starting[0].target, "tarn_launcher");
  // version and profile are logged quoted, while base is logged as plain text.
  EXPECT_EQ(starting[0].fields, (std::vector<std::pair<std::string, std::string>>{
                                    {"version", "\"" + kRunning + "\""},
                                    {"profile", "\"" + std::string(config::kBuildProfile) + "\""},
                                    {"base", "http://127.0.0.1:9"}}));
  ASSERT_EQ(opened_.size(), 1U);
  const Opened& w = opened_[0];
  EXPECT_EQ(w.base_url, "http://127.0.0.1:9");
  EXPECT_EQ(w.public_key, config::kServicePublicKey);
  EXPECT_EQ(w.launcher_dir, launcher_);
  EXPECT_FALSE(w.just_updated);
}

TEST_F(RunTest, WithoutADataFolderTheWindowOpensWithoutLauncherFolder) {
  const test::NoDataFolder no_data_folder;

  ASSERT_TRUE(start());

  EXPECT_EQ(capture_.with_message("tarn launcher starting").size(), 1U);
  ASSERT_EQ(opened_.size(), 1U);
  EXPECT_EQ(opened_[0].launcher_dir, std::nullopt);
  EXPECT_FALSE(opened_[0].just_updated);
  // Nothing at all is created under LOCALAPPDATA when no data folder is available.
  EXPECT_TRUE(fs::is_empty(root_.path()));
}

TEST_F(RunTest, AWindowErrorEndsTheStartUpWithItsContext) {
  auto ran = start(WindowError{"GLFW: no display"});

  ASSERT_FALSE(ran);
  // The chain lists the outer context first, then the window's own error.
  EXPECT_EQ(ran.error().chain(),
            (std::vector<std::string>{"running the launcher window", "GLFW: no display"}));
}

TEST_F(RunTest, AWorkerThreadThatCannotStartEndsTheStartUp) {
  const auto refusal = std::make_error_code(std::errc::resource_unavailable_try_again);

  auto ran = start(std::nullopt, refusal);

  ASSERT_FALSE(ran);
  // display joins the context and the cause with ": ".
  EXPECT_EQ(ran.error().display(), "running the launcher window: " + refusal.message());
}

TEST_F(RunTest, TheUpdateFilesDecideBetweenCleanUpAndAFreshUpdate) {
  struct Case {
    std::string_view name;
    Layout before;
    Layout after;
    bool just_updated;
  };
  // fresh is unstarted and 120 seconds old, the oldest age that still counts as fresh. started is
  // a day old but already started, so it is fresh too.
  const std::string fresh = marker_json(kNow - 120);
  const std::string started = marker_json(kNow - 86'400, true);
  // A marker naming a version other than the running one. Because own_ is outside the launcher
  // folder, this start counts as ordinary: failed, download and part files are cleaned up, but the
  // installed executable is not replaced.
  const std::string other = selfupdate::Marker{"9.9.9-99999999", kRunning, kNow - 86'400, false}.to_json();
  const Case cases[] = {
      {"an ordinary start cleans up and installs",
       {{"tarn-launcher.exe", "older"},
        {"tarn-launcher.old.exe", "old"},
        {"tarn-launcher.failed.exe", "failed"},
        {"tarn-launcher.download.part", "part"}},
       {{"tarn-launcher.exe", "running"}},
       false},
      {"a fresh update is only marked started",
       {{"tarn-launcher.exe", "new"},
        {"tarn-launcher.old.exe", "old"},
        {"update_pending", fresh},
        {"tarn-launcher.failed.exe", "failed"},
        {"tarn-launcher.download", "download"}},
       {{"tarn-launcher.exe", "new"},
        {"tarn-launcher.old.exe", "old"},
        {"update_pending", marker_json(kNow - 120, true)},  // marked by the app creator
        {"tarn-launcher.failed.exe", "failed"},
        {"tarn-launcher.download", "download"}},
       true},
      {"a started update a day old is fresh",
       {{"tarn-launcher.exe", "new"}, {"tarn-launcher.old.exe", "old"}, {"update_pending", started}},
       {{"tarn-launcher.exe", "new"}, {"tarn-launcher.old.exe", "old"}, {"update_pending", started}},
       true},
      // The self-install stays away while a marker is present.
      {"a marker for another version",
       {{"tarn-launcher.exe", "older"},
        {"tarn-launcher.old.exe", "old"},
        {"update_pending", other},
        {"tarn-launcher.failed.exe", "failed"},
        {"tarn-launcher.download", "download"},
        {"tarn-launcher.download.part", "part"}},
       {{"tarn-launcher.exe", "older"}, {"tarn-launcher.old.exe", "old"}, {"update_pending", other}},
       false},
  };
  // The running copy's content stays "running" throughout, so a self-install shows up as
  // tarn-launcher.exe holding "running".
  test::write_file(own_, "running");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lay_out(c.before);

    ASSERT_TRUE(start());

    EXPECT_EQ(test::layout_of(launcher_), c.after);
    ASSERT_EQ(opened_.size(), 1U);
    EXPECT_EQ(opened_[0].just_updated, c.just_updated);
  }
  // Two of the four cases are fresh updates, each logging this message once.
  const auto fresh_records = capture_.with_message("new launcher; confirming once the service answers");
  ASSERT_EQ(fresh_records.size(), 2U);
  EXPECT_EQ(fresh_records[0].field("version"), "\"" + kRunning + "\"");
}

// Polls until `condition` holds; false when it never did within seconds of headroom.
bool wait_until(const std::function<bool()>& condition) {
  // Thirty seconds leave headroom for a slow machine; the condition is polled every 10 ms.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Another launcher downloads a launcher update into the same data folder and holds its lock:
// this start-up neither removes that download nor installs itself, and the next start, once the
// other has gone, does both.
TEST_F(RunTest, AStartUpDuringAnotherLaunchersUpdateLeavesTheLauncherFolderAlone) {
  test::write_file(own_, "running");
  lay_out({{"tarn-launcher.exe", "installed"}, {"tarn-launcher.failed.exe", "failed"}});
  auto service = std::make_unique<test::FakeService>();
  // A release of 1 MiB, large enough that the other launcher's download is still in progress when
  // this start-up runs.
  const std::string release(std::size_t{1} << 20, '#');
  service->serve_launcher("9.9.9-99999999", release);
  // The download stalls until the service stops.
  service->route("GET", "/download/tarn-launcher.exe", test::Reply{.body = release, .stall_after = 1000});
  // A second launcher process runs a self-update against the fake service, using the same data
  // folder root_/tarn.
  auto other = platform::start_process(
      {.program = TARN_INSTALL_CHILD,
       .arguments = {service->url(), service->public_key(), (root_ / "tarn").string(), "-", "self-update"}});
  ASSERT_TRUE(other) << other.error().message();
  // The download's .part file marks the moment the other launcher is downloading into the launcher
  // folder.
  ASSERT_TRUE(wait_until([&] { return fs::exists(launcher_ / "tarn-launcher.download.part"); }));

  ASSERT_TRUE(start());

  // The failed file and the partial download remain because clean-up was skipped, and the
  // installed copy was not replaced by the running one.
  EXPECT_EQ(test::layout_of(launcher_), (Layout{{"tarn-launcher.exe", "installed"},
                                                {"tarn-launcher.failed.exe", "failed"},
                                                {"tarn-launcher.download.part", ""}}));
  ASSERT_EQ(opened_.size(), 1U);
  EXPECT_EQ(capture_.with_message("another launcher holds the data folder; clean-up skipped").size(), 1U);

  // Destroying the service ends the stalled download, so the other process can finish and give up
  // the data folder.
  service.reset();
  ASSERT_TRUE(wait_until([&] {
    auto ended = other->try_wait();
    // A try_wait that itself fails also ends the wait, as does the process having exited.
    return !ended || ended->has_value();
  }));
  opened_.clear();

  ASSERT_TRUE(start());

  EXPECT_EQ(test::layout_of(launcher_), (Layout{{"tarn-launcher.exe", "running"}}));
  // The lock file stays in the data folder after the second start.
  EXPECT_TRUE(fs::exists(root_ / "tarn" / "launcher.lock"));
}

// An update that never started its window, and a release that reports another version than its
// update's when started from the installed copy (which would never confirm), are rolled back alike.
TEST_F(RunTest, AnUpdateThatCannotConfirmIsRolledBackAndTheRestoredLauncherTakesOver) {
  struct Case {
    std::string_view name;
    std::string marker;
    std::string failed_version;
    bool run_from_installed;
  };
  const std::string other = "9.9.9-99999999";
  const Case cases[] = {
      {"never started", marker_json(kNow - 121), kRunning, false},
      {"never started, run from the installed copy", marker_json(kNow - 121), kRunning, true},
      {"another version, run from the installed copy",
       selfupdate::Marker{other, "0.0.9-00000000", kNow, false}.to_json(), other, true},
  };
  // These bytes become tarn-launcher.old.exe, so the restored launcher is a program that writes a
  // run record. The check guards against an empty executable.
  const std::string helper = test::stand_in_bytes();
  ASSERT_FALSE(helper.empty());
  const fs::path elsewhere = own_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lay_out({{"tarn-launcher.exe", "new"},
             {"tarn-launcher.old.exe", helper},
             {"update_pending", c.marker},
             {"tarn-launcher.download", "download"}});
    // The case chooses whether start-up runs from the installed copy or from outside the launcher
    // folder.
    own_ = c.run_from_installed ? launcher_ / "tarn-launcher.exe" : elsewhere;
    // Each case uses its own record file, so a run from an earlier case cannot satisfy this one.
    const fs::path record = root_ / ("ran " + std::string(c.name));
    test::ScopedEnv record_env{"TARN_TEST_RAN_FILE", test::utf8_text(record).c_str()};
    // capture_ keeps records across cases, so the count is taken before this start and compared
    // after it.
    const std::size_t logged_before =
        capture_.with_message("this launcher update never confirmed; rolling back").size();

    ASSERT_TRUE(start());

    // A roll-back hands over to the restored launcher and opens no window.
    EXPECT_TRUE(opened_.empty());
    const auto ran = test::wait_for_run(record);
    ASSERT_TRUE(ran) << "the restored launcher never ran";
    // The restored launcher is started with no arguments, in the test's current folder, from the
    // launcher folder's tarn-launcher.exe.
    EXPECT_EQ(ran->arguments, 0);
    EXPECT_TRUE(test::same_file(ran->cwd, fs::current_path())) << ran->cwd;
    EXPECT_TRUE(test::same_file(ran->program, launcher_ / "tarn-launcher.exe")) << ran->program;
    // No clean-up and no self-install after a roll-back.
    EXPECT_EQ(test::layout_of(launcher_), (Layout{{"tarn-launcher.exe", helper},
                                                  {"tarn-launcher.failed.exe", "new"},
                                                  {"update_failed", c.failed_version},
                                                  {"tarn-launcher.download", "download"}}));
    const auto rolling = capture_.with_message("this launcher update never confirmed; rolling back");
    ASSERT_EQ(rolling.size(), logged_before + 1);
    EXPECT_EQ(rolling.back().level, logging::Level::kError);
    EXPECT_EQ(rolling.back().field("version"), "\"" + kRunning + "\"");
  }
}

TEST_F(RunTest, AFailedRollBackOrRestartOpensTheWindowWithNothingToConfirm) {
  struct Case {
    std::string_view name;
    Layout before;
    Layout after;
    std::string message;
    std::string error;
  };
  // Written at 0, so on the fixed clock the marker is far older than 120 seconds and calls for a
  // roll-back.
  const std::string marker = marker_json(0);
  const std::string folder(kFolder);
  // A layout entry holding kFolder is a folder, as the expected is_a_directory error shows. In the
  // first case the roll-back cannot remove tarn-launcher.failed.exe and changes nothing. In the
  // second case the files move, but the restored executable is a folder and cannot be started.
  const Case cases[] = {
      {"the roll-back fails",
       {{"tarn-launcher.exe", "new"},
        {"tarn-launcher.old.exe", "old"},
        {"update_pending", marker},
        {"tarn-launcher.failed.exe", folder}},
       {{"tarn-launcher.exe", "new"},
        {"tarn-launcher.old.exe", "old"},
        {"update_pending", marker},
        {"tarn-launcher.failed.exe", folder}},
       "rollback failed; continuing with this launcher",
       "removing " + (launcher_ / "tarn-launcher.failed.exe").string() + ": " +
           std::make_error_code(std::errc::is_a_directory).message()},
      // The files are rolled back; only the start failed.
      {"the restored launcher cannot be started",
       {{"tarn-launcher.exe", "new"},
        {"tarn-launcher.old.exe", folder},
        {"update_pending", marker},
        {"tarn-launcher.download", "download"}},
       {{"tarn-launcher.exe", folder},
        {"tarn-launcher.failed.exe", "new"},
        {"update_failed", kRunning},
        {"tarn-launcher.download", "download"}},
       "starting the restored launcher",
       std::make_error_code(std::errc::permission_denied).message()},
  };
  test::write_file(own_, "running");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lay_out(c.before);

    ASSERT_TRUE(start());

    ASSERT_EQ(opened_.size(), 1U);
    // After either failure, the window opens with nothing to confirm.
    EXPECT_FALSE(opened_[0].just_updated);
    EXPECT_EQ(test::layout_of(launcher_), c.after);
    const auto records = capture_.with_message(c.message);
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].level, logging::Level::kError);
    EXPECT_EQ(records[0].target, "tarn_launcher");
    // The logged error carries the exact path and system message, or the system message alone when
    // the start failed.
    EXPECT_EQ(records[0].field("error"), c.error);
  }
}

}  // namespace
}  // namespace tarn::app
