// The fake service's WebSocket side: upgrade requests to scripted paths (whatever their query)
// are answered per connection, in the order the scripts were queued.
//
//   service.websocket().next(WsScript::accept({WsStep::text(R"({"event":"maintenance_over"})")}));
//   service.websocket().next(WsScript::refuse(401));
//   auto first = service.websocket().wait_for_request(1);   // ... first->token ...
//   auto ended = service.websocket().wait_for_session(1);   // ... ended->client_closed ...
#ifndef TARN_TESTS_SUPPORT_FAKE_WEBSOCKET_HPP_
#define TARN_TESTS_SUPPORT_FAKE_WEBSOCKET_HPP_

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/fake_reply.hpp"

namespace tarn::test {

inline constexpr std::string_view kEventsPath = "/api/v1/events";

// Texts published while connections listen: a service that pushes what happens as it happens.
class WsFeed {
 public:
  void publish(std::string text);
  [[nodiscard]] std::size_t size() const;
  // The texts published from the `from`-th on (counted from 0).
  [[nodiscard]] std::vector<std::string> since(std::size_t from) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> texts_;  // guarded by mutex_
};

// One thing the service does on an accepted connection.
struct WsStep {
  enum class Kind : std::uint8_t {
    kText,     // a text frame
    kBinary,   // a binary frame
    kPing,     // a ping frame
    kClose,    // a close frame with `code`; the client's answer is then awaited
    kDrop,     // the TCP connection closed without a closing handshake
    kReset,    // the TCP connection reset
    kSilence,  // nothing more, and the connection held open until the service stops
    kFeed,     // every text published to `feed` from now on, until the connection ends
    kRaw,      // `payload` written as it is under the WebSocket layer: frames the stream would not send
    kAwait,    // until the client sends anything (read under the WebSocket layer)
  };
  Kind kind = Kind::kText;
  std::string payload;
  std::uint16_t code = 1000;
  std::shared_ptr<WsFeed> feed;

  static WsStep text(std::string payload) { return {Kind::kText, std::move(payload)}; }
  static WsStep binary(std::string payload) { return {Kind::kBinary, std::move(payload)}; }
  static WsStep ping(std::string payload = {}) { return {Kind::kPing, std::move(payload)}; }
  static WsStep close(std::uint16_t code = 1000) { return {Kind::kClose, {}, code}; }
  static WsStep drop() { return {Kind::kDrop}; }
  static WsStep reset() { return {Kind::kReset}; }
  static WsStep silence() { return {Kind::kSilence}; }
  static WsStep listen(std::shared_ptr<WsFeed> feed) { return {Kind::kFeed, {}, 1000, std::move(feed)}; }
  static WsStep raw(std::string bytes) { return {Kind::kRaw, std::move(bytes)}; }
  // A close frame that the service itself never follows up: no answer is awaited, and the
  // connection stays as the next steps leave it. Use with `read_client` false.
  static WsStep bare_close(std::uint16_t code = 1000);
  // A text frame whose payload is not UTF-8, which a client must refuse.
  static WsStep invalid_text();
  static WsStep await_client() { return {Kind::kAwait}; }
};

// What the service does with one upgrade request.
struct WsScript {
  // Answers the upgrade like any request instead of accepting it (refusals, redirects), then
  // closes the connection; a `delay` longer than the test stalls the upgrade.
  std::optional<Reply> answer;
  // After accepting, in order. Unless a step ends the connection, the service then reads until
  // the client closes it (answering a close frame).
  std::vector<WsStep> steps;
  // False: the service never reads from the client, so pings and close frames go unanswered.
  bool read_client = true;

  static WsScript accept(std::vector<WsStep> steps = {}) {
    return WsScript{std::nullopt, std::move(steps), true};
  }
  // The service's error body with this status (401, 403, 404, 500 ...).
  static WsScript refuse(unsigned status);
  static WsScript redirect(std::string location, unsigned status = 302);
  static WsScript stall_upgrade();
};

// One upgrade request as it arrived.
struct WsRequest {
  std::string target;                // path and query
  std::string path;                  // without the query
  std::optional<std::string> token;  // the query's `token`, percent-decoded
  HeaderList headers;                // names in lower case
  std::size_t connection = 0;        // the service's connection number, counted from 1
};

// An accepted connection once it has ended.
struct WsSession {
  bool client_closed = false;     // the client sent a close frame
  std::uint16_t client_code = 0;  // its status code; 0 when it carried none
};

// Thread-safe: tests script and wait on their thread, the service serves on its own.
class FakeWebSocket {
 public:
  // Queues the script for the next upgrade request to `path` that finds none queued before it.
  void next(WsScript script, std::string path = std::string(kEventsPath));
  // The script for every upgrade request to `path` that finds the queue empty.
  void always(WsScript script, std::string path = std::string(kEventsPath));

  [[nodiscard]] std::vector<WsRequest> requests() const;
  // Waits until the n-th upgrade request (from 1) has arrived; none after `timeout`.
  [[nodiscard]] std::optional<WsRequest> wait_for_request(
      std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
  // Waits until the n-th accepted connection (from 1) has ended; none after `timeout`.
  [[nodiscard]] std::optional<WsSession> wait_for_session(
      std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

  // For the fake service's connections: whether an upgrade request to `target` is scripted, and
  // serving it.
  [[nodiscard]] bool scripted(std::string_view target) const;
  boost::asio::awaitable<void> serve(boost::beast::tcp_stream& stream,
                                     boost::beast::http::request<boost::beast::http::string_body> request,
                                     std::size_t connection);
  boost::asio::awaitable<void> serve(boost::beast::ssl_stream<boost::beast::tcp_stream>& stream,
                                     boost::beast::http::request<boost::beast::http::string_body> request,
                                     std::size_t connection);

 private:
  struct Scripts {
    std::deque<WsScript> queued;
    std::optional<WsScript> always;
  };

  WsScript take(const boost::beast::http::request<boost::beast::http::string_body>& request,
                std::size_t connection);
  std::size_t session_started();
  void session_ended(std::size_t index, WsSession session);
  template <class Stream>
  boost::asio::awaitable<void> serve_on(Stream& stream,
                                        boost::beast::http::request<boost::beast::http::string_body> request,
                                        std::size_t connection);

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::string, Scripts, std::less<>> scripts_;  // by path; guarded by mutex_
  std::vector<WsRequest> requests_;                      // guarded by mutex_
  std::size_t sessions_started_ = 0;                     // guarded by mutex_
  std::map<std::size_t, WsSession> sessions_ended_;      // by number from 1; guarded by mutex_
};

}  // namespace tarn::test

#endif  // TARN_TESTS_SUPPORT_FAKE_WEBSOCKET_HPP_
