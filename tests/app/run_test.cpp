#include "app/run.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "logging/capture.hpp"
#include "selfupdate/marker.hpp"
#include "support/folder_layout.hpp"
#include "support/temp_dir.hpp"
#include "tarn/config.hpp"

namespace tarn::app {
namespace {

namespace fs = std::filesystem;
using test::kFolder;
using test::Layout;

const std::string kRunning(config::kLauncherVersion);
constexpr std::uint64_t kNow = 1'800'000'000;

std::string marker_json(std::uint64_t written, bool started = false) {
  return selfupdate::Marker{kRunning, "0.0.9-00000000", written, started}.to_json();
}

// What the window was opened with.
struct WindowCall {
  WindowOptions options;
  std::string base_url;
  std::string public_key;
  std::optional<fs::path> launcher_dir;
  bool just_updated = false;
};

// A data folder of its own, a service address that is never contacted, and a window that only
// records that it was opened.
class RunTest : public ::testing::Test {
 protected:
  [[nodiscard]] std::expected<void, Error> start(std::optional<Error> window_error = std::nullopt) {
    const StartupHooks hooks{
        .clock =
            [] {
              return WallTime{kNow, true};
            },
        .own_executable = [this] { return std::expected<fs::path, std::error_code>(own_); },
    };
    return run(
        [&](const WindowOptions& options, AppInputs inputs) -> std::expected<void, Error> {
          window_.push_back({options, inputs.client.base_url, inputs.client.public_key, inputs.launcher_dir,
                             inputs.just_updated});
          if (window_error) return std::unexpected(*window_error);
          return {};
        },
        hooks);
  }

  // A fresh launcher folder holding `layout`, and no window opened yet.
  void lay_out(const Layout& layout) {
    fs::remove_all(launcher_);
    test::lay_out(launcher_, layout);
    window_.clear();
  }

  test::TempDir root_;
  test::ScopedEnv local_app_data_{"LOCALAPPDATA", root_.path().c_str()};
  test::ScopedEnv url_{"TARN_LAUNCHER_URL", "http://127.0.0.1:9"};
  fs::path launcher_ = root_ / "tarn" / "launcher";
  fs::path own_ = root_ / "download" / "tarn-launcher.exe";
  std::vector<WindowCall> window_;
  logging::Capture capture_;
};

TEST_F(RunTest, LogsTheStartAndOpensTheWindowWithTheServiceClient) {
  test::write_file(own_, "running");

  ASSERT_TRUE(start());

  const auto starting = capture_.with_message("tarn launcher starting");
  ASSERT_EQ(starting.size(), 1U);
  EXPECT_EQ(starting[0].level, logging::Level::kInfo);
  EXPECT_EQ(starting[0].target, "tarn_launcher");
  EXPECT_EQ(starting[0].fields, (std::vector<std::pair<std::string, std::string>>{
                                    {"version", "\"" + kRunning + "\""},
                                    {"profile", "\"" + std::string(config::kBuildProfile) + "\""},
                                    {"base", "http://127.0.0.1:9"}}));
  ASSERT_EQ(window_.size(), 1U);
  const WindowCall& w = window_[0];
  EXPECT_EQ(w.options.app_name, "tarn");
  EXPECT_EQ(w.options.title, "tarn");
  EXPECT_EQ(w.options.inner_size.width, 520);
  EXPECT_EQ(w.options.inner_size.height, 460);
  EXPECT_EQ(w.options.min_inner_size.width, 420);
  EXPECT_EQ(w.options.min_inner_size.height, 360);
  EXPECT_EQ(w.base_url, "http://127.0.0.1:9");
  EXPECT_EQ(w.public_key, config::kServicePublicKey);
  EXPECT_EQ(w.launcher_dir, launcher_);
  EXPECT_FALSE(w.just_updated);
}

TEST_F(RunTest, WithoutADataFolderTheWindowOpensWithoutLauncherFolder) {
  test::ScopedEnv no_local{"LOCALAPPDATA", nullptr};
  test::ScopedEnv no_xdg{"XDG_DATA_HOME", nullptr};
  test::ScopedEnv no_home{"HOME", nullptr};

  ASSERT_TRUE(start());

  EXPECT_EQ(capture_.with_message("tarn launcher starting").size(), 1U);
  ASSERT_EQ(window_.size(), 1U);
  EXPECT_EQ(window_[0].launcher_dir, std::nullopt);
  EXPECT_FALSE(window_[0].just_updated);
  EXPECT_TRUE(fs::is_empty(root_.path()));
}

TEST_F(RunTest, AWindowErrorEndsTheStartUpWithItsContext) {
  auto ran = start(Error("Resource temporarily unavailable"));

  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().chain(),
            (std::vector<std::string>{"running the launcher window", "Resource temporarily unavailable"}));
  EXPECT_EQ(ran.error().display(), "running the launcher window: Resource temporarily unavailable");
}

TEST_F(RunTest, TheUpdateFilesDecideBetweenCleanUpAndAFreshUpdate) {
  struct Case {
    std::string_view name;
    Layout before;
    Layout after;
    bool just_updated;
  };
  const Layout debris = {{"tarn-launcher.failed.exe", "failed"}, {"tarn-launcher.download", "download"}};
  const std::string fresh = marker_json(kNow - 120);
  const std::string started = marker_json(kNow - 86'400, true);
  const std::string other = selfupdate::Marker{"9.9.9-99999999", kRunning, kNow - 86'400, false}.to_json();
  const Case cases[] = {
      {"an ordinary start cleans up and installs",
       {{"tarn-launcher.exe", "older"},
        {"tarn-launcher.old.exe", "old"},
        {"tarn-launcher.failed.exe", "failed"},
        {"tarn-launcher.download.part", "part"}},
       {{"tarn-launcher.exe", "running"}},
       false},
      {"a fresh update touches nothing",
       {{"tarn-launcher.exe", "new"},
        {"tarn-launcher.old.exe", "old"},
        {"update_pending", fresh},
        {"tarn-launcher.failed.exe", "failed"},
        {"tarn-launcher.download", "download"}},
       {{"tarn-launcher.exe", "new"},
        {"tarn-launcher.old.exe", "old"},
        {"update_pending", fresh},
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
  test::write_file(own_, "running");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lay_out(c.before);

    ASSERT_TRUE(start());

    EXPECT_EQ(test::layout_of(launcher_), c.after);
    ASSERT_EQ(window_.size(), 1U);
    EXPECT_EQ(window_[0].just_updated, c.just_updated);
  }
  const auto fresh_records = capture_.with_message("new launcher; confirming once the service answers");
  ASSERT_EQ(fresh_records.size(), 2U);
  EXPECT_EQ(fresh_records[0].field("version"), "\"" + kRunning + "\"");
}

// Waits for the test helper's record of its run; none after a generous wait.
std::optional<std::string> wait_for_record(const fs::path& record) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(record)) {
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return test::read_file(record);
}

TEST_F(RunTest, AnUpdateThatNeverStartedIsRolledBackAndTheRestoredLauncherTakesOver) {
  const std::string helper = test::read_file(TARN_RAN_HELPER);
  ASSERT_FALSE(helper.empty());
  lay_out({{"tarn-launcher.exe", "new"},
           {"tarn-launcher.old.exe", helper},
           {"update_pending", marker_json(kNow - 121)},
           {"tarn-launcher.download", "download"}});
  const fs::path record = root_ / "ran";
  test::ScopedEnv record_env{"TARN_TEST_RAN_FILE", record.c_str()};

  ASSERT_TRUE(start());

  EXPECT_TRUE(window_.empty());
  EXPECT_EQ(wait_for_record(record), "arguments 0\ncwd " + fs::current_path().string() + "\n");
  // No clean-up and no self-install after a roll-back.
  EXPECT_EQ(test::layout_of(launcher_), (Layout{{"tarn-launcher.exe", helper},
                                                {"tarn-launcher.failed.exe", "new"},
                                                {"update_failed", kRunning},
                                                {"tarn-launcher.download", "download"}}));
  const auto rolling = capture_.with_message("this launcher update never confirmed; rolling back");
  ASSERT_EQ(rolling.size(), 1U);
  EXPECT_EQ(rolling[0].level, logging::Level::kError);
  EXPECT_EQ(rolling[0].field("version"), "\"" + kRunning + "\"");
}

TEST_F(RunTest, AFailedRollBackOrRestartOpensTheWindowWithNothingToConfirm) {
  struct Case {
    std::string_view name;
    Layout before;
    Layout after;
    std::string message;
    std::string error;
  };
  const std::string marker = marker_json(0);
  const std::string folder(kFolder);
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

    ASSERT_EQ(window_.size(), 1U);
    EXPECT_FALSE(window_[0].just_updated);
    EXPECT_EQ(test::layout_of(launcher_), c.after);
    const auto records = capture_.with_message(c.message);
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].level, logging::Level::kError);
    EXPECT_EQ(records[0].target, "tarn_launcher");
    EXPECT_EQ(records[0].field("error"), c.error);
  }
}

}  // namespace
}  // namespace tarn::app
