#include "events/connection.hpp"

#include <fmt/format.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <exception>
#include <type_traits>
#include <utility>
#include <vector>

#include "events/ws_address.hpp"
#include "events/ws_transport.hpp"
#include "platform/path_text.hpp"
#include "platform/root_certificates.hpp"
#include "platform/socket_timeout.hpp"

namespace tarn::events {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using PlainWs = websocket::stream<detail::WsTransport<beast::tcp_stream>>;
using TlsWs = websocket::stream<detail::WsTransport<beast::ssl_stream<beast::tcp_stream>>>;

constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);
constexpr int kMaxRedirects = 3;
// How long the stop flag may go unseen while connecting.
constexpr std::chrono::milliseconds kStopCheck(250);

ConnectFailure failed(std::string text) {
  return ConnectFailure{.kind = ConnectFailure::Kind::kFailed, .status = 0, .text = std::move(text)};
}

// What one hop of the connect ended with; an empty `failure` means the stream is open.
struct Hop {
  std::optional<ConnectFailure> failure;
  std::optional<std::string> location;  // a redirect
};

bool is_redirect(unsigned status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Adds the system's root certificates to the context's trust store; one that OpenSSL cannot read
// (or already holds) is skipped.
void trust_system_roots(ssl::context& context) {
  X509_STORE* store = SSL_CTX_get_cert_store(context.native_handle());
  for (const std::vector<unsigned char>& der : platform::system_root_certificates()) {
    const unsigned char* next = der.data();
    X509* cert = d2i_X509(nullptr, &next, static_cast<long>(der.size()));
    if (cert == nullptr) continue;
    X509_STORE_add_cert(store, cert);  // fails only for a duplicate or out of memory
    X509_free(cert);
  }
  ERR_clear_error();  // what was skipped must not be taken for a later call's failure
}

std::expected<std::unique_ptr<ssl::context>, std::string> make_tls_context(const ConnectOptions& options) {
  try {
    auto context = std::make_unique<ssl::context>(ssl::context::tls_client);
    boost::system::error_code error;
    if (options.ca_file) {
      context->load_verify_file(platform::path_to_utf8(*options.ca_file), error);
    } else {
      context->set_default_verify_paths(error);
      // Windows keeps its trusted roots in a store that OpenSSL's default paths do not read.
      if (!error) trust_system_roots(*context);
    }
    if (error) return std::unexpected("loading the trusted certificates: " + error.message());
    context->set_verify_mode(ssl::verify_peer);
    return context;
  } catch (const boost::system::system_error& e) {
    return std::unexpected(std::string("setting up TLS: ") + e.what());
  }
}

// Resolves, connects, (for wss) opens TLS checking the certificate and host name, and sends the
// upgrade request.
template <class Ws>
asio::awaitable<Hop> upgrade(Ws& ws, tcp::resolver& resolver, const WsAddress& to, const bool& cancelled) {
  auto [resolve_error, endpoints] = co_await resolver.async_resolve(to.host, to.port, kNoThrow);
  if (resolve_error) co_return Hop{.failure = failed("resolving the host: " + resolve_error.message())};
  // A resolution that had finished when the attempt was cancelled still arrives; connecting would
  // open a new socket that the cancellation never closes.
  if (cancelled) co_return Hop{.failure = failed("cancelled")};
  auto [connect_error, endpoint] = co_await beast::get_lowest_layer(ws).async_connect(endpoints, kNoThrow);
  if (connect_error) co_return Hop{.failure = failed("connecting: " + connect_error.message())};

  if constexpr (std::is_same_v<Ws, TlsWs>) {
    auto& tls = ws.next_layer().next_layer();
    // SNI names a host; an IP address is never sent as a server name.
    if (!to.host_is_ip() && SSL_set_tlsext_host_name(tls.native_handle(), to.host.c_str()) != 1) {
      co_return Hop{.failure = failed("setting the TLS server name")};
    }
    tls.set_verify_mode(ssl::verify_peer);
    tls.set_verify_callback(ssl::host_name_verification(to.host));
    auto [tls_error] = co_await tls.async_handshake(ssl::stream_base::client, kNoThrow);
    if (tls_error) co_return Hop{.failure = failed("TLS handshake: " + tls_error.message())};
  }

  websocket::response_type response;
  auto& transport = ws.next_layer();
  transport.noting_head = true;
  auto [upgrade_error] = co_await ws.async_handshake(response, to.host_header(), to.target, kNoThrow);
  transport.noting_head = false;
  if (!upgrade_error) co_return Hop{};
  // A refusal is told by its status alone: its body may be too large for the client to read.
  const bool declined = upgrade_error == websocket::error::upgrade_declined;
  const unsigned status =
      declined ? response.result_int() : detail::status_in_head(transport.head).value_or(0);
  if (status == 401 || status == 403) {
    co_return Hop{.failure =
                      ConnectFailure{.kind = ConnectFailure::Kind::kRefused, .status = status, .text = {}}};
  }
  if (!declined) co_return Hop{.failure = failed("upgrade: " + upgrade_error.message())};
  if (is_redirect(status)) co_return Hop{.location = std::string(response[http::field::location])};
  co_return Hop{.failure =
                    failed(fmt::format("the service answered {} instead of switching protocols", status))};
}

}  // namespace

// The io_context runs only inside the calls of the owning thread, so nothing here is shared.
struct Connection::State {
  asio::io_context io{1};
  tcp::resolver resolver{io};
  std::unique_ptr<ssl::context> tls;  // made on the first TLS hop; outlives the stream
  std::variant<std::monostate, PlainWs, TlsWs> ws;
  bool cancelled = false;

  beast::flat_buffer buffer;
  bool read_pending = false;
  std::optional<beast::error_code> read_result;
  bool close_received = false;  // the service's close frame has arrived

  ~State() { drop(); }

  // Calls `f` with the stream that the last hop made.
  template <class F>
  decltype(auto) with_ws(F&& f) {
    if (auto* secure = std::get_if<TlsWs>(&ws)) return f(*secure);
    return f(std::get<PlainWs>(ws));
  }

  tcp::socket* socket() {
    if (std::holds_alternative<std::monostate>(ws)) return nullptr;
    return with_ws([](auto& s) { return &beast::get_lowest_layer(s).socket(); });
  }

  // Runs handlers until `done()` or `until`, whichever comes first.
  template <class Done>
  void run_until(Done done, Clock::time_point until) {
    while (!done()) {
      if (io.stopped()) io.restart();
      if (Clock::now() >= until) return;
      if (io.run_one_until(until) == 0 && io.stopped() && !done()) return;  // nothing is pending
    }
  }

  // Aborts whatever is pending; every handler then runs at once.
  void cancel() {
    cancelled = true;
    resolver.cancel();
    if (tcp::socket* s = socket()) {
      boost::system::error_code ignored;
      s->close(ignored);
    }
  }

  // Closes the socket and runs the aborted operations to their end, so none outlives the stream.
  // A timer that Beast may still hold only refers to the stream weakly and is not waited for.
  void drop() {
    cancel();
    io.restart();
    while (io.poll() > 0) {
    }
  }

  asio::awaitable<std::optional<ConnectFailure>> connect(WsAddress address, const ConnectOptions& options) {
    for (int redirects = 0;; ++redirects) {
      if (cancelled) co_return failed("cancelled");
      Hop hop;
      if (address.secure) {
        if (!tls) {
          auto made = make_tls_context(options);
          if (!made) co_return failed(std::move(made).error());
          tls = std::move(*made);
        }
        hop = co_await upgrade(ws.emplace<TlsWs>(io, *tls), resolver, address, cancelled);
      } else {
        hop = co_await upgrade(ws.emplace<PlainWs>(io), resolver, address, cancelled);
      }
      if (!hop.location) co_return std::move(hop.failure);
      if (redirects == kMaxRedirects) co_return failed(fmt::format("more than {} redirects", kMaxRedirects));
      auto next = follow_location(address, *hop.location);
      if (!next) co_return failed(std::move(next).error());
      address = std::move(*next);
    }
  }
};

Connection::Connection(std::unique_ptr<State> state) : state_(std::move(state)) {}
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;
Connection::~Connection() = default;

std::expected<Connection, ConnectFailure> Connection::open(std::string_view url, const StopFlag& stop,
                                                           const ConnectOptions& options) {
  auto address = parse_ws_address(url);
  if (!address) return std::unexpected(failed("cannot connect to " + address.error()));

  auto state = std::make_unique<State>();
  bool done = false;
  std::optional<ConnectFailure> failure;
  asio::co_spawn(state->io, state->connect(std::move(*address), options),
                 [&done, &failure](std::exception_ptr error, std::optional<ConnectFailure> result) {
                   done = true;
                   failure = error ? failed("the connect failed unexpectedly") : std::move(result);
                 });

  const Clock::time_point deadline = Clock::now() + options.timeout;
  std::optional<ConnectFailure> interrupted;
  while (!done) {
    if (stop.is_set()) {
      interrupted = ConnectFailure{.kind = ConnectFailure::Kind::kStopped, .status = 0, .text = {}};
    } else if (Clock::now() >= deadline) {
      interrupted = failed(fmt::format("the connection did not open within {} ms", options.timeout.count()));
    }
    if (interrupted) {
      state->cancel();
      state->run_until([&done] { return done; }, Clock::time_point::max());
      return std::unexpected(std::move(*interrupted));
    }
    state->run_until([&done] { return done; }, std::min(deadline, Clock::now() + kStopCheck));
  }
  if (failure) return std::unexpected(std::move(*failure));

  state->with_ws([&options, &s = *state](auto& ws) {
    ws.read_message_max(kMessageLimit);
    ws.next_layer().closing_bound = options.closing;
    ws.control_callback([&s](websocket::frame_type kind, beast::string_view) {
      if (kind == websocket::frame_type::close) s.close_received = true;
    });
    ws.set_option(websocket::stream_base::timeout{.handshake_timeout = options.closing,
                                                  .idle_timeout = websocket::stream_base::none(),
                                                  .keep_alive_pings = false});
  });
  return Connection(std::move(state));
}

std::error_code Connection::set_receive_timeout(std::chrono::milliseconds timeout) {
  tcp::socket* socket = state_->socket();
  if (socket == nullptr) return std::make_error_code(std::errc::not_connected);
  return platform::set_receive_timeout(static_cast<std::uintptr_t>(socket->native_handle()), timeout);
}

ReadOutcome Connection::read(std::chrono::milliseconds turn) {
  State& s = *state_;
  if (!s.read_pending) {
    s.buffer.clear();
    s.read_pending = true;
    s.with_ws([&s](auto& ws) {
      ws.async_read(s.buffer, [&s](beast::error_code error, std::size_t) {
        s.read_pending = false;
        s.read_result = error;
      });
    });
  }
  s.run_until([&s] { return s.read_result.has_value(); }, Clock::now() + turn);
  if (!s.read_result) return NothingYet{};
  const beast::error_code error = *std::exchange(s.read_result, std::nullopt);
  // Whatever befalls the closing handshake after the service's close frame, it ends as that close.
  if (error == websocket::error::closed || (error && s.close_received)) return ClosedByService{};
  if (error) return ReadFailed{error.message()};
  if (!s.with_ws([](auto& ws) { return ws.got_text(); })) return OtherMessage{};
  return TextMessage{beast::buffers_to_string(s.buffer.data())};
}

std::optional<std::string> Connection::close(std::chrono::milliseconds bound) {
  State& s = *state_;
  std::optional<std::string> problem;
  if (s.with_ws([](auto& ws) { return ws.is_open(); })) {
    std::optional<beast::error_code> closed;
    s.with_ws([&closed](auto& ws) {
      ws.async_close(websocket::close_reason(), [&closed](beast::error_code error) { closed = error; });
    });
    s.run_until([&closed] { return closed.has_value(); }, Clock::now() + bound);
    if (!closed) {
      problem = "the service did not finish the closing handshake in time";
    } else if (*closed) {
      problem = closed->message();
    }
    // The handler refers to `closed`: it must have run before this frame ends.
    s.cancel();
    s.run_until([&closed] { return closed.has_value(); }, Clock::time_point::max());
  }
  s.drop();
  return problem;
}

}  // namespace tarn::events
