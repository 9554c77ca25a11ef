#include "platform/win32/error.hpp"

#include <windows.h>

namespace tarn::platform::win32 {

std::error_code error_of(unsigned long code) {
  return {static_cast<int>(code), std::system_category()};
}

std::error_code last_error() {
  return error_of(GetLastError());
}

}  // namespace tarn::platform::win32
