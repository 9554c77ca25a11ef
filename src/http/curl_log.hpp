// Internal to the http module: curl's own diagnostics as log records of target "curl".
#ifndef TARN_HTTP_CURL_LOG_HPP_
#define TARN_HTTP_CURL_LOG_HPP_

#include <curl/curl.h>

#include <string>
#include <string_view>

namespace tarn::http::detail {

inline constexpr std::string_view kCurlLogTarget = "curl";

// Sends the transfer's informational texts at debug level and the header lines at trace level.
// The value of an authorization header never reaches the log.
void log_transfer(CURL* handle);

// A header line as it may be logged: an authorization value is replaced.
[[nodiscard]] std::string loggable_header(std::string_view line);

}  // namespace tarn::http::detail

#endif  // TARN_HTTP_CURL_LOG_HPP_
