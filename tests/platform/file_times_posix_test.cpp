// Birth times as Linux keeps them (or not: then the modification time stands in).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "platform/file_times.hpp"
#include "support/temp_dir.hpp"

namespace tarn::platform {
namespace {

using std::chrono::system_clock;

// Whether the file system under `path` records birth times at all.
bool has_birth_time(const std::filesystem::path& path) {
  struct statx info {};
  return ::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &info) == 0 && (info.stx_mask & STATX_BTIME) != 0;
}

TEST(CreationTime, IgnoresLaterModificationWhereBirthTimesExist) {
  test::TempDir dir;
  test::write_file(dir / "a.log", "x");
  const auto set_mtime = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  std::filesystem::last_write_time(dir / "a.log", set_mtime);

  auto created = creation_time(dir / "a.log");
  ASSERT_TRUE(created.has_value()) << created.error().message();
  const auto expected_mtime = std::chrono::file_clock::to_sys(set_mtime);
  if (has_birth_time(dir / "a.log")) {
    EXPECT_GT(*created, system_clock::now() - std::chrono::hours(1));
  } else {
    EXPECT_EQ(*created, expected_mtime);
  }
}

}  // namespace
}  // namespace tarn::platform
