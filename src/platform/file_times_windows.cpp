#include <windows.h>

#include <cstdint>
#include <ratio>

#include "platform/file_times.hpp"
#include "platform/win32/error.hpp"

namespace tarn::platform {
namespace {

// FILETIME counts 100 ns ticks from 1601-01-01; this many of them lie before 1970-01-01.
constexpr std::int64_t kTicksBefore1970 = 116'444'736'000'000'000;

std::chrono::system_clock::time_point to_time_point(const LARGE_INTEGER& ticks) {
  using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          Ticks(ticks.QuadPart - kTicksBefore1970)));
}

}  // namespace

std::expected<std::chrono::system_clock::time_point, std::error_code> creation_time(
    const std::filesystem::path& path) {
  // Reading attributes needs no share rights, so files that others hold open are read too.
  // Backup semantics open folders; the reparse point flag keeps a link from being followed.
  const HANDLE file =
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::unexpected(win32::last_error());
  FILE_BASIC_INFO info{};
  const bool read = GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof(info)) != 0;
  const std::error_code error = read ? std::error_code() : win32::last_error();
  CloseHandle(file);
  if (!read) return std::unexpected(error);
  // File systems without creation times (some network shares) report zero.
  if (info.CreationTime.QuadPart != 0) return to_time_point(info.CreationTime);
  return to_time_point(info.LastWriteTime);
}

}  // namespace tarn::platform
