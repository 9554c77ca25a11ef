/*
 * Serves scripted WebSocket upgrade requests for the fake service. take records each request and
 * picks its script. serve_on then either answers the request as plain HTTP through answer, or
 * accepts the upgrade and runs the script's steps through play, alongside read_client when the
 * script reads. Tests queue scripts and wait on requests and ended sessions from their own thread
 * while the service's coroutines run on another, so all shared containers sit behind mutex_ and
 * changed_ wakes the waiters. Each accepted connection takes its number from session_started
 * before the handshake and reports to session_ended once its coroutines finish, whether or not the
 * handshake succeeded.
 */
#include "support/fake_websocket.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <cctype>
#include <utility>

#include "support/service_json.hpp"

namespace tarn::test {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using namespace asio::experimental::awaitable_operators;
// Completion token that hands errors back in a tuple instead of throwing, so each await below
// checks its own error and ends quietly.
constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);
using Request = http::request<http::string_body>;

// Everything before the first '?', or the whole target when there is none:
// "/api/v1/events?token=a" gives "/api/v1/events".
std::string_view path_of(std::string_view target) {
  return target.substr(0, target.find('?'));
}

// Value of one hex digit in either case, or -1 for any other character.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only a '%' followed by two hex digits is decoded; anything else, including a '%' too near the
// end, is copied as it is, and '+' stays a plus. Example: in "a%2Fb", '%2F' becomes '/' and its
// two digits are skipped, giving "a/b"; "a%2" stays "a%2".
std::string percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Returns the first query pair that starts with exactly "token=", percent-decoded. No query or no
// such pair gives nullopt, while "token=" with nothing after it gives an empty string.
std::optional<std::string> token_of(std::string_view target) {
  const std::size_t question = target.find('?');
  if (question == std::string_view::npos) return std::nullopt;
  std::string_view query = target.substr(question + 1);
  while (!query.empty()) {
    // A last pair with no '&' after it runs to the end of the query; clamping npos to the size
    // also keeps amp + 1 below from overflowing.
    const std::size_t amp = std::min(query.find('&'), query.size());
    const std::string_view pair = query.substr(0, amp);
    if (pair.starts_with("token=")) return percent_decode(pair.substr(6));
    // Drops the pair and its '&'; after the last pair this empties the query and ends the loop.
    query.remove_prefix(std::min(amp + 1, query.size()));
  }
  return std::nullopt;
}

// Errors are swallowed, so a cancelled timer ends the wait early just as expiry does.
asio::awaitable<void> wait(std::chrono::steady_clock::duration duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  co_await timer.async_wait(kNoThrow);
}

template <class Stream>
void end_connection(Stream& stream, bool reset) {
  // Acts on the TCP socket under any TLS layer, so neither branch sends a TLS close_notify or a
  // WebSocket close frame first.
  auto& socket = beast::get_lowest_layer(stream).socket();
  boost::system::error_code ignored;
  // A zero linger timeout makes the close below reset the connection instead of ending it in
  // order; errors are ignored since the peer may already be gone.
  if (reset) {
    socket.set_option(asio::socket_base::linger(true, 0), ignored);
  } else {
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  }
  socket.close(ignored);
}

template <class Stream>
asio::awaitable<void> answer(Stream& stream, const Reply& reply) {
  if (reply.delay.count() > 0) co_await wait(reply.delay);
  http::response<http::string_body> response(static_cast<http::status>(reply.status), 11);
  for (const auto& [name, value] : reply.headers) response.set(name, value);
  response.body() = reply.body;
  response.keep_alive(false);
  response.prepare_payload();
  co_await http::async_write(stream, response, kNoThrow);
  end_connection(stream, false);
}

// Notes the client's close frame, which the stream has just read.
template <class Ws>
void note_close(Ws& ws, WsSession& session) {
  session.client_closed = true;
  session.client_code = static_cast<std::uint16_t>(ws.reason().code);
}

// Reads the client's messages until the connection ends, noting its close frame.
template <class Ws>
asio::awaitable<void> read_client(Ws& ws, WsSession& session) {
  beast::flat_buffer buffer;
  for (;;) {
    auto [error, size] = co_await ws.async_read(buffer, kNoThrow);
    // error::closed means the client's close frame arrived and the stream has answered it. Any
    // error ends the reading, with or without that note.
    if (error == websocket::error::closed) note_close(ws, session);
    if (error) co_return;
    // Each message is discarded once read.
    buffer.clear();
  }
}

// Looks for new texts ten times a second; ends once the connection has.
template <class Ws>
asio::awaitable<void> play_feed(Ws& ws, const WsFeed& feed) {
  // Starts at the feed's current size, so only texts published after this step begins are sent.
  // Example: with 3 texts already published, since(3) yields the 4th onward, and next advances
  // once per text sent.
  std::size_t next = feed.size();
  // Polls every 100 ms and stops once the stream no longer reports open, for example after the
  // client's close frame has been read.
  while (ws.is_open()) {
    for (const std::string& text : feed.since(next)) {
      ws.text(true);
      auto [error, written] = co_await ws.async_write(asio::buffer(text), kNoThrow);
      if (error) co_return;
      ++next;
    }
    co_await wait(std::chrono::milliseconds(100));
  }
}

template <class Ws, class Stream>
asio::awaitable<void> play(Ws& ws, Stream& stream, const std::vector<WsStep>& steps, WsSession& session) {
  // Steps run one after another. A failed write or read ends the script early, and so does any
  // step that ends the connection. Otherwise the coroutine returns after the last step, leaving
  // read_client, when it runs, to wait for the client's close.
  for (const WsStep& step : steps) {
    switch (step.kind) {
      case WsStep::Kind::kText:
      case WsStep::Kind::kBinary: {
        ws.text(step.kind == WsStep::Kind::kText);
        auto [error, written] = co_await ws.async_write(asio::buffer(step.payload), kNoThrow);
        if (error) co_return;
        break;
      }
      case WsStep::Kind::kPing: {
        auto [error] = co_await ws.async_ping(websocket::ping_data(step.payload), kNoThrow);
        if (error) co_return;
        break;
      }
      case WsStep::Kind::kClose: {
        // Completes once the client's answering close frame is in.
        auto [error] = co_await ws.async_close(
            websocket::close_reason(static_cast<websocket::close_code>(step.code)), kNoThrow);
        // Completing without error means the client answered the close, so its frame is recorded
        // here.
        if (!error) note_close(ws, session);
        co_return;
      }
      case WsStep::Kind::kDrop:
      case WsStep::Kind::kReset:
        // Both act beneath the WebSocket layer; kReset aborts the connection through the zero
        // linger in end_connection.
        end_connection(stream, step.kind == WsStep::Kind::kReset);
        co_return;
      case WsStep::Kind::kSilence:
        // A day outlasts any test; the session is reported only once this wait ends or is
        // cancelled.
        co_await wait(std::chrono::hours(24));
        co_return;
      case WsStep::Kind::kFeed:
        co_await play_feed(ws, *step.feed);
        co_return;
      case WsStep::Kind::kRaw: {
        // Written on the stream beneath the WebSocket layer, so the bytes reach the client as they
        // are, wrapped only by TLS when the stream has it.
        auto [error, written] = co_await asio::async_write(stream, asio::buffer(step.payload), kNoThrow);
        if (error) co_return;
        break;
      }
      case WsStep::Kind::kAwait: {
        char byte = 0;
        // The one byte read here is taken beneath the WebSocket layer and never reaches its
        // parser.
        auto [error, size] = co_await stream.async_read_some(asio::buffer(&byte, 1), kNoThrow);
        if (error) co_return;
        break;
      }
    }
  }
}

}  // namespace

void WsFeed::publish(std::string text) {
  std::lock_guard lock(mutex_);
  texts_.push_back(std::move(text));
}

std::size_t WsFeed::size() const {
  std::lock_guard lock(mutex_);
  return texts_.size();
}

// Copies under the lock, so callers can iterate while publish keeps adding; a from at or past the
// end gives an empty list.
std::vector<std::string> WsFeed::since(std::size_t from) const {
  std::lock_guard lock(mutex_);
  if (from >= texts_.size()) return {};
  return {texts_.begin() + static_cast<std::ptrdiff_t>(from), texts_.end()};
}

// Frames from the service are unmasked; these payloads all fit the one-byte length.
WsStep WsStep::bare_close(std::uint16_t code) {
  // The close code follows the two header bytes high byte first: 1000 (0x03E8) becomes 0x03 then
  // 0xE8.
  return raw({'\x88', '\x02', static_cast<char>(code >> 8), static_cast<char>(code & 0xff)});
}

WsStep WsStep::invalid_text() {
  return raw({'\x81', '\x02', '\xc3', '\x28'});
}

WsScript WsScript::refuse(unsigned status) {
  return WsScript{Reply::api_error(status, "refused", "the event stream is refused"), {}, true};
}

WsScript WsScript::redirect(std::string location, unsigned status) {
  // Only the status and a location header; the body is empty.
  return WsScript{Reply{.status = status, .headers = {{"location", std::move(location)}}}, {}, true};
}

WsScript WsScript::stall_upgrade() {
  // The answer waits 24 hours before writing anything, so the upgrade never completes within a
  // test.
  return WsScript{Reply{.delay = std::chrono::hours(24)}, {}, true};
}

void FakeWebSocket::next(WsScript script, std::string path) {
  std::lock_guard lock(mutex_);
  // operator[] creates the path's entry on first use, which also makes scripted() accept that
  // path.
  scripts_[std::move(path)].queued.push_back(std::move(script));
}

void FakeWebSocket::always(WsScript script, std::string path) {
  std::lock_guard lock(mutex_);
  // Replaces any earlier always-script; queued scripts for the path are still served first.
  scripts_[std::move(path)].always = std::move(script);
}

std::vector<WsRequest> FakeWebSocket::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::optional<WsRequest> FakeWebSocket::wait_for_request(std::size_t n,
                                                         std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // Waits under the lock until the n-th request is recorded, woken by take's notify; n counts from
  // 1.
  if (!changed_.wait_for(lock, timeout, [&] { return requests_.size() >= n; })) return std::nullopt;
  return requests_[n - 1];
}

std::optional<WsSession> FakeWebSocket::wait_for_session(std::size_t n,
                                                         std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // sessions_ended_ is keyed by session number, so a later session ending first does not satisfy
  // an earlier n.
  if (!changed_.wait_for(lock, timeout, [&] { return sessions_ended_.contains(n); })) return std::nullopt;
  return sessions_ended_.at(n);
}

bool FakeWebSocket::scripted(std::string_view target) const {
  std::lock_guard lock(mutex_);
  // Matches on the path alone; the std::less<> map looks the string_view up without copying it.
  return scripts_.contains(path_of(target));
}

WsScript FakeWebSocket::take(const Request& request, std::size_t connection) {
  // Builds the record before taking the lock: the target, its path, its decoded token, and every
  // header with its name lower-cased.
  const std::string_view target(request.target().data(), request.target().size());
  WsRequest received{.target = std::string(target),
                     .path = std::string(path_of(target)),
                     .token = token_of(target),
                     .headers = {},
                     .connection = connection};
  for (const auto& field : request) {
    std::string name(field.name_string());
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    received.headers.emplace_back(std::move(name), std::string(field.value()));
  }
  std::lock_guard lock(mutex_);
  // Recorded and announced before a script is chosen, so a request counts even when it ends
  // refused.
  requests_.push_back(received);
  changed_.notify_all();
  // Picks the oldest queued script for the path, then its always-script (copied, so it serves
  // again), then a 404 refusal. operator[] inserts an empty entry for an unknown path, after which
  // scripted() reports that path.
  Scripts& scripts = scripts_[received.path];
  if (!scripts.queued.empty()) {
    WsScript script = std::move(scripts.queued.front());
    scripts.queued.pop_front();
    return script;
  }
  if (scripts.always) return *scripts.always;
  return WsScript::refuse(404);
}

std::size_t FakeWebSocket::session_started() {
  std::lock_guard lock(mutex_);
  // Pre-increment, so sessions count from 1 in the order they reach here.
  return ++sessions_started_;
}

void FakeWebSocket::session_ended(std::size_t index, WsSession session) {
  std::lock_guard lock(mutex_);
  sessions_ended_[index] = session;
  changed_.notify_all();
}

template <class Stream>
asio::awaitable<void> FakeWebSocket::serve_on(Stream& stream, Request request, std::size_t connection) {
  // A script with an answer is served as plain HTTP and never counts as a session.
  const WsScript script = take(request, connection);
  if (script.answer) {
    co_await answer(stream, *script.answer);
    co_return;
  }
  // The number is taken before the handshake, so a failed handshake still uses a number and
  // reports a default WsSession.
  const std::size_t index = session_started();
  WsSession session;
  {
    // ws wraps the stream by reference and is scoped so that it is gone before the session is
    // reported.
    websocket::stream<Stream&> ws(stream);
    auto [error] = co_await ws.async_accept(request, kNoThrow);
    if (!error) {
      if (script.read_client) {
        // The && operator runs both coroutines concurrently and resumes once both finish, since
        // kNoThrow keeps either from ending with an exception.
        co_await (read_client(ws, session) && play(ws, stream, script.steps, session));
      } else {
        co_await play(ws, stream, script.steps, session);
      }
    }
  }
  session_ended(index, session);
}

asio::awaitable<void> FakeWebSocket::serve(beast::tcp_stream& stream, Request request,
                                           std::size_t connection) {
  // The template is defined in this file, so these two overloads are its only instantiations: one
  // for plain TCP and one for TLS.
  return serve_on(stream, std::move(request), connection);
}

asio::awaitable<void> FakeWebSocket::serve(beast::ssl_stream<beast::tcp_stream>& stream, Request request,
                                           std::size_t connection) {
  return serve_on(stream, std::move(request), connection);
}

}  // namespace tarn::test
