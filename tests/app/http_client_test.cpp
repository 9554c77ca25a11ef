/*
 * Checks that the client from build_http_client sends the launcher's user agent. A fake service
 * answers one GET and the test reads the body back. It then checks that the service recorded a
 * single request whose user-agent header is built from config::kLauncherVersion.
 */
#include "app/http_client.hpp"

#include <gtest/gtest.h>

#include "support/fake_service.hpp"
#include "tarn/config.hpp"

namespace tarn::app {
namespace {

TEST(BuildHttpClient, EveryRequestCarriesTheLauncherUserAgent) {
  test::FakeService service;
  service.route("GET", "/ping", test::Reply{.body = "pong"});

  auto client = build_http_client();
  ASSERT_TRUE(client) << client.error().display();
  auto response = client->send({.url = service.url() + "/ping"});
  ASSERT_TRUE(response) << response.error().display();
  auto body = response->read_all(1024);
  ASSERT_TRUE(body);
  EXPECT_EQ(*body, "pong");

  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].header("user-agent"), "tarn-launcher/" + std::string(config::kLauncherVersion));
}

}  // namespace
}  // namespace tarn::app
