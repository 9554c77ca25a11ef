#include "platform/process.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/executable.hpp"
#include "support/temp_dir.hpp"

namespace tarn::platform {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// Generous: only a hung child should ever reach it.
constexpr auto kPatience = std::chrono::seconds(30);

// A shell script stored the way the launcher stores programs: a plain file without execute bits.
fs::path script(const TempDir& dir, std::string_view name, std::string_view body) {
  fs::path path = dir / name;
  write_file(path, "#!/bin/sh\n" + std::string(body) + "\n");
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  return path;
}

// Polls `condition` until it holds; false when it never did within kPatience.
bool wait_until(const auto& condition) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// try_wait's answer as text, for assertions that read well.
std::string state(Process& process) {
  auto result = process.try_wait();
  if (!result) return "error: " + result.error().message();
  if (!*result) return "running";
  return "exit " + std::to_string(**result);
}

std::optional<std::uint32_t> wait_for_exit(Process& process) {
  std::optional<std::uint32_t> code;
  const bool ended = wait_until([&] {
    auto result = process.try_wait();
    if (!result) {
      ADD_FAILURE() << "try_wait: " << result.error().message();
      return true;
    }
    code = *result;
    return code.has_value();
  });
  if (!ended) ADD_FAILURE() << "the child did not end";
  return code;
}

TEST(StartProcess, ReportsExitCodesAndSignalsAsShellsDo) {
  struct Case {
    std::string_view body;
    std::uint32_t code;
  };
  const Case cases[] = {
      {"exit 0", 0},
      {"exit 3", 3},
      {"exit 255", 255},
      {"kill -TERM $$", 128 + 15},
      {"kill -KILL $$", 128 + 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    TempDir dir;
    const fs::path program = script(dir, "run.sh", c.body);
    auto process = start_process({.program = program});
    ASSERT_TRUE(process) << process.error().message();
    EXPECT_NE(process->id(), 0U);
    EXPECT_EQ(wait_for_exit(*process), c.code);
    // The code stays readable after the child has been reaped.
    EXPECT_EQ(state(*process), "exit " + std::to_string(c.code));
    EXPECT_NE(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::none);
  }
}

TEST(StartProcess, RunsInTheWorkingFolderWithTheExtraVariables) {
  TempDir dir;
  const fs::path program = script(dir, "bin/run.sh",
                                  "pwd -P > where\n"
                                  "printf '%s' \"$TARN_TEST_EXTRA\" > extra\n"
                                  "printf '%s' \"$TARN_TEST_REPLACED\" > replaced\n"
                                  "printf '%s' \"$TARN_TEST_INHERITED\" > inherited\n"
                                  "printf '%s\\n' \"$@\" > arguments");
  fs::create_directories(dir / "work");
  test::ScopedEnv inherited("TARN_TEST_INHERITED", "from the launcher");
  test::ScopedEnv replaced("TARN_TEST_REPLACED", "old");

  // Given relative to the launcher's own folder, although the child starts elsewhere.
  auto process = start_process({
      .program = fs::relative(program),
      .arguments = {"two words", "quote\"and'apostrophe", "", "$HOME"},
      .working_dir = dir / "work",
      .environment = {{"TARN_TEST_EXTRA", "x = 1"},
                      {"TARN_TEST_REPLACED", "first"},
                      {"TARN_TEST_REPLACED", "new"}},
  });
  ASSERT_TRUE(process) << process.error().message();
  ASSERT_EQ(wait_for_exit(*process), 0U);

  EXPECT_EQ(read_file(dir / "work/where"), fs::canonical(dir / "work").string() + "\n");
  EXPECT_EQ(read_file(dir / "work/extra"), "x = 1");
  EXPECT_EQ(read_file(dir / "work/replaced"), "new");
  EXPECT_EQ(read_file(dir / "work/inherited"), "from the launcher");
  EXPECT_EQ(read_file(dir / "work/arguments"), "two words\nquote\"and'apostrophe\n\n$HOME\n");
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

TEST(StartProcess, LooksUpABareNameInThePath) {
  auto process = start_process({.program = "sh", .arguments = {"-c", "exit 7"}});
  ASSERT_TRUE(process) << process.error().message();
  EXPECT_EQ(wait_for_exit(*process), 7U);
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

TEST(StartProcess, FailsAtTheStartWhenTheProgramCannotRun) {
  TempDir dir;
  const fs::path program = script(dir, "run.sh", "exit 0");
  fs::create_directories(dir / "folder");
  struct Case {
    std::string_view name;
    Command command;
    std::errc error;
  };
  const Case cases[] = {
      {"missing program", {.program = dir / "missing.exe"}, std::errc::no_such_file_or_directory},
      {"missing folder on the way",
       {.program = dir / "nothing/run.sh"},
       std::errc::no_such_file_or_directory},
      {"a folder as program", {.program = dir / "folder"}, std::errc::permission_denied},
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
  const fs::path program = script(dir, "run.sh", "while [ ! -e go ]; do sleep 0.01; done\nexit 4");
  auto process = start_process({.program = program, .working_dir = dir.path()});
  ASSERT_TRUE(process) << process.error().message();

  EXPECT_EQ(state(*process), "running");
  write_file(dir / "go", "");
  EXPECT_EQ(wait_for_exit(*process), 4U);
}

// Whether /proc still lists the process: a zombie that nobody reaps stays listed.
bool listed(std::uint32_t pid) {
  return fs::exists(fs::path("/proc") / std::to_string(pid));
}

TEST(Process, ReleasingLetsTheChildRunOnAndReapsIt) {
  for (const bool drop : {false, true}) {
    SCOPED_TRACE(drop ? "dropped" : "released");
    TempDir dir;
    const fs::path program =
        script(dir, "run.sh", "while [ ! -e go ]; do sleep 0.01; done\necho done > done");
    auto process = start_process({.program = program, .working_dir = dir.path()});
    ASSERT_TRUE(process) << process.error().message();
    const std::uint32_t pid = process->id();

    if (drop) {
      process = std::unexpected(std::error_code());
    } else {
      process->release();
      EXPECT_EQ(process->id(), 0U);
      EXPECT_EQ(state(*process), "error: " + std::make_error_code(std::errc::no_child_process).message());
    }
    EXPECT_TRUE(listed(pid));  // still running: it waits for "go"

    write_file(dir / "go", "");
    EXPECT_TRUE(wait_until([&] { return read_file(dir / "done") == "done\n"; }));
    EXPECT_TRUE(wait_until([&] { return !listed(pid); })) << "left as a zombie";
  }
}

TEST(Process, MovingHandsOverTheChild) {
  TempDir dir;
  auto started = start_process({.program = script(dir, "run.sh", "exit 5")});
  ASSERT_TRUE(started) << started.error().message();
  const std::uint32_t pid = started->id();

  Process moved = std::move(*started);
  EXPECT_EQ(started->id(), 0U);
  EXPECT_EQ(moved.id(), pid);
  EXPECT_EQ(wait_for_exit(moved), 5U);
}

TEST(ExecutablePath, NamesThisTestProgram) {
  auto path = executable_path();
  ASSERT_TRUE(path) << path.error().message();
  EXPECT_TRUE(path->is_absolute());
  EXPECT_EQ(path->filename(), "tarn_platform_tests");
  EXPECT_TRUE(fs::is_regular_file(*path));
}

}  // namespace
}  // namespace tarn::platform
