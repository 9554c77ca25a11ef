/*
 * Serves one accepted connection for the fake service: read an HTTP request, pass it to the
 * dispatcher, and write back the scripted Reply with any fault it asks for. serve_connection wraps
 * the socket in a plain or TLS stream and lists it in `live` through Listed while it runs. serve
 * loops request by request and hands scripted WebSocket upgrades to FakeWebSocket. answer writes a
 * reply and says whether the connection may carry another request. Every await reports errors in a
 * tuple rather than throwing, so a peer that fails just ends the coroutine.
 */
#include "support/fake_connection.hpp"

#include <algorithm>
#include <array>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <cctype>
#include <string>

#include "support/fake_websocket.hpp"

namespace tarn::test::detail {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
// Returns the error code alongside any result instead of throwing, so each await checks its own
// failure.
constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);

// Lower-cases ASCII letters; the cast to unsigned char keeps bytes above 127 from reaching tolower
// as negative values.
std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  return out;
}

// The reason phrase comes from Beast's status table, then the caller's headers, then framing:
// chunked, else a content-length, else nothing when close-delimited. A 404 with a 3-byte body
// gives "HTTP/1.1 404 Not Found\r\n...content-length: 3\r\n\r\n".
std::string head_of(const Reply& reply) {
  std::string reason(http::obsolete_reason(static_cast<http::status>(reply.status)));
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason + "\r\n";
  for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
  if (reply.chunked) {
    head += "transfer-encoding: chunked\r\n";
  } else if (!reply.close_delimited) {
    head += "content-length: " + std::to_string(reply.content_length.value_or(reply.body.size())) + "\r\n";
  }
  return head + "\r\n";
}

// Whether the client cannot tell where the body ends but by the connection's close.
bool misframed(const Reply& reply) {
  // For example, content_length 10 over a 4-byte body is misframed: the client and the stream
  // would be out of step for a next request.
  return !reply.chunked &&
         (reply.close_delimited || (reply.content_length && *reply.content_length != reply.body.size()));
}

// Hex size line, data, CRLF per chunk, then the last-chunk marker. A 5-byte body with chunk_size 4
// gives "4\r\n" 4 bytes "\r\n1\r\n" 1 byte "\r\n0\r\n\r\n"; an empty body gives just "0\r\n\r\n".
std::string chunked(std::string_view body, std::size_t chunk_size) {
  std::string out;
  for (std::size_t at = 0; at < body.size(); at += chunk_size) {
    const std::string_view chunk = body.substr(at, chunk_size);
    // Room for 16 hex digits of a 64-bit size, CRLF and snprintf's terminating null.
    std::array<char, 20> size{};
    const int n = std::snprintf(size.data(), size.size(), "%zx\r\n", chunk.size());
    out.append(size.data(), static_cast<std::size_t>(n));
    out.append(chunk);
    out += "\r\n";
  }
  return out + "0\r\n\r\n";
}

// Both the plain tcp_stream and the ssl_stream bottom out in the same TCP socket.
template <class Stream>
asio::ip::tcp::socket& socket_of(Stream& stream) {
  return beast::get_lowest_layer(stream).socket();
}

template <class Stream>
void reset(Stream& stream) {
  boost::system::error_code ignored;
  // Lingering with a zero timeout makes close send a TCP reset instead of an orderly FIN.
  socket_of(stream).set_option(asio::socket_base::linger(true, 0), ignored);
  socket_of(stream).close(ignored);
}

template <class Stream>
void close(Stream& stream) {
  boost::system::error_code ignored;
  // Shutting down first sends a FIN, which the client reads as a normal end of stream.
  socket_of(stream).shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket_of(stream).close(ignored);
}

// A timer error, such as cancellation, is ignored; the wait simply ends.
asio::awaitable<void> wait(std::chrono::steady_clock::duration duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  co_await timer.async_wait(kNoThrow);
}

// Writes `reply`; false when the connection must not carry another request.
template <class Stream>
asio::awaitable<bool> answer(Stream& stream, const Reply& reply) {
  if (reply.delay.count() > 0) co_await wait(reply.delay);
  // A reset without cut_after drops the connection before a single byte is written.
  if (reply.reset && !reply.cut_after) {
    reset(stream);
    co_return false;
  }
  std::string head = head_of(reply);
  if (reply.head_stall_after) {
    // With head_stall_after 5, only "HTTP/" goes out.
    head.resize(std::min(*reply.head_stall_after, head.size()));
    co_await asio::async_write(stream, asio::buffer(head), kNoThrow);
    // Stands for "until the service stops"; the connection is never reused.
    co_await wait(std::chrono::hours(24));
    co_return false;
  }
  const std::string encoded = reply.chunked ? chunked(reply.body, reply.chunk_size) : std::string();
  std::string_view wire = reply.chunked ? std::string_view(encoded) : std::string_view(reply.body);
  // Both limits count bytes on the wire after the head; when both are set, the smaller one
  // applies.
  if (reply.stall_after) wire = wire.substr(0, std::min(*reply.stall_after, wire.size()));
  if (reply.cut_after) wire = wire.substr(0, std::min(*reply.cut_after, wire.size()));

  const std::array buffers{asio::const_buffer(head.data(), head.size()),
                           asio::const_buffer(wire.data(), wire.size())};
  // Large bodies go out in writes as large as the socket takes, not asio's default 64 KiB.
  const auto as_much_as_possible = [](const boost::system::error_code& e, std::size_t) -> std::size_t {
    // Keeps asking for up to 1 GiB per write until the buffers are sent, stopping at the first
    // error.
    return e ? 0 : std::size_t{1} << 30;
  };
  auto [error, written] = co_await asio::async_write(stream, buffers, as_much_as_possible, kNoThrow);
  if (error) co_return false;
  if (reply.stall_after) {
    // Holds the connection open, silent, until the service stops.
    co_await wait(std::chrono::hours(24));
    co_return false;
  }
  if (reply.cut_after) {
    if (reply.reset) {
      reset(stream);
    } else {
      close(stream);
    }
    co_return false;
  }
  // Keeps the connection for another request only when the announced framing matches the body
  // exactly.
  co_return !misframed(reply);
}

template <class Stream>
asio::awaitable<void> serve(Stream& stream, std::size_t id, const Dispatch& dispatch,
                            FakeWebSocket* websocket) {
  beast::flat_buffer buffer;
  for (;;) {
    // A Beast parser serves one message, so each request gets a new one. The buffer persists
    // across the loop because it may already hold bytes of the next request.
    http::request_parser<http::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    auto [error, read] = co_await http::async_read(stream, buffer, parser, kNoThrow);
    if (error) co_return;
    const http::request<http::string_body>& request = parser.get();
    // Only upgrades to scripted paths go to the WebSocket side, which then owns the stream and the
    // parsed request; the others get ordinary routing.
    if (websocket != nullptr && beast::websocket::is_upgrade(request) &&
        websocket->scripted(request.target())) {
      co_await websocket->serve(stream, parser.release(), id);
      co_return;
    }

    ReceivedRequest received{.method = std::string(request.method_string()),
                             .target = std::string(request.target()),
                             .headers = {},
                             .body = request.body(),
                             .connection = id};
    for (const auto& field : request) {
      // Names are stored lower-case, so ReceivedRequest::header can match them without folding.
      received.headers.emplace_back(lower(field.name_string()), std::string(field.value()));
    }
    const std::shared_ptr<const Reply> reply = dispatch(std::move(received));
    const bool open = co_await answer(stream, *reply);
    // Ends when the answer left the connection unusable or when the client did not ask for
    // keep-alive.
    if (!open || !request.keep_alive()) {
      close(stream);
      co_return;
    }
  }
}

// Lists a connection's socket in the service's live sockets for as long as it is served.
class Listed {
 public:
  Listed(LiveSockets& live, asio::ip::tcp::socket& socket) : live_(live), socket_(&socket) {
    live_.insert(socket_);
  }
  Listed(const Listed&) = delete;
  Listed& operator=(const Listed&) = delete;
  // Runs when serve returns or when the coroutine frame is destroyed along with the io_context.
  ~Listed() { live_.erase(socket_); }

 private:
  LiveSockets& live_;
  asio::ip::tcp::socket* socket_;
};

}  // namespace

asio::awaitable<void> serve_connection(asio::ip::tcp::socket socket, asio::ssl::context* tls, std::size_t id,
                                       Dispatch dispatch, LiveSockets& live, FakeWebSocket* websocket) {
  if (tls == nullptr) {
    beast::tcp_stream stream(std::move(socket));
    const Listed listed(live, socket_of(stream));
    co_await serve(stream, id, dispatch, websocket);
    co_return;
  }
  beast::ssl_stream<beast::tcp_stream> stream(std::move(socket), *tls);
  // Listed before the handshake, so a client stalled in the handshake is also closed when the
  // service stops.
  const Listed listed(live, socket_of(stream));
  auto [error] = co_await stream.async_handshake(asio::ssl::stream_base::server, kNoThrow);
  if (error) co_return;  // a client that does not trust the certificate gives up here
  co_await serve(stream, id, dispatch, websocket);
}

}  // namespace tarn::test::detail
