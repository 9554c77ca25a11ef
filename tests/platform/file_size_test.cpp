/*
 * Checks regular_file_size, which takes a UTF-8 path and gives a size only for a regular file,
 * following links. A folder, a dangling link, a missing path, a device, or a path with a NUL
 * inside gives none.
 */
#include "platform/file_size.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/temp_dir.hpp"

namespace tarn::platform {
namespace {

namespace fs = std::filesystem;

TEST(RegularFileSize, OnlyARegularFileHasOne) {
  test::TempDir dir;
  test::write_file(dir / "five", "12345");
  test::write_file(dir / "empty", "");
  fs::create_directories(dir / "folder");
  fs::create_symlink(dir / "five", dir / "link");
  fs::create_symlink(dir / "nothing", dir / "dangling");

  // The paths are held as u8string so that the embedded NUL survives, which shows that the whole
  // string is checked rather than only its first five-byte-file name.
  const struct {
    std::u8string path;
    std::optional<std::uint64_t> size;
  } cases[] = {
      {(dir / "five").u8string(), 5},
      {(dir / "empty").u8string(), 0},
      {(dir / "link").u8string(), 5},  // links are followed, as opening the file would
      {(dir / "folder").u8string(), std::nullopt},
      {(dir / "dangling").u8string(), std::nullopt},
      {(dir / "missing").u8string(), std::nullopt},
      {u8"/dev/null", std::nullopt},
      // Cut short at the NUL the path would name "five".
      {(dir / "five").u8string() + std::u8string(1, u8'\0') + u8"x", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(regular_file_size(c.path), c.size) << fs::path(c.path);
  }
}

}  // namespace
}  // namespace tarn::platform
