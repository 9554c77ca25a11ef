/*
 * Checks creation_time against the system clock for a fresh file and for a fresh folder, and
 * checks that a missing path yields no_such_file_or_directory instead of a time. Each time is
 * bracketed by clock readings taken just before and just after the entry is made.
 */
#include "platform/file_times.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <system_error>

#include "support/temp_dir.hpp"

namespace tarn::platform {
namespace {

using std::chrono::system_clock;

TEST(CreationTime, FreshFileIsCreatedNow) {
  test::TempDir dir;
  const auto before = system_clock::now();
  test::write_file(dir / "a.log", "x");
  const auto after = system_clock::now();

  auto created = creation_time(dir / "a.log");
  ASSERT_TRUE(created.has_value()) << created.error().message();
  // File systems stamp with a coarse clock that may lag the precise one a little.
  EXPECT_GE(*created, before - std::chrono::seconds(1));
  EXPECT_LE(*created, after);
}

TEST(CreationTime, ReadsFolders) {
  test::TempDir dir;
  const auto before = system_clock::now();
  std::filesystem::create_directory(dir / "sub");
  const auto after = system_clock::now();

  auto created = creation_time(dir / "sub");
  ASSERT_TRUE(created.has_value()) << created.error().message();
  // Folders get the same one-second allowance below as files, while the upper bound stays exact.
  EXPECT_GE(*created, before - std::chrono::seconds(1));
  EXPECT_LE(*created, after);
}

TEST(CreationTime, MissingFileIsAnError) {
  test::TempDir dir;
  auto created = creation_time(dir / "missing.log");
  ASSERT_FALSE(created.has_value());
  EXPECT_EQ(created.error(), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace tarn::platform
