/*
 * Forks a child whose standard output goes into a pipe and runs the program in it, reading that
 * output through stdio; kill sends SIGKILL and reaps.
 */
#include "child.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace tarn::test {

Child::Child(std::vector<std::string> arguments) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails; _exit skips the parent's copied atexit handlers.
    _exit(127);
  }
  // Closing the parent's write end lets fgets see end of file once the child exits.
  close(fds[1]);
  out_ = fdopen(fds[0], "r");
}

Child::~Child() {
  kill();
  if (out_ != nullptr) std::fclose(out_);
}

std::optional<std::string> Child::line() {
  char buffer[4096];
  // A line longer than 4095 bytes arrives in pieces.
  if (std::fgets(buffer, sizeof buffer, out_) == nullptr) return std::nullopt;
  return std::string(buffer);
}

void Child::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  // Resetting the pid makes a second kill, as from the destructor, do nothing.
  pid_ = -1;
}

}  // namespace tarn::test
