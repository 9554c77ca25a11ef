/*
 * Tests events::Connection, the WebSocket client for the service's event stream. The parameterised
 * suite runs it against FakeService over both plain and TLS transports, and a silent listener
 * covers connect bounds. Each test scripts the fake's answers with WsScript and WsStep, opens a
 * Connection on a stream_url address, then reads outcomes and inspects the requests and sessions
 * the fake recorded. Together the tests fix how the handshake treats the token, redirects and
 * refusals, how reads handle frames and limits, how closing stays within a bound, and which
 * certificates and schemes are refused.
 */
#include "events/connection.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "events/stream_url.hpp"
#include "support/fake_service.hpp"
#include "support/silent_listener.hpp"
#include "support/test_certificate.hpp"

namespace tarn::events {
namespace {

using test::FakeService;
using test::WsScript;
using test::WsStep;
using Transport = FakeService::Transport;
using namespace std::chrono_literals;

// ca_file is set only when the fake has a certificate file, so plain transports pass nullopt and
// TLS ones trust the fake's own certificate.
ConnectOptions trusting(const FakeService& service, std::chrono::milliseconds timeout = 10s) {
  ConnectOptions options{.ca_file = std::nullopt, .timeout = timeout};
  if (!service.certificate_file().empty()) options.ca_file = service.certificate_file();
  return options;
}

// The next outcome that is not "nothing yet", waiting up to half a minute.
ReadOutcome next_outcome(Connection& connection) {
  for (int turn = 0; turn < 30; ++turn) {
    ReadOutcome outcome = connection.read();
    if (!std::holds_alternative<NothingYet>(outcome)) return outcome;
  }
  return NothingYet{};
}

// Messages give their text, failures get a "failed: " prefix, and anything else gives its variant
// index, so a failed comparison shows what arrived instead.
std::string text_of(const ReadOutcome& outcome) {
  if (const auto* message = std::get_if<TextMessage>(&outcome)) return message->text;
  if (const auto* failure = std::get_if<ReadFailed>(&outcome)) return "failed: " + failure->text;
  return "outcome " + std::to_string(outcome.index());
}

class ConnectionTest : public testing::TestWithParam<Transport> {};

// Every TEST_P below runs once over plain transport and once over TLS.
INSTANTIATE_TEST_SUITE_P(PlainAndTls, ConnectionTest, testing::Values(Transport::kPlain, Transport::kTls));

TEST_P(ConnectionTest, SendsTheTokenOnlyInTheQuery) {
  FakeService service(GetParam());
  service.websocket().next(WsScript::accept({WsStep::text("hello")}));
  StopFlag stop;

  // The token "a b+/=" holds characters that must be escaped in a query: space becomes %20, +
  // becomes %2B, / becomes %2F and = becomes %3D.
  auto connection = Connection::open(stream_url(service.url(), "a b+/="), stop, trusting(service));
  ASSERT_TRUE(connection.has_value()) << connection.error().text;
  EXPECT_EQ(text_of(next_outcome(*connection)), "hello");
  EXPECT_FALSE(connection->set_receive_timeout(1s));

  const auto request = service.websocket().wait_for_request(1);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->target, "/api/v1/events?token=a%20b%2B%2F%3D");
  EXPECT_EQ(request->token, "a b+/=");
  for (const auto& [name, value] : request->headers) {
    EXPECT_NE(name, "authorization");
    EXPECT_NE(name, "user-agent");
    if (name == "host") {
      EXPECT_EQ(value, service.url().substr(service.url().find("//") + 2));
    }
  }
}

TEST_P(ConnectionTest, TellsARefusedTokenFromOtherFailures) {
  struct Case {
    unsigned status;
    ConnectFailure::Kind kind;
    std::size_t body_size = 0;  // instead of the service's error body
  };
  // A body larger than the client reads does not hide the refusal: the status decides.
  constexpr std::size_t kHugeBody = 9 * 1024 * 1024;
  // 401 and 403 are refusals that keep their status. Any other status is a plain failure whose
  // text names that status.
  const Case cases[] = {{401, ConnectFailure::Kind::kRefused},
                        {403, ConnectFailure::Kind::kRefused},
                        {404, ConnectFailure::Kind::kFailed},
                        {500, ConnectFailure::Kind::kFailed},
                        {401, ConnectFailure::Kind::kRefused, kHugeBody},
                        {403, ConnectFailure::Kind::kRefused, kHugeBody}};
  FakeService service(GetParam());
  StopFlag stop;
  // One service serves all cases; next() queues a single answer for the following connection.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.status << " with a body of " << c.body_size);
    if (c.body_size > 0) {
      service.websocket().next(
          WsScript{.answer = test::Reply{.status = c.status, .body = std::string(c.body_size, 'x')},
                   .steps = {},
                   .read_client = true});
    } else {
      service.websocket().next(WsScript::refuse(c.status));
    }
    auto connection = Connection::open(stream_url(service.url(), "t"), stop, trusting(service));
    ASSERT_FALSE(connection.has_value());
    EXPECT_EQ(connection.error().kind, c.kind);
    if (c.kind == ConnectFailure::Kind::kRefused) {
      EXPECT_EQ(connection.error().status, c.status);
    } else {
      EXPECT_EQ(connection.error().text,
                "the service answered " + std::to_string(c.status) + " instead of switching protocols");
    }
  }
}

// The chain mixes an absolute path, a path relative to /hop1 that resolves to /hop2, and a full
// URL. The result is one initial request plus three hops, four in all, ending at /hop3.
TEST_P(ConnectionTest, FollowsAtMostThreeRedirects) {
  FakeService service(GetParam());
  auto& websocket = service.websocket();
  websocket.always(WsScript::redirect("/hop1?token=t1"));
  websocket.always(WsScript::redirect("hop2?token=t2", 307), "/hop1");
  websocket.always(WsScript::redirect(service.url() + "/hop3?token=t3", 301), "/hop2");
  websocket.always(WsScript::accept({WsStep::text("there")}), "/hop3");
  StopFlag stop;

  auto connection = Connection::open(stream_url(service.url(), "t0"), stop, trusting(service));
  ASSERT_TRUE(connection.has_value()) << connection.error().text;
  EXPECT_EQ(text_of(next_outcome(*connection)), "there");
  const auto requests = websocket.requests();
  ASSERT_EQ(requests.size(), 4U);
  EXPECT_EQ(requests[3].target, "/hop3?token=t3");

  // One hop more is one too many; a refusal on a later hop is a refusal.
  websocket.always(WsScript::redirect("/hop4"), "/hop3");
  auto too_many = Connection::open(stream_url(service.url(), "t0"), stop, trusting(service));
  ASSERT_FALSE(too_many.has_value());
  EXPECT_EQ(too_many.error().text, "more than 3 redirects");
  // Four earlier requests plus four more: the fourth redirect is refused without /hop4 ever being
  // requested.
  EXPECT_EQ(websocket.requests().size(), 8U);

  websocket.always(WsScript::refuse(403), "/hop3");
  auto refused = Connection::open(stream_url(service.url(), "t0"), stop, trusting(service));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, ConnectFailure::Kind::kRefused);
  EXPECT_EQ(refused.error().status, 403U);
}

// Only one OtherMessage comes before "one", so here the binary frame and the ping yield a single
// non-text outcome between them. The empty text frame is still a message.
TEST_P(ConnectionTest, ReadsTextSkipsBinaryAndPingsAndSeesTheServiceClose) {
  FakeService service(GetParam());
  service.websocket().next(WsScript::accept(
      {WsStep::binary("bin"), WsStep::ping("p"), WsStep::text("one"), WsStep::text(""), WsStep::close()}));
  StopFlag stop;
  auto connection = Connection::open(stream_url(service.url(), "t"), stop, trusting(service));
  ASSERT_TRUE(connection.has_value()) << connection.error().text;

  EXPECT_TRUE(std::holds_alternative<OtherMessage>(next_outcome(*connection)));
  EXPECT_EQ(text_of(next_outcome(*connection)), "one");
  EXPECT_EQ(text_of(next_outcome(*connection)), "");
  EXPECT_TRUE(std::holds_alternative<ClosedByService>(next_outcome(*connection)));
  // Closing after the service's own close reports no error, and the fake sees the client finish
  // the handshake.
  EXPECT_EQ(connection->close(), std::nullopt);
  const auto session = service.websocket().wait_for_session(1);
  ASSERT_TRUE(session.has_value());
  EXPECT_TRUE(session->client_closed);
}

// Each case breaks the stream in a different way, and each must surface as ReadFailed rather than
// NothingYet or a message.
TEST_P(ConnectionTest, FailsTheReadOnBrokenOrOversizeMessages) {
  struct Case {
    std::string name;
    WsStep step;
  };
  const Case cases[] = {
      {"oversize", WsStep::text(std::string(Connection::kMessageLimit + 1, 'x'))},
      {"invalid UTF-8", WsStep::text("\xC3\x28")},
      {"dropped", WsStep::drop()},
      {"reset", WsStep::reset()},
  };
  FakeService service(GetParam());
  StopFlag stop;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service.websocket().next(WsScript::accept({c.step}));
    auto connection = Connection::open(stream_url(service.url(), "t"), stop, trusting(service));
    ASSERT_TRUE(connection.has_value()) << connection.error().text;
    const ReadOutcome outcome = next_outcome(*connection);
    ASSERT_TRUE(std::holds_alternative<ReadFailed>(outcome)) << text_of(outcome);
    (void)connection->close();
  }

  // A message of exactly kMessageLimit bytes is still read whole, so the limit is inclusive.
  service.websocket().next(WsScript::accept({WsStep::text(std::string(Connection::kMessageLimit, 'x'))}));
  auto at_limit = Connection::open(stream_url(service.url(), "t"), stop, trusting(service));
  ASSERT_TRUE(at_limit.has_value()) << at_limit.error().text;
  EXPECT_EQ(text_of(next_outcome(*at_limit)).size(), Connection::kMessageLimit);
}

// Two scripts are queued: the first connection's peer answers the close, while the second's peer
// stays silent.
TEST_P(ConnectionTest, ClosesWithAnEmptyCloseFrameAndABound) {
  FakeService service(GetParam());
  service.websocket().next(WsScript::accept());
  service.websocket().next(
      WsScript{.answer = std::nullopt, .steps = {WsStep::silence()}, .read_client = false});
  StopFlag stop;

  auto answered = Connection::open(stream_url(service.url(), "t"), stop, trusting(service));
  ASSERT_TRUE(answered.has_value()) << answered.error().text;
  // An idle stream read with a 50 ms wait reports NothingYet rather than failing.
  EXPECT_TRUE(std::holds_alternative<NothingYet>(answered->read(50ms)));
  EXPECT_EQ(answered->close(), std::nullopt);
  const auto session = service.websocket().wait_for_session(1);
  ASSERT_TRUE(session.has_value());
  EXPECT_TRUE(session->client_closed);
  // Code 0 in the fake's record means the client's close frame carried no status code.
  EXPECT_EQ(session->client_code, 0);

  // A peer that never answers the close frame costs the bound, not a hang.
  auto silent = Connection::open(stream_url(service.url(), "t"), stop, trusting(service));
  ASSERT_TRUE(silent.has_value()) << silent.error().text;
  EXPECT_EQ(silent->close(100ms), "the service did not finish the closing handshake in time");
}

TEST_P(ConnectionTest, AStalledUpgradeEndsAtTheConnectBound) {
  FakeService service(GetParam());
  // always() makes every connection stall during the upgrade, so only the 200 ms bound passed
  // through trusting ends the open.
  service.websocket().always(WsScript::stall_upgrade());
  StopFlag stop;
  auto connection = Connection::open(stream_url(service.url(), "t"), stop, trusting(service, 200ms));
  ASSERT_FALSE(connection.has_value());
  EXPECT_EQ(connection.error().text, "the connection did not open within 200 ms");
}

// SilentListener never answers. The first loop shows that both the ws and wss paths end at the 200
// ms bound.
TEST(Connection, ANeverAnsweringListenerEndsAtTheBoundOrAtTheStopFlag) {
  test::SilentListener listener;
  const std::string port = std::to_string(listener.port());
  for (const std::string scheme : {"ws", "wss"}) {
    SCOPED_TRACE(scheme);
    StopFlag stop;
    auto connection = Connection::open(scheme + "://127.0.0.1:" + port + "/api/v1/events?token=t", stop,
                                       ConnectOptions{.ca_file = std::nullopt, .timeout = 200ms});
    ASSERT_FALSE(connection.has_value());
    EXPECT_EQ(connection.error().text, "the connection did not open within 200 ms");
  }

  test::SilentListener another;
  StopFlag stop;
  // The stop flag is set as soon as the listener sees the connection, long before the 60 s bound,
  // so the failure must be kStopped rather than a timeout.
  std::thread stopper([&] {
    EXPECT_TRUE(another.wait_for_connection(1));
    stop.set();
  });
  auto stopped =
      Connection::open("wss://127.0.0.1:" + std::to_string(another.port()) + "/api/v1/events?token=t", stop,
                       ConnectOptions{.ca_file = std::nullopt, .timeout = 60s});
  stopper.join();
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error().kind, ConnectFailure::Kind::kStopped);
}

TEST(Connection, RefusesUntrustedCertificatesAndCertificatesForAnotherHost) {
  FakeService untrusted(Transport::kTls);
  FakeService other_host(test::make_test_certificate("IP:127.0.0.2"));
  StopFlag stop;
  struct Case {
    std::string name;
    FakeService* service;
    ConnectOptions options;
  };
  const Case cases[] = {
      {"system roots only", &untrusted, ConnectOptions{}},
      {"another host", &other_host, trusting(other_host)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.service->websocket().always(WsScript::accept());
    auto connection = Connection::open(stream_url(c.service->url(), "t"), stop, c.options);
    ASSERT_FALSE(connection.has_value());
    EXPECT_EQ(connection.error().kind, ConnectFailure::Kind::kFailed);
    EXPECT_TRUE(connection.error().text.starts_with("TLS handshake: ")) << connection.error().text;
    EXPECT_TRUE(c.service->websocket().requests().empty());
  }
}

TEST(Connection, NeverFollowsARedirectFromWssToWs) {
  FakeService secure(Transport::kTls);
  FakeService plain;
  plain.websocket().always(WsScript::accept());
  const std::string plain_events = "ws" + plain.url().substr(4) + "/api/v1/events?token=t";
  secure.websocket().always(WsScript::redirect(plain_events));
  StopFlag stop;

  auto connection = Connection::open(stream_url(secure.url(), "t"), stop, trusting(secure));
  ASSERT_FALSE(connection.has_value());
  EXPECT_EQ(connection.error().text, "a redirect from wss to ws");
  // The plain service receives no request, so the downgrade is refused before the redirect is
  // followed.
  EXPECT_TRUE(plain.websocket().requests().empty());
}

// An address with another scheme is refused before any connection is made. The error text carries
// no part of the address, so the token in the query does not appear in it.
TEST(Connection, RefusesAddressesItCannotUse) {
  StopFlag stop;
  auto connection = Connection::open("ftp://127.0.0.1/api/v1/events?token=secret", stop);
  ASSERT_FALSE(connection.has_value());
  EXPECT_EQ(connection.error().text, "cannot connect to an address that is not a WebSocket address");
}

}  // namespace
}  // namespace tarn::events
