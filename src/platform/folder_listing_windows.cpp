/*
 * Lists a folder by checking its attributes first, refusing a reparse point or anything not a
 * folder. It then enumerates entries with FindFirstFileW and FindNextFileW on the pattern
 * folder\*. Types come from each entry's find data alone, and Search closes the handle on every
 * return once it is open.
 */
#include <windows.h>

#include <string_view>

#include "platform/folder_listing.hpp"
#include "platform/win32/error.hpp"

namespace tarn::platform {
namespace {

namespace fs = std::filesystem;

// Closes a search handle.
struct Search {
  HANDLE handle;
  ~Search() { FindClose(handle); }
};

fs::file_type type_of(const WIN32_FIND_DATAW& entry) {
  // Links and junctions are reparse points; their own type is what counts here.
  if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return fs::file_type::symlink;
  if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return fs::file_type::directory;
  // Whatever is neither a reparse point nor a folder counts as regular.
  return fs::file_type::regular;
}

}  // namespace

std::expected<std::vector<FolderEntry>, std::error_code> list_folder(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // Both not-found codes map to the portable error the header promises.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
      return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
    return std::unexpected(win32::error_of(error));
  }
  // A link or junction in the folder's place is refused, never listed through.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return std::unexpected(std::make_error_code(std::errc::not_a_directory));

  WIN32_FIND_DATAW entry{};
  // The first entry arrives with the handle, so the loop body handles it before FindNextFileW is
  // first called.
  const HANDLE handle = FindFirstFileW((path / L"*").c_str(), &entry);
  if (handle == INVALID_HANDLE_VALUE) return std::unexpected(win32::last_error());
  const Search search{handle};
  std::vector<FolderEntry> entries;
  do {
    const std::wstring_view name = entry.cFileName;
    // In a do-while, continue jumps to the condition, so the next entry is still fetched.
    if (name == L"." || name == L"..") continue;
    entries.push_back({fs::path(name), type_of(entry)});
  } while (FindNextFileW(handle, &entry));
  // FindNextFileW returns false both at the end and on failure; only ERROR_NO_MORE_FILES means the
  // listing is complete.
  if (const DWORD error = GetLastError(); error != ERROR_NO_MORE_FILES) return std::unexpected(win32::error_of(error));
  return entries;
}

}  // namespace tarn::platform
