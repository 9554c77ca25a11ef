// A program in a child process whose standard output the test reads line by line: the install
// child (tests/support/install_child.cpp), which reports every window message as it is sent.
// POSIX processes and signals.
#ifndef TARN_TESTS_WORKER_CHILD_HPP_
#define TARN_TESTS_WORKER_CHILD_HPP_

#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace tarn::test {

// Started at construction; killed (if still running) and reaped at destruction.
class Child {
 public:
  // `arguments` begins with the program's path.
  explicit Child(std::vector<std::string> arguments);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The next line, or none at the end of the output.
  std::optional<std::string> line();

  void kill();

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
};

}  // namespace tarn::test

#endif  // TARN_TESTS_WORKER_CHILD_HPP_
