#include "app/game.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tarn::app {
namespace {

TEST(ExitCodeText, HexadecimalOnceTheHighestBitIsSet) {
  struct Case {
    std::uint32_t code;
    std::string text;
  };
  const Case cases[] = {
      {0, "exit code: 0"},
      {1, "exit code: 1"},
      {259, "exit code: 259"},
      {0x7fff'ffff, "exit code: 2147483647"},
      {0x8000'0000, "exit code: 0x80000000"},
      {0xc000'0005, "exit code: 0xc0000005"},
      {0xffff'ffff, "exit code: 0xffffffff"},
  };
  for (const Case& c : cases) EXPECT_EQ(exit_code_text(c.code), c.text) << c.code;
}

}  // namespace
}  // namespace tarn::app
