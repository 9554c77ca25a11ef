/*
 * Checks start_process and the Process it returns by driving the test child through its commands:
 * exit codes, working folder, arguments and extra variables, PATH lookup, start failures,
 * non-blocking state checks, and release or move of the child. Each start either yields a Process
 * with a nonzero id or fails at once with an error code comparable with std::errc. Extra wide exit
 * codes come from the per-system wide_exit_codes, and executable_path is checked against this test
 * program.
 */
#include "platform/process.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "platform/child_process.hpp"
#include "platform/executable.hpp"
#include "support/temp_dir.hpp"

namespace tarn::platform {
namespace {

namespace fs = std::filesystem;
using test::child_program;
using test::read_file;
using test::state;
using test::TempDir;
using test::wait_for_exit;
using test::wait_until;
using test::write_file;

TEST(StartProcess, ReportsTheExitCode) {
  std::vector<std::uint32_t> codes = {0, 1, 255};
  // Appends the system's wide codes. There are none on POSIX, where only the low 8 bits of an exit
  // code survive, while Windows adds 32-bit values.
  std::ranges::copy(test::wide_exit_codes(), std::back_inserter(codes));
  for (const std::uint32_t code : codes) {
    SCOPED_TRACE(code);
    auto process = start_process({.program = child_program(), .arguments = {"exit", std::to_string(code)}});
    ASSERT_TRUE(process) << process.error().message();
    EXPECT_NE(process->id(), 0U);
    EXPECT_EQ(wait_for_exit(*process), code);
    // The code stays readable once the system has forgotten the child.
    EXPECT_EQ(state(*process), "exit " + std::to_string(code));
  }
}

TEST(StartProcess, RunsInTheWorkingFolderWithTheArgumentsAndExtraVariables) {
  TempDir dir;
  // Non-ASCII letters and a space in the working folder check that the path reaches the child
  // intact.
  const fs::path work = dir / "w\u00f6rk \u2713";
  fs::create_directories(work);
  test::ScopedEnv inherited("TARN_TEST_INHERITED", "from the launcher");
  test::ScopedEnv replaced("TARN_TEST_REPLACED", "old");
  // Blanks, quotes and backslashes in the places where command lines are easily got wrong.
  const std::vector<std::string> arguments = {
      "two words",
      "quote\"and'apostrophe",
      "",
      "$HOME %PATH%",
      R"(C:\trailing\)",
      R"(C:\with space\)",
      R"(\\"escaped\\")",
      "tab\there",
      "-",
  };
  // The child writes report.txt in its working folder: first a folder line, then each named
  // variable in this order, then one arg line per argument.
  std::vector<std::string> child_arguments = {"report", "report.txt",
                                              "TARN_TEST_EXTRA,TARN_TEST_REPLACED,TARN_TEST_INHERITED"};
  child_arguments.insert(child_arguments.end(), arguments.begin(), arguments.end());

  // Given relative to the launcher's own folder, although the child starts elsewhere.
  const fs::path relative = fs::relative(child_program());
  // An empty result would mean no relative path could be formed, leaving nothing to test.
  ASSERT_FALSE(relative.empty());
  // TARN_TEST_REPLACED is given twice. The report expects "new", so the later entry wins over both
  // the earlier one and the inherited "old".
  auto process = start_process({
      .program = fs::path(".") / relative,
      .arguments = child_arguments,
      .working_dir = work,
      .environment = {{"TARN_TEST_EXTRA", "x = 1"},
                      {"TARN_TEST_REPLACED", "first"},
                      {"TARN_TEST_REPLACED", "new"}},
  });
  ASSERT_TRUE(process) << process.error().message();
  ASSERT_EQ(wait_for_exit(*process), 0U);

  const std::string report = read_file(work / "report.txt");
  const std::string folder_line = report.substr(0, report.find('\n'));
  ASSERT_TRUE(folder_line.starts_with("folder ")) << report;
  // Skips the seven characters of "folder ".
  const std::string folder = folder_line.substr(7);
  // The paths are compared by file identity rather than by text, so an equivalent spelling still
  // passes; the reported bytes are read as UTF-8.
  EXPECT_TRUE(fs::equivalent(fs::path(std::u8string(folder.begin(), folder.end())), work)) << folder;
  std::string expected =
      "TARN_TEST_EXTRA=x = 1\n"
      "TARN_TEST_REPLACED=new\n"
      "TARN_TEST_INHERITED=from the launcher\n";
  // Every argument, the empty one included, must arrive as exactly one unchanged line.
  for (const std::string& argument : arguments) expected += "arg " + argument + "\n";
  EXPECT_EQ(report.substr(folder_line.size() + 1), expected);
}

TEST(StartProcess, LooksUpABareNameInThePathAlone) {
  TempDir dir;
  const fs::path bin = dir / "b\u00efn \u2713";
  fs::create_directories(bin);
  fs::create_directories(dir / "empty");
  fs::copy_file(child_program(), bin / test::child_file_name());
  // The stem strips any extension from the child's file name, leaving a bare name with no folder
  // part.
  const fs::path name = fs::path(test::child_file_name()).stem();
  {
    test::ScopedEnv path("PATH", test::utf8_text(bin).c_str());
    auto process = start_process({.program = name, .arguments = {"exit", "7"}});
    ASSERT_TRUE(process) << process.error().message();
    EXPECT_EQ(wait_for_exit(*process), 7U);
  }
  {
    // Not from the working folder, nor from beside the launcher, where the child lies too.
    test::ScopedEnv path("PATH", test::utf8_text(dir / "empty").c_str());
    auto process = start_process(
        {.program = name, .arguments = {"exit", "7"}, .working_dir = child_program().parent_path()});
    ASSERT_FALSE(process);
    EXPECT_EQ(process.error(), std::errc::no_such_file_or_directory) << process.error().message();
  }
}

TEST(StartProcess, FailsAtTheStartWhenTheProgramCannotRun) {
  TempDir dir;
  const fs::path program = child_program();
  fs::create_directories(dir / "folder");
  write_file(dir / "text.exe", "not a program\n");
  struct Case {
    std::string_view name;
    Command command;
    std::errc error;
  };
  // A NUL byte cannot pass inside an argument, and a variable name with "=" or an empty name
  // cannot form a NAME=value entry, so these are refused as invalid_argument.
  const Case cases[] = {
      {"missing program", {.program = dir / "missing.exe"}, std::errc::no_such_file_or_directory},
      {"missing folder on the way",
       {.program = dir / "nothing" / "run.exe"},
       std::errc::no_such_file_or_directory},
      {"a folder as program", {.program = dir / "folder"}, std::errc::permission_denied},
      {"a text file as program", {.program = dir / "text.exe"}, std::errc::executable_format_error},
      {"bare name not in the path",
       {.program = "tarn-no-such-program"},
       std::errc::no_such_file_or_directory},
      {"empty program", {.program = ""}, std::errc::no_such_file_or_directory},
      {"missing working folder",
       {.program = program, .working_dir = dir / "missing"},
       std::errc::no_such_file_or_directory},
      {"NUL in an argument",
       {.program = program, .arguments = {std::string("a\0b", 3)}},
       std::errc::invalid_argument},
      {"\"=\" in a variable name",
       {.program = program, .environment = {{"A=B", "c"}}},
       std::errc::invalid_argument},
      {"empty variable name", {.program = program, .environment = {{"", "c"}}}, std::errc::invalid_argument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto process = start_process(c.command);
    ASSERT_FALSE(process);
    EXPECT_EQ(process.error(), c.error) << process.error().message();
  }
}

TEST(Process, TryWaitDoesNotBlockWhileTheChildRuns) {
  TempDir dir;
  auto process = start_process(
      {.program = child_program(), .arguments = {"wait", "go", "done", "4"}, .working_dir = dir.path()});
  ASSERT_TRUE(process) << process.error().message();

  // The child is blocked waiting for the go file here, so the state check must return "running"
  // rather than wait.
  EXPECT_EQ(state(*process), "running");
  write_file(dir / "go", "");
  EXPECT_EQ(wait_for_exit(*process), 4U);
}

TEST(Process, ReleasingLetsTheChildRunOn) {
  for (const bool drop : {false, true}) {
    SCOPED_TRACE(drop ? "dropped" : "released");
    TempDir dir;
    auto process = start_process(
        {.program = child_program(), .arguments = {"wait", "go", "done", "0"}, .working_dir = dir.path()});
    ASSERT_TRUE(process) << process.error().message();

    if (drop) {
      // Replacing the value destroys the Process. Like release, that must leave the child running,
      // which the child shows by later writing done.
      process = std::unexpected(std::error_code());
    } else {
      process->release();
      // After release the object no longer names a child: its id is 0, and its state reports
      // no_child_process.
      EXPECT_EQ(process->id(), 0U);
      EXPECT_EQ(state(*process), "error: " + std::make_error_code(std::errc::no_child_process).message());
      process->release();  // twice is harmless
    }
    write_file(dir / "go", "");
    EXPECT_TRUE(wait_until([&] { return read_file(dir / "done") == "done\n"; }));
  }
}

TEST(Process, MovingHandsOverTheChild) {
  auto started = start_process({.program = child_program(), .arguments = {"exit", "5"}});
  ASSERT_TRUE(started) << started.error().message();
  const std::uint32_t pid = started->id();

  Process moved = std::move(*started);
  // The moved-from Process has an id of 0, while the new one holds the original pid and can still
  // wait for the exit.
  EXPECT_EQ(started->id(), 0U);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
  EXPECT_EQ(moved.id(), pid);
  EXPECT_EQ(wait_for_exit(moved), 5U);
}

TEST(ExecutablePath, NamesThisTestProgram) {
  auto path = executable_path();
  ASSERT_TRUE(path) << path.error().message();
  EXPECT_TRUE(path->is_absolute());
  // The stem is compared rather than the file name, so the check holds with or without an
  // extension.
  EXPECT_EQ(path->stem(), "tarn_platform_tests");
  EXPECT_TRUE(fs::is_regular_file(*path));
}

}  // namespace
}  // namespace tarn::platform
