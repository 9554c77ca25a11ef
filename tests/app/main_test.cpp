// The program itself: a release that reports another version than its update's rolls itself back
// at its first start.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "selfupdate/launcher_files.hpp"
#include "support/fake_service.hpp"
#include "support/folder_layout.hpp"
#include "support/service_client.hpp"
#include "support/stand_in.hpp"
#include "support/temp_dir.hpp"
#include "worker/channel.hpp"
#include "worker/worker.hpp"

namespace tarn {
namespace {

namespace fs = std::filesystem;

// The launcher manifest names one version, but the program served for it is this build, which
// reports its own. The worker installs and starts it; started from the installed copy, it finds a
// marker that names another version than its own and rolls the update back at once, so the
// launcher that was installed before is restored and started, and the version is not applied
// again.
TEST(LauncherProgram, AReleaseThatReportsAnotherVersionRollsItselfBack) {
  test::TempDir dir;
  const fs::path launcher_dir = dir / "tarn" / "launcher";
  const std::string before = test::stand_in_bytes();  // records that it ran
  const std::string served = test::read_file(TARN_LAUNCHER_EXE);
  ASSERT_FALSE(before.empty());
  ASSERT_FALSE(served.empty());
  test::lay_out(launcher_dir, {{"tarn-launcher.exe", before}});
  // What the started launchers inherit: this data folder, no display should a window try to open.
  test::ScopedEnv local_app_data("LOCALAPPDATA", test::utf8_text(dir.path()).c_str());
  test::ScopedEnv display("DISPLAY", "");
  test::ScopedEnv wayland("WAYLAND_DISPLAY", "");
  test::ScopedEnv url("TARN_LAUNCHER_URL", "http://127.0.0.1:9");
  test::ScopedEnv record("TARN_TEST_RAN_FILE", test::utf8_text(dir / "ran").c_str());
  test::FakeService service;
  const std::string announced = "9.9.9-99999999";
  service.serve_launcher(announced, served);

  auto [ui_tx, ui_rx] = worker::channel<worker::UiMessage>();
  auto [jobs_tx, jobs_rx] = worker::channel<worker::Job>();
  worker::Worker worker{
      .ui = {.tx = std::move(ui_tx), .repaint = [] {}},
      .jobs = std::move(jobs_tx),
      .client = test::client_for(service),
      .launcher_dir = launcher_dir,
      .lock_file = dir / "tarn" / "launcher.lock",
  };
  worker.handle(worker::Job{worker::Job::SelfUpdate{}});
  ASSERT_TRUE(worker.handed_over);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(dir / "ran") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(dir / "ran"));
  EXPECT_EQ(test::layout_of(launcher_dir), (test::Layout{{"tarn-launcher.exe", before},
                                                         {"tarn-launcher.failed.exe", served},
                                                         {"update_failed", announced}}));

  // The next check for updates skips the version that failed: no second download.
  worker.handle(worker::Job{worker::Job::Start{}});
  std::vector<std::string> asked;
  for (const auto& request : service.requests()) asked.push_back(request.target);
  EXPECT_EQ(asked, (std::vector<std::string>{"/api/v1/launcher", "/download/tarn-launcher.exe",
                                             "/api/v1/launcher", "/api/v1/session"}));
}

}  // namespace
}  // namespace tarn
