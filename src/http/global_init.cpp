#include "http/global_init.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

namespace tarn::http {

std::expected<void, Error> global_init() {
  // Never cleaned up: the stack lives as long as the process.
  static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (result != CURLE_OK) {
    return std::unexpected(
        Error{.text = fmt::format("cannot set up the HTTP stack: {}", curl_easy_strerror(result))});
  }
  return {};
}

}  // namespace tarn::http
