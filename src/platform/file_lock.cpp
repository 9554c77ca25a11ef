// What every system shares of FileLock; taking and releasing the lock are per system.
#include "platform/file_lock.hpp"

#include <utility>

namespace tarn::platform {

FileLock::FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = std::exchange(other.handle_, kClosed);
  }
  return *this;
}

FileLock::~FileLock() {
  release();
}

}  // namespace tarn::platform
