// The status check that every service call applies to an answer.
#ifndef TARN_WORKER_CHECK_STATUS_HPP_
#define TARN_WORKER_CHECK_STATUS_HPP_

#include <cstdint>
#include <expected>

#include "http/response.hpp"
#include "service/service_error.hpp"

namespace tarn::service {

// The most of a refusal's body that is read; a longer body counts as unreadable.
inline constexpr std::uint64_t kErrorBodyBytes = 1024 * 1024;

// A status from 200 to 299 passes the response on with its body untouched. Any other status
// reads the whole body and becomes a Service error: the service's own code and message when
// the body is its JSON error, else the code "http_{status}" and the body's first 200 characters
// (invalid UTF-8 replaced by U+FFFD; a body that cannot be read, or is longer than
// kErrorBodyBytes, counts as empty).
[[nodiscard]] std::expected<http::Response, ServiceError> check_status(http::Response response);

}  // namespace tarn::service

#endif  // TARN_WORKER_CHECK_STATUS_HPP_
