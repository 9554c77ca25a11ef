#include <windows.h>

#include "install/unremovable.hpp"

namespace tarn::test {

namespace fs = std::filesystem;

std::unique_ptr<Unremovable> Unremovable::make(const fs::path& file) {
  // Reading and writing are shared, deleting is not: removal, renaming it and renaming onto it fail.
  HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  std::unique_ptr<Unremovable> pinned(new Unremovable(file, true));
  pinned->handle_ = std::shared_ptr<void>(handle, [](void* h) { ::CloseHandle(h); });
  return pinned;
}

Unremovable::~Unremovable() = default;

std::error_code Unremovable::refusal() const {
  return {ERROR_SHARING_VIOLATION, std::system_category()};
}

}  // namespace tarn::test
