// What only POSIX systems have: signals, execute bits, descriptors and zombies.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <optional>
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

// Ignores SIGPIPE and SIGUSR1 and blocks SIGUSR2 in this thread for its life, as a launcher whose
// libraries ignore SIGPIPE would; both survive exec unless the start resets them.
class SignalsChanged {
 public:
  SignalsChanged() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old_pipe_);
    sigaction(SIGUSR1, &ignore, &old_usr1_);
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &block, &old_mask_);
  }
  ~SignalsChanged() {
    sigaction(SIGPIPE, &old_pipe_, nullptr);
    sigaction(SIGUSR1, &old_usr1_, nullptr);
    pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
  }
  SignalsChanged(const SignalsChanged&) = delete;
  SignalsChanged& operator=(const SignalsChanged&) = delete;

 private:
  struct sigaction old_pipe_ {};
  struct sigaction old_usr1_ {};
  sigset_t old_mask_{};
};

TEST(StartProcess, TheChildGetsDefaultSignalDispositionsAndNoBlockedSignals) {
  TempDir dir;
  std::optional<std::expected<Process, std::error_code>> process;
  {
    const SignalsChanged changed;
    // The shell keeps what it inherits; grep reports it for its own process.
    process = start_process({.program = "sh",
                             .arguments = {"-c", "exec grep -E '^Sig(Blk|Ign):' /proc/self/status > signals"},
                             .working_dir = dir.path()});
  }
  ASSERT_TRUE(*process) << process->error().message();
  ASSERT_EQ(wait_for_exit(**process), 0U);

  unsigned long long blocked = 0;
  unsigned long long ignored = 0;
  ASSERT_EQ(std::sscanf(read_file(dir / "signals").c_str(), "SigBlk: %llx SigIgn: %llx", &blocked, &ignored),
            2)
      << read_file(dir / "signals");
  // The C library keeps the signals between 31 and SIGRTMIN for itself, and its posix_spawn
  // leaves them ignored; a program never sees them. Every other signal is at its default.
  unsigned long long reserved = 0;
  for (int signal = 32; signal < SIGRTMIN; ++signal) reserved |= 1ULL << (signal - 1);
  EXPECT_EQ(blocked, 0U);
  EXPECT_EQ(ignored & ~reserved, 0U) << std::hex << ignored;
}

TEST(StartProcess, SetsTheExecuteBitOnTheFileButNeverThroughALink) {
  TempDir dir;
  TempDir elsewhere;
  // A build file is a hard link into the store: the bit lands on the one file both names share.
  const fs::path stored = script(dir, "files/0123", "exit 6");
  fs::create_directories(dir / "build");
  fs::create_hard_link(stored, dir / "build" / "game.sh");
  auto game = start_process({.program = dir / "build" / "game.sh"});
  ASSERT_TRUE(game) << game.error().message();
  EXPECT_EQ(wait_for_exit(*game), 6U);
  EXPECT_NE(fs::status(stored).permissions() & fs::perms::owner_exec, fs::perms::none);

  // A link planted in the program's place leaves the file it points to as it was.
  const fs::path outside = script(elsewhere, "outside.sh", "exit 0");
  fs::create_symlink(outside, dir / "build" / "linked.sh");
  auto linked = start_process({.program = dir / "build" / "linked.sh"});
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error(), std::errc::permission_denied) << linked.error().message();
  EXPECT_EQ(fs::status(outside).permissions() & fs::perms::owner_exec, fs::perms::none);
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
