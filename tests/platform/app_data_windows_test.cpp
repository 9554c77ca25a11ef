// On Windows LOCALAPPDATA alone names the folder.
#include <gtest/gtest.h>

#include "platform/app_data.hpp"
#include "support/temp_dir.hpp"

namespace tarn::platform {
namespace {

TEST(LocalAppData, NoOtherVariableStandsIn) {
  test::ScopedEnv local("LOCALAPPDATA", nullptr);
  test::ScopedEnv xdg("XDG_DATA_HOME", "C:\\xdg");
  test::ScopedEnv home("HOME", "C:\\home");
  test::ScopedEnv profile("USERPROFILE", "C:\\Users\\player");
  EXPECT_EQ(local_app_data(), std::nullopt);
}

}  // namespace
}  // namespace tarn::platform
