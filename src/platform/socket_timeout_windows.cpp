/*
 * Sets SO_RCVTIMEO on a Winsock socket, which takes the time-out as a DWORD count of milliseconds.
 */
#include <winsock2.h>

#include "platform/socket_timeout.hpp"

namespace tarn::platform {

std::error_code set_receive_timeout(std::uintptr_t socket, std::chrono::milliseconds timeout) {
  const auto milliseconds = static_cast<DWORD>(timeout.count());
  if (setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_RCVTIMEO,
                 reinterpret_cast<const char*>(&milliseconds), sizeof milliseconds) != 0) {
    // Winsock reports the failure through WSAGetLastError, not errno.
    return {WSAGetLastError(), std::system_category()};
  }
  return {};
}

}  // namespace tarn::platform
