// The status check that every service call applies to an answer.
#ifndef TARN_WORKER_CHECK_STATUS_HPP_
#define TARN_WORKER_CHECK_STATUS_HPP_

#include <expected>

#include "http/response.hpp"
#include "service/service_error.hpp"

namespace tarn::service {

// A status from 200 to 299 passes the response on with its body untouched. Any other status
// reads the whole body and becomes a Service error: the service's own code and message when
// the body is its JSON error, else the code "http_{status}" and the body's first 200 characters
// (invalid UTF-8 replaced by U+FFFD; an unreadable body counts as empty).
[[nodiscard]] std::expected<http::Response, ServiceError> check_status(http::Response response);

}  // namespace tarn::service

#endif  // TARN_WORKER_CHECK_STATUS_HPP_
