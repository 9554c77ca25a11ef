// The service, faked in-process on 127.0.0.1 for tests: plain HTTP or TLS with a certificate
// made for the run, routes scripted per test, every request recorded, and manifests signed
// with a key pair made for the service.
//
//   test::FakeService service;
//   service.serve_build_manifest(manifest);
//   service.route("GET", "/api/v1/launcher", Reply{.status = 503, .stall_after = 10});
//   ... service.url() ... service.requests() ... service.connections() ...
//
// Sessions: serve_sessions() opens a new session for every POST, and require_session() limits a
// route to the latest session's token; in_sequence() scripts "401 once, then 200".
#ifndef TARN_TESTS_SUPPORT_FAKE_SERVICE_HPP_
#define TARN_TESTS_SUPPORT_FAKE_SERVICE_HPP_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "proto/records.hpp"
#include "support/fake_reply.hpp"
#include "support/fake_websocket.hpp"
#include "support/signing_key.hpp"
#include "support/temp_dir.hpp"
#include "support/test_certificate.hpp"

namespace tarn::test {

class FakeService {
 public:
  enum class Transport : std::uint8_t { kPlain, kTls };
  using Handler = std::function<Reply(const ReceivedRequest&)>;

  explicit FakeService(Transport transport = Transport::kPlain);
  // Speaks TLS with `certificate` in place of the run's certificate for 127.0.0.1.
  explicit FakeService(const TestCertificate& certificate);
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  // The base address, "http://127.0.0.1:{port}" or "https://...", without a trailing "/".
  [[nodiscard]] std::string url() const;
  // The PEM file a client must trust to accept this service's TLS certificate.
  [[nodiscard]] const std::filesystem::path& certificate_file() const { return certificate_file_; }
  // The signing key's public half as 64 hex digits, for the client under test.
  [[nodiscard]] const std::string& public_key() const { return key_.public_key_hex(); }
  [[nodiscard]] const SigningKey& key() const { return key_; }
  // Signs with `key` from now on (a service whose key pair is kept in a file); answers served
  // before stay signed with the earlier key.
  void use_key(SigningKey key) { key_ = std::move(key); }

  // Answers `method` `target` (path and query, exactly) with `reply` every time, or with what
  // `handler` makes of each request (called on the service's thread). A later route for the
  // same method and target replaces the earlier one. Unrouted requests get 404 "not_found".
  void route(std::string method, std::string target, Reply reply);
  void route(std::string method, std::string target, Handler handler);

  // The WebSocket endpoints, on the same port as the routes.
  [[nodiscard]] FakeWebSocket& websocket();

  // Every request received so far, in order of arrival.
  [[nodiscard]] std::vector<ReceivedRequest> requests() const;
  // How many connections the service has accepted.
  [[nodiscard]] std::size_t connections() const;

  // The service's own routes.
  // GET `target` answers the signed envelope of `payload` (signed with this service's key).
  void serve_signed(std::string target, std::string payload);
  void serve_build_manifest(const launcher_proto::BuildManifest& manifest);
  void serve_launcher_manifest(const launcher_proto::LauncherManifest& manifest);
  // GET "/api/v1/file/{digest}" answers `content`; returns its entry with `path`.
  launcher_proto::FileEntry serve_file(std::string path, std::string content);
  // GET "/download/tarn-launcher.exe" answers `content`, and the launcher manifest names it as
  // `version`; returns that manifest.
  launcher_proto::LauncherManifest serve_launcher(std::string version, std::string content);
  // POST "/api/v1/session" opens a session with this token.
  void serve_session(std::string token, std::string channel = "live", std::uint32_t expires_in_s = 3600);
  // The answer of serve_signed(), for scripting it among others.
  [[nodiscard]] Reply signed_reply(std::string_view payload) const;

  // Sessions as the service keeps them: POST "/api/v1/session" opens a new session every time,
  // with the token "session-{n}" (n counting from 1), and only the latest one is valid.
  void serve_sessions(std::string channel = "live", std::uint32_t expires_in_s = 3600);
  // Opens a session as a POST would (ending every earlier one) and returns its token.
  std::string open_session();
  // From now on `method` `target` reaches its route only with "authorization: Bearer {token}" of
  // the latest session; every other request is answered 401 "session_invalid".
  void require_session(std::string method, std::string target);

 private:
  struct Server;
  explicit FakeService(const TestCertificate* certificate);

  SigningKey key_;
  TempDir folder_;
  std::filesystem::path certificate_file_;
  std::unique_ptr<Server> server_;
};

// A handler that answers `replies` in turn, then the last one to every later request. Needs at
// least one reply.
[[nodiscard]] FakeService::Handler in_sequence(std::vector<Reply> replies);

}  // namespace tarn::test

#endif  // TARN_TESTS_SUPPORT_FAKE_SERVICE_HPP_
