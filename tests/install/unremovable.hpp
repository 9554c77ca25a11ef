// Makes a file really impossible to remove, to provoke removal failures without faking the file
// system.
#ifndef TARN_TESTS_INSTALL_UNREMOVABLE_HPP_
#define TARN_TESTS_INSTALL_UNREMOVABLE_HPP_

#include <filesystem>
#include <memory>
#include <system_error>

namespace tarn::test {

// While alive, `file` cannot be removed or renamed, and nothing can be renamed onto it. Root
// ignores permission bits, so the file gets the immutable attribute where the file system allows
// it; other users get a read-only parent folder instead (then nothing in that folder can be
// added or removed either). On Windows the file (or folder) is held open without sharing its
// deletion, as a running program is. Undone when destroyed so the test folder can be cleaned up.
class Unremovable {
 public:
  // None when neither way is available here.
  [[nodiscard]] static std::unique_ptr<Unremovable> make(const std::filesystem::path& file);
  ~Unremovable();
  // Whether the file itself carries the attribute (rather than its folder being read-only).
  [[nodiscard]] bool immutable() const { return immutable_; }
  // The error the system gives for removing or renaming the file, or renaming onto it: on POSIX
  // std::errc::operation_not_permitted for the attribute, std::errc::permission_denied for the
  // folder; on Windows its sharing violation.
  [[nodiscard]] std::error_code refusal() const;
  Unremovable(const Unremovable&) = delete;
  Unremovable& operator=(const Unremovable&) = delete;

 private:
  Unremovable(std::filesystem::path file, bool immutable) : file_(std::move(file)), immutable_(immutable) {}
  std::filesystem::path file_;
  bool immutable_;
  std::shared_ptr<void> handle_;  // Windows: the open handle that pins the file
};

}  // namespace tarn::test

#endif  // TARN_TESTS_INSTALL_UNREMOVABLE_HPP_
