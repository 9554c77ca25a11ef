// Lets a test act on the file system right after one of this program's renames, at the moment
// between two steps of the code under test that nothing planted beforehand can reach. This
// program's own definition of rename stands in front of the C library's while a RenameWatch
// lives; every rename still happens for real, and nothing is faked.
#ifndef TARN_TESTS_WORKER_RENAME_WATCH_HPP_
#define TARN_TESTS_WORKER_RENAME_WATCH_HPP_

#include <filesystem>
#include <functional>

namespace tarn::test {

class RenameWatch {
 public:
  using After = std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>;

  // Calls `after` once each successful rename has happened (renames made by `after` itself are
  // not reported). One at a time; the test's own thread.
  explicit RenameWatch(After after);
  ~RenameWatch();
  RenameWatch(const RenameWatch&) = delete;
  RenameWatch& operator=(const RenameWatch&) = delete;

 private:
  friend void rename_seen(const char* from, const char* to);
  After after_;
};

}  // namespace tarn::test

#endif  // TARN_TESTS_WORKER_RENAME_WATCH_HPP_
