/*
 * Tests the store-file request. store_file_timeout grows with the file size, and get_store_file
 * asks for a file by its digest with a bearer token and returns the response with its body unread.
 * download_to_file then checks that body byte for byte as sent, so a compressed answer is never
 * inflated. Failures of the request itself come back as service errors: a refusal carries its
 * status, and a request that cannot be built or that stalls before the status is reported as
 * unreachable.
 */
#include "fetch/store_file.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "fetch/download.hpp"
#include "proto/sha256.hpp"
#include "support/bytes.hpp"
#include "support/fake_reply.hpp"
#include "support/fake_service.hpp"
#include "support/service_client.hpp"
#include "support/temp_dir.hpp"

namespace tarn::fetch {
namespace {

using namespace std::chrono_literals;
using test::FakeService;
using test::Reply;

TEST(StoreFile, TimeOutGrowsWithTheSize) {
  const struct {
    std::uint64_t size;
    std::int64_t seconds;
  } cases[] = {{0, 120}, {49999, 120}, {50000, 121}, {1000000, 140}, {6000000, 240}};
  for (const auto& c : cases) EXPECT_EQ(store_file_timeout(c.size).count(), c.seconds) << c.size;
}

TEST(StoreFile, FetchedByDigestWithTheToken) {
  FakeService service;
  const auto entry = service.serve_file("data/a.pak", "store file content");
  service::ServiceClient client = test::client_for(service);
  test::TempDir dir;

  // Each token, the empty one included, makes its own request, so the service records two.
  for (const char* token : {"tok-1", ""}) {
    auto response = get_store_file(client, entry, token);
    ASSERT_TRUE(response.has_value()) << response.error().display();
    // The body is left for the download.
    auto done = download_to_file(std::move(*response), dir / "store" / entry.sha256,
                                 dir / "store" / (entry.sha256 + ".part"), entry.size, entry.sha256, nullptr);
    ASSERT_TRUE(done.has_value()) << done.error().display();
    EXPECT_EQ(test::read_file(dir / "store" / entry.sha256), "store file content");
  }

  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_EQ(requests[0].target, "/api/v1/file/" + entry.sha256);
  EXPECT_EQ(requests[0].header("authorization"), "Bearer tok-1");
  // Still sent; a field value's trailing white space is not part of it on the receiving side.
  EXPECT_EQ(requests[1].header("authorization"), "Bearer");
}

TEST(StoreFile, FailuresAreServiceErrors) {
  FakeService service;
  service::ServiceClient client = test::client_for(service);
  // No file was served under this digest, so the fake service answers 404.
  const launcher_proto::FileEntry missing{.path = "a", .size = 1, .sha256 = std::string(64, 'c')};

  auto refused = get_store_file(client, missing, "tok");
  ASSERT_FALSE(refused.has_value());
  const auto* service_error = refused.error().service();
  ASSERT_NE(service_error, nullptr) << refused.error().debug();
  EXPECT_EQ(service_error->status, 404);

  // A token with a line break cannot form a header. The request is refused before it is sent and
  // is reported as unreachable, which is why the service still counts only the first request.
  auto unbuildable = get_store_file(client, missing, "tok\nx-injected: 1");
  ASSERT_FALSE(unbuildable.has_value());
  EXPECT_TRUE(std::holds_alternative<service::ServiceError::Unreachable>(unbuildable.error().kind));
  EXPECT_EQ(service.requests().size(), 1U);
}

// The time-out bounds the whole exchange: a stall before the status leaves the service
// unreached, a stall in the body interrupts the download.
TEST(StoreFile, TheTimeOutEndsAStall) {
  FakeService service;
  const std::string content = test::pattern(200000);
  const launcher_proto::FileEntry entry{
      .path = "a", .size = content.size(), .sha256 = launcher_proto::sha256_hex(content)};
  service::ServiceClient client = test::client_for(service);
  test::TempDir dir;

  // The reply stops after 10 bytes of its head, so the status never arrives within the 300 ms.
  service.route("GET", "/api/v1/file/" + entry.sha256, Reply{.body = content, .head_stall_after = 10});
  auto unanswered = get_store_file(client, entry, "tok", 300ms);
  ASSERT_FALSE(unanswered.has_value());
  EXPECT_TRUE(std::holds_alternative<service::ServiceError::Unreachable>(unanswered.error().kind))
      << unanswered.error().debug();

  // The body stops at 100000 of 200000 bytes. The response itself arrives, and the same 300 ms
  // then ends the body read as a ReadFailed with 100000 bytes received.
  service.route("GET", "/api/v1/file/" + entry.sha256, Reply{.body = content, .stall_after = 100000});
  auto response = get_store_file(client, entry, "tok", 300ms);
  ASSERT_TRUE(response.has_value()) << response.error().display();
  auto done =
      download_to_file(std::move(*response), dir / "f", dir / "f.part", entry.size, entry.sha256, nullptr);
  ASSERT_FALSE(done.has_value());
  const auto* interrupted = std::get_if<FetchError::ReadFailed>(&done.error().kind);
  ASSERT_NE(interrupted, nullptr) << done.error().display();
  EXPECT_EQ(interrupted->received, 100000U);
  EXPECT_NE(interrupted->error.text.find("timed out"), std::string::npos) << interrupted->error.text;
}

// A store file is never decoded, so an answer that decodes to far more than its size can neither
// pass its checks nor be inflated in memory.
TEST(StoreFile, ACompressedAnswerIsNeverDecoded) {
  FakeService service;
  // 16 MiB of zeros gives the entry's size and digest, while the gzip of them is far smaller. The
  // size check therefore fails with the compressed length.
  constexpr std::size_t kSize = 16 * 1024 * 1024;
  const std::string zeros(kSize, '\0');
  const launcher_proto::FileEntry entry{
      .path = "a", .size = kSize, .sha256 = launcher_proto::sha256_hex(zeros)};
  const std::string bomb = test::gzip_of_zeros(kSize);
  service::ServiceClient client = test::client_for(service);
  test::TempDir dir;

  service.route("GET", "/api/v1/file/" + entry.sha256,
                Reply{.body = bomb, .headers = {{"content-encoding", "gzip"}}});
  auto response = get_store_file(client, entry, "tok");
  ASSERT_TRUE(response.has_value()) << response.error().display();
  auto done =
      download_to_file(std::move(*response), dir / "f", dir / "f.part", entry.size, entry.sha256, nullptr);
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().display(), fmt::format("wrong size: expected {} bytes, got {}", kSize, bomb.size()));
  // No accept-encoding header is sent, so no encoding is asked for.
  EXPECT_EQ(service.requests().back().header("accept-encoding"), std::nullopt);

  // A transfer coding is decoded by the HTTP stack unasked, so the answer is refused.
  service.route("GET", "/api/v1/file/" + entry.sha256,
                Reply{.body = bomb, .headers = {{"transfer-encoding", "gzip"}}, .chunked = true});
  auto refused = get_store_file(client, entry, "tok");
  ASSERT_FALSE(refused.has_value());
  // The transfer-coded answer is refused as Bad at the request, before any body is read.
  EXPECT_TRUE(std::holds_alternative<service::ServiceError::Bad>(refused.error().kind))
      << refused.error().debug();
}

}  // namespace
}  // namespace tarn::fetch
