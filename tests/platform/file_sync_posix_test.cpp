// Creating without following links and flushing before success: what POSIX lets a test plant and
// observe (links, failing flushes).
#include "platform/file_sync.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/sync_faults.hpp"
#include "support/temp_dir.hpp"

namespace tarn::platform {
namespace {

// Views the characters as bytes without copying, so the text must outlive the span.
std::span<const std::byte> bytes(std::string_view text) {
  return std::as_bytes(std::span(text));
}

TEST(OutputFile, CreateNewRefusesAnythingAlreadyThere) {
  test::TempDir dir;
  test::write_file(dir / "outside", "keep");
  test::write_file(dir / "file", "old");
  std::filesystem::create_symlink(dir / "outside", dir / "link");
  std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");

  // create_new fails with file_exists even for a dangling link, so it never creates or overwrites
  // anything through a link.
  for (const char* name : {"file", "link", "dangling"}) {
    auto file = OutputFile::create_new(dir / name);
    ASSERT_FALSE(file.has_value()) << name;
    EXPECT_EQ(file.error(), std::errc::file_exists) << name << ": " << file.error().message();
  }
  EXPECT_EQ(test::read_file(dir / "outside"), "keep");
  EXPECT_EQ(test::read_file(dir / "file"), "old");
  // The dangling link's target was never created.
  EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));

  auto fresh = OutputFile::create_new(dir / "fresh");
  ASSERT_TRUE(fresh.has_value()) << fresh.error().message();
  // write and close return error codes, so false means success.
  EXPECT_FALSE(fresh->write(bytes("new")));
  EXPECT_FALSE(fresh->close());
  EXPECT_EQ(test::read_file(dir / "fresh"), "new");
}

TEST(WriteFreshFile, ReplacesWhateverIsThereButNeverWritesThroughALink) {
  namespace fs = std::filesystem;
  test::TempDir dir;
  test::TempDir elsewhere;
  test::write_file(elsewhere / "precious", "keep");

  // Each plant function puts something at the path before the write, and the last three put a link
  // there that points into the other temporary folder.
  const struct {
    const char* name;
    void (*plant)(const fs::path& at, const fs::path& elsewhere);
  } cases[] = {
      {"nothing", [](const fs::path&, const fs::path&) {}},
      {"a longer leftover",
       [](const fs::path& at, const fs::path&) { test::write_file(at, "a much longer leftover"); }},
      {"a link to a file",
       [](const fs::path& at, const fs::path& out) { fs::create_symlink(out / "precious", at); }},
      {"a dangling link",
       [](const fs::path& at, const fs::path& out) { fs::create_symlink(out / "made", at); }},
      {"a link to a folder",
       [](const fs::path& at, const fs::path& out) { fs::create_directory_symlink(out, at); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir / "f.tmp";
    c.plant(path, elsewhere.path());
    // false here is an empty error_code, meaning the write succeeded.
    EXPECT_FALSE(write_fresh_file(path, bytes("fresh")));
    // symlink_status does not follow links, so this shows the link itself was replaced by a
    // regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    EXPECT_EQ(test::read_file(path), "fresh");
    EXPECT_EQ(test::read_file(elsewhere / "precious"), "keep");
    EXPECT_FALSE(fs::exists(elsewhere / "made"));
    // Neither a file link nor a folder link was written through.
    EXPECT_FALSE(fs::exists(elsewhere / "f.tmp"));
    // Removed so that each case starts with the path empty.
    fs::remove(path);
  }
}

TEST(WriteFreshFile, FlushesBeforeItReportsSuccessAndReportsEachFailure) {
  namespace fs = std::filesystem;
  test::TempDir dir;
  {
    std::string content_at_flush;
    // The hook runs at each flush and reads the file then, so what it sees shows that every byte
    // was written before the flush.
    test::SyncFaults flushes([&](const fs::path& file) { content_at_flush = test::read_file(file); });
    EXPECT_FALSE(write_fresh_file(dir / "f", bytes("all of it")));
    // Exactly one flush happened, and it came before success was reported.
    EXPECT_EQ(flushes.count(), 1);
    EXPECT_EQ(content_at_flush, "all of it");
  }
  {
    // With no hook and an injected io_error, the flush failure is returned instead of success.
    test::SyncFaults flushes(nullptr, std::errc::io_error);
    EXPECT_EQ(write_fresh_file(dir / "g", bytes("x")), std::errc::io_error);
  }
  test::write_file(dir / "folder" / "inside", "x");
  // A folder in the path's place and a missing parent folder each give their own error, and the
  // folder's contents stay intact.
  EXPECT_EQ(write_fresh_file(dir / "folder", bytes("x")), std::errc::is_a_directory);
  EXPECT_EQ(write_fresh_file(dir / "missing" / "f", bytes("x")), std::errc::no_such_file_or_directory);
  EXPECT_EQ(test::read_file(dir / "folder" / "inside"), "x");
}

}  // namespace
}  // namespace tarn::platform
