// Helpers of the process tests: the test child program and patient waits for it.
#ifndef TARN_TESTS_PLATFORM_CHILD_PROCESS_HPP_
#define TARN_TESTS_PLATFORM_CHILD_PROCESS_HPP_

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.hpp"

namespace tarn::test {

// The test child program (test_child.cpp), which lies beside the test program.
[[nodiscard]] std::filesystem::path child_program();
// The child program's file name: "tarn_platform_test_child", with ".exe" on Windows.
[[nodiscard]] std::string child_file_name();

// Exit codes beyond 0 to 255 that this system reports whole (defined with the tests of what
// only one system has).
[[nodiscard]] std::vector<std::uint32_t> wide_exit_codes();

// Polls `condition` until it holds; false when it never did within seconds that only a hung
// child should ever need.
[[nodiscard]] bool wait_until(const std::function<bool()>& condition);

// try_wait's answer as text, for assertions that read well: "running", "exit 3", "error: ...".
[[nodiscard]] std::string state(platform::Process& process);

// Polls until the child ends; its exit code, or none (with a test failure) when it did not end.
std::optional<std::uint32_t> wait_for_exit(platform::Process& process);

}  // namespace tarn::test

#endif  // TARN_TESTS_PLATFORM_CHILD_PROCESS_HPP_
