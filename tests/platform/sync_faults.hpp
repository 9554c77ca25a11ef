// Watches, and can fail, the flushes of files to the disk in this test program. A flush is the
// one step that real files on a healthy disk can neither be made to fail nor be seen to happen,
// so this program's own definition of fsync stands in front of the system's while a SyncFaults
// lives; every other file operation stays real.
#ifndef TARN_TESTS_PLATFORM_SYNC_FAULTS_HPP_
#define TARN_TESTS_PLATFORM_SYNC_FAULTS_HPP_

#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

namespace tarn::test {

class SyncFaults {
 public:
  using Observe = std::function<void(const std::filesystem::path& file)>;

  // Each flush first calls `observe` (if set) with the flushed file's path, then fails with
  // `failure` when one is given, and otherwise flushes. One at a time; the test's own thread.
  explicit SyncFaults(Observe observe, std::optional<std::errc> failure = std::nullopt);
  ~SyncFaults();
  SyncFaults(const SyncFaults&) = delete;
  SyncFaults& operator=(const SyncFaults&) = delete;

  // How many flushes it has seen.
  [[nodiscard]] int count() const { return count_; }

 private:
  friend int flush_seen(int fd);
  Observe observe_;
  std::optional<std::errc> failure_;
  int count_ = 0;
};

}  // namespace tarn::test

#endif  // TARN_TESTS_PLATFORM_SYNC_FAULTS_HPP_
