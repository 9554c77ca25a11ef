/*
 * Checks that open_in_file_browser starts the browser program found through PATH with the folder
 * as its one argument, spaces included, and returns without waiting for it. Also checks that it
 * reports no_such_file_or_directory when PATH holds no such program.
 */
#include "platform/folder_browser.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/child_process.hpp"
#include "support/temp_dir.hpp"

namespace tarn::platform {
namespace {

namespace fs = std::filesystem;

// The test child stands in for the system's file browser, found first in the PATH.
TEST(OpenInFileBrowser, StartsTheBrowserWithTheFolderAndLetsGo) {
  test::TempDir dir;
  fs::create_directories(dir / "bin");
  fs::copy_file(test::child_program(), dir / "bin" / TARN_TEST_FILE_BROWSER);
  fs::create_directories(dir / "Data Folder");
  test::ScopedEnv path("PATH", test::utf8_text(dir / "bin").c_str());
  test::ScopedEnv record("TARN_TEST_CHILD_RECORD", test::utf8_text(dir / "record.txt").c_str());

  EXPECT_FALSE(open_in_file_browser(dir / "Data Folder"));
  // The call returns before the child has written its record, so the test polls until the file
  // holds exactly the folder path and one newline.
  EXPECT_TRUE(test::wait_until([&] {
    return test::read_file(dir / "record.txt") == test::utf8_text(dir / "Data Folder") + "\n";
  })) << test::read_file(dir / "record.txt");
}

TEST(OpenInFileBrowser, ReportsABrowserThatCannotStart) {
  test::TempDir dir;
  test::ScopedEnv path("PATH", test::utf8_text(dir.path()).c_str());
  EXPECT_EQ(open_in_file_browser(dir.path()), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace tarn::platform
