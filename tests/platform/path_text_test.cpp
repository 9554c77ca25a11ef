#include "platform/path_text.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.hpp"

namespace tarn::platform {
namespace {

namespace fs = std::filesystem;

// The names the file system hands back are the ones the texts named, both ways.
TEST(PathText, NonAsciiNamesMeetTheFileSystemAsUtf8) {
  const std::string names[] = {
      "plain.txt",
      "Zo\xC3\xAB \xE6\x95\xB0\xE6\x8D\xAE",          // Latin-1 and CJK
      "\xCE\xB1\xCE\xB2\xCE\xB3-\xD0\xB4\xD0\xB0",    // Greek and Cyrillic
      "\xF0\x9F\x98\x80.dat",                          // outside the Basic Multilingual Plane
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(testing::PrintToString(name));
    test::TempDir dir;
    const fs::path made = dir.path() / path_from_utf8(name);
    std::ofstream(made) << "x";
    ASSERT_TRUE(fs::exists(made));

    const fs::path listed = fs::directory_iterator(dir.path())->path();
    EXPECT_EQ(path_to_utf8(listed.filename()), name);
    EXPECT_EQ(path_from_utf8(path_to_utf8(listed)), listed);
  }
}

}  // namespace
}  // namespace tarn::platform
