/*
 * Checks rename_replacing, which moves a file onto a name and replaces any file already there in a
 * single step. It returns an empty std::error_code on success. On failure it returns a code that
 * compares equal to the portable std::errc values, whichever system produced it.
 */
#include "platform/file_rename.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>
#include <system_error>

#include "support/temp_dir.hpp"

namespace tarn::platform {
namespace {

namespace fs = std::filesystem;

TEST(RenameReplacing, ReplacesAFileInOneStep) {
  test::TempDir dir;
  test::write_file(dir / "new", "new");
  test::write_file(dir / "old", "old");
  // An empty error_code means success.
  ASSERT_EQ(rename_replacing(dir / "new", dir / "old"), std::error_code());
  EXPECT_EQ(test::read_file(dir / "old"), "new");
  EXPECT_FALSE(fs::exists(dir / "new"));
}

// Failures keep what the system says, so that callers can tell them apart on every system.
TEST(RenameReplacing, FailuresSayWhatWasInTheWay) {
  test::TempDir dir;
  test::write_file(dir / "file", "x");
  test::write_file(dir / "folder" / "inside", "x");
  const struct {
    std::string_view name;
    fs::path from;
    fs::path to;
    std::errc error;
  } cases[] = {
      {"nothing to rename", dir / "missing", dir / "file", std::errc::no_such_file_or_directory},
      {"nothing to rename and no target", dir / "missing", dir / "other", std::errc::no_such_file_or_directory},
      {"a folder in the target's place", dir / "file", dir / "folder", std::errc::is_a_directory},
  };
  // A missing source gives the same error whether or not the target exists.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::error_code error = rename_replacing(c.from, c.to);
    EXPECT_EQ(error, c.error) << error.message();
  }
  // The failed renames left both the file and the folder's contents untouched.
  EXPECT_EQ(test::read_file(dir / "file"), "x");
  EXPECT_EQ(test::read_file(dir / "folder" / "inside"), "x");
}

}  // namespace
}  // namespace tarn::platform
