// Internal to the http module: curl's own diagnostics as log records of target "curl".
#ifndef TARN_HTTP_CURL_LOG_HPP_
#define TARN_HTTP_CURL_LOG_HPP_

#include <curl/curl.h>

#include <string>
#include <string_view>

namespace tarn::http::detail {

inline constexpr std::string_view kCurlLogTarget = "curl";

// Sends the transfer's informational texts at debug level and the header lines at trace level.
// Neither the value of an authorization header nor a token in a query ever reaches the log.
void log_transfer(CURL* handle);

// A header line as it may be logged: an authorization value is replaced, and so is the value of
// every `token` parameter of a query in it.
[[nodiscard]] std::string loggable_header(std::string_view line);

// A line with the value of every `token` query parameter (after "?" or "&") replaced.
[[nodiscard]] std::string without_query_token(std::string_view line);

}  // namespace tarn::http::detail

#endif  // TARN_HTTP_CURL_LOG_HPP_
