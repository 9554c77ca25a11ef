// What every system shares of OutputFile; opening, writing, flushing and closing are per system.
#include "platform/file_sync.hpp"

#include <utility>

namespace tarn::platform {

OutputFile::OutputFile(OutputFile&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    if (is_open()) close();
    handle_ = std::exchange(other.handle_, kClosed);
  }
  return *this;
}

OutputFile::~OutputFile() {
  if (is_open()) close();
}

}  // namespace tarn::platform
