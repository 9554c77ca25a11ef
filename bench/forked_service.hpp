// A fake service in a process of its own, forked before it makes its content, so that the
// processes a benchmark measures start from a small parent: a child's peak memory counts what its
// parent held when it was started.
#ifndef TARN_BENCH_FORKED_SERVICE_HPP_
#define TARN_BENCH_FORKED_SERVICE_HPP_

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "support/fake_service.hpp"

namespace tarn::bench {

struct ForkedService {
  pid_t pid = 0;
  int hold = -1;       // closing it ends the service
  std::string report;  // what the set-up returned
};

// Forks a process that makes a FakeService, hands it to `set_up` and serves until stop(); the
// text that `set_up` returns comes back here. Call before any thread is started.
inline ForkedService fork_service(const std::function<std::string(test::FakeService&)>& set_up) {
  int report[2];
  int hold[2];
  if (pipe(report) != 0 || pipe(hold) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    close(hold[1]);
    test::FakeService service;
    const std::string text = set_up(service);
    if (write(report[1], text.data(), text.size()) < 0) _exit(1);
    close(report[1]);
    char byte = 0;
    while (read(hold[0], &byte, 1) > 0) {
    }
    _exit(0);
  }
  close(report[1]);
  close(hold[0]);
  ForkedService service{.pid = pid, .hold = hold[1]};
  char chunk[65536];
  for (ssize_t n; (n = read(report[0], chunk, sizeof chunk)) > 0;)
    service.report.append(chunk, static_cast<std::size_t>(n));
  close(report[0]);
  return service;
}

inline void stop(ForkedService& service) {
  close(service.hold);
  int status = 0;
  waitpid(service.pid, &status, 0);
}

}  // namespace tarn::bench

#endif  // TARN_BENCH_FORKED_SERVICE_HPP_
