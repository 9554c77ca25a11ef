// The system's receive time-out on a socket, which asio offers no option for.
#ifndef TARN_PLATFORM_SOCKET_TIMEOUT_HPP_
#define TARN_PLATFORM_SOCKET_TIMEOUT_HPP_

#include <chrono>
#include <cstdint>
#include <system_error>

namespace tarn::platform {

// `socket` is the native handle (a descriptor, or a SOCKET on Windows). Returns the system's
// error when the option cannot be set.
[[nodiscard]] std::error_code set_receive_timeout(std::uintptr_t socket, std::chrono::milliseconds timeout);

}  // namespace tarn::platform

#endif  // TARN_PLATFORM_SOCKET_TIMEOUT_HPP_
