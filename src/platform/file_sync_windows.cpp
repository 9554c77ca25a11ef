#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/file_sync.hpp"
#include "platform/win32/error.hpp"

namespace tarn::platform {
namespace {

HANDLE handle_of(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

std::expected<OutputFile, std::error_code> OutputFile::create_new(const std::filesystem::path& path) {
  // Others may read and rename or delete the file while it is written, as on POSIX. The handle
  // is not inheritable, so no started program holds it open. CREATE_NEW fails on anything
  // already there, a link included, and never writes through one.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_FILE_EXISTS) return std::unexpected(std::make_error_code(std::errc::file_exists));
    return std::unexpected(win32::file_open_error(path));
  }
  return OutputFile(reinterpret_cast<std::intptr_t>(file));
}

std::error_code OutputFile::write(std::span<const std::byte> data) {
  if (!is_open()) return std::make_error_code(std::errc::bad_file_descriptor);
  // WriteFile takes a 32-bit size; bigger spans go in pieces.
  constexpr std::size_t kMaxPiece = std::size_t{1} << 30;
  while (!data.empty()) {
    const auto piece = static_cast<DWORD>(std::min(data.size(), kMaxPiece));
    DWORD written = 0;
    if (!WriteFile(handle_of(handle_), data.data(), piece, &written, nullptr)) return win32::last_error();
    data = data.subspan(written);
  }
  return {};
}

std::error_code OutputFile::sync() {
  if (!is_open()) return std::make_error_code(std::errc::bad_file_descriptor);
  if (!FlushFileBuffers(handle_of(handle_))) return win32::last_error();
  return {};
}

std::error_code OutputFile::close() {
  if (!is_open()) return std::make_error_code(std::errc::bad_file_descriptor);
  if (!CloseHandle(handle_of(std::exchange(handle_, kClosed)))) return win32::last_error();
  return {};
}

}  // namespace tarn::platform
