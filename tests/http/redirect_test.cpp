/*
 * Checks how the HTTP client handles redirect answers from local fake services. It covers which
 * statuses it follows, and with what method and body the next hop goes out. It also covers which
 * 3xx answers reach the caller unchanged, the cap on hops, keeping a bearer token on its own
 * service, and refusing a step from https down to plain http. Each test routes replies on one or
 * more FakeService instances and sends through a Client. It then reads each service's recorded
 * requests to see what actually went out.
 */
#include <gtest/gtest.h>

#include <string>

#include "http/client.hpp"
#include "support/fake_service.hpp"
#include "support/service_client.hpp"

namespace tarn::http {
namespace {

using test::FakeService;
using test::Reply;

// A cap of 1024 * 1024 bytes for read_all, far above any body served here, so every read returns
// the whole body.
constexpr std::uint64_t kWhole = 1024 * 1024;

// Builds a client with default options and fails the calling test through EXPECT_TRUE when
// creation does not succeed.
Client make_client() {
  auto client = Client::create();
  EXPECT_TRUE(client.has_value());
  return std::move(*client);
}

// A reply with the given status and a location header pointing at `location`, which is what makes
// the client take another hop.
Reply redirect(unsigned status, std::string location) {
  return Reply{.status = status, .body = "moved", .headers = {{"location", std::move(location)}}};
}

// One service serves every case, each on its own /from-<status> path. /target answers "got" to GET
// and "posted" to POST, so the final body tells which method reached it.
TEST(Redirect, FollowedStatusesAndTheMethodOnTheNextHop) {
  FakeService service;
  service.route("GET", "/target", Reply{.body = "got"});
  service.route("POST", "/target", Reply{.body = "posted"});
  Client client = make_client();

  // Per the table, a POST answered with 301, 302 or 303 goes on as a GET without its body, while
  // 307 and 308 keep both. A GET stays a GET under all five.
  const struct {
    unsigned status;
    Method method;
    const char* next_method;
    bool body_kept;
  } cases[] = {
      {301, Method::kGet, "GET", false},  {302, Method::kGet, "GET", false},
      {303, Method::kGet, "GET", false},  {307, Method::kGet, "GET", false},
      {308, Method::kGet, "GET", false},  {301, Method::kPost, "GET", false},
      {302, Method::kPost, "GET", false}, {303, Method::kPost, "GET", false},
      {307, Method::kPost, "POST", true}, {308, Method::kPost, "POST", true},
  };
  for (const auto& c : cases) {
    const std::string from = "/from-" + std::to_string(c.status);
    service.route(c.method == Method::kGet ? "GET" : "POST", from, redirect(c.status, "/target"));
    // Counting first lets each case demand exactly two new requests, the redirect and its next
    // hop, whatever the earlier cases left recorded.
    const std::size_t before = service.requests().size();

    // Every case sends "payload", even a GET, so the body recorded on the next hop shows whether
    // the client carried it over.
    auto response = client.send({.method = c.method, .url = service.url() + from, .body = "payload"});
    ASSERT_TRUE(response.has_value()) << c.status << ": " << response.error().text;
    EXPECT_EQ(response->status(), 200);
    EXPECT_EQ(response->read_all(kWhole).value_or("<error>"), c.body_kept ? "posted" : "got");

    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), before + 2) << c.status;
    EXPECT_EQ(requests.back().method, c.next_method) << c.status;
    EXPECT_EQ(requests.back().body, c.body_kept ? "payload" : "") << c.status;
  }
}

// 300 is not among the followed statuses, and a 302 without a location has nowhere to lead, so
// both come back as ordinary responses.
TEST(Redirect, OtherRedirectionAnswersReachTheCaller) {
  FakeService service;
  service.route("GET", "/target", Reply{.body = "got"});
  service.route("GET", "/choices", redirect(300, "/target"));
  service.route("GET", "/nowhere", Reply{.status = 302, .body = "no location"});
  Client client = make_client();

  const struct {
    const char* target;
    std::uint16_t status;
  } cases[] = {{"/choices", 300}, {"/nowhere", 302}};
  for (const auto& c : cases) {
    auto response = client.send({.url = service.url() + c.target});
    ASSERT_TRUE(response.has_value()) << response.error().text;
    EXPECT_EQ(response->status(), c.status);
  }
  // Exactly two requests in all shows that neither answer led to a second hop.
  EXPECT_EQ(service.requests().size(), 2U);
}

// Routes the chain /hop0 to /hop1 and on to /hop11, which answers. From /hop1 that takes ten
// redirects and succeeds; from /hop0 it takes eleven and the send fails.
TEST(Redirect, AtMostTenAreFollowed) {
  FakeService service;
  for (int i = 0; i < 11; ++i) {
    service.route("GET", "/hop" + std::to_string(i), redirect(302, "/hop" + std::to_string(i + 1)));
  }
  service.route("GET", "/hop11", Reply{.body = "end"});
  Client client = make_client();

  auto ten = client.send({.url = service.url() + "/hop1"});
  ASSERT_TRUE(ten.has_value()) << ten.error().text;
  EXPECT_EQ(ten->read_all(kWhole).value_or("<error>"), "end");

  auto eleven = client.send({.url = service.url() + "/hop0"});
  ASSERT_FALSE(eleven.has_value());
  // Running out of hops is not flagged as a decoding failure.
  EXPECT_FALSE(eleven.error().decoding);
}

// The token goes along when the location points back at the same service, and is dropped when it
// points at the other one.
TEST(Redirect, TheTokenStaysWithItsOrigin) {
  FakeService service;
  FakeService elsewhere;
  service.route("GET", "/target", Reply{.body = "here"});
  service.route("GET", "/same", redirect(302, service.url() + "/target"));
  service.route("GET", "/away", redirect(302, elsewhere.url() + "/target"));
  elsewhere.route("GET", "/target", Reply{.body = "there"});
  Client client = make_client();

  for (const char* target : {"/same", "/away"}) {
    auto response = client.send({.url = service.url() + target, .headers = {bearer("tok")}});
    ASSERT_TRUE(response.has_value()) << response.error().text;
    ASSERT_TRUE(response->read_all(kWhole).has_value());
  }
  // The first service saw /same, its /target hop and /away in that order, so index 1 is the
  // followed hop that must carry the token.
  const auto here = service.requests();
  ASSERT_EQ(here.size(), 3U);
  EXPECT_EQ(here[1].header("authorization"), "Bearer tok");
  const auto there = elsewhere.requests();
  ASSERT_EQ(there.size(), 1U);
  // The other service saw only the hop from /away, and that hop carried no authorization header.
  EXPECT_EQ(there[0].header("authorization"), std::nullopt);
}

// What went out encrypted never goes on in clear text: not the token, not a posted body.
TEST(Redirect, NeverFromHttpsToPlainHttp) {
  // Every service answers a POST to /target, so only the pair of schemes decides each case. 307
  // keeps the method and body, so a followed hop carries the token and "secret".
  FakeService secure(FakeService::Transport::kTls);
  FakeService other_secure(FakeService::Transport::kTls);
  FakeService plain;
  for (FakeService* service : {&secure, &other_secure, &plain}) {
    service->route("POST", "/target", Reply{.body = "posted"});
  }
  // Both TLS services use the run's one certificate, so trusting one trusts both.
  auto client = Client::create(test::client_options(secure));
  ASSERT_TRUE(client.has_value());

  const struct {
    const char* name;
    FakeService& from;
    FakeService& to;
    bool followed;
  } cases[] = {
      {"https to http", secure, plain, false},
      {"https to https", secure, other_secure, true},
      {"http to https", plain, secure, true},
  };
  for (const auto& c : cases) {
    c.from.route("POST", "/from", redirect(307, c.to.url() + "/target"));
    // Services recur across cases, as source in one and target in another, so the target's count
    // is taken relative to what it held before this send.
    const std::size_t before = c.to.requests().size();

    auto response = client->send({.method = Method::kPost,
                                  .url = c.from.url() + "/from",
                                  .headers = {bearer("tok")},
                                  .body = "secret"});
    // A refused redirect fails the whole send instead of handing the 307 back, and the target
    // records nothing.
    EXPECT_EQ(response.has_value(), c.followed) << c.name;
    EXPECT_EQ(c.to.requests().size(), before + (c.followed ? 1 : 0)) << c.name;
    if (!c.followed) {
      ASSERT_FALSE(response.has_value());
      EXPECT_FALSE(response.error().decoding) << c.name;
      EXPECT_EQ(response.error().text, "refused a redirect from https to plain http") << c.name;
    }
  }
}

}  // namespace
}  // namespace tarn::http
