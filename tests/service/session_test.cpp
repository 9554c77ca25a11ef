#include <gtest/gtest.h>

#include <string>

#include "support/fake_service.hpp"
#include "support/service_client.hpp"
#include "tarn/config.hpp"
#include "service/session_request.hpp"
#include "service/session_slot.hpp"

namespace tarn::service {
namespace {

using test::FakeService;
using test::Reply;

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
  EXPECT_EQ(requests[0].body, R"({"launcher_version":")" + std::string(config::kLauncherVersion) + "\"}");
}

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
    service.route("POST", "/api/v1/session", c.reply);
    auto session = request_session(client);
    ASSERT_FALSE(session.has_value()) << c.name;
    EXPECT_EQ(session.error().display(), c.display) << c.name;
  }
}

TEST(SessionRequest, NoServiceIsUnreachable) {
  std::string closed_url;
  {
    FakeService gone;
    closed_url = gone.url();
  }
  FakeService service;
  ServiceClient client = test::client_for(service);
  client.base_url = closed_url;

  auto session = request_session(client);
  ASSERT_FALSE(session.has_value());
  EXPECT_TRUE(std::holds_alternative<ServiceError::Unreachable>(session.error().kind))
      << session.error().debug();
}

}  // namespace
}  // namespace tarn::service
