// Windows keeps a thread's name whole, in UTF-16.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

#include "platform/thread_name.hpp"

namespace tarn::platform {
namespace {

using GetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PWSTR*);

// The thread's name, or "(none)" where the system cannot tell it.
std::wstring current_thread_description() {
  const auto get_description = reinterpret_cast<GetThreadDescriptionFunction>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  PWSTR description = nullptr;
  if (get_description == nullptr || FAILED(get_description(GetCurrentThread(), &description)))
    return L"(none)";
  std::wstring result(description);
  LocalFree(description);
  return result;
}

TEST(SetCurrentThreadName, NamesTheThreadInFull) {
  std::wstring shown;
  std::thread([&] {
    set_current_thread_name("event stream \u2713, a name longer than POSIX keeps");
    shown = current_thread_description();
  }).join();
  EXPECT_TRUE(shown == L"event stream \u2713, a name longer than POSIX keeps") << shown.size();
}

}  // namespace
}  // namespace tarn::platform
