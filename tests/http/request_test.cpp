/*
 * Tests the HTTP client's request path against local fake services. It covers what a GET and a
 * POST put on the wire, requests refused before anything is sent, failures and time-outs before an
 * answer, and the connect time-out. It also covers TLS trust with connection reuse, and the
 * redaction of tokens from the curl diagnostics written to the log. Most tests build a client from
 * the service's own options, send one request and compare what the service recorded. The last test
 * calls detail::loggable_header directly on sample lines.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <string>
#include <string_view>

#include "http/client.hpp"
#include "http/curl_log.hpp"
#include "logging/capture.hpp"
#include "support/fake_service.hpp"
#include "support/service_client.hpp"
#include "tarn/config.hpp"

namespace tarn::http {
namespace {

using test::FakeService;
using test::Reply;

// A 1024 * 1024 byte cap for read_all, well above any body served here.
constexpr std::uint64_t kWhole = 1024 * 1024;

// Passing the service's options lets the client trust a TLS service's certificate too; a failed
// creation fails the calling test.
Client make_client(const FakeService& service) {
  auto client = Client::create(test::client_options(service));
  EXPECT_TRUE(client.has_value());
  return std::move(*client);
}

// 203 rather than 200 shows that the service's own status is passed through. The value "a b"
// checks that a space inside a header value goes out unchanged.
TEST(Request, GetCarriesTheUserAgentAndTheCallersHeaders) {
  FakeService service;
  service.route("GET", "/api/v1/launcher", Reply{.status = 203, .body = "hello"});
  Client client = make_client(service);

  auto response = client.send({.url = service.url() + "/api/v1/launcher",
                               .headers = {bearer("tok-1"), {.name = "x-extra", .value = "a b"}}});
  ASSERT_TRUE(response.has_value()) << response.error().text;
  EXPECT_EQ(response->status(), 203);
  EXPECT_EQ(response->read_all(kWhole).value_or("<error>"), "hello");

  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].method, "GET");
  // The user agent is the launcher name followed by config::kLauncherVersion.
  EXPECT_EQ(requests[0].header("user-agent"), "tarn-launcher/" + std::string(config::kLauncherVersion));
  EXPECT_EQ(requests[0].header("authorization"), "Bearer tok-1");
  EXPECT_EQ(requests[0].header("x-extra"), "a b");
}

TEST(Request, PostSendsItsBodyAtOnce) {
  FakeService service;
  service.route("POST", "/api/v1/session", Reply::json(200, "{}"));
  Client client = make_client(service);

  const std::string body(5000, 'b');  // large enough that a client might wait for "100 Continue"
  auto response = client.send({.method = Method::kPost,
                               .url = service.url() + "/api/v1/session",
                               .headers = {{.name = "content-type", .value = "application/json"}},
                               .body = body});
  ASSERT_TRUE(response.has_value()) << response.error().text;
  EXPECT_EQ(response->status(), 200);

  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].body, body);
  EXPECT_EQ(requests[0].header("content-type"), "application/json");
  // No expect header means the client did not ask for 100 Continue and sent the 5000 bytes
  // straight away.
  EXPECT_EQ(requests[0].header("expect"), std::nullopt);
  // No authorization header is added when the caller gives no token.
  EXPECT_EQ(requests[0].header("authorization"), std::nullopt);
}

// What cannot stand in a request is refused before anything goes out.
TEST(Request, UnbuildableRequestsSendNothing) {
  FakeService service;
  Client client = make_client(service);
  const std::string base = service.url();

  // The cases cover a URL without a scheme or base, stray spaces, and a scheme other than http.
  // They also cover a line break that would start a second header line, a NUL in a value, and a
  // space in a header name.
  const struct {
    const char* name;
    Request request;
  } cases[] = {
      {"no scheme", {.url = base.substr(std::string("http://").size()) + "/api/v1/launcher"}},
      {"not a URL", {.url = "not a url/api/v1/launcher"}},
      {"empty base address", {.url = "/api/v1/launcher"}},
      {"space around the address", {.url = " " + base + " /api/v1/launcher"}},
      {"other scheme", {.url = "ftp://127.0.0.1/api/v1/launcher"}},
      {"line break in a token",
       {.url = base + "/api/v1/build/current", .headers = {bearer("tok\r\nx-evil: 1")}}},
      {"NUL in a value", {.url = base + "/x", .headers = {{.name = "x-a", .value = std::string("a\0b", 3)}}}},
      {"bad header name", {.url = base + "/x", .headers = {{.name = "x a", .value = "1"}}}},
  };
  for (const auto& c : cases) {
    auto response = client.send(c.request);
    ASSERT_FALSE(response.has_value()) << c.name;
    EXPECT_FALSE(response.error().text.empty()) << c.name;
    EXPECT_FALSE(response.error().decoding) << c.name;
    // The error text must not echo the token, so a refused header cannot spill it into wherever
    // the error is shown.
    EXPECT_EQ(response.error().text.find("tok"), std::string::npos)
        << c.name << ": " << response.error().text;
  }
  // Across all eight cases the service recorded nothing.
  EXPECT_TRUE(service.requests().empty());
}

TEST(Request, FailuresBeforeTheAnswer) {
  // Keeps the address of a service that is destroyed at the end of the block, for the
  // connection-refused case.
  std::string closed_url;
  {
    FakeService gone;
    closed_url = gone.url();
  }
  FakeService service;
  service.route("GET", "/reset", Reply{.reset = true});
  // /slow delays its answer five seconds, far beyond the 200 ms time-outs below. /stall-in-head
  // stops partway through its head, so the status line alone is not enough to finish.
  service.route("GET", "/slow", Reply{.body = "late", .delay = std::chrono::seconds(5)});
  service.route("GET", "/stall-in-head", Reply{.body = "late", .head_stall_after = 20});
  Client client = make_client(service);

  const struct {
    const char* name;
    Request request;
  } cases[] = {
      {"connection refused", {.url = closed_url + "/x"}},
      {"connection reset", {.url = service.url() + "/reset"}},
      {"no status within the time-out",
       {.url = service.url() + "/slow", .timeout = std::chrono::milliseconds(200)}},
      {"head stalls past the time-out",
       {.url = service.url() + "/stall-in-head", .timeout = std::chrono::milliseconds(200)}},
  };
  // Each failure comes before any response exists, so send itself fails instead of returning one.
  for (const auto& c : cases) {
    auto response = client.send(c.request);
    ASSERT_FALSE(response.has_value()) << c.name;
    EXPECT_FALSE(response.error().text.empty()) << c.name;
    EXPECT_FALSE(response.error().decoding) << c.name;
  }
}

// With no timeout given, the request waits out a 300 ms delay and still receives the body.
TEST(Request, WithoutATimeOutALateAnswerStillArrives) {
  FakeService service;
  service.route("GET", "/slow", Reply{.body = "late", .delay = std::chrono::milliseconds(300)});
  Client client = make_client(service);

  auto response = client.send({.url = service.url() + "/slow"});
  ASSERT_TRUE(response.has_value()) << response.error().text;
  EXPECT_EQ(response->read_all(kWhole).value_or("<error>"), "late");
}

// A listener whose queue of connections is full drops the next connection's first packet, so
// that connection can only wait.
TEST(Request, TheConnectTimeOutEndsAConnectionThatIsNotTakenUp) {
  boost::asio::io_context io;
  // Binding port 0 lets the system pick a free port, which is read back from local_endpoint. The
  // acceptor never accepts.
  boost::asio::ip::tcp::acceptor full(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  full.listen(0);
  boost::asio::ip::tcp::socket queued(io);
  queued.connect(full.local_endpoint());
  const std::string url = "http://127.0.0.1:" + std::to_string(full.local_endpoint().port()) + "/x";

  // Only the connect time-out is set, at 200 ms.
  auto client = Client::create({.connect_timeout = std::chrono::milliseconds(200)});
  ASSERT_TRUE(client.has_value());
  const auto started = std::chrono::steady_clock::now();
  // The request's own time-out only keeps a broken connect time-out from hanging the test.
  auto response = client->send({.url = url, .timeout = std::chrono::seconds(60)});
  ASSERT_FALSE(response.has_value());
  EXPECT_FALSE(response.error().decoding);
  // The 30-second bound leaves room for slow machines while still failing a connect that waits for
  // the 60-second request time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << response.error().text;
}

// Two sends over one recorded connection show that the second request reuses the TLS connection of
// the first.
TEST(Tls, TheRunsCertificateIsTrustedWhenTheClientIsToldSo) {
  FakeService service(FakeService::Transport::kTls);
  service.route("GET", "/api/v1/launcher", Reply{.body = "over tls"});
  Client client = make_client(service);

  for (int i = 0; i < 2; ++i) {
    auto response = client.send({.url = service.url() + "/api/v1/launcher"});
    ASSERT_TRUE(response.has_value()) << response.error().text;
    EXPECT_EQ(response->read_all(kWhole).value_or("<error>"), "over tls");
  }
  EXPECT_EQ(service.connections(), 1U);
}

TEST(Tls, AnUntrustedCertificateIsRefused) {
  FakeService service(FakeService::Transport::kTls);
  service.route("GET", "/api/v1/launcher", Reply{.body = "over tls"});
  auto client = Client::create();  // the system's roots only
  ASSERT_TRUE(client.has_value());

  auto response = client->send({.url = service.url() + "/api/v1/launcher"});
  ASSERT_FALSE(response.has_value());
  EXPECT_FALSE(response.error().decoding);
  EXPECT_NE(response.error().text.find("certificate"), std::string::npos) << response.error().text;
  // The certificate is refused during the handshake, before any request is read, so the service
  // records none.
  EXPECT_TRUE(service.requests().empty());
}

TEST(CurlLog, DiagnosticsNeverCarryTheToken) {
  FakeService service;
  service.route("GET", "/api/v1/build/current", Reply{.body = "{}"});
  logging::Capture capture;  // admits every level, so the curl diagnostics are on
  Client client = make_client(service);

  auto response =
      client.send({.url = service.url() + "/api/v1/build/current", .headers = {bearer("s3cr3t-t0ken")}});
  ASSERT_TRUE(response.has_value()) << response.error().text;
  ASSERT_TRUE(response->read_all(kWhole).has_value());

  // The authorization line must appear with its value replaced, which proves that the diagnostics
  // reach the header lines and are not just absent.
  bool redacted = false;
  for (const auto& record : capture.records()) {
    EXPECT_EQ(record.message.find("s3cr3t-t0ken"), std::string::npos) << record.message;
    for (const auto& [name, value] : record.fields) EXPECT_EQ(value.find("s3cr3t-t0ken"), std::string::npos);
    if (record.target == "curl" && record.message == "> authorization: [redacted]") redacted = true;
  }
  EXPECT_TRUE(redacted);
  // The request line is logged too, so the diagnostics are really on and the absence of the token
  // means something.
  EXPECT_FALSE(capture.with_message("> GET /api/v1/build/current HTTP/1.1").empty());
}

TEST(CurlLog, ATokenInAQueryNeverReachesTheLog) {
  FakeService service;
  // The route includes the query, so the token really is part of the request the service matches.
  service.route("GET", "/api/v1/events?channel=live&token=s3cr3t-t0ken", Reply{.body = "{}"});
  logging::Capture capture;
  Client client = make_client(service);

  auto response = client.send({.url = service.url() + "/api/v1/events?channel=live&token=s3cr3t-t0ken"});
  ASSERT_TRUE(response.has_value()) << response.error().text;
  ASSERT_TRUE(response->read_all(kWhole).has_value());

  for (const auto& record : capture.records()) {
    EXPECT_EQ(record.message.find("s3cr3t"), std::string::npos) << record.message;
    for (const auto& [name, value] : record.fields) EXPECT_EQ(value.find("s3cr3t"), std::string::npos);
  }
  // The request line keeps channel=live readable and replaces only the token's value.
  EXPECT_FALSE(capture.with_message("> GET /api/v1/events?channel=live&token=[redacted] HTTP/1.1").empty());
}

// Per the cases, only a query parameter named exactly token, in any letter case, has its value
// replaced, up to the next & or #. An empty or repeated one is replaced too. mytoken, tokens and
// token= in the path stay as they are, and an authorization line is replaced whole.
TEST(CurlLog, QueryTokensAreRedactedWhereverTheyStand) {
  const struct {
    std::string_view line;
    std::string_view logged;
  } cases[] = {
      {"GET /e?token=abc HTTP/1.1", "GET /e?token=[redacted] HTTP/1.1"},
      {"GET /e?a=1&token=abc&b=2 HTTP/1.1", "GET /e?a=1&token=[redacted]&b=2 HTTP/1.1"},
      {"GET /e?TOKEN=abc#frag HTTP/1.1", "GET /e?TOKEN=[redacted]#frag HTTP/1.1"},
      {"GET /e?token=&token=abc", "GET /e?token=[redacted]&token=[redacted]"},
      {"location: https://h/e?token=abc", "location: https://h/e?token=[redacted]"},
      {"GET /e?mytoken=abc&tokens=abc HTTP/1.1", "GET /e?mytoken=abc&tokens=abc HTTP/1.1"},
      {"GET /token=abc HTTP/1.1", "GET /token=abc HTTP/1.1"},
      {"authorization: Bearer ?token=abc", "authorization: [redacted]"},
  };
  for (const auto& c : cases) EXPECT_EQ(detail::loggable_header(c.line), c.logged) << c.line;
}

}  // namespace
}  // namespace tarn::http
