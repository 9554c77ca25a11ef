// What only Windows has: exit codes of 32 bits and environment names without letter case.
#include <gtest/gtest.h>

#include <string>

#include "platform/child_process.hpp"
#include "platform/process.hpp"
#include "support/temp_dir.hpp"

namespace tarn::test {

// 0xC0000005 is what a crash with an access violation leaves.
std::vector<std::uint32_t> wide_exit_codes() {
  return {1000, 0xC0000005, 0xFFFFFFFF};
}

}  // namespace tarn::test

namespace tarn::platform {
namespace {

using test::child_program;
using test::wait_for_exit;

TEST(StartProcess, ReplacesAVariableWhateverTheLetterCase) {
  test::TempDir dir;
  test::ScopedEnv inherited("TARN_TEST_REPLACED", "old");
  auto process = start_process({.program = child_program(),
                                .arguments = {"report", "report.txt", "TARN_TEST_REPLACED"},
                                .working_dir = dir.path(),
                                .environment = {{"tarn_test_replaced", "new"}}});
  ASSERT_TRUE(process) << process.error().message();
  ASSERT_EQ(wait_for_exit(*process), 0U);
  const std::string report = test::read_file(dir / "report.txt");
  EXPECT_EQ(report.substr(report.find('\n') + 1), "TARN_TEST_REPLACED=new\n");
}

TEST(StartProcess, RefusesTextThatIsNotUtf8) {
  auto process = start_process({.program = child_program(), .arguments = {"exit", "\xff"}});
  ASSERT_FALSE(process);
  EXPECT_EQ(process.error(), std::errc::illegal_byte_sequence);
}

}  // namespace
}  // namespace tarn::platform
