// The process-wide set-up of the HTTP stack, TLS included.
#ifndef TARN_HTTP_GLOBAL_INIT_HPP_
#define TARN_HTTP_GLOBAL_INIT_HPP_

#include <expected>

#include "http/error.hpp"

namespace tarn::http {

// Runs the set-up once per process, on the first call; every later call returns that first
// outcome. Call it before other threads start (Client::create calls it too).
[[nodiscard]] std::expected<void, Error> global_init();

}  // namespace tarn::http

#endif  // TARN_HTTP_GLOBAL_INIT_HPP_
