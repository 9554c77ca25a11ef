#include "app/http_client.hpp"

#include <string>
#include <utility>

namespace tarn::app {

std::expected<http::Client, Error> build_http_client() {
  // Creating the first client also sets up the process-wide HTTP and TLS stack.
  auto client = http::Client::create(http::ClientOptions{});
  if (!client)
    return std::unexpected(
        Error("HTTP client: " + client.error().display()).context("creating the HTTP client"));
  return std::move(*client);
}

}  // namespace tarn::app
