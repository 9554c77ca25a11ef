// Flushes are watched through the test program's own fsync: POSIX only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/store.hpp"
#include "platform/sync_faults.hpp"
#include "support/temp_dir.hpp"

namespace tarn::install {
namespace {

namespace fs = std::filesystem;

TEST(WriteReplacing, FlushesTheSiblingBeforeItTakesThePlace) {
  test::TempDir dir;
  const fs::path target = dir / "current.txt";
  const fs::path sibling = dir / "current.tmp";
  test::write_file(target, "b-1");
  {
    std::vector<std::string> seen;  // what the disk held at each flush
    test::SyncFaults flushes([&](const fs::path& file) {
      seen = {file.string(), test::read_file(file), test::read_file(target)};
    });
    ASSERT_TRUE(write_replacing(target, "b-2"));
    EXPECT_EQ(flushes.count(), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{sibling.string(), "b-2", "b-1"}));
    EXPECT_EQ(test::read_file(target), "b-2");
  }

  test::SyncFaults failing(nullptr, std::errc::io_error);
  const auto result = write_replacing(target, "b-3");
  ASSERT_FALSE(result);
  const auto* io = std::get_if<InstallError::Io>(&result.error().kind);
  ASSERT_NE(io, nullptr) << result.error().display();
  EXPECT_EQ(io->what, "writing");
  EXPECT_EQ(io->path, sibling);
  EXPECT_EQ(io->error, std::errc::io_error);
  EXPECT_EQ(test::read_file(target), "b-2");
}

}  // namespace
}  // namespace tarn::install
