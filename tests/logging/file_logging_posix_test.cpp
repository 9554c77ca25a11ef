// Symbolic links are POSIX's alone here: Windows lets only privileged users make them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "logging/init.hpp"
#include "logging/log.hpp"
#include "logging/sink.hpp"
#include "support/temp_dir.hpp"

namespace tarn::logging {
namespace {

namespace fs = std::filesystem;

// A link named like a log file is no candidate: four files and the link are not the five that
// start pruning, and neither the link nor what it leads to goes.
TEST(FileLoggingLinks, ALinkIsNoCandidateForPruning) {
  test::ScopedEnv no_filter("TARN_LOG", nullptr);
  test::TempDir data;
  const fs::path logs = data / "logs";
  const std::set<std::string> old{"launcher.2024-04-26.log", "launcher.2024-04-27.log", "launcher.2024-04-28.log",
                                  "launcher.2024-04-29.log"};
  for (const std::string& name : old) test::write_file(logs / name, "old\n");
  fs::create_symlink(logs / "launcher.2024-04-29.log", logs / "launcher.link.log");

  const LogSettings settings{.clock = [] { return std::chrono::sys_days{std::chrono::May / 1 / 2024}; }};
  auto guard = init_logging_in(data.path(), settings);
  ASSERT_TRUE(guard.has_value());
  guard.reset();
  install(nullptr, Filter{});

  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(logs)) names.insert(entry.path().filename().string());
  std::set<std::string> expected = old;
  expected.insert({"launcher.link.log", "launcher.2024-05-01.log"});
  EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace tarn::logging
