/*
 * Lists this process's thread names on Windows. It takes a Toolhelp snapshot of all threads in the
 * system, keeps those owned by this process and asks each one for its description through
 * GetThreadDescription, which is looked up at run time. If the function or the snapshot is
 * unavailable, the list comes back empty. Threads that cannot be opened or queried are skipped,
 * and each description is converted to UTF-8 and released with LocalFree.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <filesystem>

#include "app/thread_names.hpp"
#include "platform/path_text.hpp"

namespace tarn::test {
namespace {

using GetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PWSTR*);

// Looked up at run time, as the launcher does with its twin: older systems lack it.
GetThreadDescriptionFunction find_get_thread_description() {
  return reinterpret_cast<GetThreadDescriptionFunction>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
}

}  // namespace

std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  const auto get_description = find_get_thread_description();
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (get_description == nullptr || snapshot == INVALID_HANDLE_VALUE) return names;
  const DWORD self = GetCurrentProcessId();
  THREADENTRY32 entry{};
  // Toolhelp requires dwSize to be set before Thread32First reads into the entry.
  entry.dwSize = sizeof(entry);
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != self) continue;
    const HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID);
    if (thread == nullptr) continue;
    PWSTR description = nullptr;
    if (SUCCEEDED(get_description(thread, &description))) {
      names.push_back(platform::path_to_utf8(std::filesystem::path(description)));
      LocalFree(description);
    }
    CloseHandle(thread);
  }
  CloseHandle(snapshot);
  return names;
}

}  // namespace tarn::test
