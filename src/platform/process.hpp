// Child processes: start a program, read its id, poll it for its exit code without blocking, and
// let go of it without waiting or stopping it.
#ifndef TARN_PLATFORM_PROCESS_HPP_
#define TARN_PLATFORM_PROCESS_HPP_

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace tarn::platform {

// What to start. The child inherits everything not named here: the launcher's working folder,
// its environment and its standard input, output and error (on Windows those of the console
// that it shares with the launcher, if any: no handle of the launcher is inherited there).
struct Command {
  // A path to the program, or a bare name without any folder, which is looked up in the PATH
  // (on Windows in the PATH alone, with ".exe" added when the name has no extension). A relative
  // path is taken from the launcher's working folder, not from `working_dir`.
  // Arguments, the working folder and the environment are UTF-8 text on Windows.
  std::filesystem::path program;
  std::vector<std::string> arguments;
  // The child's working folder; absent: the launcher's own.
  std::optional<std::filesystem::path> working_dir;
  // Set in the child on top of the inherited environment; a name given here replaces the
  // inherited value, and of one name given twice the last value counts.
  std::vector<std::pair<std::string, std::string>> environment;
};

// A started child process. Move-only; one thread at a time. Dropping it does what `release`
// does: the process is never stopped or waited for here.
class Process {
 public:
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // The operating system's id of the process (0 once released).
  [[nodiscard]] std::uint32_t id() const noexcept { return id_; }

  // Never blocks: none while the process runs, its exit code once it has ended (the same code
  // on every later call). A program ended by a signal reports 128 + the signal's number, as
  // shells do; on Windows the code is the full 32-bit value (0xC0000005 after a crash). Fails with the
  // system's error when the state cannot be read, and with std::errc::no_child_process once released.
  [[nodiscard]] std::expected<std::optional<std::uint32_t>, std::error_code> try_wait();

  // Lets go of the process: it runs on, nothing here waits for it, and the system's record of
  // it is cleared up in the background once it ends.
  void release() noexcept;

 private:
  friend std::expected<Process, std::error_code> start_process(const Command& command);
  Process(std::uint32_t id, std::intptr_t handle) noexcept : id_(id), handle_(handle) {}

  std::uint32_t id_ = 0;
  std::intptr_t handle_ = -1;  // the system's handle of the process; -1 when there is none
  std::optional<std::uint32_t> exit_code_;
};

// Starts `command`. Fails with the system's error when the program cannot be started at all:
// no such program, not executable, a working folder that cannot be entered, or a name or
// argument holding a NUL character (std::errc::invalid_argument, as is an environment name
// that is empty or holds "="; on Windows text that is not UTF-8 fails with
// std::errc::illegal_byte_sequence). On POSIX the program file gets its owner-execute bit first,
// since the files it is started from are stored as plain files; a link in the program's place
// is never followed for that (the program is still started through it). Any thread.
[[nodiscard]] std::expected<Process, std::error_code> start_process(const Command& command);

}  // namespace tarn::platform

#endif  // TARN_PLATFORM_PROCESS_HPP_
