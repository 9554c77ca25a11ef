#include "support/fake_service.hpp"

#include <algorithm>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>

#include "proto/sha256.hpp"
#include "support/fake_connection.hpp"
#include "support/service_json.hpp"
#include "support/test_certificate.hpp"

namespace tarn::test {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Routes and the request log, shared by the test thread and the service's thread.
class Routes {
 public:
  // Replaces any route for the same method and target; a route is either fixed or a handler, never
  // both.
  void set(std::string method, std::string target, std::shared_ptr<const Reply> reply) {
    std::lock_guard lock(mutex_);
    routes_[{std::move(method), std::move(target)}] = Route{.fixed = std::move(reply), .handler = nullptr};
  }

  // The handler is boxed in a shared_ptr so that dispatch can copy the pointer under the lock and
  // call it after unlocking.
  void set(std::string method, std::string target, FakeService::Handler handler) {
    std::lock_guard lock(mutex_);
    routes_[{std::move(method), std::move(target)}] =
        Route{.fixed = nullptr, .handler = std::make_shared<FakeService::Handler>(std::move(handler))};
  }

  // Each call makes only the new token valid; the first call returns "session-1", the next
  // "session-2".
  std::string open_session() {
    std::lock_guard lock(mutex_);
    latest_token_ = "session-" + std::to_string(++sessions_);
    return *latest_token_;
  }

  void require_session(std::string method, std::string target) {
    std::lock_guard lock(mutex_);
    guarded_.insert({std::move(method), std::move(target)});
  }

  // Logs every request before any check, so rejected and unrouted requests also show up in
  // requests(). The session guard comes first, then the route, then 404.
  std::shared_ptr<const Reply> dispatch(ReceivedRequest request) {
    Route route;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      const std::pair<std::string, std::string> key{request.method, request.target};
      if (guarded_.contains(key) && !carries_latest_token(request))
        return std::make_shared<const Reply>(
            Reply::api_error(401, "session_invalid", "the session has ended"));
      if (auto found = routes_.find(key); found != routes_.end()) route = found->second;
    }
    if (route.fixed) return route.fixed;
    if (route.handler) return std::make_shared<const Reply>((*route.handler)(request));
    return std::make_shared<const Reply>(
        Reply::api_error(404, "not_found", "no route for " + request.method + " " + request.target));
  }

  // Ids start at 1, the numbering ReceivedRequest::connection documents.
  std::size_t accepted() {
    std::lock_guard lock(mutex_);
    return ++connections_;
  }

  [[nodiscard]] std::vector<ReceivedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  [[nodiscard]] std::size_t connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
  }

 private:
  mutable std::mutex mutex_;
  // A fixed reply is shared, never copied: bodies may be large.
  struct Route {
    std::shared_ptr<const Reply> fixed;
    std::shared_ptr<FakeService::Handler> handler;
  };
  // Called with the mutex held; before any session has been opened, every guarded request fails.
  bool carries_latest_token(const ReceivedRequest& request) const {
    return latest_token_ && request.header("authorization") == "Bearer " + *latest_token_;
  }

  std::map<std::pair<std::string, std::string>, Route> routes_;
  std::vector<ReceivedRequest> requests_;
  std::size_t connections_ = 0;
  std::set<std::pair<std::string, std::string>> guarded_;  // routes that want the latest token
  std::size_t sessions_ = 0;
  std::optional<std::string> latest_token_;
};

asio::awaitable<void> accept_loop(tcp::acceptor& acceptor, asio::ssl::context* tls,
                                  std::shared_ptr<Routes> routes, std::shared_ptr<FakeWebSocket> websocket,
                                  detail::LiveSockets& live) {
  for (;;) {
    auto [error, socket] = co_await acceptor.async_accept(asio::as_tuple(asio::use_awaitable));
    // Closing the acceptor when the service stops ends the loop here.
    if (error) co_return;
    const std::size_t id = routes->accepted();
    // Each connection runs detached on the same single thread; the dispatcher lambda holds a share
    // of the routes.
    asio::co_spawn(acceptor.get_executor(),
                   detail::serve_connection(
                       std::move(socket), tls, id,
                       [routes](ReceivedRequest request) { return routes->dispatch(std::move(request)); },
                       live, websocket.get()),
                   asio::detached);
  }
}

// Loads the certificate chain and the PEM private key from in-memory strings.
std::unique_ptr<asio::ssl::context> tls_context(const TestCertificate& certificate) {
  auto context = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
  context->use_certificate_chain(asio::buffer(certificate.certificate_pem));
  context->use_private_key(asio::buffer(certificate.private_key_pem), asio::ssl::context::pem);
  return context;
}

}  // namespace

// Declared so that the thread stops first and the TLS context, routes and the list of live
// sockets outlive every connection that the io_context still holds when it is destroyed.
struct FakeService::Server {
  std::shared_ptr<Routes> routes = std::make_shared<Routes>();
  std::shared_ptr<FakeWebSocket> websocket = std::make_shared<FakeWebSocket>();
  std::unique_ptr<asio::ssl::context> tls;
  detail::LiveSockets live;
  asio::io_context io{1};
  // Port 0 lets the system choose a free port, which the next member reads back.
  tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
  std::uint16_t port = acceptor.local_endpoint().port();
  std::thread thread;

  ~Server() {
    // The listener and every connection are closed on the service's thread, what they wait for
    // cancelled: Windows completes an overlapped send to a peer that has gone only once it is
    // cancelled, and the io_context's end would wait for that send.
    std::promise<void> closed;
    // Posted because LiveSockets and the sockets are touched only on the service's thread.
    asio::post(io, [this, &closed] {
      boost::system::error_code ignored;
      acceptor.close(ignored);
      for (tcp::socket* socket : live) {
        socket->cancel(ignored);
        socket->close(ignored);
      }
      closed.set_value();
    });
    // Waits at most ten seconds for the closing step, then stops the io_context regardless.
    closed.get_future().wait_for(std::chrono::seconds(10));
    // stop makes run return even while coroutines still wait on their 24-hour timers.
    io.stop();
    if (thread.joinable()) thread.join();
  }
};

FakeService::FakeService(Transport transport)
    : FakeService(transport == Transport::kTls ? &test_certificate() : nullptr) {}

FakeService::FakeService(const TestCertificate& certificate) : FakeService(&certificate) {}

// The TLS context is set before accept_loop is spawned, so the loop receives it; the thread starts
// last, once everything is in place.
FakeService::FakeService(const TestCertificate* certificate) : server_(std::make_unique<Server>()) {
  if (certificate != nullptr) {
    certificate_file_ = folder_ / "service.pem";
    write_file(certificate_file_, certificate->certificate_pem);
    server_->tls = tls_context(*certificate);
  }
  asio::co_spawn(
      server_->io,
      accept_loop(server_->acceptor, server_->tls.get(), server_->routes, server_->websocket, server_->live),
      asio::detached);
  server_->thread = std::thread([io = &server_->io] { io->run(); });
}

FakeService::~FakeService() = default;

// The scheme follows whether a TLS context was made.
std::string FakeService::url() const {
  return (server_->tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(server_->port);
}

void FakeService::route(std::string method, std::string target, Reply reply) {
  server_->routes->set(std::move(method), std::move(target), std::make_shared<const Reply>(std::move(reply)));
}

void FakeService::route(std::string method, std::string target, Handler handler) {
  server_->routes->set(std::move(method), std::move(target), std::move(handler));
}

FakeWebSocket& FakeService::websocket() {
  return *server_->websocket;
}

std::vector<ReceivedRequest> FakeService::requests() const {
  return server_->routes->requests();
}

std::size_t FakeService::connections() const {
  return server_->routes->connections();
}

Reply FakeService::signed_reply(std::string_view payload) const {
  return Reply::json(200, envelope_json(payload, key_.sign_hex(payload)));
}

void FakeService::serve_signed(std::string target, std::string payload) {
  route("GET", std::move(target), signed_reply(payload));
}

void FakeService::serve_build_manifest(const launcher_proto::BuildManifest& manifest) {
  serve_signed("/api/v1/build/current", to_json(manifest));
}

void FakeService::serve_launcher_manifest(const launcher_proto::LauncherManifest& manifest) {
  serve_signed("/api/v1/launcher", to_json(manifest));
}

launcher_proto::FileEntry FakeService::serve_file(std::string path, std::string content) {
  launcher_proto::FileEntry entry{
      .path = std::move(path), .size = content.size(), .sha256 = launcher_proto::sha256_hex(content)};
  // Files are routed by content digest, so two paths with the same content share one route.
  route("GET", "/api/v1/file/" + entry.sha256, Reply{.body = std::move(content)});
  return entry;
}

launcher_proto::LauncherManifest FakeService::serve_launcher(std::string version, std::string content) {
  launcher_proto::LauncherManifest manifest{
      .version = std::move(version), .size = content.size(), .sha256 = launcher_proto::sha256_hex(content)};
  serve_launcher_manifest(manifest);
  route("GET", "/download/tarn-launcher.exe", Reply{.body = std::move(content)});
  return manifest;
}

void FakeService::serve_session(std::string token, std::string channel, std::uint32_t expires_in_s) {
  route("POST", "/api/v1/session", Reply::json(200, session_json(token, channel, expires_in_s)));
}

void FakeService::serve_sessions(std::string channel, std::uint32_t expires_in_s) {
  // The routes own this handler, so it must not own them back.
  Routes* routes = server_->routes.get();
  route("POST", "/api/v1/session",
        [routes, channel = std::move(channel), expires_in_s](const ReceivedRequest&) {
          // A raw pointer, since the handler is stored inside those routes, and they outlive it.
          return Reply::json(200, session_json(routes->open_session(), channel, expires_in_s));
        });
}

std::string FakeService::open_session() {
  return server_->routes->open_session();
}

void FakeService::require_session(std::string method, std::string target) {
  server_->routes->require_session(std::move(method), std::move(target));
}

FakeService::Handler in_sequence(std::vector<Reply> replies) {
  if (replies.empty()) throw std::invalid_argument("in_sequence needs at least one reply");
  // Shared through a shared_ptr, so every copy of the returned std::function advances the same
  // counter.
  struct Script {
    std::mutex mutex;
    std::vector<Reply> replies;
    std::size_t next = 0;  // guarded by mutex
  };
  auto script = std::make_shared<Script>();
  script->replies = std::move(replies);
  return [script](const ReceivedRequest&) {
    std::lock_guard lock(script->mutex);
    // With three replies, requests get replies 0, 1, 2, 2, 2 and so on; each call returns a copy.
    const std::size_t index = std::min(script->next++, script->replies.size() - 1);
    return script->replies[index];
  };
}

}  // namespace tarn::test
