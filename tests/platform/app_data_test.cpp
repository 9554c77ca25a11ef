/*
 * Checks local_app_data on every system. A non-ASCII LOCALAPPDATA value comes back as the same
 * UTF-8 text and names the real folder of that name. With none of the three variables set, there
 * is no folder.
 */
#include "platform/app_data.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.hpp"

namespace tarn::platform {
namespace {

namespace fs = std::filesystem;

TEST(LocalAppData, TakesANonAsciiValueUnchanged) {
  test::TempDir dir;
  // The u8 literal builds the name from UTF-8 whatever the narrow execution character set is.
  const fs::path name = u8"Zo\u00eb \u6570\u636e";
  const std::string value = test::utf8_text(dir.path() / name);
  test::ScopedEnv local("LOCALAPPDATA", value.c_str());

  const std::optional<fs::path> found = local_app_data();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(test::utf8_text(*found), value);
  // The path names the folder that the file system knows by that name.
  fs::create_directories(*found / "tarn");
  // The temporary folder holds only what was just created, so its first entry must be that folder,
  // and its name must match byte for byte.
  EXPECT_EQ(test::utf8_text(fs::directory_iterator(dir.path())->path().filename()), test::utf8_text(name));
}

TEST(LocalAppData, NoneWithoutAnyVariable) {
  test::ScopedEnv local("LOCALAPPDATA", nullptr);
  test::ScopedEnv xdg("XDG_DATA_HOME", nullptr);
  test::ScopedEnv home("HOME", nullptr);
  EXPECT_EQ(local_app_data(), std::nullopt);
}

}  // namespace
}  // namespace tarn::platform
