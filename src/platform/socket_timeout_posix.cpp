/*
 * Sets SO_RCVTIMEO on a POSIX socket from a millisecond duration, split into the whole seconds and
 * the remaining microseconds of a timeval.
 */
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>

#include "platform/socket_timeout.hpp"

namespace tarn::platform {

std::error_code set_receive_timeout(std::uintptr_t socket, std::chrono::milliseconds timeout) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
  timeval value{};
  value.tv_sec = static_cast<time_t>(seconds.count());
  // For 1500 ms: tv_sec is 1, and tv_usec is 500000, the remainder after the whole seconds.
  value.tv_usec = static_cast<suseconds_t>(std::chrono::microseconds(timeout - seconds).count());
  if (setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value) != 0) {
    return {errno, std::system_category()};
  }
  return {};
}

}  // namespace tarn::platform
