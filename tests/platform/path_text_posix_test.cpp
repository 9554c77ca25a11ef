// On POSIX a name is bytes, and not every name is text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/path_text.hpp"
#include "support/temp_dir.hpp"

namespace tarn::platform {
namespace {

TEST(PathText, ANameThatIsNotUtf8GivesReplacementCharacters) {
  test::TempDir dir;
  std::ofstream(dir.path() / "a\xFF\xC3.txt") << "x";
  const std::filesystem::path listed = std::filesystem::directory_iterator(dir.path())->path();
  EXPECT_EQ(path_to_utf8(listed.filename()), "a\xEF\xBF\xBD\xEF\xBF\xBD.txt");
}

}  // namespace
}  // namespace tarn::platform
