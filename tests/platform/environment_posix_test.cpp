// On POSIX a value is bytes, and not every value is text.
#include <gtest/gtest.h>

#include "platform/environment.hpp"
#include "support/temp_dir.hpp"

namespace tarn::platform {
namespace {

TEST(EnvironmentText, AValueThatIsNotUtf8IsNotText) {
  const char* values[] = {"\xFF", "caf\xC3", "\xED\xA0\x80"};
  for (const char* value : values) {
    test::ScopedEnv set("TARN_PLATFORM_TEST_VALUE", value);
    EXPECT_EQ(environment_text("TARN_PLATFORM_TEST_VALUE"), std::unexpected(NoEnvironmentText::kNotText))
        << testing::PrintToString(value);
  }
}

}  // namespace
}  // namespace tarn::platform
