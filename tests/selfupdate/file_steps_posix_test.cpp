// What only POSIX can provoke: flushes watched through the test program's own fsync, and
// symbolic links (Windows lets only privileged users make them).
#include <gtest/gtest.h>

#include "platform/sync_faults.hpp"
#include "selfupdate/file_steps.hpp"
#include "support/folder_layout.hpp"
#include "support/temp_dir.hpp"

namespace tarn::selfupdate {
namespace {

namespace fs = std::filesystem;
using test::lay_out;
using test::Layout;
using test::layout_of;
using test::read_file;
using test::TempDir;
using test::write_file;

// SyncFaults intercepts each flush made by this test program. The callback records which file was
// flushed and what the folder held at that moment. This shows that the temporary file already
// holds the new bytes while the target still holds the old ones.
TEST(WriteAtomic, FlushesTheTemporaryFileBeforeTheRename) {
  TempDir dir;
  lay_out(dir.path(), {{"update_pending", "old"}});
  {
    Layout at_flush;
    test::SyncFaults flushes([&](const fs::path& file) {
      EXPECT_EQ(file, dir / "update_pending.tmp");
      at_flush = layout_of(dir.path());
    });
    ASSERT_TRUE(write_atomic(dir / "update_pending", "new"));
    EXPECT_EQ(flushes.count(), 1);
    EXPECT_EQ(at_flush, (Layout{{"update_pending", "old"}, {"update_pending.tmp", "new"}}));
  }

  // A flush that fails with io_error is reported as a failed write of the temporary file. The
  // target keeps the content from the first call, because the rename is never reached.
  test::SyncFaults failing(nullptr, std::errc::io_error);
  auto written = write_atomic(dir / "update_pending", "newer");
  ASSERT_FALSE(written);
  const auto* io = std::get_if<SelfUpdateError::Io>(&written.error().kind);
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io->what, "writing");
  EXPECT_EQ(io->path, dir / "update_pending.tmp");
  EXPECT_EQ(io->error, std::errc::io_error) << io->error.message();
  EXPECT_EQ(read_file(dir / "update_pending"), "new");
}

TEST(WriteAtomic, NeverWritesThroughALinkPlantedAsTheTemporaryFile) {
  TempDir elsewhere;  // outside the data folder
  write_file(elsewhere / "precious", "keep");
  // Covers both a link to an existing file and a dangling link. Neither link target may be written
  // or created, and the target ends up as a regular file, not a link.
  for (const fs::path& points_to : {elsewhere / "precious", elsewhere / "made"}) {
    SCOPED_TRACE(points_to);
    TempDir dir;
    fs::create_symlink(points_to, dir / "update_pending.tmp");
    ASSERT_TRUE(write_atomic(dir / "update_pending", "marker"));
    EXPECT_EQ(layout_of(dir.path()), (Layout{{"update_pending", "marker"}}));
    EXPECT_FALSE(fs::is_symlink(dir / "update_pending"));
    EXPECT_EQ(read_file(elsewhere / "precious"), "keep");
    EXPECT_FALSE(fs::exists(elsewhere / "made"));
  }
}

}  // namespace
}  // namespace tarn::selfupdate
