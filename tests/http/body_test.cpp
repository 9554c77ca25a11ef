/*
 * Tests http::Client's streaming Response. A body can be read in pieces with read, which returns 0
 * at the end and keeps failing after an error, or read whole with read_all under a byte bound. A
 * connection is reused when its body was read to the end, and dropped when a response is abandoned
 * part-way. A body is decoded only when its request asks for it, and such a request needs a
 * max_body bound. A body past either bound fails its read without leaving the client unusable.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <optional>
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

// A 64 MiB bound, above every body here that is expected to fit.
constexpr std::uint64_t kWhole = 64 * 1024 * 1024;

Client make_client() {
  // A failed create is reported as a test failure through EXPECT, since ASSERT cannot be used in a
  // function that returns a value.
  auto client = Client::create();
  EXPECT_TRUE(client.has_value());
  return std::move(*client);
}

// Reads the whole body in pieces of `piece` bytes; the error text on failure.
std::expected<std::string, Error> read_in_pieces(Response& response, std::size_t piece) {
  std::string body;
  std::string buffer(piece, '\0');
  for (;;) {
    // Each read fills at most the buffer. A count of 0 means the body has ended, and an error
    // returns that error.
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
  service.route("GET", "/until-close", Reply{.body = big, .close_delimited = true});
  service.route("GET", "/empty", Reply{});
  Client client = make_client();

  // Piece sizes run from 64 KiB down to 7 bytes across plain, chunked and close-delimited bodies,
  // plus an empty body whose expected size is 0.
  const struct {
    const char* target;
    std::size_t piece;
    std::size_t size;
  } cases[] = {
      {"/plain", 64 * 1024, big.size()},
      {"/plain", 1000, big.size()},
      {"/chunked", 64 * 1024, big.size()},
      {"/chunked", 7, big.size()},
      {"/until-close", 64 * 1024, big.size()},
      {"/until-close", 1000, big.size()},
      {"/empty", 64 * 1024, 0},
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
    // value_or(99) turns an error into a failed check instead of letting it pass as 0.
    EXPECT_EQ(response->read(more).value_or(99), 0U);
  }
}

TEST(Body, ConnectionsAreReusedAcrossRequests) {
  FakeService service;
  service.route("GET", "/file", Reply{.body = pattern(70000)});
  service.route("GET", "/refused", Reply::api_error(404, "no_build", "none yet"));
  Client client = make_client();

  // Every fifth request gets a 404 API error. Each body is read in full, so all 20 requests share
  // one connection.
  for (int i = 0; i < 20; ++i) {
    auto response = client.send({.url = service.url() + (i % 5 == 4 ? "/refused" : "/file")});
    ASSERT_TRUE(response.has_value()) << response.error().text;
    ASSERT_TRUE(response->read_all(kWhole).has_value());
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
    // Only 100 of the 16 MiB are read before the response goes out of scope.
    ASSERT_EQ(response->read(start).value_or(0), start.size());
  }
  auto response = client.send({.url = service.url() + "/small"});
  ASSERT_TRUE(response.has_value()) << response.error().text;
  EXPECT_EQ(response->read_all(kWhole).value_or("<error>"), "small");
  // The aborted connection could not carry the next request.
  EXPECT_EQ(service.connections(), 2U);
}

TEST(Body, AnnouncedLengthsDecideWhereTheBodyEnds) {
  FakeService service;
  const std::string body = pattern(100000);
  // 100000 bytes are sent but only 1000 announced, so the body is the first 1000 bytes.
  service.route("GET", "/shorter", Reply{.body = body, .content_length = 1000});
  service.route("GET", "/next", Reply{.body = "next"});
  Client client = make_client();

  // The bytes past the announced length are not part of the body; the next request still gets
  // its own answer.
  auto response = client.send({.url = service.url() + "/shorter"});
  ASSERT_TRUE(response.has_value()) << response.error().text;
  EXPECT_TRUE(response->read_all(kWhole).value_or("<error>") == body.substr(0, 1000));
  auto next = client.send({.url = service.url() + "/next"});
  ASSERT_TRUE(next.has_value()) << next.error().text;
  EXPECT_EQ(next->read_all(kWhole).value_or("<error>"), "next");
}

TEST(Body, FailuresInsideTheBody) {
  FakeService service;
  const std::string body = pattern(300000);
  service.route("GET", "/stall", Reply{.body = body, .stall_after = 100000});
  service.route("GET", "/cut", Reply{.body = body, .cut_after = 100000});
  service.route("GET", "/reset", Reply{.body = body, .cut_after = 100000, .reset = true});
  service.route("GET", "/cut-chunked", Reply{.body = body, .chunked = true, .cut_after = 100000});
  service.route("GET", "/longer-than-sent", Reply{.body = body, .content_length = body.size() + 1});
  service.route("GET", "/bad-gzip",
                Reply{.body = "this is not gzip", .headers = {{"content-encoding", "gzip"}}});
  Client client = make_client();

  // decode asks the request to decode the body, and decoding is the flag expected on the read's
  // error. Only the bad gzip fails as a decoding error; stalls, cuts, resets, chunked cuts and a
  // length one past the bytes sent fail as transport errors.
  const struct {
    const char* target;
    bool decode;
    bool decoding;
    // The stall case relies on its 500 ms time-out. The others end on the connection's own
    // failure.
    std::chrono::milliseconds timeout = 30s;
  } cases[] = {
      {"/stall", false, false, 500ms},
      {"/cut", false, false},
      {"/reset", false, false},
      {"/cut-chunked", false, false},
      {"/longer-than-sent", false, false},
      {"/bad-gzip", true, true},
  };
  for (const auto& c : cases) {
    auto response = client.send(
        {.url = service.url() + c.target, .timeout = c.timeout, .max_body = kWhole, .decode = c.decode});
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

  // The response arrives, but the same 300 ms bounds the body read that follows.
  auto response = client.send({.url = service.url() + "/stall", .timeout = 300ms});
  ASSERT_TRUE(response.has_value()) << response.error().text;
  auto body = response->read_all(kWhole);
  ASSERT_FALSE(body.has_value());
  EXPECT_NE(body.error().text.find("timed out"), std::string::npos) << body.error().text;
}

// Only a decoding request asks for an encoding, and only its body is decoded: any other body
// arrives byte for byte as sent.
TEST(Body, OnlyADecodingRequestDecodes) {
  FakeService service;
  const std::string gzip = test::gzip("hello");
  service.route("GET", "/content", Reply{.body = gzip, .headers = {{"content-encoding", "gzip"}}});
  service.route("GET", "/transfer",
                Reply{.body = gzip, .headers = {{"transfer-encoding", "gzip"}}, .chunked = true});
  Client client = make_client();

  const struct {
    const char* target;
    bool decode;
    // When decode is off, a content-coded body arrives raw. A transfer-coded one is refused at
    // send with a decoding error.
    std::optional<std::string> body;  // none: the answer is refused as undecodable
  } cases[] = {
      {"/content", true, "hello"},
      {"/content", false, gzip},
      {"/transfer", true, "hello"},
      {"/transfer", false, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string name = std::string(c.target) + (c.decode ? " decoded" : " as sent");
    const std::size_t before = service.requests().size();
    auto response = client.send({.url = service.url() + c.target, .max_body = kWhole, .decode = c.decode});
    if (c.body) {
      ASSERT_TRUE(response.has_value()) << name << ": " << response.error().text;
      EXPECT_EQ(response->read_all(kWhole).value_or("<error>"), *c.body) << name;
    } else {
      ASSERT_FALSE(response.has_value()) << name;
      EXPECT_TRUE(response.error().decoding) << name << ": " << response.error().text;
    }
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), before + 1) << name;
    // accept-encoding is sent exactly when decode is set.
    EXPECT_EQ(requests.back().header("accept-encoding").has_value(), c.decode) << name;
  }

  // Decoding needs a bound, since the decoded size is the sender's choice.
  auto unbounded = client.send({.url = service.url() + "/content", .decode = true});
  ASSERT_FALSE(unbounded.has_value());
  // The missing bound is refused at send, and that refusal is not a decoding error.
  EXPECT_FALSE(unbounded.error().decoding);
}

// A body longer than its bound fails its read, whether the bound is the request's or the read's,
// however the body is framed and however far it would decode.
TEST(Body, BoundsOnTheBody) {
  FakeService service;
  // exact is 262144 bytes and over is 262145, one byte past the bound.
  constexpr std::uint64_t kBound = 256 * 1024;
  const std::string exact = pattern(kBound);
  const std::string over = pattern(kBound + 1);
  service.route("GET", "/exact", Reply{.body = exact});
  service.route("GET", "/over", Reply{.body = over});
  service.route("GET", "/over-chunked", Reply{.body = over, .chunked = true});
  service.route("GET", "/over-until-close", Reply{.body = over, .close_delimited = true});
  // Decodes to 64 times the bound from a few kilobytes.
  service.route("GET", "/bomb",
                Reply{.body = test::gzip_of_zeros(64 * kBound), .headers = {{"content-encoding", "gzip"}}});
  service.route("GET", "/next", Reply{.body = "next"});
  Client client = make_client();

  // A missing request_bound sends no max_body. read_bound is passed to read_all, and whichever
  // bound is smaller decides. For the bomb, both bounds count the decoded bytes, so either bound,
  // set to kBound, fails it.
  const struct {
    const char* target;
    std::optional<std::uint64_t> request_bound;
    std::uint64_t read_bound;
    bool fits;
  } cases[] = {
      {"/exact", std::nullopt, kBound, true},
      {"/exact", kBound, kWhole, true},
      {"/over", std::nullopt, kBound, false},
      {"/over", kBound, kWhole, false},
      {"/over-chunked", std::nullopt, kBound, false},
      {"/over-until-close", std::nullopt, kBound, false},
      {"/bomb", kBound, kWhole, false},
      {"/bomb", kWhole, kBound, false},
  };
  for (const auto& c : cases) {
    const std::string name = std::string(c.target) + " within " +
                             std::to_string(c.request_bound.value_or(0)) + "/" + std::to_string(c.read_bound);
    auto response = client.send({.url = service.url() + c.target,
                                 .max_body = c.request_bound,
                                 .decode = c.target == std::string("/bomb")});
    ASSERT_TRUE(response.has_value()) << name << ": " << response.error().text;
    auto body = response->read_all(c.read_bound);
    if (c.fits) {
      ASSERT_TRUE(body.has_value()) << name << ": " << body.error().text;
      EXPECT_TRUE(*body == exact) << name;
    } else {
      ASSERT_FALSE(body.has_value()) << name;
      // Each failing case names kBound, 262144, as the bound exceeded.
      EXPECT_EQ(body.error().text, "the body is longer than " + std::to_string(kBound) + " bytes") << name;
      std::array<std::byte, 8> more{};
      EXPECT_FALSE(response->read(more).has_value()) << name;
    }
    // An aborted transfer leaves the client usable.
    auto next = client.send({.url = service.url() + "/next"});
    ASSERT_TRUE(next.has_value()) << name << ": " << next.error().text;
    EXPECT_EQ(next->read_all(kWhole).value_or("<error>"), "next") << name;
  }
}

TEST(Body, TheReadsBoundCountsOnlyTheRest) {
  FakeService service;
  const std::string body = pattern(10000);
  service.route("GET", "/body", Reply{.body = body});
  Client client = make_client();

  auto response = client.send({.url = service.url() + "/body"});
  ASSERT_TRUE(response.has_value()) << response.error().text;
  std::array<std::byte, 1000> start{};
  // After 1000 bytes have been read, read_all's bound of 9000 covers exactly the remaining 9000
  // bytes, so the bytes already read do not count against it.
  ASSERT_EQ(response->read(start).value_or(0), start.size());
  auto rest = response->read_all(body.size() - start.size());
  ASSERT_TRUE(rest.has_value()) << rest.error().text;
  EXPECT_TRUE(*rest == body.substr(start.size()));
}

}  // namespace
}  // namespace tarn::http
