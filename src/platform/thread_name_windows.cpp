#include <windows.h>

#include "platform/thread_name.hpp"
#include "platform/win32/text.hpp"

namespace tarn::platform {
namespace {

using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);

// Windows 10 1607 brought SetThreadDescription; looked up at run time so older systems (and
// import libraries without it) still start the program.
SetThreadDescriptionFunction find_set_thread_description() {
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return nullptr;
  // Through a generic function pointer, as the C++ rules allow for casts between them.
  return reinterpret_cast<SetThreadDescriptionFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(kernel, "SetThreadDescription")));
}

}  // namespace

void set_current_thread_name(std::string_view name) {
  static const SetThreadDescriptionFunction set_description = find_set_thread_description();
  if (set_description == nullptr) return;
  auto wide = win32::to_utf16(name);
  if (!wide) return;
  set_description(GetCurrentThread(), wide->c_str());
}

}  // namespace tarn::platform
