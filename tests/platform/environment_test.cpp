/*
 * Checks environment_text on every system. A set value that is valid UTF-8 comes back unchanged,
 * from plain ASCII through two- and three-byte sequences to a four-byte one. An unset variable
 * yields the kUnset error rather than an empty string.
 */
#include "platform/environment.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace tarn::platform {
namespace {

constexpr const char* kName = "TARN_PLATFORM_TEST_VALUE";

TEST(EnvironmentText, ReadsTheValueAsUtf8) {
  const char* values[] = {"plain", "https://h\xC3\xA9.example/\xE6\x95\xB0", "\xF0\x9F\x98\x80"};
  for (const char* value : values) {
    test::ScopedEnv set(kName, value);
    EXPECT_EQ(environment_text(kName), value) << testing::PrintToString(value);
  }
}

TEST(EnvironmentText, UnsetIsNoText) {
  test::ScopedEnv unset(kName, nullptr);
  EXPECT_EQ(environment_text(kName), std::unexpected(NoEnvironmentText::kUnset));
}

}  // namespace
}  // namespace tarn::platform
