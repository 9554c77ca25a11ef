/*
 * Tests check_status, which passes a 2xx response through untouched and turns any other status
 * into ServiceError::Service. A fixture serves one canned Reply per case from a FakeService, sends
 * a real GET with http::Client, and hands the response to check_status. The refusal cases pin down
 * the rules for the error. A JSON body with both code and message is used as is. Any other body
 * becomes "http_<status>" with the raw body cut to 200 characters after invalid UTF-8 is replaced.
 * A body that cannot be fully read within kErrorBodyBytes gives an empty message.
 */
#include "service/check_status.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/client.hpp"
#include "support/fake_service.hpp"

namespace tarn::service {
namespace {

using namespace std::chrono_literals;
using test::FakeService;
using test::Reply;

// Concatenates `piece` `times` times; zero times gives an empty string.
std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Each call to check registers its reply under a new target (/case1, /case2, …), so one
// FakeService serves every case without routes colliding.
class CheckStatus : public ::testing::Test {
 protected:
  // The answer to GET `target` after the status check.
  std::expected<http::Response, ServiceError> check(const Reply& reply,
                                                    std::chrono::milliseconds timeout = 30s) {
    // The pre-increment makes the first target /case1.
    const std::string target = "/case" + std::to_string(++routes_);
    service_.route("GET", target, reply);
    auto sent = client_.send({.url = service_.url() + target, .timeout = timeout});
    // A failed send is a failure of the test, not a case for check_status; the dereference below
    // assumes it succeeded.
    EXPECT_TRUE(sent.has_value()) << sent.error().text;
    return check_status(std::move(*sent));
  }

  FakeService service_;
  // Assumes Client::create succeeds; the result is dereferenced without a check.
  http::Client client_ = std::move(*http::Client::create());
  int routes_ = 0;
};

TEST_F(CheckStatus, SuccessPassesTheBodyUntouched) {
  // The lowest, a bodiless and the highest 2xx status must all pass through as success.
  for (unsigned status : {200U, 204U, 299U}) {
    // A 204 reply has no body, so the expected body is empty.
    const std::string body = status == 204 ? "" : "the body " + std::to_string(status);
    auto response = check(Reply{.status = status, .body = body});
    ASSERT_TRUE(response.has_value()) << status << ": " << response.error().display();
    EXPECT_EQ(response->status(), status);
    // Reads at most 1024 bytes; a failed read shows up as "<error>" rather than aborting the test.
    EXPECT_EQ(response->read_all(1024).value_or("<error>"), body);
  }
}

TEST_F(CheckStatus, RefusalsBecomeServiceErrors) {
  // 6 + 5000 + 7 = 5013 characters of page; only the first 200 are expected in the message.
  const std::string html = "<html>" + repeat("0123456789", 500) + "</html>";
  // 600 bytes in all; the expected message is the first 400 bytes, which are 200 whole characters.
  const std::string cyrillic = repeat("\xd1\x8f", 300);  // 300 characters of two bytes each
  // Exactly kErrorBodyBytes bytes is still read; the "body too long" rows add one byte and expect
  // an empty message.
  const std::string largest = repeat("z", kErrorBodyBytes);
  // Valid JSON with code and message, but padded past kErrorBodyBytes, so it is never read and
  // falls back to http_404 with no message.
  const std::string api_error_too_long =
      R"({"code":"no_build","message":"none")" + std::string(kErrorBodyBytes, ' ') + "}";
  // A member missing from a JSON error body, such as message, sends it down the plain-text path,
  // which keeps the body verbatim. White space is not trimmed and a 300 is reported, not followed.
  // In the invalid UTF-8 row, 198 + 2 replacement characters reach the 200-character cut, so the
  // trailing "z" is dropped. A body that is cut off or stalls past the time-out gives an empty
  // message, not an error of its own.
  const struct {
    const char* name;
    Reply reply;
    ServiceError::Service expected;
    std::chrono::milliseconds timeout = 30s;
  } cases[] = {
      {"service error body",
       Reply::api_error(404, "no_build", "No build yet"),
       {404, "no_build", "No build yet"}},
      {"error body with more members",
       Reply::json(503, R"({"code":"maintenance","message":"soon","retry":{"after":[1,2]}})"),
       {503, "maintenance", "soon"}},
      {"error body without message",
       Reply::json(401, R"({"code":"session_invalid"})"),
       {401, "http_401", R"({"code":"session_invalid"})"}},
      {"html page", Reply{.status = 502, .body = html}, {502, "http_502", html.substr(0, 200)}},
      {"empty body", Reply{.status = 500}, {500, "http_500", ""}},
      {"untrimmed text", Reply{.status = 418, .body = "  teapot \n"}, {418, "http_418", "  teapot \n"}},
      {"300 is not followed", Reply{.status = 300, .body = "choose"}, {300, "http_300", "choose"}},
      {"cut after characters, not bytes",
       Reply{.status = 400, .body = cyrillic},
       {400, "http_400", cyrillic.substr(0, 400)}},
      {"invalid UTF-8 becomes U+FFFD, one character each",
       Reply{.status = 400, .body = repeat("x", 198) + "\xff\xe2\x82z"},
       {400, "http_400", repeat("x", 198) + "\xef\xbf\xbd\xef\xbf\xbd"}},
      {"maximal invalid runs",
       Reply{.status = 400,
             .body = "a\xed\xa0\x80"
                     "b\xf0\x9f\x98"
                     "c\xc0\xaf"},
       {400, "http_400",
        "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
        "b\xef\xbf\xbd"
        "c\xef\xbf\xbd\xef\xbf\xbd"}},
      {"error body after U+FFFD replacement",
       Reply::json(409, "{\"code\":\"conflict\",\"message\":\"bad \xff byte\"}"),
       {409, "conflict", "bad \xef\xbf\xbd byte"}},
      {"body cut off",
       Reply{.status = 503, .body = repeat("y", 1000), .cut_after = 10},
       {503, "http_503", ""}},
      {"body stalls past the time-out",
       Reply{.status = 503, .body = repeat("y", 1000), .stall_after = 10},
       {503, "http_503", ""},
       300ms},
      {"largest body read", Reply{.status = 502, .body = largest}, {502, "http_502", largest.substr(0, 200)}},
      {"body too long", Reply{.status = 502, .body = largest + "z"}, {502, "http_502", ""}},
      {"body too long, chunked",
       Reply{.status = 502, .body = largest + "z", .chunked = true},
       {502, "http_502", ""}},
      {"error body too long", Reply::json(404, api_error_too_long), {404, "http_404", ""}},
  };
  for (const auto& c : cases) {
    // Each row can lower the time-out; only the stalling row does, so it ends after 300 ms rather
    // than 30 s.
    auto response = check(c.reply, c.timeout);
    ASSERT_FALSE(response.has_value()) << c.name;
    EXPECT_EQ(response.error(), ServiceError{c.expected}) << c.name << ": " << response.error().debug();
  }
}

TEST_F(CheckStatus, DisplayOfARefusal) {
  auto response = check(Reply::api_error(404, "no_build", "No build yet"));
  ASSERT_FALSE(response.has_value());
  // The display form is "server error <status> <code>: <message>".
  EXPECT_EQ(response.error().display(), "server error 404 no_build: No build yet");
}

}  // namespace
}  // namespace tarn::service
