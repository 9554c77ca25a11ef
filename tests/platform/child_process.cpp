/*
 * Helpers for the process tests. One finds the child program beside the running test executable.
 * The others are polling waits, limited to thirty seconds, that report a child's state or its exit
 * code.
 */
#include "platform/child_process.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "platform/executable.hpp"

namespace tarn::test {

namespace fs = std::filesystem;

fs::path child_program() {
  auto self = platform::executable_path();
  // Throws instead of returning an error, so a test that cannot find its own program stops at
  // once.
  if (!self) throw fs::filesystem_error("the test program's path", self.error());
  return self->parent_path() / child_file_name();
}

std::string child_file_name() {
  return TARN_TEST_CHILD_FILE_NAME;
}

bool wait_until(const std::function<bool()>& condition) {
  // The deadline uses steady_clock, so changes to the wall clock cannot shorten or stretch the
  // wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::string state(platform::Process& process) {
  auto result = process.try_wait();
  if (!result) return "error: " + result.error().message();
  // try_wait gives an expected of an optional code, and an empty optional means the child is still
  // running.
  if (!*result) return "running";
  return "exit " + std::to_string(**result);
}

std::optional<std::uint32_t> wait_for_exit(platform::Process& process) {
  std::optional<std::uint32_t> code;
  const bool ended = wait_until([&] {
    auto result = process.try_wait();
    if (!result) {
      ADD_FAILURE() << "try_wait: " << result.error().message();
      // Returning true on an error stops the polling, and code stays empty, so the caller gets no
      // exit code.
      return true;
    }
    code = *result;
    return code.has_value();
  });
  if (!ended) ADD_FAILURE() << "the child did not end";
  return code;
}

}  // namespace tarn::test
