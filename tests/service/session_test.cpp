/*
 * Tests SessionSlot, a shared holder for the session token, and request_session, which POSTs the
 * launcher version to /api/v1/session and reads back a token, channel and lifetime. Each request
 * test points a ServiceClient at a local FakeService and scripts its answer. The tests cover the
 * request sent and the errors returned. Service refusals become ServiceError::Service and
 * unparsable or oversized answers become "bad response". Stalls and refused redirects report
 * according to where the exchange stopped.
 */
#include <gtest/gtest.h>

#include <string>

#include "service/session_request.hpp"
#include "service/session_slot.hpp"
#include "support/fake_reply.hpp"
#include "support/fake_service.hpp"
#include "support/service_client.hpp"
#include "tarn/config.hpp"

namespace tarn::service {
namespace {

using namespace std::chrono_literals;
using test::FakeService;
using test::Reply;

// A valid answer used as the basis of the size-bound and stall tests; it opens a session with
// token "tok-secret".
const std::string kAnswer = R"({"token":"tok-secret","channel":"live","expires_in_s":60})";

// Copies of a SessionSlot refer to the same token. session_token returns a copy, so a value read
// before a replace keeps the old token, and a new default slot holds no token.
TEST(SessionSlot, CopiesShareOneTokenAndReadsAreSnapshots) {
  SessionSlot slot;
  const SessionSlot other_handle = slot;
  EXPECT_EQ(session_token(slot), std::nullopt);

  slot.replace("first");
  const auto snapshot = session_token(other_handle);
  slot.replace("second");

  EXPECT_EQ(snapshot, "first");
  EXPECT_EQ(session_token(other_handle), "second");
  EXPECT_EQ(session_token(SessionSlot()), std::nullopt);
}

TEST(SessionRequest, OpensASession) {
  FakeService service;
  service.serve_session("tok-secret", "beta", 900);
  ServiceClient client = test::client_for(service);

  // The session needs no token of its own: the request must carry no authorization header.
  auto session = request_session(client);
  ASSERT_TRUE(session.has_value()) << session.error().display();
  EXPECT_EQ(session->token, "tok-secret");
  EXPECT_EQ(session->channel, "beta");
  EXPECT_EQ(session->expires_in_s, 900U);

  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/api/v1/session");
  EXPECT_EQ(requests[0].header("content-type"), "application/json");
  EXPECT_EQ(requests[0].header("authorization"), std::nullopt);
  // The body is exactly a one-member JSON object with the configured launcher version.
  EXPECT_EQ(requests[0].body, R"({"launcher_version":")" + std::string(config::kLauncherVersion) + "\"}");
}

// Members may come in any order, and unknown ones, even nested objects and arrays, are skipped.
TEST(SessionRequest, UnknownMembersAreSkipped) {
  FakeService service;
  service.route(
      "POST", "/api/v1/session",
      Reply::json(200, R"({"motd":{"text":["hi"]},"expires_in_s":60,"channel":"live","token":"t"})"));
  ServiceClient client = test::client_for(service);

  auto session = request_session(client);
  ASSERT_TRUE(session.has_value()) << session.error().display();
  EXPECT_EQ(session->token, "t");
  EXPECT_EQ(session->expires_in_s, 60U);
}

TEST(SessionRequest, FailuresAreServiceErrors) {
  FakeService service;
  ServiceClient client = test::client_for(service);
  // Every malformed answer gives the same message, whatever the fault.
  const std::string unreadable = "bad response: /api/v1/session: the body is not a session";

  const struct {
    const char* name;
    Reply reply;
    std::string display;
  } cases[] = {
      {"maintenance", Reply::api_error(503, "maintenance", "Back soon"),
       "server error 503 maintenance: Back soon"},
      {"plain refusal", Reply{.status = 429, .body = "slow down"}, "server error 429 http_429: slow down"},
      {"not JSON", Reply::json(200, "tok-secret"), unreadable},
      {"token missing", Reply::json(200, R"({"channel":"live","expires_in_s":1})"), unreadable},
      {"lifetime as text",
       Reply::json(200, R"({"token":"tok-secret","channel":"live","expires_in_s":"tok-secret"})"),
       unreadable},
      {"lifetime beyond 32 bits",
       Reply::json(200, R"({"token":"tok-secret","channel":"l","expires_in_s":4294967296})"), unreadable},
      {"negative lifetime", Reply::json(200, R"({"token":"tok-secret","channel":"l","expires_in_s":-1})"),
       unreadable},
  };
  for (const auto& c : cases) {
    // Each row routes the same target again before asking.
    service.route("POST", "/api/v1/session", c.reply);
    auto session = request_session(client);
    ASSERT_FALSE(session.has_value()) << c.name;
    EXPECT_EQ(session.error().display(), c.display) << c.name;
  }
}

// The bound holds for the answer as decoded, however it was sent.
TEST(SessionRequest, AnAnswerOverItsBoundIsBad) {
  FakeService service;
  ServiceClient client = test::client_for(service);
  // Padded with trailing spaces to exactly kSessionAnswerBytes; spaces are JSON white space, so it
  // still parses as kAnswer.
  const std::string largest = kAnswer + std::string(kSessionAnswerBytes - kAnswer.size(), ' ');
  const std::string too_long = "bad response: /api/v1/session: the body is longer than " +
                               std::to_string(kSessionAnswerBytes) + " bytes";

  const struct {
    const char* name;
    Reply reply;
    std::string display;  // empty: the session opens
  } cases[] = {
      {"largest answer", Reply::json(200, largest), ""},
      {"one byte over", Reply::json(200, largest + " "), too_long},
      {"one byte over, chunked", Reply{.body = largest + " ", .chunked = true}, too_long},
      {"compressed", Reply{.body = test::gzip(largest), .headers = {{"content-encoding", "gzip"}}}, ""},
      {"decodes to more",
       Reply{.body = test::gzip_of_zeros(8 * kSessionAnswerBytes), .headers = {{"content-encoding", "gzip"}}},
       too_long},
  };
  for (const auto& c : cases) {
    service.route("POST", "/api/v1/session", c.reply);
    auto session = request_session(client);
    if (c.display.empty()) {
      ASSERT_TRUE(session.has_value()) << c.name << ": " << session.error().display();
      EXPECT_EQ(session->token, "tok-secret") << c.name;
    } else {
      ASSERT_FALSE(session.has_value()) << c.name;
      EXPECT_EQ(session.error().display(), c.display) << c.name;
    }
  }
}

// The time-out bounds the whole exchange: a stall before the status leaves the service
// unreached, a stall in the body makes the answer bad.
TEST(SessionRequest, AStallingAnswerEndsWithTheTimeOut) {
  FakeService service;
  ServiceClient client = test::client_for(service);
  const struct {
    const char* name;
    Reply reply;
    std::string prefix;
  } cases[] = {
      {"in the head", Reply{.body = kAnswer, .head_stall_after = 12}, "cannot reach the server: "},
      {"in the body", Reply{.body = kAnswer, .stall_after = 5}, "bad response: /api/v1/session: "},
  };
  for (const auto& c : cases) {
    service.route("POST", "/api/v1/session", c.reply);
    // A 300 ms time-out keeps the stalling rows short.
    auto session = request_session(client, 300ms);
    ASSERT_FALSE(session.has_value()) << c.name;
    const std::string display = session.error().display();
    // rfind with position 0 equal to 0 means the display starts with the prefix.
    EXPECT_EQ(display.rfind(c.prefix, 0), 0U) << c.name << ": " << display;
    // Either way the client's time-out text must appear in the display.
    EXPECT_NE(display.find("timed out"), std::string::npos) << c.name << ": " << display;
  }
}

// The answer carries the token: a service on https that redirects to plain http must not get
// the request re-sent in clear text.
TEST(SessionRequest, ARedirectToPlainHttpIsRefused) {
  // Secure service on TLS; the plain one would answer the session request if the redirect were
  // followed.
  FakeService secure(FakeService::Transport::kTls);
  FakeService plain;
  plain.serve_session("tok-secret");
  secure.route("POST", "/api/v1/session",
               Reply{.status = 307, .headers = {{"location", plain.url() + "/api/v1/session"}}});
  ServiceClient client = test::client_for(secure);

  auto session = request_session(client);
  ASSERT_FALSE(session.has_value());
  EXPECT_TRUE(std::holds_alternative<ServiceError::Unreachable>(session.error().kind))
      << session.error().debug();
  // The plain service must receive nothing at all, not only return nothing.
  EXPECT_TRUE(plain.requests().empty());
}

TEST(SessionRequest, NoServiceIsUnreachable) {
  // The service is destroyed at the end of the block, so its address no longer has anything
  // listening.
  std::string closed_url;
  {
    FakeService gone;
    closed_url = gone.url();
  }
  FakeService service;
  ServiceClient client = test::client_for(service);
  // The client is built for a live service, and then only its base address is pointed at the
  // closed one.
  client.base_url = closed_url;

  auto session = request_session(client);
  ASSERT_FALSE(session.has_value());
  EXPECT_TRUE(std::holds_alternative<ServiceError::Unreachable>(session.error().kind))
      << session.error().debug();
}

}  // namespace
}  // namespace tarn::service
