/*
 * Tests the OutputFile that create_fresh_file returns. An existing file at the path is emptied and
 * written from its start. Write, sync and close each return an error code that converts to false
 * on success. A failed creation carries the system's error, which compares equal to a std::errc
 * value. Moving hands the open file over and leaves the source closed, so its calls, like a second
 * close, report bad_file_descriptor.
 */
#include "platform/file_sync.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>

#include "support/temp_dir.hpp"

namespace tarn::platform {
namespace {

std::span<const std::byte> bytes(std::string_view text) {
  return std::as_bytes(std::span(text));
}

TEST(OutputFile, WritesFromTheStartOfAnEmptiedFile) {
  test::TempDir dir;
  // The old content is longer than the nine bytes written below, so any tail left by an overwrite
  // without truncation would show in the final read.
  test::write_file(dir / "f.part", "an older and much longer content");

  auto file = create_fresh_file(dir / "f.part");
  ASSERT_TRUE(file.has_value()) << file.error().message();
  EXPECT_FALSE(file->write(bytes("new ")));
  EXPECT_FALSE(file->write(bytes("bytes")));
  EXPECT_FALSE(file->sync());
  EXPECT_FALSE(file->close());
  EXPECT_FALSE(file->is_open());

  EXPECT_EQ(test::read_file(dir / "f.part"), "new bytes");
}

TEST(OutputFile, CreationFailuresCarryTheSystemError) {
  test::TempDir dir;
  std::filesystem::create_directory(dir / "folder");

  const struct {
    std::filesystem::path path;
    std::errc error;
  } cases[] = {
      {dir / "missing" / "f.part", std::errc::no_such_file_or_directory},
      {dir / "folder", std::errc::is_a_directory},
  };
  for (const auto& c : cases) {
    auto file = create_fresh_file(c.path);
    ASSERT_FALSE(file.has_value()) << c.path;
    EXPECT_EQ(file.error(), c.error) << c.path << ": " << file.error().message();
  }
}

TEST(OutputFile, MovingHandsOverTheOpenFile) {
  test::TempDir dir;
  auto created = create_fresh_file(dir / "f");
  ASSERT_TRUE(created.has_value());
  OutputFile first = std::move(*created);
  OutputFile second = std::move(first);

  EXPECT_FALSE(first.is_open());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
  EXPECT_EQ(first.write(bytes("x")), std::errc::bad_file_descriptor);
  EXPECT_EQ(first.sync(), std::errc::bad_file_descriptor);
  EXPECT_FALSE(second.write(bytes("kept")));
  EXPECT_FALSE(second.close());
  EXPECT_EQ(second.close(), std::errc::bad_file_descriptor);
  EXPECT_EQ(test::read_file(dir / "f"), "kept");
}

}  // namespace
}  // namespace tarn::platform
