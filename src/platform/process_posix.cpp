#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <thread>

#include "platform/process.hpp"

namespace tarn::platform {
namespace {

namespace fs = std::filesystem;

std::error_code last_error() {
  return {errno, std::system_category()};
}
std::error_code error_of(int code) {
  return {code, std::system_category()};
}

bool has_nul(std::string_view text) {
  return text.find('\0') != std::string_view::npos;
}

// posix_spawn's two attribute objects, destroyed on every way out.
struct SpawnActions {
  posix_spawn_file_actions_t value;
  SpawnActions() { posix_spawn_file_actions_init(&value); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&value); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
};

struct SpawnAttributes {
  posix_spawnattr_t value;
  SpawnAttributes() { posix_spawnattr_init(&value); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&value); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

// Files in the content store and the launcher's own download are written as plain files; a
// program needs its execute bit. The mode is changed on the file opened without following a link,
// so a link planted in place of the program never makes a file elsewhere executable (a hard link
// is the file itself: a build file linked into the store gets its bit). A failure here shows up
// as the start's own error.
void ensure_owner_execute(const fs::path& program) {
  // Non-blocking, so that a FIFO in the program's place does not stall the open.
  const int fd = ::open(program.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR) == 0) {
    static_cast<void>(::fchmod(fd, (info.st_mode & 07777) | S_IXUSR));
  }
  ::close(fd);
}

// "NAME=value" entries: the launcher's environment with `extra` laid over it.
std::expected<std::vector<std::string>, std::error_code> child_environment(
    const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
  for (const auto& [name, value] : extra) {
    if (name.empty() || name.find('=') != std::string::npos || has_nul(name) || has_nul(value)) {
      return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    }
    std::erase_if(entries, [&name](const std::string& entry) {
      return entry.size() > name.size() && entry[name.size()] == '=' && entry.starts_with(name);
    });
    entries.push_back(name + "=" + value);
  }
  return entries;
}

// The NULL-terminated pointer array that exec wants; the strings must outlive it.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  result.reserve(strings.size() + 1);
  for (std::string& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace

std::expected<Process, std::error_code> start_process(const Command& command) {
  const std::string& program_text = command.program.native();
  if (program_text.empty())
    return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
  const bool search_path = program_text.find('/') == std::string::npos;

  std::string program = program_text;
  if (!search_path) {
    // Resolved here, since the child changes its working folder before exec.
    std::error_code ec;
    program = fs::absolute(command.program, ec).native();
    if (ec) return std::unexpected(ec);
    ensure_owner_execute(program);
  }

  if (has_nul(program)) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
  std::vector<std::string> argv_strings{program_text};
  for (const std::string& argument : command.arguments) {
    if (has_nul(argument)) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    argv_strings.push_back(argument);
  }
  auto env_strings = child_environment(command.environment);
  if (!env_strings) return std::unexpected(env_strings.error());
  std::vector<char*> argv = pointers(argv_strings);
  std::vector<char*> envp = pointers(*env_strings);

  SpawnActions actions;
  if (command.working_dir) {
    if (has_nul(command.working_dir->native())) {
      return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    }
    if (int rc = posix_spawn_file_actions_addchdir_np(&actions.value, command.working_dir->c_str());
        rc != 0) {
      return std::unexpected(error_of(rc));
    }
  }
  // Only the standard handles are handed on: no socket or log file of the launcher leaks into
  // the child, where it would outlive the launcher.
  if (int rc = posix_spawn_file_actions_addclosefrom_np(&actions.value, STDERR_FILENO + 1); rc != 0) {
    return std::unexpected(error_of(rc));
  }

  // The child starts as a fresh process would: no blocked signals, every signal's default
  // action (libraries here ignore SIGPIPE, which a child must not inherit).
  SpawnAttributes attributes;
  sigset_t no_signals;
  sigset_t all_signals;
  sigemptyset(&no_signals);
  sigfillset(&all_signals);
  posix_spawnattr_setsigmask(&attributes.value, &no_signals);
  posix_spawnattr_setsigdefault(&attributes.value, &all_signals);
  posix_spawnattr_setflags(&attributes.value, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // glibc's posix_spawn reports a failed chdir or exec of the child as its own result, so a
  // missing program is an error of this call rather than an exit code of 127.
  pid_t pid = 0;
  const int rc =
      search_path
          ? posix_spawnp(&pid, program.c_str(), &actions.value, &attributes.value, argv.data(), envp.data())
          : posix_spawn(&pid, program.c_str(), &actions.value, &attributes.value, argv.data(), envp.data());
  if (rc != 0) return std::unexpected(error_of(rc));
  return Process(static_cast<std::uint32_t>(pid), pid);
}

std::expected<std::optional<std::uint32_t>, std::error_code> Process::try_wait() {
  if (exit_code_) return exit_code_;
  if (handle_ < 0) return std::unexpected(std::make_error_code(std::errc::no_child_process));
  int status = 0;
  pid_t result = 0;
  do {
    result = waitpid(static_cast<pid_t>(handle_), &status, WNOHANG);
  } while (result == -1 && errno == EINTR);
  if (result == -1) return std::unexpected(last_error());
  if (result == 0) return std::nullopt;
  // The child is reaped: its id may be reused from now on, so only the code is kept.
  handle_ = -1;
  if (WIFEXITED(status)) {
    exit_code_ = static_cast<std::uint32_t>(WEXITSTATUS(status));
  } else {
    exit_code_ = 128U + static_cast<std::uint32_t>(WTERMSIG(status));
  }
  return exit_code_;
}

void Process::release() noexcept {
  const auto pid = static_cast<pid_t>(std::exchange(handle_, -1));
  id_ = 0;
  exit_code_.reset();
  if (pid <= 0) return;
  // An ended child stays a zombie until someone waits for it. The launcher releases only a few
  // children in its life (the file browser, a new launcher, the game when the window closes),
  // so one small thread each that waits and ends is the simplest sound reaper; a process-wide
  // SIGCHLD handler would steal the exit codes of children still held.
  try {
    std::thread([pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
    // No thread to spare: the zombie goes when the launcher ends.
  }
}

}  // namespace tarn::platform
