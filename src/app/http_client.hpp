// The HTTP client that every service call of the launcher goes through.
#ifndef TARN_APP_HTTP_CLIENT_HPP_
#define TARN_APP_HTTP_CLIENT_HPP_

#include <expected>

#include "app/error.hpp"
#include "http/client.hpp"

namespace tarn::app {

// Sets up the process-wide HTTP and TLS stack (once) and builds the client with the user agent
// "tarn-launcher/{running version}", a 10-second connect time-out and no overall time-out (the
// requests that need one set their own). Error: "creating the HTTP client" around
// "HTTP client: {the client's error}". Call before other threads start, as start-up does.
[[nodiscard]] std::expected<http::Client, Error> build_http_client();

}  // namespace tarn::app

#endif  // TARN_APP_HTTP_CLIENT_HPP_
