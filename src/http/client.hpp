// The launcher's HTTP client: blocking requests from the calling thread, connections kept alive
// between requests, bodies pulled by the caller in chunks of its choosing.
#ifndef TARN_HTTP_CLIENT_HPP_
#define TARN_HTTP_CLIENT_HPP_

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/error.hpp"
#include "http/response.hpp"
#include "tarn/config.hpp"

namespace tarn::http {

namespace detail {
class Engine;
}

struct ClientOptions {
  std::string user_agent = std::string("tarn-launcher/").append(config::kLauncherVersion);
  std::chrono::milliseconds connect_timeout = std::chrono::seconds(10);
  // Trust only the certificates in this PEM file instead of the system's trusted roots.
  std::optional<std::filesystem::path> ca_file;
};

enum class Method : std::uint8_t { kGet, kPost };

struct Header {
  std::string name;  // sent as written; lower case by convention
  std::string value;
};

struct Request {
  Method method = Method::kGet;
  std::string url;  // absolute http or https address
  std::vector<Header> headers;
  std::string body;  // sent with kPost
  // Bounds the whole exchange, redirects and reading the body included; none: as long as it takes.
  std::optional<std::chrono::milliseconds> timeout;
  // The longest body accepted, in bytes as the caller receives them; a longer one fails its read.
  // None: no bound (a download checks the size itself).
  std::optional<std::uint64_t> max_body;
  // Asks for compressed answers and decodes them. Needs max_body: a decoding transfer never pauses
  // (curl would go on decoding into a buffer of its own), so the body it holds for the caller is
  // bounded only by max_body. Off, no encoding is asked for or decoded: the body arrives byte for
  // byte as sent, which is what a download's digest covers, and an answer that announces a
  // transfer coding other than chunked fails as a decoding failure.
  bool decode = false;
};

// The header `authorization` carrying a bearer token.
[[nodiscard]] Header bearer(std::string_view token);

// Owned by one thread at a time; it may move between threads. Redirects (301, 302, 303, 307,
// 308) are followed up to ten times; the `authorization` header is not sent to another origin,
// and a redirect from https to plain http is refused.
class Client {
 public:
  [[nodiscard]] static std::expected<Client, Error> create(ClientOptions options = {});

  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  ~Client();

  // Returns once the final response's status and headers are in; the body is then the
  // caller's to read. Fails when the request cannot be built (nothing is sent then; a request
  // that decodes without max_body is one), sent or answered in time.
  [[nodiscard]] std::expected<Response, Error> send(Request request);

 private:
  Client(ClientOptions options, std::shared_ptr<detail::Engine> engine);

  ClientOptions options_;
  std::shared_ptr<detail::Engine> engine_;
};

}  // namespace tarn::http

#endif  // TARN_HTTP_CLIENT_HPP_
