#include "platform/sync_faults.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace tarn::test {
namespace {

SyncFaults* active = nullptr;

}  // namespace

SyncFaults::SyncFaults(Observe observe, std::optional<std::errc> failure)
    : observe_(std::move(observe)), failure_(failure) {
  active = this;
}

SyncFaults::~SyncFaults() {
  active = nullptr;
}

// -1 with errno set for a failure to fake, 0 to go on to the real flush.
int flush_seen(int fd) {
  if (active == nullptr) return 0;
  SyncFaults& faults = *active;
  ++faults.count_;
  if (faults.observe_) {
    std::error_code ec;
    faults.observe_(std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec));
  }
  if (!faults.failure_) return 0;
  errno = static_cast<int>(*faults.failure_);
  return -1;
}

}  // namespace tarn::test

// Found by the linker before the C library's; calls from the C library itself are not affected.
extern "C" int fsync(int fd) {
  if (tarn::test::flush_seen(fd) != 0) return -1;
  return static_cast<int>(::syscall(SYS_fsync, fd));
}
