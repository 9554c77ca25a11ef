/*
 * Checks list_folder. Each entry comes back with the type of the entry itself, so file links,
 * folder links and dangling links are all listed as symlinks and never as their targets. The
 * listed path must itself be a real folder: a link to one, a chain of links, a dangling link or a
 * plain file fails with not_a_directory, and a missing path fails with no_such_file_or_directory.
 */
#include "platform/folder_listing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "support/temp_dir.hpp"

namespace tarn::platform {
namespace {

namespace fs = std::filesystem;

TEST(ListFolder, NamesEachEntryWithItsOwnTypeNeverFollowingLinks) {
  test::TempDir dir;
  test::write_file(dir / "listed" / "file", "x");
  test::write_file(dir / "listed" / "folder" / "inside", "x");
  test::write_file(dir / "elsewhere" / "file", "x");
  fs::create_directory_symlink(dir / "elsewhere", dir / "listed" / "folder-link");
  fs::create_symlink(dir / "elsewhere" / "file", dir / "listed" / "file-link");
  fs::create_symlink(dir / "nothing", dir / "listed" / "dangling");
  // A name holding a byte that is not valid UTF-8 must still be listed, and must come back with
  // the same bytes.
  const std::string odd_name = "not \xff text";
  test::write_file(dir / "listed" / odd_name, "x");

  auto entries = list_folder(dir / "listed");
  ASSERT_TRUE(entries) << entries.error().message();
  std::map<std::string, fs::file_type> listed;
  // Keying by name makes the comparison independent of the order in which entries are listed.
  for (const FolderEntry& entry : *entries) listed[entry.name.string()] = entry.type;
  EXPECT_EQ(listed, (std::map<std::string, fs::file_type>{
                        {"file", fs::file_type::regular},
                        {"folder", fs::file_type::directory},
                        {"folder-link", fs::file_type::symlink},
                        {"file-link", fs::file_type::symlink},
                        {"dangling", fs::file_type::symlink},
                        {odd_name, fs::file_type::regular},
                    }));
}

TEST(ListFolder, RefusesALinkInPlaceOfTheFolder) {
  test::TempDir dir;
  test::write_file(dir / "real" / "file", "x");
  test::write_file(dir / "a-file", "x");
  fs::create_directory_symlink(dir / "real", dir / "link");
  fs::create_symlink(dir / "nothing", dir / "dangling");
  fs::create_directory_symlink(dir / "link", dir / "link-to-link");

  for (const char* name : {"link", "dangling", "link-to-link", "a-file"}) {
    auto entries = list_folder(dir / name);
    ASSERT_FALSE(entries) << name;
    EXPECT_EQ(entries.error(), std::errc::not_a_directory) << name << ": " << entries.error().message();
  }
  auto missing = list_folder(dir / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);

  // The folder holds only the one file written above, so a size of 1 also shows that no "." or
  // ".." entries are listed.
  auto empty = list_folder(dir / "real");
  ASSERT_TRUE(empty) << empty.error().message();
  EXPECT_EQ(empty->size(), 1u);
}

}  // namespace
}  // namespace tarn::platform
