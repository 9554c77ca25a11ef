#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <span>
#include <string>

#include "http/client.hpp"
#include "support/bytes.hpp"
#include "support/fake_service.hpp"

namespace tarn::http {
namespace {

using namespace std::chrono_literals;
using test::FakeService;
using test::pattern;
using test::Reply;

Client make_client() {
  auto client = Client::create();
  EXPECT_TRUE(client.has_value());
  return std::move(*client);
}

// Reads the whole body in pieces of `piece` bytes; the error text on failure.
std::expected<std::string, Error> read_in_pieces(Response& response, std::size_t piece) {
  std::string body;
  std::string buffer(piece, '\0');
  for (;;) {
    auto n = response.read(std::as_writable_bytes(std::span(buffer)));
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return body;
    EXPECT_LE(*n, piece);
    body.append(buffer, 0, *n);
  }
}

TEST(Body, PulledInPiecesOfAnySize) {
  FakeService service;
  // Larger than what the client holds for a slow reader, so the transfer must pause and resume.
  const std::string big = pattern(2 * 1024 * 1024 + 17);
  service.route("GET", "/plain", Reply{.body = big});
  service.route("GET", "/chunked", Reply{.body = big, .chunked = true, .chunk_size = 10000});
  service.route("GET", "/empty", Reply{});
  Client client = make_client();

  const struct {
    const char* target;
    std::size_t piece;
    std::size_t size;
  } cases[] = {
      {"/plain", 64 * 1024, big.size()}, {"/plain", 1000, big.size()}, {"/chunked", 64 * 1024, big.size()},
      {"/chunked", 7, big.size()},       {"/empty", 64 * 1024, 0},
  };
  for (const auto& c : cases) {
    auto response = client.send({.url = service.url() + c.target});
    ASSERT_TRUE(response.has_value()) << response.error().text;
    auto body = read_in_pieces(*response, c.piece);
    ASSERT_TRUE(body.has_value()) << c.target << ": " << body.error().text;
    EXPECT_EQ(body->size(), c.size) << c.target << " in pieces of " << c.piece;
    EXPECT_TRUE(*body == big.substr(0, c.size)) << c.target << " in pieces of " << c.piece;
    // The end stays the end.
    std::array<std::byte, 8> more{};
    EXPECT_EQ(response->read(more).value_or(99), 0U);
  }
}

TEST(Body, ConnectionsAreReusedAcrossRequests) {
  FakeService service;
  service.route("GET", "/file", Reply{.body = pattern(70000)});
  service.route("GET", "/refused", Reply::api_error(404, "no_build", "none yet"));
  Client client = make_client();

  for (int i = 0; i < 20; ++i) {
    auto response = client.send({.url = service.url() + (i % 5 == 4 ? "/refused" : "/file")});
    ASSERT_TRUE(response.has_value()) << response.error().text;
    ASSERT_TRUE(response->read_all().has_value());
  }
  EXPECT_EQ(service.requests().size(), 20U);
  EXPECT_EQ(service.connections(), 1U);
}

TEST(Body, AbandoningAResponseAbortsItsTransfer) {
  FakeService service;
  service.route("GET", "/huge", Reply{.body = pattern(16 * 1024 * 1024)});
  service.route("GET", "/small", Reply{.body = "small"});
  Client client = make_client();

  {
    auto response = client.send({.url = service.url() + "/huge"});
    ASSERT_TRUE(response.has_value()) << response.error().text;
    std::array<std::byte, 100> start{};
    ASSERT_EQ(response->read(start).value_or(0), start.size());
  }
  auto response = client.send({.url = service.url() + "/small"});
  ASSERT_TRUE(response.has_value()) << response.error().text;
  EXPECT_EQ(response->read_all().value_or("<error>"), "small");
  // The aborted connection could not carry the next request.
  EXPECT_EQ(service.connections(), 2U);
}

TEST(Body, FailuresInsideTheBody) {
  FakeService service;
  const std::string body = pattern(300000);
  service.route("GET", "/stall", Reply{.body = body, .stall_after = 100000});
  service.route("GET", "/cut", Reply{.body = body, .cut_after = 100000});
  service.route("GET", "/reset", Reply{.body = body, .cut_after = 100000, .reset = true});
  service.route("GET", "/cut-chunked", Reply{.body = body, .chunked = true, .cut_after = 100000});
  service.route("GET", "/bad-gzip",
                Reply{.body = "this is not gzip", .headers = {{"content-encoding", "gzip"}}});
  Client client = make_client();

  const struct {
    const char* target;
    bool decoding;
  } cases[] = {
      {"/stall", false}, {"/cut", false}, {"/reset", false}, {"/cut-chunked", false}, {"/bad-gzip", true},
  };
  for (const auto& c : cases) {
    auto response = client.send({.url = service.url() + c.target, .timeout = 500ms});
    ASSERT_TRUE(response.has_value()) << c.target << ": " << response.error().text;
    auto read = read_in_pieces(*response, 64 * 1024);
    ASSERT_FALSE(read.has_value()) << c.target;
    EXPECT_EQ(read.error().decoding, c.decoding) << c.target << ": " << read.error().text;
    // A failure stays a failure.
    std::array<std::byte, 8> more{};
    EXPECT_FALSE(response->read(more).has_value()) << c.target;
  }
}

TEST(Body, StallingServerEndsWithTheTimeOut) {
  FakeService service;
  service.route("GET", "/stall", Reply{.body = pattern(1000), .stall_after = 10});
  Client client = make_client();

  auto response = client.send({.url = service.url() + "/stall", .timeout = 300ms});
  ASSERT_TRUE(response.has_value()) << response.error().text;
  auto body = response->read_all();
  ASSERT_FALSE(body.has_value());
  EXPECT_NE(body.error().text.find("timed out"), std::string::npos) << body.error().text;
}

TEST(Body, AGzipBodyIsDecoded) {
  FakeService service;
  // "hello" compressed with gzip.
  const std::string gzip(
      "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xcb\x48\xcd\xc9\xc9\x07\x00\x86\xa6\x10\x36\x05\x00\x00\x00",
      25);
  service.route("GET", "/gzip", Reply{.body = gzip, .headers = {{"content-encoding", "gzip"}}});
  Client client = make_client();

  auto response = client.send({.url = service.url() + "/gzip"});
  ASSERT_TRUE(response.has_value()) << response.error().text;
  EXPECT_EQ(response->read_all().value_or("<error>"), "hello");
}

}  // namespace
}  // namespace tarn::http
