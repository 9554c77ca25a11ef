#include "platform/file_lock.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "platform/child_process.hpp"
#include "support/temp_dir.hpp"

namespace tarn::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Whether a try_lock of `path` finds another holder; a failure to try fails the test.
bool held_elsewhere(const fs::path& path) {
  auto tried = FileLock::try_lock(path);
  EXPECT_TRUE(tried) << tried.error().message();
  return tried && !tried->has_value();
}

// One lock handed between this process and a child: the child first finds it taken and waits,
// gets it once it is released here, keeps it from this process, and loses it when it ends.
TEST(FileLock, IsHandedBetweenProcesses) {
  TempDir dir;
  const fs::path lock_file = dir / "launcher.lock";
  std::optional<FileLock> mine;
  {
    auto taken = FileLock::lock(lock_file);
    ASSERT_TRUE(taken) << taken.error().message();
    mine = std::move(*taken);
  }
  auto child = start_process({.program = test::child_program(),
                              .arguments = {"hold", lock_file.string(), "waiting", "held", "go"},
                              .working_dir = dir.path()});
  ASSERT_TRUE(child) << child.error().message();

  ASSERT_TRUE(test::wait_until([&] { return fs::exists(dir / "waiting"); })) << test::state(*child);
  EXPECT_FALSE(fs::exists(dir / "held"));
  mine.reset();
  ASSERT_TRUE(test::wait_until([&] { return fs::exists(dir / "held"); })) << test::state(*child);
  EXPECT_TRUE(held_elsewhere(lock_file));

  test::write_file(dir / "go", "");
  EXPECT_EQ(test::wait_for_exit(*child), 0U);
  // The system may take a moment over the locks of a process that has ended.
  EXPECT_TRUE(test::wait_until([&] { return !held_elsewhere(lock_file); }));
  EXPECT_TRUE(fs::exists(lock_file));
}

// Two locks of one process exclude each other as well; moving one hands the hold on, and the
// last owner's end releases it.
TEST(FileLock, ExcludesASecondLockOfThisProcess) {
  TempDir dir;
  const fs::path lock_file = dir / "launcher.lock";
  auto first = FileLock::try_lock(lock_file);
  ASSERT_TRUE(first) << first.error().message();
  ASSERT_TRUE(first->has_value());
  EXPECT_TRUE(held_elsewhere(lock_file));
  {
    FileLock moved = std::move(**first);
    first->reset();
    EXPECT_TRUE(held_elsewhere(lock_file));
  }
  EXPECT_FALSE(held_elsewhere(lock_file));
  test::write_file(lock_file, "kept");
  auto again = FileLock::lock(lock_file);
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(test::read_file(lock_file), "kept");
}

// A file that cannot be opened is an error, never "held by another", and the same on every system.
TEST(FileLock, FailsWhereNoFileCanBeOpened) {
  TempDir dir;
  fs::create_directories(dir / "folder");
  const struct {
    std::string_view name;
    fs::path path;
    std::errc error;
  } cases[] = {
      {"missing folder on the way", dir / "missing" / "launcher.lock", std::errc::no_such_file_or_directory},
      {"a folder in its place", dir / "folder", std::errc::is_a_directory},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto waited = FileLock::lock(c.path);
    auto tried = FileLock::try_lock(c.path);
    ASSERT_FALSE(waited);
    ASSERT_FALSE(tried);
    EXPECT_EQ(waited.error(), tried.error());
    EXPECT_EQ(waited.error(), c.error) << waited.error().message();
  }
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

}  // namespace
}  // namespace tarn::platform
