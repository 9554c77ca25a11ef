// On Windows a name is UTF-16 code units, and not every name is text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/path_text.hpp"

namespace tarn::platform {
namespace {

// Windows lets a name hold a surrogate without its partner (Wine cannot, so no such file is made
// here); u8string() throws on one, yet the launcher must still be able to log it.
TEST(PathText, ANameWithALoneSurrogateGivesAReplacementCharacter) {
  const std::filesystem::path path =
      std::filesystem::path(L"C:\\data") / std::wstring{L'a', static_cast<wchar_t>(0xD800), L'.', L't', L'x', L't'};
  EXPECT_EQ(path_to_utf8(path), "C:\\data\\a\xEF\xBF\xBD.txt");
}

}  // namespace
}  // namespace tarn::platform
