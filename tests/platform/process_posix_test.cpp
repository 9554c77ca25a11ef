// What only POSIX systems have: signals, execute bits, descriptors and zombies.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/child_process.hpp"
#include "platform/process.hpp"
#include "support/temp_dir.hpp"

namespace tarn::test {

// The system keeps the low 8 bits of the code that a program exits with.
std::vector<std::uint32_t> wide_exit_codes() {
  return {};
}

}  // namespace tarn::test

namespace tarn::platform {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::state;
using test::TempDir;
using test::wait_for_exit;
using test::wait_until;
using test::write_file;

// A shell script stored the way the launcher stores programs: a plain file without execute bits.
fs::path script(const TempDir& dir, std::string_view name, std::string_view body) {
  fs::path path = dir / name;
  write_file(path, "#!/bin/sh\n" + std::string(body) + "\n");
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  return path;
}

TEST(StartProcess, ReportsSignalsAsShellsDoAndAddsTheExecuteBit) {
  struct Case {
    std::string_view body;
    std::uint32_t code;
  };
  const Case cases[] = {
      {"exit 3", 3},
      {"kill -TERM $$", 128 + 15},
      {"kill -KILL $$", 128 + 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    TempDir dir;
    const fs::path program = script(dir, "run.sh", c.body);
    auto process = start_process({.program = program});
    ASSERT_TRUE(process) << process.error().message();
    EXPECT_EQ(wait_for_exit(*process), c.code);
    EXPECT_EQ(state(*process), "exit " + std::to_string(c.code));
    EXPECT_NE(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::none);
  }
}

TEST(StartProcess, HandsOnTheStandardHandlesButNoOtherFile) {
  TempDir dir;
  write_file(dir / "open.txt", "x");
  std::FILE* open_file = std::fopen((dir / "open.txt").c_str(), "r");  // inheritable, no close-on-exec
  ASSERT_NE(open_file, nullptr);
  const int fd = fileno(open_file);
  const fs::path program =
      script(dir, "run.sh",
             "for fd in 0 1 2 " + std::to_string(fd) +
                 "; do [ -e /proc/self/fd/$fd ] && echo \"$fd open\" || echo \"$fd closed\"; "
                 "done > fds");
  auto process = start_process({.program = program, .working_dir = dir.path()});
  std::fclose(open_file);
  ASSERT_TRUE(process) << process.error().message();
  ASSERT_EQ(wait_for_exit(*process), 0U);
  EXPECT_EQ(read_file(dir / "fds"), "0 open\n1 open\n2 open\n" + std::to_string(fd) + " closed\n");
}

// Whether /proc still lists the process: a zombie that nobody reaps stays listed.
bool listed(std::uint32_t pid) {
  return fs::exists(fs::path("/proc") / std::to_string(pid));
}

TEST(Process, AReleasedChildIsReapedWhenItEnds) {
  for (const bool drop : {false, true}) {
    SCOPED_TRACE(drop ? "dropped" : "released");
    TempDir dir;
    auto process = start_process({.program = test::child_program(),
                                  .arguments = {"wait", "go", "done", "0"},
                                  .working_dir = dir.path()});
    ASSERT_TRUE(process) << process.error().message();
    const std::uint32_t pid = process->id();
    if (drop) {
      process = std::unexpected(std::error_code());
    } else {
      process->release();
    }
    EXPECT_TRUE(listed(pid));  // still running: it waits for "go"

    write_file(dir / "go", "");
    EXPECT_TRUE(wait_until([&] { return read_file(dir / "done") == "done\n"; }));
    EXPECT_TRUE(wait_until([&] { return !listed(pid); })) << "left as a zombie";
  }
}

}  // namespace
}  // namespace tarn::platform
