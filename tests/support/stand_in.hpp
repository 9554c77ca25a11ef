// The stand-in program (stand_in_main.cpp), one executable on every system, for tests whose game
// or launcher is "a program that gets started". It takes its orders from the environment that it
// inherits, in this order:
//   TARN_TEST_RAN_FILE   records its run in this file, which appears whole (through a rename)
//   TARN_TEST_QUIT_FILE  waits until this file exists (a relative path: from its working folder)
//   TARN_TEST_EXIT_CODE  ends with this code; 0 when unset
#ifndef TARN_TESTS_SUPPORT_STAND_IN_HPP_
#define TARN_TESTS_SUPPORT_STAND_IN_HPP_

#include <filesystem>
#include <optional>
#include <string>

namespace tarn::test {

// What the stand-in recorded of its run.
struct StandInRun {
  int arguments = 0;
  std::filesystem::path cwd;      // its working folder
  std::filesystem::path program;  // the executable it ran from
  std::optional<std::string> url;  // TARN_LAUNCHER_URL as it got it
};

// The stand-in program as built.
[[nodiscard]] std::filesystem::path stand_in_program();
// Its bytes, to serve or lay out as a game or launcher of their own.
[[nodiscard]] std::string stand_in_bytes();

// Waits, with a generous deadline, for the record of a run at `record`; none when it never came.
[[nodiscard]] std::optional<StandInRun> wait_for_run(const std::filesystem::path& record);

// Whether `a` and `b` name the same existing file or folder, however each is spelled.
[[nodiscard]] bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace tarn::test

#endif  // TARN_TESTS_SUPPORT_STAND_IN_HPP_
