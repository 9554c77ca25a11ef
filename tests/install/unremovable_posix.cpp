/*
 * Pins a file on POSIX in one of two ways: it first tries to set the Linux immutable inode flag
 * through the FS_IOC_GETFLAGS and FS_IOC_SETFLAGS ioctls, and a non-root process falls back to
 * taking write permission away from the parent folder. The destructor undoes whichever way was
 * chosen, and refusal() reports the errno that matches it.
 */
#include "install/unremovable.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tarn::test {

namespace fs = std::filesystem;

namespace {

// Reads the current inode flags and changes only the immutable bit, so the other flags stay as
// they are; false when the open or either ioctl fails.
bool set_immutable(const fs::path& file, bool on) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
}

}  // namespace

std::unique_ptr<Unremovable> Unremovable::make(const fs::path& file) {
  if (set_immutable(file, true)) return std::unique_ptr<Unremovable>(new Unremovable(file, true));
  if (::geteuid() == 0) return nullptr;
  std::error_code ec;
  fs::permissions(file.parent_path(),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove, ec);
  if (ec) return nullptr;
  return std::unique_ptr<Unremovable>(new Unremovable(file, false));
}

Unremovable::~Unremovable() {
  if (immutable_) {
    set_immutable(file_, false);
  } else {
    std::error_code ec;
    fs::permissions(file_.parent_path(), fs::perms::owner_write, fs::perm_options::add, ec);
  }
}

std::error_code Unremovable::refusal() const {
  return std::make_error_code(immutable_ ? std::errc::operation_not_permitted : std::errc::permission_denied);
}

}  // namespace tarn::test
