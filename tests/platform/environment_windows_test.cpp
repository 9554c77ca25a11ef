// On Windows a value is UTF-16 code units, and not every value is text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/environment.hpp"

namespace tarn::platform {
namespace {

TEST(EnvironmentText, AValueWithALoneSurrogateIsNotText) {
  const std::wstring values[] = {
      {L'a', static_cast<wchar_t>(0xD800)},
      {static_cast<wchar_t>(0xDC00), L'a'},
  };
  for (const std::wstring& value : values) {
    ASSERT_EQ(_wputenv_s(L"TARN_PLATFORM_TEST_VALUE", value.c_str()), 0);
    EXPECT_EQ(environment_text("TARN_PLATFORM_TEST_VALUE"), std::unexpected(NoEnvironmentText::kNotText));
  }
  _wputenv_s(L"TARN_PLATFORM_TEST_VALUE", L"");
}

}  // namespace
}  // namespace tarn::platform
