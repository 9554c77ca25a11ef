// The opener stands in as a shell script: POSIX only.
#include "app/open_folder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "logging/capture.hpp"
#include "support/temp_dir.hpp"

namespace tarn::app {
namespace {

using test::ScopedEnv;

TEST(OpenDataFolder, StartsTheOpenerWithTheFolderAsItsOnlyArgumentOnEveryClick) {
  test::TempDir dir;
  // Quotes, a space and $HOME in the path check that the folder reaches the opener as one argument
  // that no shell has expanded.
  const auto data = dir / "data with 'quotes' and $HOME";
  ScopedEnv local("LOCALAPPDATA", test::utf8_text(data).c_str());
  // Stands in for xdg-open: one line per start, each argument in brackets.
  test::write_file(
      dir / "bin" / "xdg-open",
      "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> \"$0.calls\"\necho >> \"$0.calls\"\n");
  std::filesystem::permissions(dir / "bin" / "xdg-open", std::filesystem::perms::owner_all);
  ScopedEnv path("PATH", test::utf8_text(dir / "bin").c_str());
  logging::Capture log;
  // Two calls must start the opener twice; no state from the first may suppress the second.
  open_data_folder();
  open_data_folder();

  // The opened folder is "tarn" under LOCALAPPDATA, e.g. "[<data>/tarn]" per start.
  const std::string line = "[" + (data / "tarn").string() + "]\n";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The opener runs apart from the test, so its calls file is polled until both lines appear or 30
  // seconds pass.
  while (test::read_file(dir / "bin" / "xdg-open.calls") != line + line &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(test::read_file(dir / "bin" / "xdg-open.calls"), line + line);
  EXPECT_TRUE(log.records().empty());
}

}  // namespace
}  // namespace tarn::app
