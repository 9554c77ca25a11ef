// The program itself: a start-up that fails ends with status 1 and one "launcher failed" line.
// A window is denied by starting the program without a display: POSIX only, since Windows gives a
// program its desktop whatever its environment says.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.hpp"
#include "support/temp_dir.hpp"

namespace tarn {
namespace {

namespace fs = std::filesystem;

TEST(LauncherProgram, AWindowThatCannotOpenIsLoggedWithItsChainAndEndsWithStatusOne) {
  test::TempDir dir;
  auto launcher = platform::start_process({
      .program = TARN_LAUNCHER_EXE,
      .working_dir = dir.path(),
      // No display to open a window on.
      .environment = {{"LOCALAPPDATA", dir.path().string()},
                      {"DISPLAY", ""},
                      {"WAYLAND_DISPLAY", ""},
                      {"TARN_LAUNCHER_URL", "http://127.0.0.1:9"},
                      {"TARN_LOG", "info"}},
  });
  ASSERT_TRUE(launcher) << launcher.error().message();
  std::optional<std::uint32_t> status;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!status && std::chrono::steady_clock::now() < deadline) {
    auto polled = launcher->try_wait();
    ASSERT_TRUE(polled) << polled.error().message();
    status = *polled;
    if (!status) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(status, 1u);

  std::vector<std::string> failed;
  for (const auto& file : fs::directory_iterator(dir / "tarn" / "logs")) {
    std::istringstream lines(test::read_file(file.path()));
    for (std::string line; std::getline(lines, line);) {
      if (line.find("launcher failed") != std::string::npos) failed.push_back(line);
    }
  }
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_NE(failed[0].find(" ERROR tarn_launcher: launcher failed error=\"running the launcher window: "
                           "the window toolkit could not start: "),
            std::string::npos)
      << failed[0];
}

}  // namespace
}  // namespace tarn
